#include "core/dsp/PeakHold.h"

#include <algorithm>
#include <cmath>

void PeakHold::SetTiming(double attackCoef, double releaseCoef, int holdSamples) noexcept {
    mAttack = attackCoef;
    mRelease = releaseCoef;
    mHoldLength = holdSamples;
}

void PeakHold::Clear() noexcept {
    mEnvelope.Set(0.0);
    mMaximum.Set(0.0);
    mState.Set(kIdle);
}

double PeakHold::Process(double x) noexcept {
    x = std::fabs(x);
    if (mInverted != 0)
        x = 1.0 - std::min(x, 1.0);

    if (x > mMaximum.Get())
        mMaximum.Set(x);

    double env = mEnvelope.Get();
    if (x > env) {
        mCounter = 0;
        mState.Set(kHolding);
        env = (env - x) * mAttack + x;
    } else {
        const int state = mState.Get();
        if (state == kHolding) {
            ++mCounter;
            if (mCounter > mHoldLength) {
                mState.Set(kReleasing);
                env = (env - x) * mRelease + x;
            }
        } else if (state == kReleasing) {
            env = (env - x) * mRelease + x;
        }
    }
    if (env < 1e-8)
        env = 0.0;
    mEnvelope.Set(env);
    return mInverted != 0 ? 1.0 - env : env;
}
