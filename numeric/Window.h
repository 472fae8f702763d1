#pragma once

// Window functions for spectrum analysis, over float or double. Values are computed in double
// precision and stored in the array's type.

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace velqar::numeric {

enum WindowType : int {
    kWindowHamming = 0,
    kWindowBlackman = 1,
    kWindowKaiser4 = 2,
    kWindowKaiser5 = 3,
    kWindowKaiser6 = 4,
    kWindowKaiser8 = 5,
    kWindowRectangle = 6,
    kWindowHann = 7,
    kWindowTriangle = 8,
    kWindowBlackmanHarris4 = 9,
    kWindowFlatTop = 10,
    kWindowHannSquared = 11,
    kWindowSinc = 12,
    kWindowBlackmanHarris7 = 13,
};

// Modified Bessel function of the first kind, order 0, by its power series: terms are added until
// the newest one falls below 1e-21 times the running sum.
inline double BesselI0(double x) {
    const double half = x / 2.0;
    double term = 1.0;
    double sum = 1.0;
    for (int j = 1; j < 1000; ++j) {
        const double f = half / j;
        term *= f * f;
        sum += term;
        if (term < 1e-21 * sum) break;
    }
    return sum;
}

template <typename T> void NormaliseWindow(T* w, int n) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += static_cast<double>(w[i]);
    if (sum == 0.0 || !std::isfinite(sum)) return;
    for (int i = 0; i < n; ++i) w[i] = static_cast<T>(static_cast<double>(w[i]) / sum);
}

// Kaiser window of n values. The argument uses d / (n - 1) with d = i - trunc(n / 2), so the window
// falls only to I0(alpha * sqrt(0.75)) / I0(alpha) at its ends. A single value is 1; n < 1 writes nothing.
template <typename T> T* KaiserWindow(T* w, int n, double alpha, bool normalise) {
    if (w == nullptr || n < 1) return w;
    if (n == 1) {
        w[0] = T(1);
        return w;
    }
    const double denominator = BesselI0(alpha);
    const int centre = n / 2;
    for (int i = 0; i < n; ++i) {
        const double r = static_cast<double>(i - centre) / (n - 1);
        const double inside = 1.0 - r * r;
        w[i] = static_cast<T>(BesselI0(alpha * std::sqrt(inside > 0.0 ? inside : 0.0)) / denominator);
    }
    if (normalise) NormaliseWindow(w, n);
    return w;
}

// Fills n values with the window of the given type (WindowType; any other type is Hamming). With
// normalise set the values are divided by their sum. A single value is 1; n < 1 writes nothing.
template <typename T> void MakeWindow(T* w, int n, int type, bool normalise) {
    if (w == nullptr || n < 1) return;
    if (n == 1) {
        w[0] = T(1);
        return;
    }
    switch (type) {
    case kWindowKaiser4:
        KaiserWindow(w, n, 4.0, normalise);
        return;
    case kWindowKaiser5:
        KaiserWindow(w, n, 5.0, normalise);
        return;
    case kWindowKaiser6:
        KaiserWindow(w, n, 6.0, normalise);
        return;
    case kWindowKaiser8:
        KaiserWindow(w, n, 8.0, normalise);
        return;
    default:
        break;
    }
    const double c = 2.0 * std::numbers::pi / (n - 1);
    for (int i = 0; i < n; ++i) {
        const double x = c * i;
        double v;
        switch (type) {
        case kWindowBlackman:
            v = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
            break;
        case kWindowRectangle:
            v = 1.0;
            break;
        case kWindowHann:
            v = 0.5 - 0.5 * std::cos(x);
            break;
        case kWindowTriangle:
            v = 1.0 - std::abs(i - (n - 1) / 2.0) * 2.0 / (n - 1);
            break;
        case kWindowBlackmanHarris4:
            v = 0.358750287312166 - 0.4882901074726 * std::cos(x) + 0.141279712970519 * std::cos(2 * x) -
                0.011679892244715 * std::cos(3 * x);
            break;
        case kWindowFlatTop:
            v = 1.0 - 1.93 * std::cos(x) + 1.29 * std::cos(2 * x) - 0.388 * std::cos(3 * x) +
                0.028 * std::cos(4 * x);
            break;
        case kWindowHannSquared: {
            const double h = 0.5 - 0.5 * std::cos(x);
            v = h * h;
            break;
        }
        case kWindowSinc: {
            const double e = (i - n / 2) / std::numbers::pi * 0.25;
            v = std::abs(e) < 1e-14 ? 1.0 : std::sin(e) / e;
            break;
        }
        case kWindowBlackmanHarris7:
            v = 0.2712203605850388 - 0.4334446123274422 * std::cos(x) + 0.2180041228929303 * std::cos(2 * x) -
                0.06578534329560609 * std::cos(3 * x) + 0.01076186730534183 * std::cos(4 * x) -
                0.0007700127105808265 * std::cos(5 * x) + 0.00001368088305992921 * std::cos(6 * x);
            break;
        default:
            v = 0.53836 - 0.46164 * std::cos(x);
            break;
        }
        w[i] = static_cast<T>(v);
    }
    if (normalise) NormaliseWindow(w, n);
}

} // namespace velqar::numeric
