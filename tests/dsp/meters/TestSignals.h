/*
 * Signal helpers for the meter tests. Sine gives one sample of a sampled sine. Db converts an
 * amplitude to decibels, clamped at 1e-300 so that zero gives -6000 dB instead of minus infinity.
 * Amplitude correlates a stretch with one frequency.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace meters_test {

inline double Sine(double freq, double fs, long i, double amplitude = 1.0) {
    return amplitude * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / fs);
}

inline double Db(double a) {
    return 20.0 * std::log10(std::max(a, 1e-300));
}

// Amplitude of a component that fits a whole number of cycles into x[start, start + length).
inline double Amplitude(const std::vector<double>& x, std::size_t start, std::size_t length, double freq,
                        double fs) {
    double re = 0.0;
    double im = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double w = 2.0 * std::numbers::pi * freq * static_cast<double>(i) / fs;
        re += x[start + i] * std::cos(w);
        im += x[start + i] * std::sin(w);
    }
    // Over a whole number of cycles, a sine of amplitude A correlates to a magnitude of A times
    // length / 2. For example, A = 1 over 4410 samples gives hypot 2205, which is returned as 1.
    return 2.0 * std::hypot(re, im) / static_cast<double>(length);
}

} // namespace meters_test
