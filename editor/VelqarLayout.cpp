// The editor layout: the first call for a new editor builds its controls, later calls (after a
// resize) re-place the controls that follow the window edges.

#include "core/Velqar.h"
#include "editor/BitmapControls.h"
#include "editor/ControlPlacement.h"
#include "editor/EditorStyles.h"
#include "platform/graphics/IControls.h"
#include "platform/graphics/IGraphics.h"

#include <memory>

using namespace iplug::igraphics;

namespace {

struct PanelRow {
    IRECT rect;
    IColor color;
    bool anchorTop, anchorRight, anchorBottom;
    bool framed; // the product's framed panel (takes the pointer) instead of the plain one
};

// The background panels, bottom panel first.
const PanelRow kPanels[] = {
    {{0, 453, 1364, 734}, {255, 48, 56, 61}, true, true, true, false},
    {{0, 452, 1364, 453}, {255, 15, 23, 24}, false, true, false, false},
    {{0, 36, 1364, 452}, {255, 69, 80, 86}, false, true, true, false},
    {{0, 36, 1364, 770}, {255, 69, 80, 86}, false, true, true, false},
    {{0, 35, 1364, 36}, {255, 15, 23, 24}, false, true, false, false},
    {{0, 0, 1364, 35}, {255, 36, 38, 45}, false, true, false, false},
    {{88, 80, 1270, 434}, {255, 25, 26, 29}, false, true, true, true},
    {{88, 80, 1271, 716}, {255, 25, 26, 29}, false, true, true, true},
};

} // namespace

void Velqar::LayoutEditor(IGraphics& g) {
    if (!g.IsReady()) {
        SetHasUI(false);
        return;
    }
    if (g.NControls() > 0) {
        velqar::editor::ApplyPlacements(mPlacements, g, mSettings.guiWidth.Get(), mSettings.guiHeight.Get());
        return;
    }

    velqar::editor::LoadEditorFonts(g);
    g.AttachTextEntryControl();
    g.AttachPopupMenuControl();
    g.EnableMouseOver(true);
    for (auto& list : mBandControlIndices) list.clear();
    mPlacements.clear();

    for (const PanelRow& row : kPanels) {
        std::unique_ptr<IControl> panel;
        if (row.framed)
            panel = std::make_unique<velqar::editor::IVPanelControlQV>(row.rect, IPattern(row.color), false, 6.f,
                                                                       IColor(255, 240, 240, 240), 1.f);
        else
            panel = std::make_unique<IPanelControl>(row.rect, row.color);
        g.AttachControl(std::move(panel));
        velqar::editor::AddStretchPlacement(mPlacements, g.NControls() - 1, row.rect, false, row.anchorTop,
                                            row.anchorRight, row.anchorBottom);
    }

    velqar::editor::ApplyPlacements(mPlacements, g, g.Width(), g.Height());
    mControlsBuilt = true;
    RefreshControlStates();
    SyncCurveSwitches(-1);
    ApplySpectrumSettings();
}
