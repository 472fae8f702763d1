#pragma once

#include "core/dsp/PeakHold.h"

#include <algorithm>
#include <cmath>

// A PeakHold run over a block on the audio thread: the state lives in plain locals while the block
// runs, Step gives exactly what PeakHold::Process gives sample by sample, and Store writes the
// state back, so readers see the values of the block's last sample.
class PeakHoldRun {
public:
    explicit PeakHoldRun(PeakHold& hold) noexcept
        : mHold(hold), mAttack(hold.mAttack), mRelease(hold.mRelease), mHoldLength(hold.mHoldLength),
          mCounter(hold.mCounter), mEnvelope(hold.mEnvelope.Get()), mMaximum(hold.mMaximum.Get()),
          mState(hold.mState.Get()), mInverted(hold.mInverted != 0) {}

    [[gnu::always_inline]] double Step(double x) noexcept {
        x = std::fabs(x);
        if (mInverted) x = 1.0 - std::min(x, 1.0);

        if (x > mMaximum) mMaximum = x;

        double env = mEnvelope;
        if (x > env) {
            mCounter = 0;
            mState = PeakHold::kHolding;
            env = (env - x) * mAttack + x;
        } else if (mState == PeakHold::kHolding) {
            if (++mCounter > mHoldLength) {
                mState = PeakHold::kReleasing;
                env = (env - x) * mRelease + x;
            }
        } else if (mState == PeakHold::kReleasing) {
            env = (env - x) * mRelease + x;
        }
        if (env < 1e-8) env = 0.0;
        mEnvelope = env;
        return mInverted ? 1.0 - env : env;
    }

    // Step over value(0) ... value(n - 1), with the same results. A run that cannot move the
    // envelope (no value above it while idle, or while holding with the hold not running out)
    // changes only the hold counter and the maximum, and is taken at once.
    template <typename Value> void StepBlock(int n, Value value) noexcept {
        if (!mInverted && (mState == PeakHold::kIdle || mState == PeakHold::kHolding)) {
            // The largest magnitude; a NaN compares false everywhere in Step and counts for nothing.
            double lane[4] = {0.0, 0.0, 0.0, 0.0};
            int i = 0;
            for (; i + 4 <= n; i += 4)
                for (int k = 0; k < 4; ++k) {
                    const double x = std::fabs(value(i + k));
                    if (x > lane[k]) lane[k] = x;
                }
            for (; i < n; ++i) {
                const double x = std::fabs(value(i));
                if (x > lane[0]) lane[0] = x;
            }
            double peak = lane[0];
            for (int k = 1; k < 4; ++k)
                if (lane[k] > peak) peak = lane[k];
            const bool holds = mState == PeakHold::kIdle || n <= mHoldLength - mCounter;
            if (!(peak > mEnvelope) && holds) {
                if (peak > mMaximum) mMaximum = peak;
                if (mState == PeakHold::kHolding) mCounter += n;
                if (n > 0 && mEnvelope < 1e-8) mEnvelope = 0.0;
                return;
            }
        }
        for (int i = 0; i < n; ++i) Step(value(i));
    }

    void Store() noexcept {
        mHold.mCounter = mCounter;
        mHold.mEnvelope.Set(mEnvelope);
        mHold.mMaximum.Set(mMaximum);
        mHold.mState.Set(mState);
    }

private:
    PeakHold& mHold;
    const double mAttack;
    const double mRelease;
    const int mHoldLength;
    int mCounter;
    double mEnvelope;
    double mMaximum;
    int mState;
    const bool mInverted;
};
