/*
 * Turns dry input and output sample pairs into a linear gain that matches the output's loudness to
 * the input's. Setup derives one smoothing coefficient from the mode's time constant and must run
 * before Process. Process sums each pair's squares, delays the input power, and smooths both sums
 * to dB with Smoother::Step. It then returns the clamped difference, or the fixed gain when off.
 */
#include "core/dsp/LoudnessMatcher.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFloorDb = -144.0;
constexpr double kFloorAmplitude = 6.309e-8; // -144 dB

} // namespace

double LoudnessMatcher::TimeConstant(int mode) noexcept {
    switch (mode) {
    case kFast:
        return 0.6;
    case kSlow:
        return 3.0;
    default:
        return 0.3;
    }
}

void LoudnessMatcher::Setup(int mode, int delaySamples, double fs, double limitDb) {
    mMode = mode;
    mInput.power = mInput.maximum = 0.0;
    // Per-step coefficient 10^(-1/(T·fs)); fast at 48000 Hz gives 10^(-1/28800) ≈ 0.99992.
    const double c = std::pow(10.0, -1.0 / (TimeConstant(mode) * fs));
    mInput.rise = mInput.fall = mOutput.rise = mOutput.fall = c;
    mOutput.power = mOutput.maximum = 0.0;
    if (mode != kOff) mFixedGain.Set(0.0);
    mDelay.Prepare(delaySamples);
    mLimit = limitDb;
    mMatchingGain.Set(0.0);
}

double LoudnessMatcher::Smoother::Step(double p) noexcept {
    p = std::fabs(p);
    maximum = std::max(maximum, p);
    power = (power - p) * (p > power ? rise : fall) + p;
    // When smoothed power is near silence, only one step is taken and the floor is returned.
    if (std::sqrt(power) > kFloorAmplitude) {
        power = (power - p) * (p > power ? rise : fall) + p;
        return 20.0 * std::log10(std::sqrt(power));
    }
    return kFloorDb;
}

double LoudnessMatcher::Process(double a, double b, double c, double d, bool stereo) noexcept {
    if (mMode == kOff) {
        const double fixed = mFixedGain.Get();
        return fixed <= kFloorDb ? 0.0 : std::pow(10.0, fixed / 20.0);
    }
    if (!stereo) {
        b = 0.0;
        d = 0.0;
    }
    double p = a * a + b * b;
    if (mDelay.Length() != 0) p = mDelay.Process(p);
    const double in = mInput.Step(p);
    const double out = mOutput.Step(c * c + d * d);

    double diff = in - out;
    // Clamps to ±limit; with limit 12, a 20 dB difference becomes 12 dB, gain ≈ 3.98.
    diff = -mLimit > diff ? -mLimit : std::min(mLimit, diff);
    mMatchingGain.Set(diff);
    return diff <= kFloorDb ? 0.0 : std::pow(10.0, diff / 20.0);
}
