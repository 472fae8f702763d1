// The editor layout's right-hand column: output and mix knobs, the loudness-match controls, the two main
// meters and their mode and channel selectors. Everything here follows the right edge.
#include "editor/VelqarLayout.h"

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "editor/BitmapControls.h"
#include "editor/EditorStyles.h"
#include "editor/MenuControls.h"
#include "editor/ParameterControls.h"

namespace velqar::editor {

using namespace iplug::igraphics;

namespace {

// Shared by the output and mix knobs.
constexpr IColor kKnobBarColor{255, 69, 69, 69};
// Used for the peak lines of both main meters.
constexpr IColor kPeakLineColor{255, 127, 127, 127};

} // namespace

// Each of the three controls follows the right edge and has a tooltip.
void LayoutBuilder::AddOutputAndLoudnessMatch() {
    int index = Attach(std::make_unique<IVParameterControlColorBarQV>(
        kKnobBarColor, IRECT(1286, 397, 1346, 419), kOutputGain, kKnobValueText, 0, 16.0, false, true));
    Move(index, Anchor::Right);
    Tooltip(index, "Output Volume");

    // Fires a message rather than changing a parameter directly.
    index = Attach(std::make_unique<IBClickButtonControlQV>(1342, 377, kMsg_FreezeVarnelGain,
                                                            Bitmap("gainmatch.png", 2), true, false));
    Move(index, Anchor::Right);
    Tooltip(index, "Freeze Varnel Lite gain and set Varnel to off");

    // The LED lies on the freeze button's top right corner, drawn over it.
    index = Attach(std::make_unique<IBBitmapControlQV>(1358, 377, Bitmap("led_varnelgainactive.png", 2)));
    // The index is kept so the LED's frame can be set later.
    mIndices.loudnessMatchLed = index;
    Move(index, Anchor::Right);
    Tooltip(index, "The while LED is active if Varnel Lite freeze gain is active");
}

void LayoutBuilder::AddMixKnob() {
    // The mix knob's gearing is 4.0, against 16.0 for the output knob.
    const int index = Attach(std::make_unique<IVParameterControlColorBarQV>(
        kKnobBarColor, IRECT(1286, 76, 1346, 98), kMix, kKnobValueText, 0, 4.0, false, true));
    Move(index, Anchor::Right);
    Tooltip(index, "Mix input with processed signal");
}

void LayoutBuilder::AddLoudnessMatchModeSelector() {
    const int index = Attach(std::make_unique<IBPopupMenuQV>(
        1283, 433, kVarnelLiteMode, Bitmap("varnel.png", 3), false, nullptr, false, false));
    Move(index, Anchor::Right);
    Tooltip(index, "Varnel Lite perceptual loudness matching: off/fast/slow");
}

// Each of the two columns gets six controls at a fixed x, 35 pixels apart. Only four of them are
// recorded: the bar, peak line, read-out and peak LED.
void LayoutBuilder::AddMainMeters() {
    struct MeterColumn {
        int x;
        const char* background;
        int resetMsg;
    };
    constexpr MeterColumn kMeters[] = {
        {1284, "meter_bg_full_left.png", kMsg_ResetMeter1},
        {1319, "meter_bg_full_right.png", kMsg_ResetMeter2},
    };
    for (int meter = 0; meter < 2; ++meter) {
        const MeterColumn& m = kMeters[meter];
        const auto fx = static_cast<float>(m.x);

        // The background's index is not recorded; it only gets a move entry.
        Move(Attach(std::make_unique<IBBitmapControlQV>(m.x, 145, Bitmap(m.background))), Anchor::Right);

        int index =
            Attach(std::make_unique<IBMeterControlQV>(m.x, 145, Bitmap("meter_full_led1.png"), false));
        mIndices.MainMeter(meter, kMainMeter_Bar) = index;
        Move(index, Anchor::Right);

        index =
            Attach(std::make_unique<IBMeterControlLineQV>(m.x, 145, Bitmap(m.background), kPeakLineColor));
        mIndices.MainMeter(meter, kMainMeter_PeakLine) = index;
        Move(index, Anchor::Right);

        index = Attach(std::make_unique<IVTextControlQV>(IRECT(fx, 363, fx + 30, 375), kMainMeterReadoutText,
                                                         "-inf", true));
        mIndices.MainMeter(meter, kMainMeter_Readout) = index;
        Move(index, Anchor::Right);

        index = Attach(std::make_unique<IBBitmapControlQV>(m.x, 163, Bitmap("peak_LED.png", 11)));
        mIndices.MainMeter(meter, kMainMeter_PeakLed) = index;
        Move(index, Anchor::Right);

        // The reset area covers the whole meter.
        index = Attach(std::make_unique<IVClickControlHiddenQV>(IRECT(fx, 145, fx + 30, 360), m.resetMsg));
        Move(index, Anchor::Right);
        Tooltip(index, "Meter, click to reset");
    }
}

// Both selectors are attached after the meters, so they are drawn above them.
void LayoutBuilder::AddMainMeterSelectors() {
    int index = Attach(std::make_unique<IBPopupMenuQV>(
        1295, 143, kMainMeterMode, Bitmap("mastermetermode.png", 5), true, nullptr, false, false));
    Move(index, Anchor::Right);
    Tooltip(index, "Meter modes: Peak/RMS/EBU/VU");

    index = Attach(std::make_unique<IBPopupMenuQV>(1289, 121, kMainMeterChannelMode,
                                                   Bitmap("mastermetechannelrmode.png", 6), true, nullptr,
                                                   false, false));
    Move(index, Anchor::Right);
    Tooltip(index, "Meter channels: IN/OUT, IN L/R, OUT L/R, IN M/S, OUT M/S");
}

} // namespace velqar::editor
