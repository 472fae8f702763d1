/*
 * Checks ComplexFft and RealFft, in float and double, against a direct transform computed in long
 * double for power-of-two sizes up to 65536. Data is interleaved real and imaginary, and the
 * expected inverse complex transform is scaled by 1/n. The forward real transform is expected to
 * pack bins 0 to n/2 into n+2 values, with exactly zero imaginary parts at DC and Nyquist. Further
 * tests cover round trips, constant input, and rejection of bad sizes, directions and null data.
 * The last test checks that FftPlan::Shared hands out one plan per power-of-two size and null for
 * other sizes.
 */
#include "numeric/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using velqar::numeric::ComplexFft;
using velqar::numeric::RealFft;

namespace {

using Cplx = std::complex<long double>;

// The direct transform with the kernel e^(sign 2 pi i jk/n), in long double.
class NaiveDft {
public:
    // The n roots e^(2πi m/n) are computed once, and each term looks one up by (j*k) mod n. For
    // example, with n=8, j=3 and k=5, the index is 15 % 8 = 7.
    explicit NaiveDft(std::vector<Cplx> x) : x_(std::move(x)), unit_(x_.size()) {
        const long double step = 2.0L * 3.141592653589793238462643383279502884L / x_.size();
        for (std::size_t m = 0; m < unit_.size(); ++m)
            unit_[m] = Cplx(std::cos(step * m), std::sin(step * m));
    }
    // sign > 0 uses the roots as they are and other signs use their conjugates. The cost is O(n)
    // per bin, and no scaling is applied.
    Cplx Bin(long long k, int sign) const {
        const long long n = static_cast<long long>(x_.size());
        Cplx sum = 0;
        for (long long j = 0; j < n; ++j) {
            const Cplx w = unit_[(j * k) % n];
            sum += x_[j] * (sign > 0 ? w : std::conj(w));
        }
        return sum;
    }

private:
    std::vector<Cplx> x_;
    std::vector<Cplx> unit_;
};

// The bins to check: all of them for small sizes, a spread of 48 for large ones.
std::vector<long long> BinsToCheck(long long n) {
    std::vector<long long> bins;
    if (n <= 1024) {
        for (long long k = 0; k < n; ++k) bins.push_back(k);
        return bins;
    }
    // Seeding with n makes the large-size bins the same on every run. The fixed list covers both
    // ends and the bins around n/2, and the 40 random picks may repeat.
    std::mt19937 rng(static_cast<unsigned>(n));
    for (long long k : {0LL, 1LL, 2LL, n / 4, n / 2 - 1, n / 2, n / 2 + 1, n - 1}) bins.push_back(k);
    for (int i = 0; i < 40; ++i) bins.push_back(static_cast<long long>(rng() % n));
    return bins;
}

template <typename T> std::vector<T> RandomValues(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<T> v(count);
    for (T& x : v) x = static_cast<T>(dist(rng));
    return v;
}

// Error bound relative to the size: a few units of rounding per pass on values of size about sqrt(n).
template <typename T> double Tolerance(long long n) {
    // For example, double at n=1024 gives 8·2.3e-16·32·11 ≈ 6.5e-13, and float at n=65536 gives
    // about 4.2e-3.
    const double eps = std::is_same_v<T, float> ? 1.2e-7 : 2.3e-16;
    return 8.0 * eps * std::sqrt(static_cast<double>(n)) * (std::log2(static_cast<double>(n)) + 1.0);
}

template <typename T> void CheckComplex(int n, int direction) {
    // The seed depends on n, so each size gets different but reproducible data.
    std::vector<T> data = RandomValues<T>(2 * static_cast<std::size_t>(n), 17u + n);
    std::vector<Cplx> x(n);
    for (int j = 0; j < n; ++j) x[j] = Cplx(data[2 * j], data[2 * j + 1]);
    const NaiveDft dft(x);
    ComplexFft(data.data(), n, direction);
    // An inverse result is compared with the direct sum divided by n, and the tolerance shrinks by
    // the same factor.
    const long double scale = direction == 1 ? 1.0L : 1.0L / n;
    const double tol = Tolerance<T>(n) * static_cast<double>(scale);
    for (long long k : BinsToCheck(n)) {
        const Cplx ref = dft.Bin(k, direction) * scale;
        ASSERT_NEAR(data[2 * k], static_cast<double>(ref.real()), tol) << "n=" << n << " bin " << k;
        ASSERT_NEAR(data[2 * k + 1], static_cast<double>(ref.imag()), tol) << "n=" << n << " bin " << k;
    }
}

template <typename T> void CheckRealForward(int n) {
    // Two extra values are allocated because bins 0 to n/2 need n+2 numbers. Indexes 1 and n+1
    // hold the DC and Nyquist imaginary parts.
    std::vector<T> data = RandomValues<T>(static_cast<std::size_t>(n) + 2, 91u + n);
    std::vector<Cplx> x(n);
    for (int j = 0; j < n; ++j) x[j] = Cplx(data[j], 0);
    const NaiveDft dft(x);
    RealFft(data.data(), n, 1);
    const double tol = Tolerance<T>(n);
    EXPECT_EQ(data[1], T(0));
    EXPECT_EQ(data[n + 1], T(0));
    for (long long k : BinsToCheck(n)) {
        // Bins above n/2 are conjugates of lower ones and are not stored.
        if (k > n / 2) continue;
        const Cplx ref = dft.Bin(k, 1);
        // For DC and Nyquist only the real part is compared; their imaginary parts were checked
        // exactly above.
        if (k == 0 || k == n / 2) {
            ASSERT_NEAR(data[2 * k], static_cast<double>(ref.real()), tol) << "n=" << n << " bin " << k;
            continue;
        }
        ASSERT_NEAR(data[2 * k], static_cast<double>(ref.real()), tol) << "n=" << n << " bin " << k;
        ASSERT_NEAR(data[2 * k + 1], static_cast<double>(ref.imag()), tol) << "n=" << n << " bin " << k;
    }
}

} // namespace

