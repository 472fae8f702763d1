/*
 * Checks the spectrum analyser engine against values worked out by hand: its defaults, attack and
 * release coefficients, level gain per resolution, a sine's reading, a direct DFT of the last
 * samples, the silence floor, reconfiguration, channel enabling, the delta between channels and
 * the slope tilt. Each test builds an engine, fills every channel's newest block through Feed,
 * calls AnalyzeFrame once per block and then reads the smoothed, max-hold or delta arrays.
 * Channels are enabled after Configure, since a changed configuration turns them all off.
 */
#include "spectrum/SpectrumAnalyzerEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// Writes one 1024-sample frame per channel from a generator g(channel, sample index) and analyses.
template <typename Gen> void Feed(SpectrumAnalyzerEngine& e, long long& position, int frames, Gen g) {
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < e.Channels(); ++c) {
            float* block = e.NewestBlock(c);
            for (int i = 0; i < e.BlockSize(); ++i) block[i] = static_cast<float>(g(c, position + i));
        }
        position += e.BlockSize();
        e.AnalyzeFrame(0.0f, 0.0f);
    }
}

// Three channels of 1024-sample blocks. Enabling comes after Configure because a new configuration
// disables every channel, as ConfigureKeepsOrRestarts checks.
SpectrumAnalyzerEngine MakeEngine(int bins, float rate, float attack, float release) {
    SpectrumAnalyzerEngine e;
    e.SetSampleRate(rate);
    e.SetAttackTime(attack);
    e.SetReleaseTime(release);
    e.Configure(3, 1024, bins);
    for (int c = 0; c < 3; ++c) e.SetChannelEnabled(c, true);
    return e;
}

} // namespace

// An unconfigured engine has null block and spectrum pointers, and AnalyzeFrame on it does
// nothing, so no new spectrum is flagged.
TEST(AnalyzerEngine, FreshEngineHasNoBuffers) {
    SpectrumAnalyzerEngine e;
    EXPECT_FALSE(e.Configured());
    EXPECT_EQ(e.SampleRate(), 44100.0f);
    EXPECT_EQ(e.LevelGain(), 1.0f);
    EXPECT_EQ(e.AttackTime(), 0.0f);
    EXPECT_EQ(e.ReleaseTime(), 10.0f);
    EXPECT_EQ(e.NewestBlock(0), nullptr);
    EXPECT_EQ(e.Smoothed(0), nullptr);
    e.AnalyzeFrame(0, 0); // nothing to do
    EXPECT_FALSE(e.NewSpectrum());
}

TEST(AnalyzerEngine, BallisticsCoefficients) {
    SpectrumAnalyzerEngine e = MakeEngine(4096, 48000.0f, 0.0f, 80.0f);
    EXPECT_EQ(e.AttackCoefficient(), 0.0f);
    // The coefficient is 10^(-1/(seconds x frames)), a tenfold fall after that many analyses. At
    // 48 kHz with 1024-sample blocks frames is 48000 x 0.02 x 0.5 = 480, so 80 ms gives
    // 10^(-1/38.4), about 0.942; a zero attack gives coefficient 0.
    EXPECT_NEAR(e.ReleaseCoefficient(), std::pow(10.0, -1.0 / 38.4), 1e-6);
    EXPECT_NEAR(e.ReleaseCoefficient(), 0.94, 0.002);
    struct Case {
        int blockSize;
        double k;
    };
    // k halves with each doubling of the block above 512 samples and stays 1 at 512 and below (the
    // 256 case). For example 2048-sample blocks at 44.1 kHz: frames = 44100 x 0.02 x 0.25 = 220.5,
    // so 5 ms gives 10^(-1/1.1025).
    for (const Case& c : {Case{512, 1.0}, Case{1024, 0.5}, Case{2048, 0.25}, Case{4096, 0.125},
                          Case{8192, 0.0625}, Case{256, 1.0}}) {
        SpectrumAnalyzerEngine b;
        b.SetSampleRate(44100.0f);
        b.SetAttackTime(5.0f);
        b.SetReleaseTime(150.0f);
        b.Configure(3, c.blockSize, 8192);
        const double frames = 44100.0 * 0.02 * c.k;
        EXPECT_NEAR(b.AttackCoefficient(), std::pow(10.0, -1.0 / (0.005 * frames)), 1e-6) << c.blockSize;
        EXPECT_NEAR(b.ReleaseCoefficient(), std::pow(10.0, -1.0 / (0.150 * frames)), 1e-6) << c.blockSize;
    }
    // A negative release time yields a zero coefficient, while a negative sample rate is ignored
    // and the 48 kHz kept.
    e.SetReleaseTime(-5.0f);
    e.SetSampleRate(-1.0f);
    e.UpdateBallistics();
    EXPECT_EQ(e.ReleaseCoefficient(), 0.0f);
    EXPECT_EQ(e.SampleRate(), 48000.0f);
}

