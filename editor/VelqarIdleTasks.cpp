// The editor's idle steps, run by the 20 ms tick on the user-interface thread while the editor is
// open (the latency step before them is the plug-in's own, Velqar::RunIdleTasks), and the value
// setter the editor code shares.

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "core/VelqarConfig.h"
#include "core/dsp/LoudnessMatcher.h"
#include "editor/AboutBox.h"
#include "editor/EditorControlIndices.h"
#include "editor/MenuControls.h"
#include "editor/VelqarEditorControls.h"
#include "platform/graphics/IControls.h"
#include "platform/graphics/IGraphics.h"
#include "spectrum/IVSpectrumControlExt.h"

#include <cmath>

using namespace iplug::igraphics;

void Velqar::SetControlValueIfChanged(int controlIdx, double value) {
    IControl* c = velqar::editor::RecordedControl(*this, controlIdx);
    if (!c || c->GetValue() == value) return;
    c->SetValue(value);
    c->SetDirty(true);
}

void Velqar::RunEditorIdleTasks() {
    IGraphics* g = GetUI();
    if (!g) return;
    // While the host hides the editor's window (Ardour keeps a closed editor that way, its timer
    // running) nobody sees it: the analyser frames are taken and dropped, and the other steps wait
    // for the window to show again (their flags stay raised).
    if (!g->IsShown()) {
        while (mSpectrumQueue.TakeFrame()) {
        }
        return;
    }

    // 3. A pending resize waits while a popup menu is open.
    if (mResizePending.load(std::memory_order_acquire)) {
        const IPopupMenuControl* menu = g->GetPopupMenuControl();
        const bool menuOpen = g->IsInPopupMenu() || (menu && menu->GetShownMenu());
        if (!menuOpen) {
            mResizePending.store(false, std::memory_order_release);
            g->Resize(mSettings.guiWidth.Get(), mSettings.guiHeight.Get(), static_cast<float>(mSettings.guiScale.Get()));
            // The resize may have closed the editor (a host that rebuilds its window).
            g = GetUI();
            if (!g) return;
        }
    }

    // 4., 5. The about box and the update page the editor messages asked for.
    if (mAboutBoxPending.exchange(false, std::memory_order_acq_rel)) velqar::editor::ShowAboutBox(*this);
    if (mUpdatePagePending.exchange(false, std::memory_order_acq_rel))
        velqar::editor::OpenUpdatePage(*this, kProductName, kVersionText, kVersionCheckAddress);

    const EditorControlIndices& indices = ControlIndices();
    // 6. Meters, then the undo and redo buttons.
    if (mMeterRefreshFlag.exchange(false, std::memory_order_acq_rel)) {
        UpdateMeterReadouts();
        const int entries = NumEntries();
        SetControlValueIfChanged(indices.undoButton, entries >= 1 && Cursor() >= 1 ? 1.0 : 0.0);
        SetControlValueIfChanged(indices.redoButton, entries >= 1 && Cursor() != entries ? 1.0 : 0.0);
    }

    // 7. The loudness-match LED lights while a frozen gain is in effect (matcher off).
    if (mIndicatorRefreshFlag.exchange(false, std::memory_order_acq_rel)) {
        const bool frozen = mSettings.varnelLiteMode == LoudnessMatcher::kOff &&
                            std::fabs(mLoudnessMatcher.FixedGainDb()) > 0.1;
        SetControlValueIfChanged(indices.loudnessMatchLed, frozen ? 1.0 : 0.0);
    }

    // The preset selector shows the name of a preset the host recalled.
    if (auto* selector =
            dynamic_cast<velqar::editor::IBPresetMenuQV*>(g->GetControlWithTag(kCtrlTag_PresetMenu)))
        selector->FollowPresetName();

    // The graph follows the bands however they changed, with or without audio.
    if (IVSpectrumControlExt* display = SpectrumControl())
        display->FollowBandPicture(mBandPictureVersion.load(std::memory_order_acquire));

    // 8. Every waiting analyser frame, oldest first, to the control its header names.
    while (mSpectrumQueue.TakeFrame()) {
        const SpectrumDataFrame& frame = mSpectrumQueue.ScratchFrame();
        SendControlMsgFromDelegate(frame.controlTag, 0, static_cast<int>(sizeof(SpectrumDataFrame)), &frame);
    }
}
