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
    // changes only the hold counter and the maximum, and is taken at once. So is a run of values
    // below the envelope's floor of 1e-8 on an envelope at 0 (silence, or a gain that reduces
    // nothing on an inverted hold): the envelope stays at 0, and only the hold state moves.
    template <typename Value> void StepBlock(int n, Value value) noexcept {
        if (n > 0 && mEnvelope == 0.0 && mAttack >= 0.0 && mAttack <= 1.0 && StepBelowFloor(n, value)) return;
        if (mState == PeakHold::kIdle || mState == PeakHold::kHolding) {
            // The largest value as Step sees it; a NaN compares false everywhere in Step and
            // counts for nothing.
            const double peak = mInverted ? Peak(n, [&](int i) { return 1.0 - std::min(std::fabs(value(i)), 1.0); })
                                          : Peak(n, [&](int i) { return std::fabs(value(i)); });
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

    // The run of StepBlock when every value (after the inversion) lies below 1e-8 and the
    // envelope is 0; false, with nothing changed, when a value does not. A value above 0 is above
    // the envelope: it restarts the hold, and the envelope it takes, (0 - x) * attack + x, lies in
    // [0, x] for an attack coefficient in [0, 1], so it falls back to 0. Zeros let a hold run on.
    template <typename Value> bool StepBelowFloor(int n, Value value) noexcept {
        int last = -1; // the last value above 0
        double peak = 0.0;
        for (int i = 0; i < n; ++i) {
            double x = std::fabs(value(i));
            if (mInverted) x = 1.0 - std::min(x, 1.0);
            if (!(x < 1e-8)) return false;
            if (x > 0.0) last = i;
            if (x > peak) peak = x;
        }
        if (peak > mMaximum) mMaximum = peak;
        // Steps with a zero value after the last restart (or from the start).
        int zeros = n;
        if (last >= 0) {
            mCounter = 0;
            mState = PeakHold::kHolding;
            zeros = n - 1 - last;
        }
        if (mState == PeakHold::kHolding && zeros > 0) {
            // The counter counts up; the step that takes it past the hold length starts the
            // release, after which it stays.
            const long long toRelease = std::max(static_cast<long long>(mHoldLength) - mCounter + 1, 1ll);
            if (zeros >= toRelease) {
                mCounter = static_cast<int>(mCounter + toRelease);
                mState = PeakHold::kReleasing;
            } else {
                mCounter += zeros;
            }
        }
        mEnvelope = 0.0;
        return true;
    }

    // The largest of value(0) ... value(n - 1), 0 for none above it; NaNs count for nothing.
    template <typename Value> static double Peak(int n, Value value) noexcept {
        double lane[4] = {0.0, 0.0, 0.0, 0.0};
        int i = 0;
        for (; i + 4 <= n; i += 4)
            for (int k = 0; k < 4; ++k) {
                const double x = value(i + k);
                if (x > lane[k]) lane[k] = x;
            }
        for (; i < n; ++i) {
            const double x = value(i);
            if (x > lane[0]) lane[0] = x;
        }
        double peak = lane[0];
        for (int k = 1; k < 4; ++k)
            if (lane[k] > peak) peak = lane[k];
        return peak;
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
