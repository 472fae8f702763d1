/*
 * Setup turns the integration time and sample rate into the smoothing coefficient, and the dB
 * offset into linear gain, then clears all state.
 */
#include "core/dsp/VuFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void VuFilter::Setup(double seconds, double offsetDb, double fs) noexcept {
    mK = (1.0 - std::exp(-2.0 * std::numbers::pi / (seconds * fs))) / 2.0;
    mGain = std::pow(10.0, offsetDb / 20.0);
    Clear();
}

void VuFilter::Clear() noexcept {
    mS = 0.0;
    mY = 0.0;
    mMaxY = 0.0;
    mMaxInput = 0.0;
}
