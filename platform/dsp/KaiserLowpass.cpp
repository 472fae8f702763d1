/*
 * Designs Kaiser-windowed sinc low-pass filters and measures their response. DesignKaiserLowpass
 * gets beta from KaiserBeta and evaluates the window with the series in BesselI0. It fills half
 * the taps, mirrors them, and scales them to sum to 1. FirMagnitude evaluates the response of any
 * taps at one frequency.
 */
#include "platform/dsp/KaiserLowpass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace r8b {

namespace {

// Modified Bessel function of the first kind, order 0 (power series).
double BesselI0(double x) {
    const double q = x * x / 4.0;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 500; ++k) {
        // Each term is the previous one times (x/2)^2 / k^2, so term k is (x/2)^(2k) / (k!)^2.
        term *= q / (static_cast<double>(k) * static_cast<double>(k));
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

} // namespace

double KaiserBeta(double a) {
    if (a > 50.0) return 0.1102 * (a - 8.7);
    if (a >= 21.0) return 0.5842 * std::pow(a - 21.0, 0.4) + 0.07886 * (a - 21.0);
    // Below 21 dB the window is rectangular (beta 0).
    return 0.0;
}

std::vector<double> DesignKaiserLowpass(double passEdge, double stopEdge, double attenuationDb,
                                        int lengthModulo) {
    // The floor on the width keeps the length finite when the edges meet or cross.
    const double width = std::max(stopEdge - passEdge, 1e-4);
    const double cutoff = 0.5 * (passEdge + stopEdge);
    const double a = std::clamp(attenuationDb, 20.0, 220.0);
    const double beta = KaiserBeta(a);

    // Kaiser's length estimate: order = (A - 7.95) / (2.285 * transition width in radians).
    const double order = std::ceil((a - 7.95) / (2.285 * 2.0 * std::numbers::pi * width));
    const int modulo = std::max(2, lengthModulo);
    // Example: 100 dB over width 0.05 gives order ceil(92.05 / 0.7178) = 129 and length 130. That
    // is raised to 131 to be odd, or to 133 with modulo 4.
    int length = std::max(3, static_cast<int>(order) + 1);
    while (length % modulo != 1 % modulo || length % 2 == 0) ++length;

    const int half = (length - 1) / 2;
    const double i0Beta = BesselI0(beta);
    std::vector<double> taps(static_cast<std::size_t>(length));
    double sum = 0.0;
    for (int n = 0; n <= half; ++n) {
        const int k = n - half; // distance from the centre, <= 0
        const double t = static_cast<double>(k);
        const double arg = 2.0 * cutoff * t;
        const double sinc = k == 0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
        const double r = t / static_cast<double>(half);
        const double window = BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0Beta;
        // At a cut-off of a quarter of the rate (half-band), every other tap is exactly zero.
        const bool halfBandZero = cutoff == 0.25 && k != 0 && k % 2 == 0;
        // At those taps the sinc would give only rounding residue, so they are set to exactly
        // zero.
        const double v = halfBandZero ? 0.0 : 2.0 * cutoff * sinc * window;
        taps[static_cast<std::size_t>(n)] = v;
        taps[static_cast<std::size_t>(length - 1 - n)] = v;
        // The centre tap is counted once and every other value twice, since it sits at two
        // mirrored positions. Dividing by the sum sets the gain at frequency 0 to 1.
        sum += n == half ? v : 2.0 * v;
    }
    for (double& v : taps) v /= sum;
    return taps;
}

double FirMagnitude(const std::vector<double>& taps, double frequency) {
    const double w = 2.0 * std::numbers::pi * frequency;
    double re = 0.0;
    double im = 0.0;
    for (std::size_t n = 0; n < taps.size(); ++n) {
        re += taps[n] * std::cos(w * static_cast<double>(n));
        im -= taps[n] * std::sin(w * static_cast<double>(n));
    }
    // The magnitude of the sum of h[n] e^(-iwn).
    return std::hypot(re, im);
}

} // namespace r8b
