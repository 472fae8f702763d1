// Looks up the controls whose indices the layout recorded.
#pragma once

#include "core/Velqar.h"
#include "platform/graphics/IGraphics.h"

namespace velqar::editor {

/// The control at a recorded index, or null: while the editor's controls are not built (before the
/// layout's first call has finished, or after the editor closed) and for an index outside the
/// editor's control list.
inline iplug::igraphics::IControl* RecordedControl(const Velqar& plugin, int index) {
    if (!plugin.ControlsBuilt()) return nullptr;
    iplug::igraphics::IGraphics* g = plugin.GetUI();
    if (!g || index < 0 || index >= g->NControls()) return nullptr;
    return g->GetControl(index);
}

} // namespace velqar::editor