TEST(AnalyzerEngine, LevelGainsPerResolution) {
    // The gain is 10^exponent, with exponent 0.5 at 4096 bins and 0.15 more per doubling. The FFT
    // is twice the bin count, made of Blocks() blocks of 1024: 4096 bins give an 8192-point FFT of
    // 8 blocks.
    for (auto [bins, exponent] :
         {std::pair{4096, 0.5}, {8192, 0.65}, {16384, 0.8}, {32768, 0.95}, {2048, 0.35}, {1024, 0.2}}) {
        SpectrumAnalyzerEngine e;
        e.Configure(3, 1024, bins);
        EXPECT_FLOAT_EQ(e.LevelGain(), static_cast<float>(std::pow(10.0, exponent))) << bins;
        EXPECT_EQ(e.Blocks(), 2 * bins / 1024);
        EXPECT_EQ(e.FftLength(), 2 * bins);
    }
}

TEST(AnalyzerEngine, SineBetweenBinsReadsItsAmplitudeWithinTheScalloping) {
    const float rate = 48000.0f;
    // Offsets from on-bin to half a bin span the scalloping range; the reading must stay within
    // 0.02 dB across all of them.
    for (double offset : {0.0, 0.125, 0.25, 0.375, 0.5}) {
        SpectrumAnalyzerEngine e = MakeEngine(4096, rate, 0.0f, 0.0f);
        const int n = e.FftLength();
        const double bin = 300.0 + offset;
        const double amplitude = 0.25;
        long long position = 0;
        // Blocks()+1 frames fill the whole FFT history with the tone.
        Feed(e, position, e.Blocks() + 1, [&](int, long long i) {
            return amplitude * std::sin(2 * kPi * bin * static_cast<double>(i) / n);
        });
        const float* s = e.Smoothed(0);
        // Bins 295 to 305 bracket a tone lying between bin 300 and 300.5.
        const float peak = *std::max_element(s + 295, s + 306);
        const double reading = peak / e.LevelGain();
        // With the window normalised to a sum of 1 and the level gain divided out, a sine of
        // amplitude A has DFT magnitude A/2 at its bin.
        EXPECT_NEAR(20 * std::log10(reading / (amplitude / 2)), 0.0, 0.02) << "offset " << offset;
    }
}

TEST(AnalyzerEngine, WithoutSmoothingTheSpectrumIsTheDirectTransformOfTheLastSamples) {
    SpectrumAnalyzerEngine e = MakeEngine(2048, 44100.0f, 0.0f, 0.0f);
    const int n = e.FftLength();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<float> history;
    long long position = 0;
    // Seven 1024-sample frames of seeded noise against a 4096-point FFT, so the history has
    // wrapped and only the last 4096 samples may count.
    for (int frame = 0; frame < 7; ++frame) {
        std::vector<float> block(1024);
        for (float& x : block) x = static_cast<float>(dist(rng));
        history.insert(history.end(), block.begin(), block.end());
        Feed(e, position, 1, [&](int, long long i) { return block[static_cast<std::size_t>(i % 1024)]; });
    }
    // Independent reference: the flat-top closed form normalised to a sum of 1, and the direct transform.
    std::vector<double> w(n);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        // Dividing by n-1 makes the window symmetric, with w[0] equal to w[n-1].
        const double x = 2 * kPi * i / (n - 1);
        w[i] = 1 - 1.93 * std::cos(x) + 1.29 * std::cos(2 * x) - 0.388 * std::cos(3 * x) +
               0.028 * std::cos(4 * x);
        sum += w[i];
    }
    std::vector<double> frame(n);
    for (int i = 0; i < n; ++i) frame[i] = history[history.size() - n + i] * w[i] / sum;
    std::vector<std::complex<double>> unit(n);
    // unit holds the n-th roots of unity; bin k's term for sample j is unit[j*k mod n], with j*k
    // taken as long long. The sign of the exponent does not change the magnitude.
    for (int i = 0; i < n; ++i) unit[i] = std::polar(1.0, 2 * kPi * i / n);
    const float* s = e.Smoothed(0);
    const float* held = e.MaxHold(0);
    // Every third bin keeps the per-bin direct sum affordable. Tolerance is 2e-6 absolute plus
    // 1e-4 relative, and max hold may never be below the smoothed value.
    for (int k = 0; k < e.Bins(); k += 3) {
        std::complex<double> x = 0;
        for (int j = 0; j < n; ++j) x += frame[j] * unit[(static_cast<long long>(j) * k) % n];
        const double expected = std::abs(x) * e.LevelGain();
        ASSERT_NEAR(s[k], expected, 2e-6 + 1e-4 * expected) << "bin " << k;
        ASSERT_GE(held[k], s[k]);
    }
}

