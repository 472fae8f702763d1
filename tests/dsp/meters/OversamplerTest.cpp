/*
 * Exercises the oversampler's round trip in the order the audio block uses it: UpConvert fills
 * UpOutput, the bands write OutputBuffer, DownConvert returns host-rate samples in DownOutput.
 * RunPair drives that order for channel 0 and pads the start-up blocks with zeros, so the output
 * stays index-aligned with the input. The tests then check that a sine comes back delayed by
 * exactly Latency(), that 20 kHz passes flat, and that tones the bands add above the host Nyquist
 * frequency do not fold back. The remaining tests check which factors get converters and when
 * Build rebuilds, resets or refuses.
 */
#include "core/dsp/Oversampler.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

using meters_test::Amplitude;
using meters_test::Db;
using meters_test::Sine;

namespace {

// What the audio block does around the bands, with bands that are given as a
// function writing the output-channel buffer (identity by default). Returns the
// host-rate output of channel 0 and checks the counts after start-up.
std::vector<double> RunPair(Oversampler& os, const std::vector<double>& in, int block,
                            const std::function<void(const double*, double*, int, long)>& bands = {}) {
    std::vector<double> out;
    bool started = false;
    long oversampledSoFar = 0;
    // The last block may be shorter than block. For example, 4410 samples in blocks of 512 end
    // with a block of 314.
    for (std::size_t pos = 0; pos < in.size(); pos += static_cast<std::size_t>(block)) {
        const int n =
            static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), in.size() - pos));
        // A negative count would mean UpConvert refused the block, for example one longer than the
        // built block size.
        const int count = os.UpConvert(0, in.data() + pos, n);
        EXPECT_GE(count, 0);
        if (bands)
            bands(os.UpOutput(0), os.OutputBuffer(0), count, oversampledSoFar);
        else
            std::copy(os.UpOutput(0), os.UpOutput(0) + count, os.OutputBuffer(0));
        // A running oversampled sample index, so a tone generated by the bands keeps its phase
        // across block boundaries.
        oversampledSoFar += count;
        const int d = os.DownConvert(0, count);
        // While the filters prime, DownConvert may return fewer than n samples. Once one block has
        // come back whole, every later block must give n times the factor up and exactly n down.
        if (started) {
            EXPECT_EQ(count, n * os.Factor());
            EXPECT_EQ(d, n);
        }
        if (d == n) {
            started = true;
            out.insert(out.end(), os.DownOutput(0), os.DownOutput(0) + n);
        } else {
            // Zeros stand in for blocks that came back short. Output index i then matches host
            // time i, and the latency alone explains the delay.
            out.insert(out.end(), static_cast<std::size_t>(n), 0.0);
        }
    }
    EXPECT_TRUE(started);
    return out;
}

struct PairCase {
    double fs;
    int factor;
    int block;
};

class OversamplerPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(OversamplerPairs, SineComesBackDelayedByTheMeasuredLatency) {
    const PairCase c = GetParam();
    Oversampler os;
    os.Build(c.factor, 4, c.fs, c.block, 4, 2, 2);
    ASSERT_EQ(os.Factor(), c.factor);
    const int latency = os.Latency();
    ASSERT_GT(latency, 0);
    // Long enough that, after skipping two latencies and one block of start-up, about 4096 samples
    // remain to compare.
    const long length = 4 * 1024 + 2 * latency;
    std::vector<double> in(static_cast<std::size_t>(length));
    for (long i = 0; i < length; ++i) in[static_cast<std::size_t>(i)] = Sine(1000.0, c.fs, i, 0.5);
    const std::vector<double> out = RunPair(os, in, c.block);
    double error = 0.0;
    double power = 0.0;
    // The comparison starts past the zero-padded start-up. Each output sample is checked against
    // the input latency samples earlier, and the residual energy must be more than 100 dB below
    // the signal's.
    for (long i = 2 * latency + c.block; i < length; ++i) {
        const double e = out[static_cast<std::size_t>(i)] - in[static_cast<std::size_t>(i - latency)];
        error += e * e;
        power += in[static_cast<std::size_t>(i)] * in[static_cast<std::size_t>(i)];
    }
    EXPECT_LT(10.0 * std::log10(error / power), -100.0);
}

