/*
 * Google Test checks for the two spectrum analysers and the band helper functions. FeedSine and
 * FeedSilence drive an analyser's Process with a two-channel block, placing the sine exactly on a
 * transform bin. The tests then read the magnitude, peak, average and band buffers. The cases pin
 * down frame timing, window gain, band layouts per mode parameter, decay and hold, reset,
 * rejection of bad sizes and rates, and the R80 preferred-number table. They also cover
 * time-constant limits, the CMFFT1 ring buffer and the band averaging and fitting routines.
 */
#include "analysis/BandTables.h"
#include "analysis/CMFFT.h"
#include "analysis/CMFFT1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kRate = 44100.0;

// Feeds frames of a two-channel signal: channel 0 a sine on bin k of the 2N-point transform, channel 1
// silence.
template <typename Analyser>
void FeedSine(Analyser& a, int n, int bin, int frames, double amplitude, int start = 0) {
    std::vector<double> left(frames), right(frames, 0.0), outL(frames), outR(frames);
    for (int f = 0; f < frames; ++f)
        left[f] = amplitude * std::sin(2 * std::numbers::pi * bin * (start + f) / (2.0 * n));
    const double* in[2] = {left.data(), right.data()};
    double* out[2] = {outL.data(), outR.data()};
    a.Process(in, out, frames);
    EXPECT_EQ(outL, left); // passed through
}

template <typename Analyser> void FeedSilence(Analyser& a, int frames) {
    std::vector<double> zero(frames, 0.0), out(frames);
    const double* in[2] = {zero.data(), zero.data()};
    double* outs[2] = {out.data(), out.data()};
    a.Process(in, outs, frames);
}

int PeakBin(const std::vector<double>& v) {
    return static_cast<int>(std::max_element(v.begin(), v.end()) - v.begin());
}

} // namespace

TEST(CMFFT, SineOnABinPeaksThereAfterOneFrame) {
    CMFFT a;
    a.SetParameter(0, 1024);
    EXPECT_EQ(a.Information(CMFFT::kInfoBins), 1024);
    // 1023 samples produce no frame and the 1024th completes one, so frames come every N samples
    // while the window spans 2N. That is why the full-amplitude check below needs another 1024
    // samples.
    FeedSine(a, 1024, 100, 1023, 1.0);
    EXPECT_FALSE(a.NewData());
    FeedSine(a, 1024, 100, 1, 1.0, 1023);
    EXPECT_TRUE(a.NewData());
    EXPECT_EQ(PeakBin(a.Magnitude()), 100);
    // With the window full of the sine: amplitude / 2 times the window's gain 10^0.4.
    FeedSine(a, 1024, 100, 1024, 1.0, 1024);
    EXPECT_NEAR(a.Magnitude()[100], 0.5 * std::pow(10.0, 0.4), 1e-5); // symmetric window: tiny leakage
    EXPECT_EQ(PeakBin(a.Average()), 100);
    EXPECT_EQ(a.Buffer(CMFFT::kBufferAverage), a.Buffer(CMFFT::kBufferAverageToo));
}

TEST(CMFFT, BandLayouts) {
    CMFFT a;
    a.SetParameter(1, 0);
    ASSERT_EQ(a.BandCount(), 12);
    // Mode 0 gives octave bands at 10, 20, ... 10240 Hz, closed by 22000 Hz.
    for (int i = 0; i < 11; ++i) EXPECT_NEAR(a.BandFrequencies()[i], 10.0 * std::pow(2.0, i), 1e-9);
    EXPECT_EQ(a.BandFrequencies()[11], 22000.0);
    // Mode 5 matches BandCount(24, 10, 20480) = 265 in LogBandLayouts; the unknown mode 9 falls
    // back to 12 bands.
    for (auto [mode, count] : {std::pair{1, 12}, {2, 34}, {3, 67}, {4, 133}, {5, 265}, {9, 12}}) {
        a.SetParameter(1, mode);
        EXPECT_EQ(a.Information(CMFFT::kInfoBandCount), count) << "mode " << mode;
    }
}