// Before any frame the smoothed values are exactly zero; after silent frames they and max hold sit
// at kFloor, so the delta between two floors is exactly 1 rather than zero over zero.
TEST(AnalyzerEngine, SilenceReadsTheFloorNeverNaN) {
    SpectrumAnalyzerEngine e = MakeEngine(4096, 44100.0f, 5.0f, 80.0f);
    e.SetDeltaEnabled(true);
    e.SetDeltaCap(true);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < e.Bins(); ++k) ASSERT_EQ(e.Smoothed(c)[k], 0.0f);
    long long position = 0;
    Feed(e, position, 3, [](int, long long) { return 0.0; });
    EXPECT_TRUE(e.NewSpectrum());
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < e.Bins(); ++k) {
            ASSERT_EQ(e.Smoothed(c)[k], SpectrumAnalyzerEngine::kFloor);
            ASSERT_EQ(e.MaxHold(c)[k], SpectrumAnalyzerEngine::kFloor);
        }
    }
    for (int k = 0; k < e.Bins(); ++k) ASSERT_EQ(e.Delta()[k], 1.0f);
}

// At 44.1 kHz with 1024-sample blocks, a 1 s release decays by 10^(-1/441) per silent frame. After
// 400 silent frames every bin, including those the tone barely reached, must be a normal float at
// or above kFloor.
TEST(AnalyzerEngine, ReleaseNeverRunsInSubnormals) {
    SpectrumAnalyzerEngine e = MakeEngine(2048, 44100.0f, 0.0f, 1000.0f);
    long long position = 0;
    Feed(e, position, 4, [](int, long long i) { return std::sin(0.1 * static_cast<double>(i)); });
    Feed(e, position, 400, [](int, long long) { return 0.0; });
    for (int k = 0; k < e.Bins(); ++k) {
        const float v = e.Smoothed(0)[k];
        ASSERT_TRUE(std::isnormal(v)) << k;
        ASSERT_GE(v, SpectrumAnalyzerEngine::kFloor);
    }
}

TEST(AnalyzerEngine, ConfigureKeepsOrRestarts) {
    SpectrumAnalyzerEngine e = MakeEngine(4096, 44100.0f, 0.0f, 0.0f);
    long long position = 0;
    Feed(e, position, 2, [](int, long long i) { return std::sin(0.05 * static_cast<double>(i)); });
    const float before = e.Smoothed(0)[100];
    ASSERT_GT(before, SpectrumAnalyzerEngine::kFloor);
    // Configuring again with the same 3, 1024, 4096 keeps the spectra and the channel enables.
    e.Configure(3, 1024, 4096);
    EXPECT_EQ(e.Smoothed(0)[100], before);
    EXPECT_TRUE(e.ChannelEnabled(0));
    // Each of these is refused and leaves the 4096-bin setup: 3000 bins, no channels, zero or
    // 3000-sample blocks, 1<<22 bins, and 4096-sample blocks against 1024 bins, whose FFT is only
    // 2048 long.
    for (auto [c, b, k] : {std::tuple{3, 1024, 3000},
                           {0, 1024, 8192},
                           {3, 0, 8192},
                           {3, 3000, 8192},
                           {3, 1024, 1 << 22},
                           {3, 4096, 1024}}) {
        e.Configure(c, b, k);
        EXPECT_EQ(e.Bins(), 4096) << c << " " << b << " " << k;
    }
    // A valid new size restarts everything: 8192 bins need 16 blocks of 1024, channels are
    // disabled, spectra reset to zero, delta to 1 and the window blocks to zero.
    e.Configure(3, 1024, 8192);
    EXPECT_EQ(e.Blocks(), 16);
    EXPECT_FALSE(e.ChannelEnabled(0));
    for (int k = 0; k < e.Bins(); ++k) ASSERT_EQ(e.Smoothed(0)[k], 0.0f);
    for (int k = 0; k < e.Bins(); ++k) ASSERT_EQ(e.Delta()[k], 1.0f);
    for (int b = 0; b < e.Blocks(); ++b)
        for (int i = 0; i < 1024; ++i) ASSERT_EQ(e.WindowBlock(b, 1)[i], 0.0f);
}

