// The editor layout's band strips: eight strips of 25 controls side by side, 152 design pixels apart,
// following the bottom edge of the editor.
#include "editor/VelqarLayout.h"

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "editor/BitmapControls.h"
#include "editor/ControlPlacement.h"
#include "editor/EditorStyles.h"
#include "editor/MenuControls.h"
#include "editor/ParameterControls.h"

#include <string>

namespace velqar::editor {

using namespace iplug::igraphics;

namespace {

// The frequency, Q and gain knobs use this color.
constexpr IColor kBandGreen{255, 75, 101, 62}; // frequency, Q and gain knobs
// The dynamics knobs use this color.
constexpr IColor kBandBrown{255, 117, 86, 65}; // dynamics knobs
// Used for the peak lines of both meters in every strip.
constexpr IColor kPeakLineColor{255, 127, 127, 127};

// offset is added to the band's Active parameter p to get the knob's parameter. top is the y of a
// 22-pixel-high bar.
struct KnobRow {
    int offset; // band parameter offset
    float top;
    IColor bar;
    const char* tooltip;
};

// Knobs 8 to 14 of a strip (the frequency knob, 7, has its own class).
constexpr KnobRow kKnobs[] = {
    {kFilter_Q, 556, kBandGreen, "Filter Q"},
    {kFilter_Gain, 580, kBandGreen, "Filter (static) gain"},
    {kFilter_Threshold, 604, kBandBrown, "Filter threshold"},
    {kFilter_Ratio, 628, kBandBrown, "Filter ratio (Comp: ratio > 1.0, Expander: ratio < 1.0)"},
    {kFilter_Attack, 652, kBandBrown, "Filter attack"},
    {kFilter_Release, 676, kBandBrown, "Filter release"},
    {kFilter_MaxGR, 700, kBandBrown, "Filter max. gain reduction"},
};

} // namespace

// dx moves the whole strip sideways. For band 3, dx = 456, so the frame spans x 522 to 674.
void LayoutBuilder::AddBandStrip(int band) {
    const int dx = 152 * band;
    const auto fx = static_cast<float>(dx);
    const int p = BandParam(band, kFilter_Active);
    // push_back appends, so this list grows with every call for the same band. It collects the
    // external sidechain switch, the knobs other than Q, and the threshold slider.
    std::vector<int32_t>& dynamics = mIndices.gainAndDynamics[static_cast<size_t>(band)];
    // Counts up to 25 through the strip. The frequency knob lands at position 6, the seventh
    // control.
    int control = 0; // position in the strip

    // Attach, tooltip, record, then a move entry that follows the bottom edge.
    auto add = [&](std::unique_ptr<IControl> c, const char* tooltip) {
        // Post-increment stores the first control at position 0, then moves on to the next
        // position.
        const int index = Attach(std::move(c));
        if (tooltip) Tooltip(index, tooltip);
        mIndices.StripControl(band, control++) = index;
        // The entry is filled by hand as kind 0, anchored to the bottom only, at the rectangle as
        // attached. Unlike Move, this path dereferences the control without a null check.
        ControlPlacement entry;
        entry.controlIndex = index;
        entry.kind = 0;
        const IRECT& r = mGraphics.GetControl(index)->GetRECT();
        entry.moveX = r.L;
        entry.moveY = r.T;
        entry.moveAnchorRight = 0;
        entry.moveAnchorBottom = 1;
        AddPlacement(mPlacements, entry);
        return index;
    };

    // The frame is attached first, so the strip's other controls are drawn over it.
    mIndices.bandFrames[static_cast<size_t>(band)] = add(
        std::make_unique<IBBitmapControlQV>(IRECT(66 + fx, 458, 218 + fx, 726), Bitmap("bandframe.png", 2)),
        nullptr);
    // The label runs from 1 to 8 for bands 0 to 7.
    add(std::make_unique<IBSwitchControlTextOVQV>(
            IRECT(68 + fx, 456, 100 + fx, 488), Bitmap("simple_knob.png", 3), p, std::to_string(band + 1),
            IColor(255, 0, 0, 0), IColor(255, 127, 127, 127), kBandNumberText),
        "Filter off/static/dynamic");
    add(std::make_unique<IBSwitchControlQV>(99 + dx, 462, p + kFilter_Solo, Bitmap("solo_knob.png", 2), true,
                                            false),
        "Filter solo");
    dynamics.push_back(add(std::make_unique<IBSwitchControlQV>(115 + dx, 462, p + kFilter_ExtSC,
                                                               Bitmap("ext_knob.png", 4), true, false),
                           "Toggle intern/extern narrow band/full band side chain"));
    add(std::make_unique<IBPopupMenuQV>(67 + dx, 480, p + kFilter_Type, Bitmap("filter_selector.png", 11),
                                        true, nullptr, false, false),
        "Filter type LS/Peak/HS");
    add(std::make_unique<IBPopupMenuQV>(70 + dx, 509, p + kFilter_Source, Bitmap("filter_source1.png", 5),
                                        true, nullptr, false, false),
        "Filter channel stereo/left/right/mid/side");

    // The frequency knob uses its own class and is not added to the dynamics list.
    add(std::make_unique<IVParameterControlColorBarHzQV>(kBandGreen, IRECT(70 + fx, 532, 130 + fx, 554),
                                                         p + kFilter_Freq, kKnobValueText, 0, 16.0, false,
                                                         false),
        "Filter frequency");
    for (const KnobRow& knob : kKnobs) {
        const int index = add(std::make_unique<IVParameterControlColorBarQV>(
                                  knob.bar, IRECT(70 + fx, knob.top, 130 + fx, knob.top + 22),
                                  p + knob.offset, kKnobValueText, 0, 16.0, false, false),
                              knob.tooltip);
        // Every knob except Q goes into the list: gain, threshold, ratio, attack, release and max.
        // gain reduction.
        if (knob.offset != kFilter_Q) dynamics.push_back(index);
    }

    // Level meter: background, meter, peak line, threshold slider, read-out and its reset area.
    add(std::make_unique<IBBitmapControlQV>(141 + dx, 489, Bitmap("meter_bg_full_left.png")), nullptr);
    // The background, meter and peak line share the origin 141 + dx, 489. Attach order draws the
    // meter over its background and the line over the meter.
    mIndices.bandLevelMeters[static_cast<size_t>(band)] =
        add(std::make_unique<IBMeterControlQV>(141 + dx, 489, Bitmap("meter_full_led.png"), false), nullptr);
    mIndices.bandLevelPeakLines[static_cast<size_t>(band)] =
        add(std::make_unique<IBMeterControlLineQV>(141 + dx, 489, Bitmap("meter_bg_full_left.png"),
                                                   kPeakLineColor),
            nullptr);
    dynamics.push_back(add(std::make_unique<IBSliderControlQV>(
                               141 + fx, 524, p + kFilter_Threshold, Bitmap("meter_thres_handle.png"),
                               Bitmap("meter_thres_track.png"), DEFAULT_TEXT, IColor(255, 127, 127, 127), 8,
                               0, 4.0, false, false, 2, false, 1, true, false, true, true, -60.0, 0.0),
                           "Use mouse to change threshold"));
    mIndices.bandLevelReadouts[static_cast<size_t>(band)] =
        add(std::make_unique<IVTextControlQV>(IRECT(137 + fx, 708, 171 + fx, 720), kBandMeterReadoutText,
                                              "-144.0", true, COLOR_TRANSPARENT),
            nullptr);
    // It covers the read-out's rectangle exactly and is attached after it.
    add(std::make_unique<IVClickControlHiddenQV>(IRECT(137 + fx, 708, 171 + fx, 720), kMsg_ResetBandPeaks),
        "Peak max., click to reset");

    // Gain-reduction meter: scale switch, meter, peak line, read-out and its reset area.
    add(std::make_unique<IBSwitchControlQV>(179 + dx, 489, kGRMeterMode,
                                            Bitmap("meter_bg_right.png", 3, true), true, false),
        "GR scale, click to change");
    const int grMeter =
        add(std::make_unique<IBMeterControlQV>(179 + dx, 524, Bitmap("meter_gr_led.png"), true), nullptr);
    // Both gain-reduction controls are given the value 1.0 right after attaching.
    mGraphics.GetControl(grMeter)->SetValue(1.0);
    mIndices.bandGrMeters[static_cast<size_t>(band)] = grMeter;
    const int grLine =
        add(std::make_unique<IBMeterControlLineQV>(179 + dx, 524, Bitmap("meter_gr_led.png"), kPeakLineColor),
            nullptr);
    mGraphics.GetControl(grLine)->SetValue(1.0);
    mIndices.bandGrPeakLines[static_cast<size_t>(band)] = grLine;
    mIndices.bandGrReadouts[static_cast<size_t>(band)] =
        add(std::make_unique<IVTextControlQV>(IRECT(175 + fx, 708, 209 + fx, 720), kBandMeterReadoutText,
                                              "-144.0", true, COLOR_TRANSPARENT),
            nullptr);
    add(std::make_unique<IVClickControlHiddenQV>(IRECT(175 + fx, 708, 209 + fx, 720), kMsg_ResetBandPeaks),
        "Peak max., click to reset");
}

} // namespace velqar::editor
