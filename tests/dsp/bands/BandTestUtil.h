#pragma once

#include "core/dsp/CoefficientSet.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace bandtest {

constexpr double kPi = std::numbers::pi;

// |H(e^jw)| of a coefficient set by complex evaluation, in dB.
inline double ComplexMagnitudeDb(const CoefficientSet& c, double f, double fs) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / fs);
    const std::complex<double> n = c.b0 + c.b1 * z1 + c.b2 * z1 * z1;
    const std::complex<double> d = c.a0 + c.a1 * z1 + c.a2 * z1 * z1;
    return 20.0 * std::log10(std::abs(n / d));
}

inline double ToDb(double x) {
    return 20.0 * std::log10(x);
}

// Amplitude of the component at frequency f of a signal, by correlation over
// the given samples (the caller passes a whole number of periods or many).
inline double SineAmplitude(const std::vector<double>& y, double f, double fs, std::size_t first) {
    std::complex<double> acc = 0.0;
    const std::size_t n = y.size() - first;
    for (std::size_t i = first; i < y.size(); ++i)
        acc += y[i] * std::polar(1.0, -2.0 * kPi * f * static_cast<double>(i) / fs);
    return 2.0 * std::abs(acc) / static_cast<double>(n);
}

// Number of samples covering close to a whole number of periods of f, at least minSamples.
inline std::size_t WholePeriods(double f, double fs, std::size_t minSamples) {
    const double period = fs / f;
    const double periods = std::ceil(static_cast<double>(minSamples) / period);
    return static_cast<std::size_t>(std::llround(periods * period));
}

// True when both poles of the section lie strictly inside the unit circle.
inline bool IsStable(const CoefficientSet& c) {
    if (c.a0 == 0.0) return false;
    const double a1 = c.a1 / c.a0, a2 = c.a2 / c.a0;
    return std::fabs(a2) < 1.0 && std::fabs(a1) < 1.0 + a2;
}

} // namespace bandtest

namespace bandtest {

// A first-order section run twice per sample with the same (held) input and
// its second output taken, as one transfer function at the processing rate:
// ((b0 + b1 - a1 b0) - a1 b1 z^-1) / (1 - a1^2 z^-1), coefficients normalised.
inline CoefficientSet HeldTwiceEquivalent(const CoefficientSet& raw) {
    const double b0 = raw.b0 / raw.a0, b1 = raw.b1 / raw.a0, a1 = raw.a1 / raw.a0;
    return {b0 + b1 - a1 * b0, -a1 * b1, 0.0, 1.0, -a1 * a1, 0.0};
}

} // namespace bandtest
