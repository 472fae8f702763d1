/*
 * Builds and applies the placement table. The two Add helpers fill a ControlPlacement from a
 * design rectangle and its anchor flags, and AddPlacement stores it. After a size change,
 * ApplyPlacements walks the table, moving or stretching each control it finds. Entries keep design
 * coordinates and are converted by AnchorX/AnchorY only when applied, so applying again for
 * another size starts from the same numbers.
 */
#include "editor/ControlPlacement.h"

#include "platform/graphics/IGraphics.h"

#include <new>

namespace velqar::editor {

using iplug::igraphics::IRECT;

// If push_back throws bad_alloc, the table is left unchanged and null is returned. The pointer
// returned otherwise points into the vector and goes stale once a later push reallocates it.
ControlPlacement* AddPlacement(std::vector<ControlPlacement>& table, const ControlPlacement& entry) {
    try {
        table.push_back(entry);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &table.back();
}

ControlPlacement* AddMovePlacement(std::vector<ControlPlacement>& table, int controlIndex, const IRECT& r,
                                   bool anchorRight, bool anchorBottom) {
    ControlPlacement e;
    e.controlIndex = controlIndex;
    // Kind 0 is a move entry; ApplyPlacements treats every kind other than 1 as a move.
    e.kind = 0;
    e.moveX = r.L;
    e.moveY = r.T;
    e.moveAnchorRight = anchorRight ? 1 : 0;
    e.moveAnchorBottom = anchorBottom ? 1 : 0;
    return AddPlacement(table, e);
}

ControlPlacement* AddStretchPlacement(std::vector<ControlPlacement>& table, int controlIndex, const IRECT& r,
                                      bool anchorLeft, bool anchorTop, bool anchorRight, bool anchorBottom) {
    ControlPlacement e;
    e.controlIndex = controlIndex;
    e.kind = 1;
    e.left = r.L;
    e.top = r.T;
    e.right = r.R;
    e.bottom = r.B;
    e.anchorLeft = anchorLeft ? 1 : 0;
    e.anchorTop = anchorTop ? 1 : 0;
    e.anchorRight = anchorRight ? 1 : 0;
    e.anchorBottom = anchorBottom ? 1 : 0;
    return AddPlacement(table, e);
}

void ApplyPlacements(const std::vector<ControlPlacement>& table, iplug::igraphics::IGraphics& g, int width,
                     int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (const ControlPlacement& e : table) {
        iplug::igraphics::IControl* c = g.GetControl(e.controlIndex);
        // A missing control is skipped, and the remaining entries are still applied.
        if (!c) continue;
        if (e.kind == 1) {
            // Each anchored side keeps its design distance from the far edge. For example, a
            // bottom of 700 at height 834 becomes 834 - (734 - 700) = 800, still 34 px from the
            // bottom. Unanchored sides keep their design values.
            const float bottom = e.anchorBottom ? AnchorY(e.bottom, h) : e.bottom;
            const float right = e.anchorRight ? AnchorX(e.right, w) : e.right;
            const float top = e.anchorTop ? AnchorY(e.top, h) : e.top;
            const float left = e.anchorLeft ? AnchorX(e.left, w) : e.left;
            c->SetTargetAndDrawRECTs(IRECT(left, top, right, bottom));
        } else {
            // A move entry changes only the top-left corner, so the control keeps its size.
            const float x = e.moveAnchorRight ? AnchorX(e.moveX, w) : e.moveX;
            const float y = e.moveAnchorBottom ? AnchorY(e.moveY, h) : e.moveY;
            c->SetPosition(x, y);
        }
    }
}

} // namespace velqar::editor