TEST(CMFFT, DecayingPeakFallsToAQuarterPerFrame) {
    CMFFT a;
    a.SetParameter(0, 256);
    // 512 samples fill the 2N = 512 window with the sine.
    FeedSine(a, 256, 20, 512, 1.0);
    const double held = a.DecayingPeak()[20];
    ASSERT_GT(held, 0.5);
    FeedSilence(a,
                256); // half of the window still holds the sine: the magnitude is lower, so the peak decays
    // The exact factor 0.25 needs the new magnitude to stay below the decayed peak; two frames
    // give 0.25 * 0.25 = 0.0625, while MaxHold keeps the first peak.
    EXPECT_DOUBLE_EQ(a.DecayingPeak()[20], held * 0.25);
    FeedSilence(a, 256);
    EXPECT_DOUBLE_EQ(a.DecayingPeak()[20], held * 0.0625);
    EXPECT_DOUBLE_EQ(a.MaxHold()[20], held);
}

TEST(CMFFT, BandValuesFollowTheSource) {
    CMFFT a;
    a.SetParameter(0, 1024);
    a.SetParameter(1, 2);
    FeedSine(a, 1024, 93, 4096, 1.0); // 93 * 44100 / 2048 = 2002.6 Hz
    const double* bands = a.Buffer(CMFFT::kBufferBandValuesA);
    const double* freqs = a.Buffer(CMFFT::kBufferBandFrequencies);
    int loudest = 0;
    for (int i = 1; i < a.BandCount(); ++i) loudest = bands[i] > bands[loudest] ? i : loudest;
    // The 400 Hz tolerance accepts any band centre between 1600 and 2400 Hz.
    EXPECT_NEAR(freqs[loudest], 2000.0, 400.0);
}

TEST(CMFFT, ResetClearsTheSpectraButKeepsTheLayout) {
    CMFFT a;
    a.SetParameter(0, 512);
    a.SetParameter(1, 3);
    FeedSine(a, 512, 10, 2048, 1.0);
    // Parameter 3 set to 1 clears the spectra and the new-data flag but keeps size 512 and the 67
    // bands of mode 3.
    a.SetParameter(3, 1);
    EXPECT_EQ(a.GetParameter(0), 512);
    EXPECT_EQ(a.BandCount(), 67);
    EXPECT_FALSE(a.NewData());
    for (const auto* v : {&a.Magnitude(), &a.MaxHold(), &a.Average(), &a.Smoothed(), &a.RunningSum()})
        EXPECT_TRUE(std::all_of(v->begin(), v->end(), [](double x) { return x == 0.0; }));
}

TEST(CMFFT, InvalidSizesAndRatesAreIgnored) {
    CMFFT a;
    // Every one of these values is rejected, NaN included, so the size stays at the default 4096.
    for (double bad : {1000.0, 0.0, -4096.0, 1.0, 8.0, std::nan(""), 1e12}) {
        a.SetParameter(0, bad);
        EXPECT_EQ(a.GetParameter(0), 4096) << bad;
    }
    a.SetSampleRate(0.0);
    a.SetSampleRate(-48000.0);
    EXPECT_EQ(a.SampleRate(), 44100.0);
    a.SetInputChannelCount(0);
    FeedSilence(a, 8192); // no channels: silence is analysed, nothing is read
    EXPECT_TRUE(a.NewData());
    EXPECT_EQ(a.Magnitude()[0], 0.0);
}

