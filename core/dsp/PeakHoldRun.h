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
