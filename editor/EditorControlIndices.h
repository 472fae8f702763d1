// The control indices the editor layout records for the parameter handler, the messages, the idle
// tasks, the meter read-outs and the control-state refresh. The indices are positions in the editor's
// control list and are valid only while the editor is open; -1 means "no control".
#pragma once

#include "core/EditorIds.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/// The controls of one band strip, in creation order (position within the strip's 25 indices).
enum BandStripControl : int {
    kStrip_Frame = 0,
    kStrip_Mode,
    kStrip_Solo,
    kStrip_SideChain,
    kStrip_Type,
    kStrip_Channel,
    kStrip_Freq,
    kStrip_Q,
    kStrip_Gain,
    kStrip_Threshold,
    kStrip_Ratio,
    kStrip_Attack,
    kStrip_Release,
    kStrip_Range,
    kStrip_LevelMeterBackground,
    kStrip_LevelMeter,
    kStrip_LevelPeakLine,
    kStrip_ThresholdSlider,
    kStrip_LevelReadout,
    kStrip_LevelPeakReset,
    kStrip_GrScaleSwitch,
    kStrip_GrMeter,
    kStrip_GrPeakLine,
    kStrip_GrReadout,
    kStrip_GrPeakReset,
    kStripControlCount, // 25
};

/// The background panels recorded by the layout, in the order of EditorControlIndices::panels.
enum EditorPanel : int {
    kPanel_Bottom = 0,
    kPanel_Separator,
    kPanel_Middle,
    kPanel_LargeView,
    kPanel_SpectrumFrameCompact,
    kPanel_SpectrumFrameLarge,
    kPanelCount,
};

/// The curve switches of one row (compact and large rows alike).
enum CurveSwitch : int {
    kCurve_All = 0,
    kCurve_Left,
    kCurve_Right,
    kCurve_Mid,
    kCurve_Side,
    kCurveSwitchCount,
};

/// The controls of the main meters, meter 1's four then meter 2's four.
enum MainMeterControl : int {
    kMainMeter_Bar = 0,
    kMainMeter_PeakLine,
    kMainMeter_Readout,
    kMainMeter_PeakLed,
    kMainMeterControlCount, // per meter
};

/// The number of indexed controls the layout attaches, and two of them at fixed places: the spectrum
/// display and band 1's frame (the first control of the strip run).
inline constexpr int kEditorControlCount = 315;
inline constexpr int kSpectrumControlIndex = 64;
inline constexpr int kFirstStripControlIndex = 65;

struct EditorControlIndices {
    static constexpr int kBands = 8;
    static constexpr int kToolButtons = 12;
    /// The 25 controls of every strip, band 1 first, then the twelve tool buttons in tag order.
    static constexpr int kStripRunLength = kBands * kStripControlCount + kToolButtons; // 212

    int undoButton = -1;
    int redoButton = -1;
    std::array<int, kPanelCount> panels = Unset<kPanelCount>();
    std::array<int, kCurveSwitchCount> compactCurveSwitches = Unset<kCurveSwitchCount>();
    std::array<int, kCurveSwitchCount> largeCurveSwitches = Unset<kCurveSwitchCount>();
    std::array<int, kBands> bandFrames = Unset<kBands>();
    std::array<int, kStripRunLength> stripRun = Unset<kStripRunLength>();
    /// Meter 1's bar, peak line, read-out and peak LED, then meter 2's (index 4 * meter + control).
    std::array<int, 2 * kMainMeterControlCount> mainMeters = Unset<2 * kMainMeterControlCount>();
    std::array<int, kBands> bandLevelMeters = Unset<kBands>();
    std::array<int, kBands> bandLevelPeakLines = Unset<kBands>();
    std::array<int, kBands> bandLevelReadouts = Unset<kBands>();
    std::array<int, kBands> bandGrMeters = Unset<kBands>();
    std::array<int, kBands> bandGrPeakLines = Unset<kBands>();
    std::array<int, kBands> bandGrReadouts = Unset<kBands>();
    int compactCurveOverlay = -1;
    int largeCurveOverlay = -1;
    int bandAreaOverlay = -1;
    int loudnessMatchLed = -1;
    /// Per band: the controls disabled while the band's Type is a low-cut or high-cut type (side-chain
    /// switch, gain, threshold, ratio, attack, release and range knobs, threshold slider).
    std::array<std::vector<int32_t>, kBands> gainAndDynamics;
    int updateButton = -1;

    /// Control `control` (BandStripControl) of band `band` (0..7) in the strip run.
    int& StripControl(int band, int control) {
        return stripRun[static_cast<size_t>(band * kStripControlCount + control)];
    }
    int StripControl(int band, int control) const {
        return stripRun[static_cast<size_t>(band * kStripControlCount + control)];
    }
    /// The tool button with tag `tag` (kCtrlTag_ToggleAllModes .. kCtrlTag_AllRange).
    int& ToolButton(int tag) {
        return stripRun[static_cast<size_t>(kBands * kStripControlCount + tag - kCtrlTag_ToggleAllModes)];
    }
    int ToolButton(int tag) const {
        return stripRun[static_cast<size_t>(kBands * kStripControlCount + tag - kCtrlTag_ToggleAllModes)];
    }
    /// Control `control` (MainMeterControl) of main meter `meter` (0 or 1).
    int& MainMeter(int meter, int control) {
        return mainMeters[static_cast<size_t>(meter * kMainMeterControlCount + control)];
    }
    int MainMeter(int meter, int control) const {
        return mainMeters[static_cast<size_t>(meter * kMainMeterControlCount + control)];
    }

    /// Back to the state before any layout: every index -1, every list empty.
    void Clear() { *this = EditorControlIndices{}; }

    /// Whether `index` names a control of a list of `count` controls.
    static constexpr bool IsValid(int index, int count) { return index >= 0 && index < count; }

private:
    template <size_t N> static constexpr std::array<int, N> Unset() {
        std::array<int, N> a{};
        a.fill(-1);
        return a;
    }
};

static_assert(EditorControlIndices::kStripRunLength == 212);
static_assert(kCtrlTag_AllRange - kCtrlTag_ToggleAllModes + 1 == EditorControlIndices::kToolButtons);