TEST(CMFFT1, R80BandLayouts) {
    CMFFT1 a;
    // Modes 0 and 2 give 34 bands on the R10 series from 10 Hz, three per octave, ending at 16000
    // Hz and then 22050 Hz, half of kRate.
    for (int mode : {0, 2}) {
        a.SetParameter(1, mode);
        ASSERT_EQ(a.BandCount(), 34);
        const std::vector<double> r10{10, 12.5, 16, 20, 25, 31.5, 40, 50, 63, 80, 100};
        for (std::size_t i = 0; i < r10.size(); ++i) EXPECT_DOUBLE_EQ(a.BandFrequencies()[i], r10[i]);
        EXPECT_DOUBLE_EQ(a.BandFrequencies()[32], 16000);
        EXPECT_DOUBLE_EQ(a.BandFrequencies()[33], 22050);
    }
    EXPECT_EQ(a.BandsPerOctave(), 3);
    // Mode 5 gives 268 bands at 24 per octave; the last regular band, 21200 Hz, is again followed
    // by 22050 Hz.
    a.SetParameter(1, 5);
    ASSERT_EQ(a.BandCount(), 268);
    EXPECT_EQ(a.BandsPerOctave(), 24);
    EXPECT_DOUBLE_EQ(a.BandFrequencies()[0], 10);
    EXPECT_DOUBLE_EQ(a.BandFrequencies()[1], 10.3);
    EXPECT_DOUBLE_EQ(a.BandFrequencies()[266], 21200);
    EXPECT_DOUBLE_EQ(a.BandFrequencies()[265], 20600);
    EXPECT_DOUBLE_EQ(a.BandFrequencies()[267], 22050);
    // Mode 7 keeps 34 bands but reports one band per octave.
    a.SetParameter(1, 7);
    EXPECT_EQ(a.BandCount(), 34);
    EXPECT_EQ(a.BandsPerOctave(), 1);
}

TEST(R80, SubSeriesAreR10R20R40) {
    // Each decade spans 80 entries scaled by 10 per decade: every 2nd entry is R40, every 4th R20
    // and every 8th R10. Index 399 is 97500, and the whole table rises strictly.
    const double* t = R80Table();
    const std::vector<double> r10{1.00, 1.25, 1.60, 2.00, 2.50, 3.15, 4.00, 5.00, 6.30, 8.00};
    const std::vector<double> r20{1.00, 1.12, 1.25, 1.40, 1.60, 1.80, 2.00, 2.24, 2.50, 2.80,
                                  3.15, 3.55, 4.00, 4.50, 5.00, 5.60, 6.30, 7.10, 8.00, 9.00};
    const std::vector<double> r40{1.00, 1.06, 1.12, 1.18, 1.25, 1.32, 1.40, 1.50, 1.60, 1.70,
                                  1.80, 1.90, 2.00, 2.12, 2.24, 2.36, 2.50, 2.65, 2.80, 3.00,
                                  3.15, 3.35, 3.55, 3.75, 4.00, 4.25, 4.50, 4.75, 5.00, 5.30,
                                  5.60, 6.00, 6.30, 6.70, 7.10, 7.50, 8.00, 8.50, 9.00, 9.50};
    for (int decade = 0, scale = 1; decade < 5; ++decade, scale *= 10) {
        for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(t[decade * 80 + 8 * i], r10[i] * scale);
        for (int i = 0; i < 20; ++i) EXPECT_DOUBLE_EQ(t[decade * 80 + 4 * i], r20[i] * scale);
        for (int i = 0; i < 40; ++i) EXPECT_DOUBLE_EQ(t[decade * 80 + 2 * i], r40[i] * scale);
    }
    EXPECT_DOUBLE_EQ(t[0], 1.0);
    EXPECT_DOUBLE_EQ(t[399], 97500.0);
    for (int i = 1; i < kR80TableSize; ++i) EXPECT_LT(t[i - 1], t[i]);
    std::vector<double> filled(kR80TableSize);
    R80Fill(filled.data());
    EXPECT_TRUE(std::equal(filled.begin(), filled.end(), t));

    EXPECT_EQ(R80Count(0), 34);
    EXPECT_EQ(R80Count(3), 268);
    EXPECT_EQ(R80Count(7), 0);
    EXPECT_EQ(R80Query(-1, 0, 0, 10, 100), 11);
    EXPECT_EQ(R80Query(-2, 0, 0, 10, 100), 10);
    EXPECT_EQ(R80Query(2, 3, 0, 0, 0), t[19]);
    EXPECT_EQ(R80Query(1000, 0, 3, 0, 0), 0.0);
}

