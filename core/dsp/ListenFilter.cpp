#include "core/dsp/ListenFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void ListenFilter::Design(double width, double freq, double levelDb, double fs) noexcept {
    // At or above half the rate the prewarped centre would fold over and the
    // filter would become unstable.
    const double f = std::min(freq, 0.499 * fs);
    mE = 0.999 * width + 0.001;
    mK = 1.0 / std::tan(std::numbers::pi * f / fs);
    mN = (mK + mE) * mK + 1.0;
    mA1 = 2.0 * (1.0 - mK * mK) / mN;
    mA2 = ((mK - mE) * mK + 1.0) / mN;
    mB0 = mK * mE / mN;
    mGain = std::pow(10.0, levelDb / 20.0);
}

void ListenFilter::Clear() noexcept {
    mW1 = mW2 = mLastW = mLastDiff = 0.0;
    mGain = 1.0;
}