TEST(Fft, ComplexMatchesDirectTransformBothDirections) {
    // There are 17 sizes, from 1 to 65536.
    for (int n = 1; n <= 65536; n *= 2) {
        CheckComplex<double>(n, 1);
        CheckComplex<double>(n, -1);
        CheckComplex<float>(n, 1);
        CheckComplex<float>(n, -1);
    }
}

TEST(Fft, RealForwardMatchesDirectTransform) {
    for (int n = 2; n <= 65536; n *= 2) {
        CheckRealForward<double>(n);
        CheckRealForward<float>(n);
    }
}

TEST(Fft, RoundTripsReturnTheInput) {
    for (int n : {2, 4, 8, 64, 512, 4096, 32768}) {
        const std::vector<double> original =
            RandomValues<double>(2 * static_cast<std::size_t>(n) + 2, 5u + n);
        std::vector<double> c = original;
        ComplexFft(c.data(), n, 1);
        ComplexFft(c.data(), n, -1);
        for (int i = 0; i < 2 * n; ++i) ASSERT_NEAR(c[i], original[i], 1e-13) << "complex n=" << n;

        std::vector<double> r = original;
        RealFft(r.data(), n, 1);
        RealFft(r.data(), n, -1);
        for (int i = 0; i < n; ++i) ASSERT_NEAR(r[i], original[i], 1e-13) << "real n=" << n;

        // The same values in float need a looser bound, 2e-6.
        std::vector<float> f(original.begin(), original.end());
        RealFft(f.data(), n, 1);
        RealFft(f.data(), n, -1);
        for (int i = 0; i < n; ++i) ASSERT_NEAR(f[i], original[i], 2e-6) << "real float n=" << n;
    }
}

TEST(Fft, ConstantInputGivesOnlyDc) {
    for (int n : {2, 16, 1024}) {
        // A constant 1 must give n at bin 0 and zero in every other slot, including both imaginary
        // parts.
        std::vector<double> r(n + 2, 1.0);
        RealFft(r.data(), n, 1);
        EXPECT_NEAR(r[0], n, 1e-12);
        for (int i = 1; i < n + 2; ++i) ASSERT_NEAR(r[i], 0.0, 1e-12) << i;

        std::vector<float> c(2 * n);
        // A constant 1-2i comes back as 1-2i at bin 0, because the inverse divides the sum of n by
        // n.
        for (int j = 0; j < n; ++j) c[2 * j] = 1.0f, c[2 * j + 1] = -2.0f;
        ComplexFft(c.data(), n, -1);
        EXPECT_NEAR(c[0], 1.0f, 1e-6);
        EXPECT_NEAR(c[1], -2.0f, 1e-6);
        for (int i = 2; i < 2 * n; ++i) ASSERT_NEAR(c[i], 0.0f, 1e-6) << i;
    }
}

TEST(Fft, InvalidSizesAndDirectionsLeaveTheDataAlone) {
    const std::vector<double> original = RandomValues<double>(40, 3);
    struct Case {
        int n;
        int direction;
        bool real;
    };
    // The cases are non-power-of-two sizes, zero, negative sizes, a real size of 1, and directions
    // other than ±1. Forty values cover the largest buffer any case could touch.
    for (const Case& c :
         {Case{12, 1, false}, Case{0, 1, false}, Case{-8, 1, false}, Case{8, 0, false}, Case{8, 2, false},
          Case{12, 1, true}, Case{1, 1, true}, Case{0, -1, true}, Case{-16, 1, true}, Case{8, 0, true}}) {
        std::vector<double> d = original;
        if (c.real)
            RealFft(d.data(), c.n, c.direction);
        else
            ComplexFft(d.data(), c.n, c.direction);
        EXPECT_EQ(d, original) << "n=" << c.n << " direction " << c.direction << " real " << c.real;
    }
    // Null data with a valid size must return without touching memory.
    ComplexFft<double>(nullptr, 8, 1);
    RealFft<float>(nullptr, 8, 1);
}

TEST(Fft, PlanIsSharedPerSize) {
    using Plan = velqar::numeric::FftPlan<float>;
    // The same size must return the same pointer, while 100 (not a power of two) and 0 must return
    // null.
    EXPECT_EQ(Plan::Shared(256), Plan::Shared(256));
    EXPECT_EQ(Plan::Shared(256)->ComplexSize(), 256);
    EXPECT_EQ(Plan::Shared(100), nullptr);
    EXPECT_EQ(Plan::Shared(0), nullptr);
}
