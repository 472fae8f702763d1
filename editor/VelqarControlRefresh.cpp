// The control state refresh: tooltips, the compact or large view, the bands' dynamics controls and
// the main meters follow the settings. User-interface thread (Velqar::RefreshControlStates routes
// calls from other threads through the editor link).

#include "core/Velqar.h"
#include "platform/graphics/IGraphics.h"

using namespace iplug::igraphics;

void Velqar::RefreshControlStatesNow() {
    IGraphics* g = GetUI();
    if (!g || !mControlsBuilt || g->NControls() < 1) return;
    g->EnableTooltips(mSettings.toggleTooltips > 0);
}