TEST(CMFFT1, TimeConstantLimits) {
    CMFFT1 a;
    // Before parameter 15 is set, the release coefficient is 10^(-10000 / kRate).
    EXPECT_DOUBLE_EQ(a.ReleaseCoefficient(), std::pow(10.0, -10000.0 / kRate));
    a.SetParameter(15, 0.0001);
    // Time constants below 0.001 are raised to 0.001 and flagged as clamped.
    EXPECT_EQ(a.TimeConstant(), 0.001);
    EXPECT_TRUE(a.Clamped());
    a.SetParameter(15, 2.0);
    EXPECT_FALSE(a.Clamped());
    EXPECT_FALSE(a.InfiniteHold());
    // At 2.0 the release uses the full time constant and the attack a tenth of it, 0.2, both with
    // 4096 in the exponent.
    EXPECT_DOUBLE_EQ(a.ReleaseCoefficient(), std::pow(10.0, -4096 / (kRate * 2.0)));
    EXPECT_DOUBLE_EQ(a.AttackCoefficient(), std::pow(10.0, -4096 / (kRate * 0.2)));
    a.SetParameter(15, 20.0);
    // At 20.0 hold is infinite, with release coefficient 1 and attack coefficient 0; the next test
    // shows that values then never fall.
    EXPECT_TRUE(a.InfiniteHold());
    EXPECT_EQ(a.ReleaseCoefficient(), 1.0);
    EXPECT_EQ(a.AttackCoefficient(), 0.0);
    a.SetParameter(19, 1e9);
    // Delay length is clamped to 0 ... 65536.
    EXPECT_EQ(a.DelayLength(), 65536);
    a.SetParameter(19, -3);
    EXPECT_EQ(a.DelayLength(), 0);
}

TEST(CMFFT1, InfiniteHoldOnlyRises) {
    CMFFT1 a;
    a.SetParameter(0, 512);
    a.SetParameter(15, 20.0);
    std::vector<double> loud(4096), quiet(4096);
    for (int f = 0; f < 4096; ++f) {
        // 30 cycles per 1024 samples put the sine on bin 30 of a 512-bin analysis; quiet is the
        // same sine 40 dB lower.
        loud[f] = std::sin(2 * std::numbers::pi * 30 * f / 1024.0);
        quiet[f] = 0.01 * loud[f];
    }
    const double* in[2] = {loud.data(), loud.data()};
    a.FeedRing(in, 4096, false, true);
    const std::vector<double> held = a.Smoothed();
    EXPECT_GT(held[30], 1.0);
    EXPECT_EQ(a.RingFill(), 512); // the rest waits for more
    const double* in2[2] = {quiet.data(), quiet.data()};
    a.FeedRing(in2, 4096, false, true);
    // After the quiet block no bin may fall; each may only rise or stay.
    for (int k = 0; k < 512; ++k) ASSERT_GE(a.Smoothed()[k], held[k]) << k;
}

TEST(CMFFT1, SelectedChannelOutsideTheInputsAnalysesSilence) {
    CMFFT1 a;
    a.SetParameter(0, 256);
    // Channel 5 lies outside the two inputs: frames still complete, but every magnitude is zero.
    a.SetParameter(3, 5);
    a.SetParameter(2, 2);
    FeedSine(a, 256, 10, 1024, 1.0);
    EXPECT_TRUE(a.NewData());
    EXPECT_TRUE(std::all_of(a.Magnitude().begin(), a.Magnitude().end(), [](double m) { return m == 0.0; }));
    a.SetParameter(3, 0);
    FeedSine(a, 256, 10, 1024, 1.0);
    EXPECT_EQ(PeakBin(a.Magnitude()), 10);
    // Flat top: the window's gain 10^0.55 times amplitude / 2 at the bin.
    EXPECT_NEAR(a.Magnitude()[10], 0.5 * std::pow(10.0, 0.55), 1e-5);
}

