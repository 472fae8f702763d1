/*
 * Checks MakeWindow and KaiserWindow against closed forms written out separately. ClosedForm gives
 * the expected value of each numbered window type at sample i of n. The tests compare it with both
 * double and float output at odd and even lengths. They also check that a true last argument makes
 * the samples sum to one, probe fixed points of the type-10 and Kaiser windows, and feed zero,
 * negative and unit lengths and a null buffer.
 */
#include "numeric/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <numeric>
#include <vector>

using velqar::numeric::KaiserWindow;
using velqar::numeric::MakeWindow;

namespace {

constexpr double kPi = std::numbers::pi;

// The closed form of each window at i of n, written out on its own.
double ClosedForm(int type, int i, int n) {
    // x runs from 0 at i = 0 to 2π at i = n - 1, so each cosine-sum form is symmetric about the
    // middle and equal at both ends.
    const double x = 2 * kPi * i / (n - 1);
    const auto kaiser = [&](double alpha) {
        // For n = 7, d runs -3..3 and the Kaiser form is symmetric. For n = 8, d runs -4..3, so
        // the expected even-length Kaiser window peaks at i = 4 and is not mirrored.
        const double d = i - n / 2; // n / 2 truncated
        // At the ends d / (n - 1) is near ±1/2. For example, n = 101 and i = 0 give d = -50 and
        // sqrt(1 - 0.25) = sqrt(0.75), the end value the Kaiser test below computes.
        return std::cyl_bessel_i(0.0, alpha * std::sqrt(1 - (d / (n - 1)) * (d / (n - 1)))) /
               std::cyl_bessel_i(0.0, alpha);
    };
    switch (type) {
    case 1:
        return 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
    case 2:
        return kaiser(4);
    case 3:
        return kaiser(5);
    case 4:
        return kaiser(6);
    case 5:
        return kaiser(8);
    case 6:
        return 1;
    case 7:
        return std::pow(std::sin(kPi * i / (n - 1)), 2); // Hann = sin^2
    case 8:
        return 1 - std::abs(2.0 * i - (n - 1)) / (n - 1);
    case 9:
        return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    case 10:
        return 1 - 1.93 * std::cos(x) + 1.29 * std::cos(2 * x) - 0.388 * std::cos(3 * x) +
               0.028 * std::cos(4 * x);
    case 11:
        return std::pow(std::sin(kPi * i / (n - 1)), 4);
    case 12: {
        // e uses the same truncated centre as the Kaiser form. At i = n / 2 it is exactly 0, and
        // the guard returns the limit 1 instead of computing 0 / 0.
        const double e = (i - n / 2) * 0.25 / kPi;
        return e == 0 ? 1 : std::sin(e) / e;
    }
    case 13:
        return 0.27122036 - 0.43344461 * std::cos(x) + 0.21800412 * std::cos(2 * x) -
               0.06578534 * std::cos(3 * x) + 0.01076187 * std::cos(4 * x) - 0.00077001 * std::cos(5 * x) +
               0.00001368 * std::cos(6 * x);
    // Types with no case of their own, among them 0, 14 and -1 in the list below, are expected to
    // give this two-term form.
    default:
        return 0.53836 - 0.46164 * std::cos(x);
    }
}

} // namespace

TEST(Window, EveryTypeAtOddAndEvenLengthsMatchesItsClosedForm) {
    for (int n : {7, 8}) {
        for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, -1}) {
            // Both buffers start at -99, so any sample that MakeWindow fails to write cannot match
            // its closed form.
            std::vector<double> w(n, -99.0);
            std::vector<float> f(n, -99.0f);
            MakeWindow(w.data(), n, type, false);
            MakeWindow(f.data(), n, type, false);
            // The Blackman-Harris closed forms above carry 5 and 8 significant digits.
            const double tol = type == 9 ? 2e-5 : (type == 13 ? 2e-8 : 1e-12);
            for (int i = 0; i < n; ++i) {
                EXPECT_NEAR(w[i], ClosedForm(type, i, n), tol) << "type " << type << " n " << n << " i " << i;
                // The float result gets an extra 1e-6 on top of the double tolerance to allow for
                // single-precision rounding.
                EXPECT_NEAR(f[i], ClosedForm(type, i, n), tol + 1e-6) << "type " << type << " n " << n;
            }
        }
    }
}

TEST(Window, NormalisedWindowsSumToOne) {
    for (int type = 0; type <= 13; ++type) {
        std::vector<double> w(64);
        MakeWindow(w.data(), 64, type, true);
        // Any window shape scaled to sum to one must sum to one within 1e-12, whatever its raw
        // peak.
        EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0), 1.0, 1e-12) << "type " << type;
    }
    std::vector<double> rect(10);
    MakeWindow(rect.data(), 10, 6, true);
    // Ten equal samples summing to one must each be exactly 0.1.
    for (double v : rect) EXPECT_DOUBLE_EQ(v, 0.1);
}

TEST(Window, FlatTopEndsAndMiddle) {
    std::vector<double> w(9);
    MakeWindow(w.data(), 9, 10, false);
    EXPECT_NEAR(w[0], 0.0, 1e-12);
    EXPECT_NEAR(w[8], 0.0, 1e-12);
    // At i = 4 of 9, x = π and the cosines alternate in sign: 1 + 1.93 + 1.29 + 0.388 + 0.028 =
    // 4.636. At i = 0 and i = 8 the terms give 1 - 1.93 + 1.29 - 0.388 + 0.028 = 0.
    EXPECT_NEAR(w[4], 4.636, 1e-12);
}

TEST(Window, KaiserBetaEightOddLength) {
    std::vector<double> w(101);
    KaiserWindow(w.data(), 101, 8.0, false);
    // At i = 50, d = 0 and the form is I0(8) / I0(8) = 1.
    EXPECT_NEAR(w[50], 1.0, 1e-15);
    const double end = std::cyl_bessel_i(0.0, 8 * std::sqrt(0.75)) / std::cyl_bessel_i(0.0, 8.0);
    EXPECT_NEAR(end, 0.369, 0.001);
    EXPECT_NEAR(w[0], end, 1e-12);
    EXPECT_NEAR(w[100], end, 1e-12);
}

TEST(Window, DegenerateLengths) {
    std::vector<double> w{5.0, 5.0};
    // A length of zero or below must write nothing, so the two fives stay as they were.
    MakeWindow(w.data(), 0, 10, true);
    MakeWindow(w.data(), -3, 10, true);
    KaiserWindow(w.data(), 0, 8.0, true);
    EXPECT_EQ(w, (std::vector<double>{5.0, 5.0}));
    for (int type : {0, 5, 8, 10, 12}) {
        float one = 7.0f;
        // With n = 1 the closed forms would divide by n - 1 = 0, so for length one the test
        // expects exactly 1 from every type tried.
        MakeWindow(&one, 1, type, true);
        EXPECT_EQ(one, 1.0f) << type;
    }
    // A null buffer with a positive length must not crash. The loop after it only confirms w was
    // untouched.
    MakeWindow<double>(nullptr, 8, 1, true);
    for (double v : w) EXPECT_TRUE(std::isfinite(v));
}