// Two rates times two factors times four block sizes gives 16 cases. Block 1 and block 441 check
// lengths that are not powers of two.
INSTANTIATE_TEST_SUITE_P(Blocks, OversamplerPairs, ::testing::ValuesIn([] {
                             std::vector<PairCase> v;
                             for (const double fs : {44100.0, 48000.0})
                                 for (const int f : {2, 4})
                                     for (const int b : {1, 64, 441, 512}) v.push_back({fs, f, b});
                             return v;
                         }()));

TEST(Oversampler, TwentyKilohertzPassesWithinATenthOfADecibel) {
    for (const double fs : {44100.0, 48000.0}) {
        for (const int factor : {2, 4}) {
            Oversampler os;
            os.Build(factor, 4, fs, 512, 4, 2, 2);
            // At 44.1 kHz, m is 4410 samples, which holds exactly 2000 cycles of 20 kHz; at 48
            // kHz, 4800 samples also hold 2000. Amplitude's single-frequency correlation therefore
            // sees no leakage. Only the last m samples are measured, well after start-up.
            const std::size_t m = static_cast<std::size_t>(fs / 10.0); // 20 kHz: a whole number of cycles
            std::vector<double> in(4 * m);
            for (std::size_t i = 0; i < in.size(); ++i) in[i] = Sine(20000.0, fs, static_cast<long>(i));
            const std::vector<double> out = RunPair(os, in, 512);
            EXPECT_NEAR(Db(Amplitude(out, out.size() - m, m, 20000.0, fs)), 0.0, 0.1) << fs << " " << factor;
        }
    }
}

TEST(Oversampler, OutOfBandToneFromTheBandsIsAttenuated130Db) {
    // The bands add a tone above the host Nyquist frequency; it must not fold back.
    for (const double fs : {44100.0, 48000.0}) {
        for (const int factor : {2, 4}) {
            Oversampler os;
            os.Build(factor, 4, fs, 512, 4, 2, 2);
            // The rate the bands run at, used to generate the tone on the oversampled timeline.
            const double high = fs * factor;
            // The tone sits above the host Nyquist frequency but below the oversampled one: 0.8 fs
            // at factor 2 and 1.7 fs at factor 4.
            const double tone = factor == 2 ? 0.8 * fs : 1.7 * fs;
            const std::size_t m = static_cast<std::size_t>(fs / 10.0);
            const std::vector<double> silence(4 * m, 0.0);
            const std::vector<double> out =
                RunPair(os, silence, 512, [&](const double* up, double* buffer, int n, long t0) {
                    for (int i = 0; i < n; ++i) buffer[i] = up[i] + Sine(tone, high, t0 + i);
                });
            // The frequency the tone would fold to at the host rate. At 44.1 kHz and factor 2, the
            // tone is 35280 Hz; fmod gives 35280, which mirrors to 8820 Hz. At factor 4, 74970 Hz
            // gives 30870, which mirrors to 13230 Hz.
            double alias = std::fmod(tone, fs);
            if (alias > fs / 2.0) alias = fs - alias;
            EXPECT_LT(Db(Amplitude(out, out.size() - m, m, alias, fs)), -130.0) << fs << " " << factor;
        }
    }
}

