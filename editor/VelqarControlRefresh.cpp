// The control state refresh: tooltips, the compact or large view, the bands' dynamics controls and
// the main meters follow the settings. User-interface thread: Velqar::RefreshControlStates hands
// calls from other threads to the idle tick through the editor link.

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "editor/EditorControlIndices.h"
#include "editor/VelqarEditorControls.h"
#include "platform/graphics/IGraphics.h"

#include <span>

using namespace iplug::igraphics;

namespace {

constexpr int kFirstLowOrHighCutType = 3; // "LC 6" .. "HC 48"
constexpr int kMainMeterChannelOff = 5;
constexpr int kMainMeterModeParam = 7;

} // namespace

void Velqar::RefreshControlStatesNow() {
    IGraphics* g = GetUI();
    if (!g || !mControlsBuilt || g->NControls() < 1) return;
    const EditorControlIndices& indices = ControlIndices();
    const auto control = [&](int index) { return velqar::editor::RecordedControl(*this, index); };
    const auto hide = [&](int index, bool hidden) {
        if (IControl* c = control(index)) c->Hide(hidden);
    };
    const auto hideAll = [&](std::span<const int> list, bool hidden) {
        for (int index : list) hide(index, hidden);
    };

    // 1. Tooltips.
    g->EnableTooltips(mSettings.toggleTooltips > 0);

    // 2. The compact view (spectrum above the band strips) or the large view (strips hidden).
    const int large = mSettings.largeScope;
    if (large == 0 || large == 1) {
        const bool compact = large == 0;
        hide(indices.panels[kPanel_Bottom], !compact);
        hide(indices.panels[kPanel_Separator], !compact);
        hide(indices.panels[kPanel_Middle], !compact);
        hide(indices.panels[kPanel_LargeView], compact);
        hide(indices.panels[kPanel_SpectrumFrameCompact], !compact);
        hide(indices.panels[kPanel_SpectrumFrameLarge], compact);
        hide(indices.compactCurveOverlay, !compact);
        hide(indices.largeCurveOverlay, compact);
        hide(indices.bandAreaOverlay, !compact);
        hideAll(indices.stripRun, !compact);

        if (IControl* display = g->GetControlWithTag(kCtrlTag_Spectrum)) {
            const float w = static_cast<float>(mSettings.guiWidth.Get());
            const float h = static_cast<float>(mSettings.guiHeight.Get());
            display->SetTargetAndDrawRECTs(IRECT(92.f, 84.f, w - 190.f + 92.f, h - (compact ? 390.f : 110.f) + 84.f));
        }

        hideAll(indices.compactCurveSwitches, !compact);
        hideAll(indices.largeCurveSwitches, compact);

        if (compact) {
            // Exactly the chosen band's strip is highlighted.
            for (int index : indices.bandFrames) {
                IControl* frame = control(index);
                if (frame && frame->GetValue() != 0.0) {
                    frame->SetValue(0.0);
                    frame->SetDirty(true);
                }
            }
            const int current = mSettings.currentFilterNr;
            if (current >= 0 && current < kNumBands)
                SetControlValueIfChanged(indices.bandFrames[static_cast<std::size_t>(current)], 1.0);
        }
    }

    // 3. A low-cut or high-cut band has no dynamics.
    for (int b = 0; b < kNumBands; ++b) {
        const auto k = static_cast<std::size_t>(b);
        const bool cut = mSettings.bandType[k] >= kFirstLowOrHighCutType;
        for (int index : indices.gainAndDynamics[k])
            if (IControl* c = control(index)) c->SetDisabled(false);
        if (cut)
            for (int index : indices.gainAndDynamics[k])
                if (IControl* c = control(index)) c->SetDisabled(true);
    }

    // 4. The main meters switched off (their peak LEDs stay active) with the meter mode selector.
    const bool metersOff = mSettings.mainMeterChannelMode == kMainMeterChannelOff;
    for (int m = 0; m < 2; ++m)
        for (int which : {kMainMeter_Bar, kMainMeter_PeakLine, kMainMeter_Readout})
            if (IControl* c = control(indices.MainMeter(m, which))) c->SetDisabled(metersOff);
    for (int i = 0; i < g->NControls(); ++i) {
        IControl* c = g->GetControl(i);
        for (int v = 0; v < c->NVals(); ++v)
            if (c->GetParamIdx(v) == kMainMeterModeParam) {
                c->SetDisabled(metersOff);
                break;
            }
    }
}
