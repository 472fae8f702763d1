#pragma once

#include "core/dsp/SharedValue.h"

#include <algorithm>
#include <cmath>

// Peak follower with a hold time. A new peak is taken with the attack
// coefficient and held for the hold length; afterwards the envelope follows
// the input down with the release coefficient. An inverted hold works on
// 1 - min(|x|, 1), so it holds the deepest dip of a gain instead of a peak.
//
// The audio thread runs Process; the envelope, maximum and state may be read
// (and cleared) by the editor at any time.
class PeakHold {
public:
    enum State : int { kIdle = 0, kHolding = 1, kReleasing = 4 };

    // Coefficients and hold length; the envelope and state are left alone.
    void SetTiming(double attackCoef, double releaseCoef, int holdSamples) noexcept;
    void SetInverted(bool inverted) noexcept { mInverted = inverted ? 1 : 0; }
    // Envelope, maximum and state back to 0 (the hold counter is not touched).
    void Clear() noexcept;

    // Takes one input value and returns the held value (1 - envelope when inverted).
    [[gnu::always_inline]] double Process(double x) noexcept {
        x = std::fabs(x);
        if (mInverted != 0) x = 1.0 - std::min(x, 1.0);

        if (x > mMaximum.Get()) mMaximum.Set(x);

        const double before = mEnvelope.Get();
        double env = before;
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
        if (env < 1e-8) env = 0.0;
        if (env != before) mEnvelope.Set(env);
        return mInverted != 0 ? 1.0 - env : env;
    }

    double AttackCoefficient() const noexcept { return mAttack; }
    double ReleaseCoefficient() const noexcept { return mRelease; }
    int HoldLength() const noexcept { return mHoldLength; }
    bool IsInverted() const noexcept { return mInverted != 0; }
    double Envelope() const noexcept { return mEnvelope.Get(); }
    double Maximum() const noexcept { return mMaximum.Get(); }
    int CurrentState() const noexcept { return mState.Get(); }
    // The held reading as Process returns it: the envelope converted back
    // through the inverted flag.
    double HeldValue() const noexcept {
        const double e = mEnvelope.Get();
        return mInverted != 0 ? 1.0 - e : e;
    }

private:
    friend class PeakHoldRun; // the block form of Process (core/dsp/PeakHoldRun.h)

    double mAttack = 0.0;
    double mRelease = 0.0;
    int mHoldLength = 0;
    int mCounter = 0;
    SharedValue<double> mEnvelope;
    SharedValue<double> mMaximum;
    SharedValue<int> mState{kIdle};
    int mInverted = 0;
};
