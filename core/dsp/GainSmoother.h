#pragma once

#include "core/dsp/BranchFree.h"

#include <bit>
#include <cmath>
#include <cstdint>

// One-pole smoother of a gain with separate coefficients for a rising and a
// falling target; it also keeps the largest target it has seen.
class GainSmoother {
public:
    void SetCoefficients(double rise, double fall) noexcept {
        mRise = rise;
        mFall = fall;
        mOneCoefficient = std::bit_cast<std::uint64_t>(rise) == std::bit_cast<std::uint64_t>(fall);
        mSettledTarget = -1.0;
    }
    void Clear() noexcept {
        mState = 0.0;
        mMaximum = 0.0;
        mSettledTarget = -1.0;
    }

    double Process(double x) noexcept {
        x = std::fabs(x);
        // Once the state has reached its fixed point for this target, the
        // step would return the same value again.
        if (x == mSettledTarget) return mState;
        if (x > mMaximum) mMaximum = x;
        // One coefficient for both directions (the band smoother) needs no choice.
        const double coef = mOneCoefficient ? mRise : branchfree::IfGreater(x, mState, mRise, mFall);
        const double next = (mState - x) * coef + x;
        mSettledTarget = next == mState ? x : -1.0;
        mState = next;
        return mState;
    }

    // True when Process(x) would return the state unchanged.
    bool SettledAt(double x) const noexcept { return std::fabs(x) == mSettledTarget; }
    double State() const noexcept { return mState; }
    double Maximum() const noexcept { return mMaximum; }
    double RiseCoefficient() const noexcept { return mRise; }
    double FallCoefficient() const noexcept { return mFall; }

private:
    double mRise = 0.0;
    double mFall = 0.0;
    double mState = 0.0;
    double mMaximum = 0.0;
    double mSettledTarget = -1.0; // the target whose fixed point the state has reached (-1: none)
    bool mOneCoefficient = true;  // rise and fall coefficients are the same value
};
