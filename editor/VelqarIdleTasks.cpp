// The editor's idle steps, run by the 20 ms tick on the user-interface thread while the editor is
// open (the latency step before them is the plug-in's own, Velqar::RunIdleTasks).

#include "core/Velqar.h"
#include "platform/graphics/IControls.h"
#include "platform/graphics/IGraphics.h"

using namespace iplug::igraphics;

void Velqar::RunEditorIdleTasks() {
    IGraphics* g = GetUI();
    if (!g) return;

    // 3. A pending resize waits while a popup menu is open.
    if (mResizePending.load(std::memory_order_acquire)) {
        const IPopupMenuControl* menu = g->GetPopupMenuControl();
        const bool menuOpen = g->IsInPopupMenu() || (menu && menu->GetShownMenu());
        if (!menuOpen) {
            mResizePending.store(false, std::memory_order_release);
            g->Resize(mSettings.guiWidth.Get(), mSettings.guiHeight.Get(), static_cast<float>(mSettings.guiScale.Get()));
        }
    }

    // 8. Every waiting analyser frame, oldest first, to the control its header names.
    while (mSpectrumQueue.TakeFrame()) {
        const SpectrumDataFrame& frame = mSpectrumQueue.ScratchFrame();
        SendControlMsgFromDelegate(frame.controlTag, 0, static_cast<int>(sizeof(SpectrumDataFrame)), &frame);
    }
}
