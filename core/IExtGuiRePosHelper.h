#pragma once

#include <cstdint>
#include <vector>

/// One control that follows an edge of the editor when it is resized.
struct ControlPlacement {
    int32_t controlIndex = -1;
    uint8_t kind = 0; ///< 0 move, 1 stretch
    float moveX = 0.f, moveY = 0.f;
    uint8_t moveAnchorRight = 0, moveAnchorBottom = 0;
    float left = 0.f, top = 0.f, right = 0.f, bottom = 0.f;
    uint8_t anchorLeft = 0, anchorTop = 0, anchorRight = 0, anchorBottom = 0;
};

/// Re-places the controls of the placement table for the current editor size.
class IExtGuiRePosHelper {
public:
    const std::vector<ControlPlacement>& Placements() const { return mPlacements; }

protected:
    std::vector<ControlPlacement> mPlacements;
};