TEST(CMFFT1, RingSmoothingAndBands) {
    CMFFT1 a;
    a.SetParameter(0, 1024);
    a.SetParameter(1, 4);
    a.SetParameter(15, 0.5);
    std::vector<double> sine(8192);
    for (int f = 0; f < 8192; ++f) sine[f] = std::sin(2 * std::numbers::pi * 100 * f / 2048.0);
    const double* in[2] = {sine.data(), sine.data()};
    a.FeedRing(in, 8192, true, false); // mid-side: the side channel is silent
    a.SetParameter(3, 1);
    // 44100 / 60 = 735 samples per call; afterwards 128 samples remain in the ring.
    a.AnalyseRingFast(44100 / 60);
    EXPECT_EQ(a.RingFill(), 128);
    // Parameter 3 = 1 selected the side channel, which the mid-side feed left silent.
    EXPECT_TRUE(std::all_of(a.Smoothed().begin(), a.Smoothed().end(), [](double m) { return m == 0.0; }));
    a.SetParameter(4, 1);
    // Parameter 4 empties the ring.
    EXPECT_EQ(a.RingFill(), 0);
    a.SetParameter(3, 0);
    a.FeedRing(in, 8192, true, false);
    a.AnalyseRingFast(44100 / 60);
    EXPECT_EQ(PeakBin(a.Smoothed()), 100);
    EXPECT_EQ(PeakBin(a.Average()), 100);
    int loudest = 0;
    for (int i = 1; i < a.BandCount(); ++i)
        loudest = a.SmoothedBandValues()[i] > a.SmoothedBandValues()[loudest] ? i : loudest;
    // 100 * 44100 / 2048 is about 2153 Hz; the loudest smoothed band must lie within 150 Hz of it.
    EXPECT_NEAR(a.BandFrequencies()[loudest], 100 * kRate / 2048, 150.0);
}

TEST(BandFunctions, LogLinearFitRecoversAnExponential) {
    const double h = 10.0;
    std::vector<double> s(200);
    // The samples decay exponentially with bin frequency k * h, so a log-linear fit is exact. Over
    // bins 20 ... 150 it returns the value at the end, 3 * e^(-0.002 * 1500).
    for (int k = 0; k < 200; ++k) s[k] = 3.0 * std::exp(-0.002 * k * h);
    double start = -1, end = -1;
    EXPECT_NEAR(LogLinearFit(s.data(), 20, 150, h, start, end), 3.0 * std::exp(-0.002 * 1500), 1e-12);
    EXPECT_NEAR(start, 3.0 * std::exp(-0.002 * 200), 1e-12);
    EXPECT_NEAR(end, 3.0 * std::exp(-0.002 * 1500), 1e-12);

    std::vector<double> silent(50, 0.0);
    // All-zero input gives 0 and zero endpoints.
    EXPECT_EQ(LogLinearFit(silent.data(), 0, 49, h, start, end), 0.0);
    EXPECT_EQ(start, 0.0);
    silent[10] = 2.0; // a single positive bin: a flat line through it
    LogLinearFit(silent.data(), 0, 49, h, start, end);
    EXPECT_DOUBLE_EQ(start, 2.0);
    EXPECT_DOUBLE_EQ(end, 2.0);
}

TEST(BandFunctions, AveragePickAndFit) {
    // Spectrum of N = 11 bins at fs = 20: bin k is k Hz.
    std::vector<double> s{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<double> f{1, 2, 4, 8};
    std::vector<double> out(4, -1.0);
    BandAverage(s.data(), 11, f.data(), 4, out.data(), 20.0);
    // Because s[k] = k, each band result equals the mean bin index that band covered.
    EXPECT_EQ(out, (std::vector<double>{1, 2.5, 5, 8}));
    BandAverageInner(s.data(), 11, f.data(), 4, out.data(), 20.0);
    EXPECT_EQ(out, (std::vector<double>{1.5, 2.5, 5, 6}));
    std::fill(out.begin(), out.end(), -1.0);
    BandPick(s.data(), 11, f.data(), 4, out.data(), 20.0);
    EXPECT_EQ(out, (std::vector<double>{1, 2, 4, 8}));
    const std::vector<double> fr{1.5, 2.5};
    BandFirstBin(s.data(), 11, fr.data(), 2, out.data(), 20.0);
    // 1.5 Hz and 2.5 Hz land on bins 2 and 3.
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 3);
    // Bands whose next frequency lies above fs / 2 keep their value.
    const std::vector<double> high{4, 8, 12};
    std::vector<double> kept{-1, -1, -1};
    BandAverage(s.data(), 11, high.data(), 3, kept.data(), 20.0);
    EXPECT_EQ(kept, (std::vector<double>{4, -1, -1}));
    // RangeMean includes both ends, so (3 + 4 + 5) / 3 = 4; a reversed range gives 0.
    EXPECT_EQ(RangeMean(s.data(), 3, 5), 4.0);
    EXPECT_EQ(RangeMean(s.data(), 5, 3), 0.0);

    std::vector<double> e(11);
    for (int k = 0; k < 11; ++k) e[k] = std::exp(0.1 * k);
    // An exponential spectrum is fitted exactly, so each band returns e^(0.1 * f).
    BandFitValues(e.data(), 11, f.data(), 4, out.data(), 20.0);
    EXPECT_NEAR(out[0], std::exp(0.1), 1e-12);
    EXPECT_NEAR(out[2], std::exp(0.4), 1e-12);
    EXPECT_NEAR(out[3], std::exp(0.8), 1e-12);
}

