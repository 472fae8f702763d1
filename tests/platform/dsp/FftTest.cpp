/*
 * Checks the r8b ComplexFft and RealFft classes against a plain O(n²) DFT on fixed pseudo-random
 * input. Transform outputs are read through BinPosition, which gives where bin k is stored, so no
 * storage order is assumed. The overloads that take the input as two separate halves must match
 * the single-buffer forms bit for bit. The inverse transforms are unscaled: the complex round trip
 * returns n times the input, and InverseRealPart matches a DFT with no 1/n.
 */
#include "platform/dsp/ComplexFft.h"
#include "platform/dsp/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using namespace r8b;
using Cx = std::complex<double>;

std::vector<double> Noise(std::size_t n, unsigned seed) {
    std::vector<double> v(n);
    for (double& x : v) {
        // A linear congruential step on 32-bit unsigned state, which wraps modulo 2^32, so each
        // seed always yields the same sequence.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 of the 32 state bits, divided by 2^24, lie in [0, 1), and subtracting 0.5
        // centres them on zero.
        x = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
    }
    return v;
}

// Plain DFT with the given sign of the exponent.
std::vector<Cx> Dft(const std::vector<Cx>& x, double sign) {
    const std::size_t n = x.size();
    std::vector<Cx> y(n);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t t = 0; t < n; ++t)
            y[k] += x[t] * std::polar(1.0, sign * 2.0 * std::numbers::pi * static_cast<double>(k * t % n) /
                                               static_cast<double>(n));
    return y;
}

TEST(ResamplerFft, ComplexTransformsMatchThePlainDft) {
    for (const int n : {8, 16, 32, 64, 128, 256, 512, 1024}) {
        const std::vector<double> a = Noise(static_cast<std::size_t>(n), 1u);
        const std::vector<double> b = Noise(static_cast<std::size_t>(n), 2u);
        std::vector<Cx> x(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            x[static_cast<std::size_t>(i)] = {a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(i)]};
        // Sign -1 is the forward transform, the one Forward must reproduce.
        const std::vector<Cx> want = Dft(x, -1.0);
        ComplexFft fft(n);
        std::vector<double> re = a;
        std::vector<double> im = b;
        fft.Forward(re.data(), im.data());
        for (int k = 0; k < n; ++k) {
            // at is where the transform stores bin k, so the comparison holds for any output
            // order.
            const std::size_t at = static_cast<std::size_t>(fft.BinPosition(k));
            ASSERT_NEAR(re[at], want[static_cast<std::size_t>(k)].real(), 1e-12) << n << " " << k;
            ASSERT_NEAR(im[at], want[static_cast<std::size_t>(k)].imag(), 1e-12) << n << " " << k;
        }
        // The same transform from two halves lying apart.
        std::vector<double> lowRe(a.begin(), a.begin() + n / 2), lowIm(b.begin(), b.begin() + n / 2);
        std::vector<double> highRe(a.begin() + n / 2, a.end()), highIm(b.begin() + n / 2, b.end());
        std::vector<double> outRe(static_cast<std::size_t>(n)), outIm(static_cast<std::size_t>(n));
        // The halves sit in separate buffers and the result goes to a third pair. EXPECT_EQ
        // demands the very same doubles as the in-place transform.
        fft.Forward(lowRe.data(), lowIm.data(), highRe.data(), highIm.data(), outRe.data(), outIm.data());
        EXPECT_EQ(outRe, re);
        EXPECT_EQ(outIm, im);
        fft.Inverse(re.data(), im.data());
        for (int i = 0; i < n; ++i) {
            // The inverse applies no 1/n, so the round trip gives n times each input sample,
            // compared within 1e-11 for n up to 1024.
            ASSERT_NEAR(re[static_cast<std::size_t>(i)], n * a[static_cast<std::size_t>(i)], 1e-11) << n;
            ASSERT_NEAR(im[static_cast<std::size_t>(i)], n * b[static_cast<std::size_t>(i)], 1e-11) << n;
        }
    }
}

TEST(ResamplerFft, RealTransformsMatchThePlainDft) {
    for (const int n : {16, 128, 256}) {
        const std::vector<double> a = Noise(static_cast<std::size_t>(n), 3u);
        // The real input becomes complex samples with zero imaginary parts for the reference DFT.
        std::vector<Cx> x(a.begin(), a.end());
        const std::vector<Cx> want = Dft(x, -1.0);
        RealFft rfft(n);
        ComplexFft fft(n);
        std::vector<double> re(static_cast<std::size_t>(n));
        std::vector<double> im(static_cast<std::size_t>(n));
        rfft.Forward(a.data(), re.data(), im.data());
        std::vector<double> splitRe(static_cast<std::size_t>(n)), splitIm(static_cast<std::size_t>(n));
        const std::vector<double> high(a.begin() + n / 2, a.end());
        // a.data() serves as the low half, since its first n / 2 values are the low half of the
        // input.
        rfft.Forward(a.data(), high.data(), splitRe.data(), splitIm.data());
        EXPECT_EQ(splitRe, re);
        EXPECT_EQ(splitIm, im);
        for (int k = 0; k < n; ++k) {
            const std::size_t at = static_cast<std::size_t>(fft.BinPosition(k));
            ASSERT_NEAR(re[at], want[static_cast<std::size_t>(k)].real(), 1e-12) << n << " " << k;
            ASSERT_NEAR(im[at], want[static_cast<std::size_t>(k)].imag(), 1e-12) << n << " " << k;
        }
        // Real part of the inverse of an arbitrary (not Hermitian) spectrum.
        const std::vector<double> sr = Noise(static_cast<std::size_t>(n), 4u);
        const std::vector<double> si = Noise(static_cast<std::size_t>(n), 5u);
        std::vector<Cx> spectrum(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            const std::size_t at = static_cast<std::size_t>(fft.BinPosition(k));
            // The random spectrum is laid out in the transform's storage order, so bin k of the
            // reference spectrum is read from sr[at] and si[at].
            spectrum[static_cast<std::size_t>(k)] = {sr[at], si[at]};
        }
        // Sign +1 with no 1/n gives the unscaled inverse that InverseRealPart is compared with.
        const std::vector<Cx> back = Dft(spectrum, 1.0);
        // first = 0 asks for the whole output. first = n / 2 asks for the second half only, so y
        // has n - first values and y[0] is output sample first.
        for (const int first : {0, n / 2}) {
            std::vector<double> y(static_cast<std::size_t>(n - first));
            rfft.InverseRealPart(sr.data(), si.data(), first, y.data());
            for (int i = first; i < n; ++i)
                ASSERT_NEAR(y[static_cast<std::size_t>(i - first)], back[static_cast<std::size_t>(i)].real(),
                            1e-12)
                    << n << " " << i;
        }
    }
}

} // namespace
