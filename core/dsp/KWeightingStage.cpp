/*
 * Designs one K-weighting biquad for any rate by the bilinear transform, with k = tan(pi f0 / fs)
 * prewarping f0 and every coefficient divided by a0 so Process needs no division.
 */
#include "core/dsp/KWeightingStage.h"

#include <cmath>
#include <numbers>

void KWeightingStage::Design(double f0, double vb, double c, double vh, double q, double fs) noexcept {
    const double k = std::tan(std::numbers::pi * f0 / fs);
    const double k2 = k * k;
    const double a0 = 1.0 + k / q + k2;
    mA1 = 2.0 * (k2 - 1.0) / a0;
    mA2 = (1.0 - k / q + k2) / a0;
    mB0 = (c * k2 + vb * k / q + vh) / a0;
    mB1 = 2.0 * (c * k2 - vh) / a0;
    mB2 = (c * k2 - vb * k / q + vh) / a0;
    Clear();
}

void KWeightingStage::Clear() noexcept {
    mX1 = mX2 = mY1 = mY2 = 0.0;
}
