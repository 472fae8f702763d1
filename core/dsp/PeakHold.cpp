/*
 * Sets the timing fields and zeroes the shared envelope, maximum and state; the hold counter
 * stays.
 */
#include "core/dsp/PeakHold.h"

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
