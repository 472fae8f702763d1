/*
 * Passes FFT and window calls on to the numeric library and converts arrays of pairs between
 * rectangular and polar form. Both converters share one loop, which chooses its direction from
 * where the destination lies relative to the source, so that an in-place shift of pairs within one
 * array does not overwrite pairs it has not read yet.
 */
#include "analysis/FftFunctions.h"

#include "numeric/Fft.h"
#include "numeric/Window.h"

#include <cmath>
#include <functional>

void ComplexFft(double* data, int n, int direction) {
    velqar::numeric::ComplexFft(data, n, direction);
}

void RealFft(double* data, int n, int direction) {
    velqar::numeric::RealFft(data, n, direction);
}

namespace {

template <typename Convert>
void ConvertPairs(const double* source, int sourceStart, double* destination, int destinationStart,
                  int length, Convert convert) {
    // A null array, a negative start or fewer than two values leaves the destination untouched; an
    // odd length ignores the last value.
    if (source == nullptr || destination == nullptr || length < 2 || sourceStart < 0 || destinationStart < 0)
        return;
    const int pairs = length / 2;
    const double* s = source + sourceStart;
    double* d = destination + destinationStart;
    // std::greater gives a total order on pointers, even into different arrays, which the built-in
    // > does not promise.
    const bool backwards = std::greater<const double*>()(d, s);
    for (int p = 0; p < pairs; ++p) {
        const int k = backwards ? pairs - 1 - p : p;
        // Both values of a pair are read before convert writes, so converting a pair onto itself
        // gives the right result.
        const double a = s[2 * k];
        const double b = s[2 * k + 1];
        convert(a, b, d[2 * k], d[2 * k + 1]);
    }
}

} // namespace

void PolarFromRect(const double* source, int sourceStart, double* destination, int destinationStart,
                   int length) {
    ConvertPairs(source, sourceStart, destination, destinationStart, length,
                 [](double re, double im, double& magnitude, double& phase) {
                     magnitude = std::sqrt(re * re + im * im);
                     phase = std::atan2(im, re);
                 });
}

void RectFromPolar(const double* source, int sourceStart, double* destination, int destinationStart,
                   int length) {
    ConvertPairs(source, sourceStart, destination, destinationStart, length,
                 [](double magnitude, double phase, double& re, double& im) {
                     re = magnitude * std::cos(phase);
                     im = magnitude * std::sin(phase);
                 });
}

std::vector<double> MakeWindow(int n, int type, bool normalise) {
    // A negative n yields an empty vector instead of a huge size from the conversion.
    std::vector<double> w(static_cast<std::size_t>(n > 0 ? n : 0));
    velqar::numeric::MakeWindow(w.data(), n, type, normalise);
    return w;
}

double* KaiserWindow(double* w, int n, double beta, bool normalise) {
    return velqar::numeric::KaiserWindow(w, n, beta, normalise);
}
