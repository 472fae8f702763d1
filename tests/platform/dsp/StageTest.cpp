/*
 * Tests the half-rate stages: the direct-form Interpolator2x and Decimator2x, their block forms
 * BlockInterpolator2x and BlockDecimator2x, and the dot-product helpers. RunStage feeds any stage
 * in irregular block lengths and gathers what Process writes. Each block form must give the same
 * samples as its direct form while holding back a number of samples that depends on the partition.
 * The direct forms must equal a plain convolution shifted by the filter delay. The dot products
 * must match plain sums, exactly in the FIR case.
 */
#include "platform/dsp/BlockHalfRateStages.h"
#include "platform/dsp/DotProduct.h"
#include "platform/dsp/HalfRateStages.h"
#include "platform/dsp/KaiserLowpass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace r8b;

// The same linear congruential step as the FFT test, with a fixed seed, so every run sees the same
// input.
std::vector<double> Noise(std::size_t n) {
    std::vector<double> v(n);
    unsigned s = 12345;
    for (double& x : v) {
        s = s * 1664525u + 1013904223u;
        x = static_cast<double>(s >> 8) / 16777216.0 - 0.5;
    }
    return v;
}

// Runs a stage over the input in blocks of varying length and collects its output.
std::vector<double> RunStage(HalfRateStage& stage, const std::vector<double>& in) {
    std::vector<double> out;
    // Room for twice the longest block plus two, enough for an interpolator's output from a
    // 700-sample block.
    std::vector<double> buffer(2 * 700 + 2);
    // The block lengths cycle through seven values, so stage state must carry over across calls of
    // every size.
    const int blocks[] = {1, 7, 64, 3, 333, 2, 700};
    std::size_t pos = 0;
    for (int b = 0; pos < in.size(); ++b) {
        const int n =
            static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(blocks[b % 7]), in.size() - pos));
        const int m = stage.Process(in.data() + pos, n, buffer.data());
        out.insert(out.end(), buffer.begin(), buffer.begin() + m);
        pos += static_cast<std::size_t>(n);
    }
    return out;
}

TEST(HalfRateStages, FrequencyDomainStepsEqualTheDirectForm) {
    const std::vector<double> in = Noise(6000);
    for (const double transBand : {3.0, 10.0}) {
        const std::vector<double> taps =
            DesignKaiserLowpass(0.5 * (1.0 - transBand / 100.0) / 2.0, 0.25, 136.32);
        for (const int partition : {8, 32, 64, 128}) {
            Interpolator2x directUp(taps);
            BlockInterpolator2x blockUp(taps, partition);
            // The block interpolator reports 2 * partition more delay than the direct form.
            EXPECT_EQ(blockUp.Delay(), directUp.Delay() + 2 * partition);
            const std::vector<double> a = RunStage(directUp, in);
            const std::vector<double> b = RunStage(blockUp, in);
            // The block form gives the same samples from the first on, and by the end of the input
            // it has produced 2 * partition fewer at the output rate.
            ASSERT_EQ(a.size(), b.size() + 2u * static_cast<unsigned>(partition));
            for (std::size_t i = 0; i < b.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-13) << i;

            Decimator2x directDown(taps);
            BlockDecimator2x blockDown(taps, partition);
            const std::vector<double> c = RunStage(directDown, in);
            const std::vector<double> d = RunStage(blockDown, in);
            // The block decimator holds back partition output samples, one partition at the lower
            // rate.
            ASSERT_EQ(c.size(), d.size() + static_cast<unsigned>(partition));
            for (std::size_t i = 0; i < d.size(); ++i) ASSERT_NEAR(c[i], d[i], 1e-13) << i;
        }
    }
}

TEST(HalfRateStages, DirectFormIsTheFilterAligned) {
    // Against a plain convolution: the interpolator's output j is the zero-stuffed
    // input filtered and advanced by the filter delay; the decimator's output m is
    // the filtered input at 2m.
    const std::vector<double> taps = DesignKaiserLowpass(0.485 / 4.0, 1.5 / 4.0, 136.32, 4);
    // Symmetric taps of odd length have their centre, the filter delay, at (length - 1) / 2.
    const int delay = static_cast<int>(taps.size() - 1) / 2;
    const std::vector<double> in = Noise(400);
    // filtered is the plain convolution of x with the taps at time t, with x taken as zero outside
    // its range.
    auto filtered = [&](const std::vector<double>& x, long t) {
        double s = 0.0;
        for (std::size_t k = 0; k < taps.size(); ++k) {
            const long i = t - static_cast<long>(k);
            if (i >= 0 && i < static_cast<long>(x.size())) s += taps[k] * x[static_cast<std::size_t>(i)];
        }
        return s;
    };
    std::vector<double> stuffed(2 * in.size(), 0.0);
    // Zero-stuffing halves the gain, and the factor 2 restores unity passband gain.
    for (std::size_t i = 0; i < in.size(); ++i) stuffed[2 * i] = 2.0 * in[i];
    Interpolator2x up(taps);
    const std::vector<double> u = RunStage(up, in);
    // The interpolator's output starts delay samples into the filtered stream, so it holds that
    // many fewer than the stuffed input.
    ASSERT_EQ(u.size(), stuffed.size() - static_cast<std::size_t>(delay));
    for (std::size_t j = 0; j < u.size(); ++j)
        ASSERT_NEAR(u[j], filtered(stuffed, static_cast<long>(j) + delay), 1e-14);
    Decimator2x down(taps);
    const std::vector<double> d = RunStage(down, in);
    for (std::size_t m = 0; m < d.size(); ++m)
        ASSERT_NEAR(d[m], filtered(in, 2 * static_cast<long>(m) + delay), 1e-14);
    // Output m needs sample 2m + delay, which must be at most in.size() - 1. The count is then
    // floor((in.size() - 1 - delay) / 2) + 1, written here as (in.size() - delay + 1) / 2.
    EXPECT_EQ(d.size(), (in.size() - static_cast<std::size_t>(delay) + 1) / 2);
}

TEST(DotProducts, MatchPlainSums) {
    const std::vector<double> x = Noise(200);
    // The second operand is the noise reversed, so the two differ in every sample.
    const std::vector<double> a(x.rbegin(), x.rend());
    double plain = 0.0;
    for (int i = 0; i < 64; ++i) plain += x[static_cast<std::size_t>(i)] * a[static_cast<std::size_t>(i)];
    EXPECT_NEAR(DotProduct(x.data(), a.data(), 64), plain, 1e-14);
    std::vector<double> out(37);
    // 37 outputs of a 29-tap filter: out[i] is the sum over t of a[t] * x[i + t], which reads x up
    // to index 64.
    FirOutputs(x.data(), a.data(), 29, 37, out.data());
    for (int i = 0; i < 37; ++i) {
        double s = 0.0;
        for (int t = 0; t < 29; ++t) s += a[static_cast<std::size_t>(t)] * x[static_cast<std::size_t>(i + t)];
        // Exact equality holds because the loop sums t upwards, the same order as FirOutputs.
        EXPECT_EQ(out[static_cast<std::size_t>(i)], s); // same order of summation
    }
}

} // namespace
