#pragma once

#include <cmath>

// One-pole smoother of a gain with separate coefficients for a rising and a
// falling target; it also keeps the largest target it has seen.
class GainSmoother {
public:
    void SetCoefficients(double rise, double fall) noexcept {
        mRise = rise;
        mFall = fall;
    }
    void Clear() noexcept {
        mState = 0.0;
        mMaximum = 0.0;
    }

    double Process(double x) noexcept {
        x = std::fabs(x);
        if (x > mMaximum)
            mMaximum = x;
        mState = (mState - x) * (x > mState ? mRise : mFall) + x;
        return mState;
    }

    double State() const noexcept { return mState; }
    double Maximum() const noexcept { return mMaximum; }
    double RiseCoefficient() const noexcept { return mRise; }
    double FallCoefficient() const noexcept { return mFall; }

private:
    double mRise = 0.0;
    double mFall = 0.0;
    double mState = 0.0;
    double mMaximum = 0.0;
};
