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

    // The smoother over a run of targets on the audio thread, its state in locals: Step gives
    // exactly what Process gives target by target, and the smoother takes the run's end back
    // with Finish. Step leaves out the shortcut of a settled state: there the step gives the
    // state again by itself.
    class Run {
    public:
        explicit Run(const GainSmoother& s) noexcept
            : mRise(s.mRise), mFall(s.mFall), mState(s.mState), mMaximum(s.mMaximum),
              mOneCoefficient(s.mOneCoefficient) {}
        [[gnu::always_inline]] double Step(double x) noexcept {
            x = std::fabs(x);
            mMaximum = x > mMaximum ? x : mMaximum;
            const double coef = mOneCoefficient ? mRise : branchfree::IfGreater(x, mState, mRise, mFall);
            mBefore = mState;
            mLast = x;
            mState = (mState - x) * coef + x;
            return mState;
        }
        // After at least one step.
        void Finish(GainSmoother& s) const noexcept {
            s.mState = mState;
            s.mMaximum = mMaximum;
            s.mSettledTarget = mState == mBefore ? mLast : -1.0;
        }

    private:
        double mRise, mFall;
        double mState, mMaximum;
        double mBefore = 0.0, mLast = 0.0; // the state before the last step, and its target
        bool mOneCoefficient;
    };

private:
    double mRise = 0.0;
    double mFall = 0.0;
    double mState = 0.0;
    double mMaximum = 0.0;
    double mSettledTarget = -1.0; // the target whose fixed point the state has reached (-1: none)
    bool mOneCoefficient = true;  // rise and fall coefficients are the same value
};