TEST(Oversampler, BuildsConvertersForTheSelectableFactorsOnly) {
    Oversampler os;
    os.Build(1, 4, 44100.0, 256, 4, 2, 2);
    EXPECT_EQ(os.ConverterCount(), 3 * (4 + 2));
    EXPECT_EQ(os.Factor(), 1);
    EXPECT_EQ(os.Latency(), 0);
    // The buffers are sized for the largest built factor times the block size, 4 × 256, even while
    // the factor is 1.
    EXPECT_EQ(os.MaxOversampledLength(), 4 * 256);
    // Factor 1 reports no latency, yet LatencyOf still answers for the built factors 2 and 4. An
    // unbuilt factor such as 8 gives 0.
    EXPECT_GT(os.LatencyOf(2), 0);
    EXPECT_GT(os.LatencyOf(4), os.LatencyOf(2));
    EXPECT_EQ(os.LatencyOf(8), 0);
    for (int ch = 0; ch < 2; ++ch) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(os.OutputBuffer(ch)) % 64, 0u);
    // Factors above 4 are ignored even when the maximum allows them.
    Oversampler big;
    // The maximum 256 is accepted, but the expected converter count equals the one with maximum 4,
    // so no converters exist for factor 8 and SetFactor(8) leaves factor 2.
    big.Build(2, 256, 48000.0, 64, 4, 2, 2);
    big.SetFactor(8);
    EXPECT_EQ(big.Factor(), 2);
    EXPECT_EQ(big.ConverterCount(), 3 * 6);
    // A maximum above 256 leaves the oversampler as it was.
    big.Build(4, 512, 44100.0, 32, 4, 2, 2);
    // The refused Build changes neither the factor nor the earlier block size of 64.
    EXPECT_EQ(big.Factor(), 2);
    EXPECT_EQ(big.BlockSize(), 64);
    // A factor above the maximum is ignored.
    Oversampler two;
    two.Build(1, 2, 48000.0, 64, 4, 2, 2);
    two.SetFactor(4);
    EXPECT_EQ(two.Factor(), 1);
}

TEST(Oversampler, BlockSizeZeroBuildsForOneSample) {
    Oversampler os;
    os.Build(2, 4, 48000.0, 0, 4, 2, 2);
    // A block size of 0 is built as a block of one sample.
    EXPECT_EQ(os.BlockSize(), 1);
    const double x = 0.25;
    EXPECT_GE(os.UpConvert(0, &x, 1), 0);
    EXPECT_EQ(os.UpConvert(0, &x, 2), -1); // longer than the build's block: refused
}

TEST(Oversampler, FactorChangeResetsTheConvertersAndTheSameFactorDoesNot) {
    Oversampler os;
    os.Build(2, 4, 48000.0, 64, 4, 2, 2);
    std::vector<double> in(64, 0.5);
    int count = 0;
    for (int i = 0; i < 20; ++i) count = os.UpConvert(0, in.data(), 64);
    // At factor 2, each 64-sample block gives 128 oversampled samples once the converter is
    // running.
    ASSERT_EQ(count, 128);
    const std::vector<double> zeros(64, 0.0);
    auto silent = [&] {
        const int n = os.UpConvert(0, zeros.data(), 64);
        EXPECT_EQ(n, 128); // full blocks, also right after a change
        return std::all_of(os.UpOutput(0), os.UpOutput(0) + n, [](double v) { return v == 0.0; });
    };
    // Setting the current factor keeps the converter state, so zero input still produces the
    // filters' ringing from the earlier 0.5 samples.
    os.SetFactor(2); // unchanged: keeps running, the filters still ring with the 0.5
    EXPECT_FALSE(silent());
    os.SetFactor(4);
    EXPECT_EQ(os.Latency(), os.LatencyOf(4));
    // Leaving factor 2 and coming back resets its converters, so zero input now gives exactly zero
    // output.
    os.SetFactor(2); // back: every converter starts again from silence
    EXPECT_TRUE(silent());
}

TEST(Oversampler, RebuildsOnlyForANewRateOrBlockSize) {
    Oversampler os;
    os.Build(2, 4, 44100.0, 64, 4, 2, 2);
    const int latency44 = os.Latency();
    // The converter's address is compared after the next Build to tell a kept converter from a
    // rebuilt one.
    const r8b::CDSPResampler24_44k* before = &os.UpConverter(0);
    os.Build(2, 4, 44100.4, 64, 4, 2, 2); // same whole rate, same block: kept
    EXPECT_EQ(&os.UpConverter(0), before);
    os.Build(2, 4, 48000.0, 64, 4, 2, 2); // transition band 10 % instead of 3 %: shorter filters
    EXPECT_LT(os.Latency(), latency44);
    os.Build(2, 4, 48000.0, 128, 4, 2, 2);
    EXPECT_EQ(os.BlockSize(), 128);
    // Four times the new block size of 128.
    EXPECT_EQ(os.MaxOversampledLength(), 512);
    os.Release();
    EXPECT_EQ(os.ConverterCount(), 0);
    // After Release, the factor reads -1 and no converters remain.
    EXPECT_EQ(os.Factor(), -1);
    EXPECT_EQ(os.Latency(), 0);
}

} // namespace
