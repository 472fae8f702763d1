// The placement table: controls that follow the right or bottom edge, or stretch with the editor,
// when its size changes. Entries keep design coordinates and are never rewritten.
#pragma once

#include "core/IExtGuiRePosHelper.h"
#include "platform/graphics/IGraphicsStructs.h"

#include <vector>

namespace iplug::igraphics {
class IGraphics;
}

namespace velqar::editor {

inline constexpr int kDesignWidth = 1364;
inline constexpr int kDesignHeight = 734;

// An anchored horizontal coordinate c becomes W - (1364 - c), a vertical one H - (734 - c).
constexpr float AnchorX(float c, float width) {
    return width - (static_cast<float>(kDesignWidth) - c);
}
constexpr float AnchorY(float c, float height) {
    return height - (static_cast<float>(kDesignHeight) - c);
}

// Appends a move entry whose position is the rectangle's top-left corner.
ControlPlacement* AddMovePlacement(std::vector<ControlPlacement>& table, int controlIndex,
                                   const iplug::igraphics::IRECT& r, bool anchorRight, bool anchorBottom);
// Appends a stretch entry with the whole rectangle.
ControlPlacement* AddStretchPlacement(std::vector<ControlPlacement>& table, int controlIndex,
                                      const iplug::igraphics::IRECT& r, bool anchorLeft, bool anchorTop,
                                      bool anchorRight, bool anchorBottom);
// Appends a prepared entry; returns the stored entry, or null when the table cannot grow (the control
// then keeps its design place).
ControlPlacement* AddPlacement(std::vector<ControlPlacement>& table, const ControlPlacement& entry);
// Re-places every control with an entry, in table order, for the editor size width x height.
void ApplyPlacements(const std::vector<ControlPlacement>& table, iplug::igraphics::IGraphics& g, int width,
                     int height);

} // namespace velqar::editor
