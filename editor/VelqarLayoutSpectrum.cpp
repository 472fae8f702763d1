// The editor layout's spectrum area: the spectrum and EQ display with its band link, the compact/large
// view switch, the two rows of curve switches, the analyser scale bars of the left column and the
// "all filter" tool buttons.
#include "editor/VelqarLayout.h"

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "editor/BitmapControls.h"
#include "editor/EditorStyles.h"
#include "editor/ParameterControls.h"
#include "spectrum/IVSpectrumControlExt.h"
#include "spectrum/SpectrumBandLink.h"

namespace velqar::editor {

using namespace iplug::igraphics;

namespace {

// One curve, with the same picture and parameter used for both its compact and its large switch.
struct CurveSwitchRow {
    const char* picture;
    int param;
    const char* tooltip;
};

// Row order sets each switch's x position in AddCurveSwitches.
constexpr CurveSwitchRow kCurveSwitches[kCurveSwitchCount] = {
    {"showcurveall.png", kShowCurveAll, "Stereo spectrum response curve"},
    {"showcurveleft.png", kShowCurveLeft, "Left spectrum response curve"},
    {"showcurveright.png", kShowCurveRight, "Right spectrum response curve"},
    {"showcurvemid.png", kShowCurveMid, "Mid spectrum response curve"},
    {"showcurveside.png", kShowCurveSide, "Side spectrum response curve"},
};

// top is the y of a 22-pixel-high bar in the left column. gearing is passed to the bar unchanged.
struct ScaleBarRow {
    float top;
    int param;
    double gearing;
    const char* tooltip;
};

// The magnitude offset and slope bars use a gearing of 16.0; the other bars use 4.0.
constexpr ScaleBarRow kScaleBars[] = {
    {131, kFScale, 4.0, "Spectrum/EQ frequency range scale (0-100%)"},
    {179, kFOffset, 4.0, "Spectrum/EQ frequency range offset (0-100%)"},
    {251, kGScale, 4.0, "Spectrum/EQ magnitude range scale (0-100%)"},
    {299, kGOffset, 16.0, "Spectrum/EQ magnitude range offset (-/+60dB)"},
    {347, kSlope, 16.0, "Spectrum display slope (-/+9dB)"},
    {419, kEQScale, 4.0, "EQ magnitude range scale (0-100%)"},
};

// x and y are the button's top-left corner. msg is the message the button sends.
struct ToolRow {
    bool click; // a click button; else a drag button
    int x, y;
    int msg;
    const char* tooltip;
};

// In tag order, kCtrlTag_ToggleAllModes to kCtrlTag_AllRange.
constexpr ToolRow kTools[EditorControlIndices::kToolButtons] = {
    {true, 1326, 456, kMsg_ToggleAllBandModes, "Toggle all filter off/dynamic; shift static/dynamic"},
    {false, 1292, 527, kMsg_ChangeAllFreq, "Change frequency of all filter"},
    {false, 1292, 552, kMsg_ChangeAllQ, "Change Q of all filter"},
    {false, 1292, 576, kMsg_ChangeAllGain, "Change gain of all filter"},
    {false, 1292, 600, kMsg_ChangeAllThreshold, "Change threshold of all filter"},
    {true, 1326, 600, kMsg_ThresholdFromPeak, "Set threshold of all filter depending on max. level"},
    {false, 1292, 624, kMsg_ChangeAllRatio, "Change ratio of all filter"},
    {false, 1292, 648, kMsg_ChangeAllAttack, "Change attack of all filter"},
    {true, 1326, 648, kMsg_AttackFromFreq, "Set attack of filter depending on current frequency"},
    {false, 1292, 672, kMsg_ChangeAllRelease, "Change release of all filte"},
    {true, 1326, 672, kMsg_ReleaseFromFreq, "Set release of filter depending on current frequency"},
    {false, 1292, 696, kMsg_ChangeAllRange, "Change max. gain reduction of all filter"},
};

// The bar color for the left column.
constexpr IColor kScaleBarColor{255, 69, 69, 69};

} // namespace

void LayoutBuilder::AddSpectrumDisplay() {
    // The display gets its own copy of the spectrum style.
    const IVStyle style = kSpectrumStyle;
    VelqarSettings& s = mPlugin.Settings();

    // The link carries band 0's parameter ids plus pointers to per-band arrays held in the
    // settings and the plugin. Those arrays must stay in place while the display uses them.
    SpectrumBandLink link;
    link.flag = 0;
    link.spare = {-1, -1};
    link.notifyMessage = kMsg_SpectrumCommand;
    link.typeParam = BandParam(0, kFilter_Type);
    link.channelParam = BandParam(0, kFilter_Source);
    link.slopeParam = -1;
    link.modeParam = BandParam(0, kFilter_Active);
    link.currentBand = s.currentFilterNr.Get();
    link.bandCount = kNumBands;
    link.active = {s.bandActive.data()};
    link.unused = nullptr;
    link.type = {s.bandType.data()};
    link.gain = {s.bandGain.data()};
    link.freq = {s.bandFreq.data()};
    link.q = {s.bandQ.data()};
    link.channel = {s.bandChannelMode.data()};
    link.slope = nullptr;
    link.solo = {s.bandSolo.data()};
    link.level = {mPlugin.BandLevelsDb().data()};
    link.threshold = {s.bandThreshold.data()};
    // The two further readings are kept as pairs per band: gain reduction, then its held value.
    link.grReading = {&mPlugin.BandDisplayPairs()[0][0], 2};
    link.grHeld = {&mPlugin.BandDisplayPairs()[0][1], 2};
    link.handleRects = mPlugin.BandHandleRects().data();

    // The rectangle matches the one LayoutEditor computes for a 1364 by 734 compact editor. The
    // sample rate is narrowed to float.
    auto display = std::make_unique<IVSpectrumControlExt>(
        1, IRECT(92, 84, 1266, 428), std::vector<int>{kFOffset, kFScale, kGOffset, kGScale, kEQScale},
        SpectrumResponseFunc(&Velqar::SpectrumResponseCallback), nullptr, nullptr, &link, &mPlugin,
        "IVSpectrumControlQV1", style, true, false, static_cast<float>(mPlugin.CurrentSampleRate()), 4096);
    // The tag is how LayoutEditor finds the display after a resize. There is no placement entry
    // because LayoutEditor sets its rectangle itself.
    Attach(std::move(display), kCtrlTag_Spectrum);
}

void LayoutBuilder::AddToolButtons() {
    for (int i = 0; i < EditorControlIndices::kToolButtons; ++i) {
        const ToolRow& row = kTools[i];
        std::unique_ptr<IControl> button;
        if (row.click)
            button = std::make_unique<IBClickButtonControlQV>(
                row.x, row.y, row.msg, Bitmap("knob_threshold_set.png", 2), true, false);
        else
            button = std::make_unique<IBDragButtonControlQV>(row.x, row.y, row.msg,
                                                             Bitmap("knob_threshold_change.png", 2));
        // Row i gets the tag kCtrlTag_ToggleAllModes + i. Reordering the rows changes which tag
        // each message is paired with.
        const int tag = kCtrlTag_ToggleAllModes + i;
        const int index = Attach(std::move(button), tag);
        // The index is stored by tag, not by row.
        mIndices.ToolButton(tag) = index;
        Move(index, Anchor::Bottom);
        Tooltip(index, row.tooltip);
    }
}

// The bars sit at x 16 to 76 and keep their design position (Anchor::None).
void LayoutBuilder::AddScaleBars() {
    for (const ScaleBarRow& row : kScaleBars) {
        const int index = Attach(std::make_unique<IVParameterControlColorBarQV>(
            kScaleBarColor, IRECT(16, row.top, 76, row.top + 22), row.param, kKnobValueText, 0, row.gearing,
            false, true));
        Move(index, Anchor::None);
        Tooltip(index, row.tooltip);
    }
}

void LayoutBuilder::AddCurveSwitches() {
    // Compact and large switch of each curve side by side: All, Left, Right, Mid, Side.
    for (int i = 0; i < kCurveSwitchCount; ++i) {
        const CurveSwitchRow& row = kCurveSwitches[i];
        // For i = 0 to 4, x = 1193, 1209, 1225, 1241, 1257.
        const int x = 1193 + 16 * i;
        int index = Attach(
            std::make_unique<IBSwitchControlQV>(x, 435, row.param, Bitmap(row.picture, 2), true, false));
        mIndices.compactCurveSwitches[static_cast<size_t>(i)] = index;
        Move(index, Anchor::RightBottom);
        Tooltip(index, row.tooltip);

        index = Attach(
            std::make_unique<IBSwitchControlQV>(x, 717, row.param, Bitmap(row.picture, 2), true, false));
        mIndices.largeCurveSwitches[static_cast<size_t>(i)] = index;
        Move(index, Anchor::RightBottom);
        Tooltip(index, row.tooltip);
    }
}

void LayoutBuilder::AddViewSwitch() {
    // Sits three pixels inside the display's top-left corner and is attached after it, so it is
    // drawn over the display.
    const int index = Attach(std::make_unique<IBSwitchControlQV>(
        94, 87, kLargeScope, Bitmap("resize_button.png", 2), true, false));
    Move(index, Anchor::None);
    Tooltip(index, "Toggle compact/large spectrum view");
}

} // namespace velqar::editor