// A disabled channel's smoothed spectrum stays frozen while its input changes; Clear zeroes max
// hold but keeps the 2048-bin configuration.
TEST(AnalyzerEngine, DisabledChannelKeepsItsSpectraAndClearEmpties) {
    SpectrumAnalyzerEngine e = MakeEngine(2048, 44100.0f, 0.0f, 0.0f);
    long long position = 0;
    Feed(e, position, 4, [](int, long long i) { return std::sin(0.3 * static_cast<double>(i)); });
    std::vector<float> kept(e.Smoothed(1), e.Smoothed(1) + e.Bins());
    e.SetChannelEnabled(1, false);
    Feed(e, position, 2, [](int c, long long) { return c == 1 ? 0.5 : 0.0; });
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), e.Smoothed(1)));
    e.Clear();
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < e.Bins(); ++k) ASSERT_EQ(e.MaxHold(c)[k], 0.0f);
    EXPECT_EQ(e.Bins(), 2048);
}

TEST(AnalyzerEngine, DeltaIsLimited) {
    for (bool cap : {true, false}) {
        SpectrumAnalyzerEngine e = MakeEngine(2048, 44100.0f, 0.0f, 0.0f);
        e.SetDeltaEnabled(true);
        e.SetDeltaCap(cap);
        long long position = 0;
        // Pre silent, post a loud sine: the ratio is limited to +120 dB (or 0 dB).
        Feed(e, position, 5,
             [](int c, long long i) { return c == 2 ? 0.9 * std::sin(0.2 * static_cast<double>(i)) : 0.0; });
        // Delta reads channel 2 over channel 0. With channel 0 silent the ratio tops out at 1e6
        // with the cap on and at 1 with it off, and it is at least 1 in every bin here.
        const float* d = e.Delta();
        float top = 0;
        for (int k = 0; k < e.Bins(); ++k) {
            ASSERT_LE(d[k], cap ? 1e6f : 1.0f);
            ASSERT_GE(d[k], 1.0f); // post at or above pre everywhere
            top = std::max(top, d[k]);
        }
        EXPECT_EQ(top, cap ? 1e6f : 1.0f);
        // Post 6 dB below pre: -6 dB wherever both are above -120 dB.
        Feed(e, position, 5, [](int c, long long i) {
            const double s = std::sin(0.2 * static_cast<double>(i));
            return c == 0 ? s : (c == 2 ? 0.5 * s : 0.0);
        });
        // The 0.2 radian per sample tone lands on bin round(0.2/(2 pi) x 4096) = 130, where
        // channel 2 at half channel 0's amplitude gives 20 log10(0.5) = -6.0206 dB.
        const int k = static_cast<int>(std::lround(0.2 / (2 * kPi) * e.FftLength()));
        EXPECT_NEAR(20 * std::log10(e.Delta()[k]), -6.0206, 1e-3);
    }
}

TEST(AnalyzerEngine, SlopeTiltsAroundOneKilohertz) {
    SpectrumAnalyzerEngine flat = MakeEngine(2048, 48000.0f, 0.0f, 0.0f);
    SpectrumAnalyzerEngine tilted = MakeEngine(2048, 48000.0f, 0.0f, 0.0f);
    long long p1 = 0, p2 = 0;
    const auto noise = [](int, long long i) {
        return std::sin(0.37 * static_cast<double>(i)) + 0.5 * std::sin(0.011 * static_cast<double>(i));
    };
    // Both engines get the same two-tone signal, so the ratio of their spectra holds only the
    // tilt.
    Feed(flat, p1, 4, noise);
    for (int f = 0; f < 4; ++f) {
        for (int c = 0; c < 3; ++c) {
            float* block = tilted.NewestBlock(c);
            for (int i = 0; i < 1024; ++i) block[i] = static_cast<float>(noise(c, p2 + i));
        }
        p2 += 1024;
        tilted.AnalyzeFrame(3.0f, 1.5f);
    }
    // Bins run from 0 Hz to Nyquist in Bins()-1 steps of about 11.73 Hz. Expected tilt is 3 dB per
    // octave about 1 kHz plus 1.5 dB: bin 171 is about 2005 Hz, one octave up, so about +4.5 dB;
    // bin 10 is about 117 Hz, near -7.8 dB.
    const double hzPerBin = 24000.0 / 2047.0;
    for (int k : {10, 85, 171, 500, 1500}) {
        const double f = std::max(1.0, k * hzPerBin);
        const double expectedDb = 3.0 * std::log2(f / 1000.0) + 1.5;
        const double gotDb = 20 * std::log10(tilted.Smoothed(0)[k] / flat.Smoothed(0)[k]);
        EXPECT_NEAR(gotDb, expectedDb, 1e-3) << k;
    }
}