TEST(BandFunctions, LogBandLayouts) {
    // 10 to 20480 Hz spans 11 octaves, so 1 band per octave gives 11 + 1 = 12 and 24 per octave
    // gives 11 * 24 + 1 = 265. The range 10 ... 15 Hz yields 0 bands, as does a lower limit of 0.
    EXPECT_EQ(BandCount(1, 10, 20480), 12);
    EXPECT_EQ(BandCount(24, 10, 20480), 265);
    EXPECT_EQ(BandCount(3, 10, 15), 0);
    EXPECT_EQ(BandCount(3, 0, 20000), 0);
    std::vector<double> f(12);
    EXPECT_EQ(LogBandFrequencies(f.data(), 1.0, 1, 10, 20480), 12);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(f[i], 10 * std::pow(2.0, i), 1e-9);
}

TEST(CMFFT, SpectrumOnlyProcessingSkipsTheBands) {
    CMFFT a;
    a.SetParameter(0, 256);
    a.SetParameter(1, 4);
    std::vector<double> sine(2048);
    // 40 cycles per 512 samples put the sine on bin 40 at size 256.
    for (int f = 0; f < 2048; ++f) sine[f] = std::sin(2 * std::numbers::pi * 40 * f / 512.0);
    const double* in[2] = {sine.data(), sine.data()};
    a.ProcessSpectrumOnly(in, nullptr, 2048); // no outputs: nothing is copied
    EXPECT_TRUE(a.NewData());
    EXPECT_EQ(PeakBin(a.Magnitude()), 40);
    EXPECT_TRUE(
        std::all_of(a.BandValuesA().begin(), a.BandValuesA().end(), [](double v) { return v == 0.0; }));
}

TEST(CMFFT1, RingAverageIsTheMeanOfTheFrames) {
    CMFFT1 a;
    a.SetParameter(0, 512);
    a.SetParameter(15, 1.0);
    std::vector<double> sine(6 * 512);
    for (std::size_t f = 0; f < sine.size(); ++f) sine[f] = std::sin(2 * std::numbers::pi * 25 * f / 1024.0);
    const double* in[2] = {sine.data(), sine.data()};
    a.FeedRing(in, 2 * 512 + 1, false, true);            // two frames, the first over half a window of signal
    const double first = 0.5 * std::pow(10.0, 0.55) * 2; // both channels summed, window full
    EXPECT_EQ(a.RingFill(), 1);                          // the rest waits for the next feed
    a.FeedRing(in, 3 * 512, false, true);
    EXPECT_NEAR(a.Magnitude()[25], first, 1e-4);
    // Frames 1 to 5: the average of the magnitudes so far; the smoothed value lies between them.
    EXPECT_LT(a.Average()[25], first);
    // The first frame saw only half a window of sine, so the mean lies between half and all of the
    // full magnitude.
    EXPECT_GT(a.Average()[25], 0.5 * first);
    EXPECT_GT(a.Smoothed()[25], 0.0);
}
