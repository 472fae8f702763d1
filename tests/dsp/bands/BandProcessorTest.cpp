#include "BandTestUtil.h"

#include "core/dsp/BandProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace bandtest;

namespace {

struct Settings {
    double thresholdDb = -20, ratio = 1, attackMs = 0, releaseMs = 0, rangeDb = -60;
    int type = BandProcessor::kPeak;
    double freq = 1000, q = 0.9, gainDb = 0;
};

std::unique_ptr<BandProcessor> MakeBand(double fs, const Settings& s) {
    auto b = std::make_unique<BandProcessor>();
    b->Prepare(fs);
    b->Configure(s.thresholdDb, s.ratio, s.attackMs, s.releaseMs, s.rangeDb, s.type, s.freq, s.q, s.gainDb);
    return b;
}

double FromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

// Expected magnitude of a configured static band at f, from its coefficients.
double ExpectedBandDb(const BandProcessor& b, double f, double fs) {
    if (!BandProcessor::IsCutType(b.GetType()))
        return ComplexMagnitudeDb(b.AudioSection(0).StaticSet(), f, fs);
    const SectionCascade& c = b.Cascade(0);
    double db = 0.0;
    for (int i = 0; i < SectionCascade::RunCount(c.Slope()); ++i) {
        const BiquadSection& s = c.Section(SectionCascade::RunSection(c.Slope(), i));
        db += ComplexMagnitudeDb(
            s.GetKind() == BiquadSection::kLowPass1HalfAngle ? HeldTwiceEquivalent(s.Raw()) : s.Raw(), f, fs);
    }
    return db;
}

// Runs a stereo sine (right channel at half amplitude) through the band and
// returns the measured gains of both channels in dB.
std::pair<double, double> MeasureStereoDb(BandProcessor& b, double f, double fs, int mode = 0,
                                          bool isStatic = true, bool solo = false) {
    const std::size_t n = WholePeriods(f, fs, 48000);
    std::vector<double> ya(n), yb(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = std::sin(2 * kPi * f * static_cast<double>(i) / fs);
        b.ProcessSample(x, 0.5 * x, x, 0.5 * x, mode, isStatic, solo, true);
        ya[i] = b.OutputA();
        yb[i] = b.OutputB();
    }
    return {ToDb(SineAmplitude(ya, f, fs, n / 2)), ToDb(SineAmplitude(yb, f, fs, n / 2) / 0.5)};
}

} // namespace

TEST(BandProcessor, SteadySinesMatchTheCoefficientMagnitudes) {
    const double fs = 48000;
    for (int type = 0; type <= 10; ++type) {
        for (double q : {0.5, 2.0}) {
            Settings s;
            s.type = type;
            s.q = q;
            s.gainDb = type <= 2 ? 7.0 : 0.0;
            auto b = MakeBand(fs, s);
            for (double f : {150.0, 700.0, 1000.0, 2500.0, 9000.0}) {
                const double expect = ExpectedBandDb(*b, f, fs);
                const auto [da, db] = MeasureStereoDb(*b, f, fs);
                EXPECT_NEAR(da, expect, 0.005) << "type " << type << " q " << q << " f " << f;
                EXPECT_NEAR(db, expect, 0.005) << "type " << type << " q " << q << " f " << f;
            }
        }
    }
}

TEST(BandProcessor, QAndFrequencyReachTheSectionsAsDesigned) {
    Settings s;
    s.q = 0.05;
    s.freq = 1000;
    auto b = MakeBand(48000, s);
    EXPECT_EQ(b->AudioSection(0).Q(), 0.1);
    EXPECT_EQ(b->LiveDisplaySection().Q(), 0.1);
    BiquadSection ref;
    ref.Design(BiquadSection::kMatchedBandPass, 1000, 0, 0.05, 48000);
    EXPECT_EQ(b->DetectorFilter(0).Raw(), ref.Raw());
    EXPECT_EQ(b->SoloFilter(1).Raw(), ref.Raw());

    s.type = BandProcessor::kLowCut48;
    b = MakeBand(48000, s);
    ref.Design(BiquadSection::kMatchedHighPass, 1000, 0, 0.05, 48000);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(b->Cascade(0).Section(i).Raw(), ref.Raw());
    EXPECT_EQ(b->Cascade(1).Slope(), 7);

    // Nothing changes at 44.1 kHz: the top band frequency is designed as is.
    s.type = BandProcessor::kHighShelf;
    s.freq = 20000;
    s.q = 0.7;
    b = MakeBand(44100, s);
    ref.Design(BiquadSection::kMatchedHighPass, 20000, 0, 0.7, 44100);
    EXPECT_EQ(b->DetectorFilter(0).Raw(), ref.Raw());
}

TEST(BandProcessor, FrequencyAtHalfTheRateStaysStable) {
    // 32 kHz without oversampling: a 20 kHz band lies above half the rate.
    const double fs = 32000;
    for (int type = 0; type <= 10; ++type) {
        for (bool isStatic : {true, false}) {
            Settings s;
            s.type = type;
            s.freq = 20000;
            s.q = 0.7;
            s.gainDb = 6;
            s.ratio = 3;
            s.thresholdDb = -30;
            auto b = MakeBand(fs, s);
            unsigned seed = 7;
            double peak = 0.0;
            for (int i = 0; i < 32000; ++i) {
                seed = seed * 1664525u + 1013904223u;
                const double x = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
                b->ProcessSample(x, -x, x, -x, 0, isStatic, true, true);
                peak = std::max({peak, std::fabs(b->OutputA()), std::fabs(b->OutputB())});
            }
            EXPECT_TRUE(std::isfinite(peak)) << type;
            // A static band near the top resonates a little; a dynamic one, whose
            // coefficients move every sample, more, but both stay bounded.
            EXPECT_LT(peak, isStatic ? 100.0 : 1e4) << "type " << type;
            EXPECT_TRUE(IsStable(b->DetectorFilter(0).Raw())) << type;
            EXPECT_TRUE(IsStable(b->AudioSection(0).StaticSet())) << type;
            EXPECT_TRUE(IsStable(b->AudioSection(0).RangeSet())) << type;
            for (int i = 1; i <= 4; ++i)
                EXPECT_TRUE(!BandProcessor::IsCutType(type) || IsStable(b->Cascade(0).Section(i).Raw()))
                    << type;
        }
    }
}

TEST(BandProcessor, GainComputerStaticCurve) {
    struct Case {
        double thr, ratio, range, levelDb, expectDb;
    };
    const Case cases[] = {
        {0, 4, -60, 0, 0},      // full scale never exceeds a 0 dB threshold
        {-20, 2, -9, -10, -5},  // 10 dB over at ratio 2
        {-20, 2, -3, -10, -3},  // limited by the range
        {-20, 0.5, -9, -14, 6}, // expansion upward
        {-20, 0.5, -9, 0, 9},   // limited by the range, upward
        {-20, 1, -9, 0, 0},     // ratio 1
        {-20, 4, 0, 0, 0},      // range 0
        {-30, 50, -60, -10, -19.6},
        {-20, 4, -60, -20, 0}, // at the threshold: no change (hard knee)
        {-20, 4, -60, -19.9, -0.075},
        {-20, 4, -60, -40, 0},
    };
    for (const Case& c : cases) {
        Settings s;
        s.thresholdDb = c.thr;
        s.ratio = c.ratio;
        s.rangeDb = c.range;
        auto b = MakeBand(48000, s);
        for (int i = 0; i < 4; ++i) b->ComputeGain(FromDb(c.levelDb), false);
        EXPECT_NEAR(ToDb(b->CurrentGain()), c.expectDb, 1e-9)
            << "thr " << c.thr << " ratio " << c.ratio << " range " << c.range << " level " << c.levelDb;
        EXPECT_NEAR(b->LastDetectorLevel(), FromDb(c.levelDb), 1e-15);
    }
    // Ratio 1 means slope exponent 0 and knee factor 1.
    Settings s;
    auto b = MakeBand(48000, s);
    EXPECT_EQ(b->SlopeExponent(), 0.0);
    EXPECT_EQ(b->KneeFactor(), 1.0);
    EXPECT_EQ(b->RangeLimit(), FromDb(-60));
    // The bypass flag holds the gain at 1.
    s.ratio = 4;
    b = MakeBand(48000, s);
    b->ComputeGain(1.0, true);
    EXPECT_EQ(b->CurrentGain(), 1.0);
}

TEST(BandProcessor, AttackAndReleaseReachOneMinusOneOverEInTheirTimes) {
    const double fs = 48000;
    for (double ratio : {4.0, 0.5}) {
        Settings s;
        s.thresholdDb = -20;
        s.ratio = ratio;
        s.rangeDb = -30;
        s.attackMs = 10;
        s.releaseMs = 50;
        auto b = MakeBand(fs, s);
        const double target = FromDb(20.0 * (1.0 / ratio - 1.0));
        // Compression falls with the attack time, expansion rises with the release time.
        const int moveTime = ratio > 1 ? 480 : 2400;
        const int backTime = ratio > 1 ? 2400 : 480;
        for (int i = 0; i < moveTime; ++i) b->ComputeGain(1.0, false);
        EXPECT_NEAR((1.0 - b->CurrentGain()) / (1.0 - target), 1.0 - std::exp(-1.0), 1e-9) << ratio;
        for (int i = 0; i < 20 * moveTime; ++i) b->ComputeGain(1.0, false);
        EXPECT_NEAR(b->CurrentGain(), target, 1e-7 * target);
        for (int i = 0; i < backTime; ++i) b->ComputeGain(0.0, false);
        EXPECT_NEAR((b->CurrentGain() - target) / (1.0 - target), 1.0 - std::exp(-1.0), 1e-9) << ratio;
    }
}

TEST(BandProcessor, DetectorFilterModes) {
    const double fs = 48000;
    struct Case {
        double detFreq;
        bool filter;
        double minMax, maxMax;
    };
    // A peak band at 1 kHz, Q 2: its detector is a band-pass at 1 kHz.
    for (const Case& c :
         {Case{100, false, 0.999, 1.0}, Case{100, true, 0.0, 0.1}, Case{1000, true, 0.98, 1.02}}) {
        Settings s;
        s.q = 2;
        s.ratio = 2;
        auto b = MakeBand(fs, s);
        for (int i = 0; i < 9600; ++i) {
            const double d = std::sin(2 * kPi * c.detFreq * i / fs);
            b->ProcessSample(0.0, 0.0, d, d, 0, false, false, c.filter);
            if (i == 4800) b->ResetState(); // measure after the filter has settled
        }
        EXPECT_GE(b->DetectorMaximum(), c.minMax) << c.detFreq << " " << c.filter;
        EXPECT_LE(b->DetectorMaximum(), c.maxMax) << c.detFreq << " " << c.filter;
    }
}

TEST(BandProcessor, ExternalDetectorSignalMovesTheBand) {
    // A quiet 1 kHz tone through a peak band at 1 kHz, 0 dB; the detector
    // pair is a side-chain at 0 dBFS (DC), 20 dB over the threshold: ratio 2
    // pulls the band down by 10 dB. With the band's own signal as detector
    // nothing moves.
    const double fs = 48000, f = 1000;
    for (bool external : {true, false}) {
        Settings s;
        s.ratio = 2;
        auto b = MakeBand(fs, s);
        const std::size_t n = WholePeriods(f, fs, 48000);
        std::vector<double> y(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double x = 0.01 * std::sin(2 * kPi * f * static_cast<double>(i) / fs);
            const double d = external ? 1.0 : x;
            b->ProcessSample(x, x, d, d, 0, false, false, false);
            y[i] = b->OutputA();
        }
        EXPECT_NEAR(ToDb(SineAmplitude(y, f, fs, n / 2) / 0.01), external ? -10.0 : 0.0, 0.01);
    }
}

TEST(BandProcessor, LeftOrRightModeLeavesTheOtherChannelBitExact) {
    const double fs = 48000;
    for (int type = 0; type <= 10; ++type) {
        for (int mode : {BandProcessor::kLeft, BandProcessor::kRight}) {
            for (bool isStatic : {true, false}) {
                Settings s;
                s.type = type;
                s.gainDb = 5;
                s.ratio = 3;
                s.thresholdDb = -30;
                auto b = MakeBand(fs, s);
                for (int i = 0; i < 2000; ++i) {
                    const double l = std::sin(0.03 * i), r = 0.7 * std::cos(0.011 * i);
                    b->ProcessSample(l, r, l, r, mode, isStatic, false, true);
                    if (mode == BandProcessor::kLeft)
                        ASSERT_EQ(b->OutputB(), r) << type << " " << i;
                    else
                        ASSERT_EQ(b->OutputA(), l) << type << " " << i;
                }
            }
        }
    }
}

TEST(BandProcessor, MidSideRecombination) {
    const double fs = 48000;
    for (int type : {BandProcessor::kPeak, BandProcessor::kLowShelf, BandProcessor::kLowCut24,
                     BandProcessor::kHighCut6}) {
        for (bool isStatic : {true, false}) {
            Settings s;
            s.type = type;
            s.gainDb = -6;
            s.ratio = 3;
            s.thresholdDb = -30;
            s.freq = 700;
            auto mid = MakeBand(fs, s);
            auto side = MakeBand(fs, s);
            auto refMid = MakeBand(fs, s);  // runs the mid signal in the Left mode
            auto refSide = MakeBand(fs, s); // runs the side signal in the Right mode
            for (int i = 0; i < 3000; ++i) {
                const double l = std::sin(0.07 * i) + 0.2 * std::sin(0.9 * i), r = 0.5 * std::cos(0.02 * i);
                const double m = (l + r) / 2, sd = (l - r) / 2;
                mid->ProcessSample(l, r, l, r, BandProcessor::kMid, isStatic, false, true);
                refMid->ProcessSample(m, 0.0, m, 0.0, BandProcessor::kLeft, isStatic, false, true);
                ASSERT_EQ(mid->OutputA(), refMid->OutputA() + sd);
                ASSERT_EQ(mid->OutputB(), refMid->OutputA() - sd);
                side->ProcessSample(l, r, l, r, BandProcessor::kSide, isStatic, false, true);
                refSide->ProcessSample(0.0, sd, 0.0, sd, BandProcessor::kRight, isStatic, false, true);
                ASSERT_EQ(side->OutputA(), m + refSide->OutputB());
                ASSERT_EQ(side->OutputB(), m - refSide->OutputB());
            }
        }
    }
}

TEST(BandProcessor, StaticShelfGlidesInOnlyInTheAllMode) {
    Settings s;
    s.type = BandProcessor::kLowShelf;
    s.freq = 100;
    s.gainDb = 12;
    auto all = MakeBand(48000, s);
    auto left = MakeBand(48000, s);
    DynamicSection ref;
    ref.Prepare(48000);
    ref.Design(0, 100, 0.9, 12, -60);
    all->ProcessSample(1.0, 1.0, 1.0, 1.0, BandProcessor::kAll, true, false, true);
    left->ProcessSample(1.0, 1.0, 1.0, 1.0, BandProcessor::kLeft, true, false, true);
    // All: the smoothed gain starts from 0 and has moved one step toward G.
    const double c = std::pow(10.0, -100.0 / 48000.0);
    EXPECT_NEAR(all->Smoother().State(), all->StaticGain() * (1.0 - c), 1e-12);
    // Left: the static gain at once, smoother untouched.
    EXPECT_EQ(left->Smoother().State(), 0.0);
    EXPECT_EQ(left->OutputA(), ref.ApplyGain(1.0, left->StaticGain(), true));
    EXPECT_NE(all->OutputA(), left->OutputA());
    for (int i = 0; i < 48000; ++i) {
        all->ProcessSample(1.0, 1.0, 1.0, 1.0, BandProcessor::kAll, true, false, true);
        left->ProcessSample(1.0, 1.0, 1.0, 1.0, BandProcessor::kLeft, true, false, true);
    }
    EXPECT_NEAR(all->Smoother().State(), all->StaticGain(), 1e-12);
    EXPECT_NEAR(all->OutputA(), left->OutputA(), 1e-9);
    EXPECT_NEAR(ToDb(left->OutputA()), 12.0, 1e-6); // DC gain of the low shelf
}

TEST(BandProcessor, CutTypeWithDynamicIsStatic) {
    Settings s;
    s.type = BandProcessor::kLowCut24;
    s.ratio = 4;
    s.thresholdDb = -40;
    auto a = MakeBand(48000, s);
    auto b = MakeBand(48000, s);
    for (int i = 0; i < 2000; ++i) {
        const double x = std::sin(0.01 * i);
        a->ProcessSample(x, -x, x, -x, 0, true, false, true);
        b->ProcessSample(x, -x, x, -x, 0, false, false, true);
        ASSERT_EQ(a->OutputA(), b->OutputA());
        ASSERT_EQ(a->OutputB(), b->OutputB());
    }
    EXPECT_EQ(b->DetectorMaximum(), 0.0); // the gain computer never ran
    EXPECT_EQ(b->CurrentGain(), 1.0);
}

TEST(BandProcessor, SoloListensThroughTheDetectorDesign) {
    const double fs = 48000;
    Settings s;
    s.q = 2;
    auto b = MakeBand(fs, s);
    // At the centre the band-pass passes at 0 dB; a decade below it is far down.
    EXPECT_NEAR(MeasureStereoDb(*b, 1000, fs, 0, true, true).first, 0.0, 0.01);
    b = MakeBand(fs, s);
    const double expect100 = ComplexMagnitudeDb(b->SoloFilter(0).Raw(), 100, fs);
    const auto [da, db] = MeasureStereoDb(*b, 100, fs, 0, true, true);
    EXPECT_NEAR(da, expect100, 0.01);
    EXPECT_NEAR(db, expect100, 0.01);
    EXPECT_LT(da, -20.0);
}

TEST(BandProcessor, MetersHoldsAndResets) {
    const double fs = 1000; // holds of 3000 samples
    Settings s;
    s.ratio = 4;
    s.thresholdDb = -20;
    s.rangeDb = -60;
    auto b = MakeBand(fs, s);
    // Sample 0 is the last rise of both holds.
    for (int i = 0; i < 10; ++i) b->ComputeGain(1.0, false); // 20 dB over: -15 dB
    EXPECT_NEAR(ToDb(b->GainPeak()), -15.0, 1e-9);
    // The reduction meter follows the gain at once (it then steps by its rise
    // factor and back every other sample while the gain stays).
    EXPECT_NEAR(ToDb(b->GainReductionMeter()), -15.0, 0.05);
    EXPECT_NEAR(ToDb(b->GainReductionHold().HeldValue()), -15.0, 1e-9);
    EXPECT_EQ(b->DetectorLevel(), 1.0);
    EXPECT_EQ(b->DetectorHold().HeldValue(), 1.0);

    // Below the threshold: the gain returns at once (release 0); the meter
    // recovers 20 dB per 0.6 s and the detector meter falls 20 dB per 0.6 s.
    for (int i = 0; i < 300; ++i) b->ComputeGain(0.001, false);
    EXPECT_EQ(b->CurrentGain(), 1.0);
    EXPECT_NEAR(ToDb(b->GainReductionMeter()), -5.0, 0.05);
    EXPECT_NEAR(b->DetectorLevel(), 0.001 + (1.0 - 0.001) * FromDb(-10.0), 1e-9);
    // The holds keep their readings for 3 s (3000 samples) after the last rise, then drop.
    for (int i = 310; i <= 3000; ++i) b->ComputeGain(0.001, false);
    EXPECT_EQ(b->DetectorHold().HeldValue(), 1.0);
    EXPECT_NEAR(ToDb(b->GainReductionHold().HeldValue()), -15.0, 1e-9);
    b->ComputeGain(0.001, false);
    EXPECT_EQ(b->DetectorHold().HeldValue(), b->DetectorLevel());
    EXPECT_NEAR(b->GainReductionHold().HeldValue(), std::min(b->GainReductionMeter(), 1.0), 1e-15);
    EXPECT_EQ(b->DetectorMaximum(), 1.0);
    EXPECT_NEAR(ToDb(b->GainPeak()), -15.0, 1e-9);

    b->ResetState();
    EXPECT_EQ(b->GainPeak(), 1.0);
    EXPECT_EQ(b->GainReductionMeter(), 1.0);
    EXPECT_EQ(b->DetectorLevel(), 0.0);
    EXPECT_EQ(b->DetectorMaximum(), 0.0);
    EXPECT_EQ(b->DetectorHold().Envelope(), 0.0);
    EXPECT_EQ(b->GainReductionHold().Envelope(), 0.0);
    EXPECT_EQ(b->GainReductionHold().CurrentState(), 0);

    // An expanding band's peak is its highest gain.
    s.ratio = 0.5;
    s.rangeDb = -9;
    b = MakeBand(fs, s);
    for (int i = 0; i < 10; ++i) b->ComputeGain(FromDb(-14), false);
    EXPECT_NEAR(ToDb(b->GainPeak()), 6.0, 1e-9);
}

TEST(BandProcessor, ConfigureKeepsTheGainAndResetsTheMeters) {
    Settings s;
    s.ratio = 4;
    auto b = MakeBand(48000, s);
    for (int i = 0; i < 100; ++i) b->ProcessSample(0.0, 0.0, 1.0, 1.0, 0, false, false, false);
    const double g = b->CurrentGain();
    const double h = b->Smoother().State();
    EXPECT_LT(g, 1.0);
    s.freq = 2000;
    b->Configure(s.thresholdDb, s.ratio, s.attackMs, s.releaseMs, s.rangeDb, s.type, s.freq, s.q, s.gainDb);
    EXPECT_EQ(b->CurrentGain(), g);
    EXPECT_EQ(b->Smoother().State(), h);
    EXPECT_EQ(b->GainPeak(), 1.0);
    EXPECT_EQ(b->DetectorMaximum(), 0.0);
    b->Prepare(48000);
    EXPECT_EQ(b->CurrentGain(), 1.0);
    EXPECT_EQ(b->Smoother().State(), 0.0);
    EXPECT_EQ(b->Cascade(0).Section(1).Raw(), CoefficientSet{});
}

TEST(BandProcessor, LiveDisplaySectionFollowsTheGainUnlessRead) {
    const double fs = 48000;
    Settings s;
    s.ratio = 2;
    s.gainDb = 3;
    auto b = MakeBand(fs, s);
    // Configured: the live display section shows the band gain.
    EXPECT_NEAR(ComplexMagnitudeDb(b->LiveDisplaySection().WorkingSet(), 1000, fs), 3.0, 1e-9);
    b->ProcessSample(0.0, 0.0, 1.0, 1.0, 0, false, false, false); // 20 dB over: -10 dB
    EXPECT_NEAR(ComplexMagnitudeDb(b->LiveDisplaySection().WorkingSet(), 1000, fs), -7.0, 1e-9);
    b->SetDisplayRead(true);
    EXPECT_TRUE(b->IsDisplayRead());
    b->ProcessSample(0.0, 0.0, 0.0, 0.0, 0, false, false, false); // gain back to 0 dB
    EXPECT_NEAR(ComplexMagnitudeDb(b->LiveDisplaySection().WorkingSet(), 1000, fs), -7.0, 1e-9);
    b->SetDisplayRead(false);
    b->ProcessSample(0.0, 0.0, 0.0, 0.0, 0, false, false, false);
    EXPECT_NEAR(ComplexMagnitudeDb(b->LiveDisplaySection().WorkingSet(), 1000, fs), 3.0, 1e-9);
    // A static band leaves it at the configured design.
    b->ProcessSample(0.0, 0.0, 1.0, 1.0, 0, false, false, false);
    b->Configure(s.thresholdDb, s.ratio, s.attackMs, s.releaseMs, s.rangeDb, s.type, s.freq, s.q, s.gainDb);
    b->ProcessSample(0.0, 0.0, 1.0, 1.0, 0, true, false, false);
    EXPECT_NEAR(ComplexMagnitudeDb(b->LiveDisplaySection().WorkingSet(), 1000, fs), 3.0, 1e-9);
    // Prepare clears the flag.
    b->SetDisplayRead(true);
    b->Prepare(fs);
    EXPECT_FALSE(b->IsDisplayRead());
}

TEST(BandProcessor, SettledStaticBandMatchesTheStepBitForBit) {
    // The band's step against its building blocks run one by one: smoother,
    // channel-A section with the smoothed gain, channel B with A's coefficients.
    const double fs = 48000;
    for (int type : {BandProcessor::kLowShelf, BandProcessor::kPeak, BandProcessor::kHighShelf}) {
        Settings s;
        s.type = type;
        s.freq = 2000;
        s.gainDb = 5;
        auto band = MakeBand(fs, s);
        GainSmoother smoother;
        const double c = std::pow(10.0, -2000.0 / fs);
        smoother.SetCoefficients(c, c);
        DynamicSection a, b;
        a.Prepare(fs);
        b.Prepare(fs);
        const double mode = type;
        a.Design(mode, 2000, s.q, 5, s.rangeDb);
        b.Design(mode, 2000, s.q, 5, s.rangeDb);
        double gainDb = 5;
        for (int i = 0; i < 20000; ++i) {
            if (i == 12000) { // a gain change while settled leaves the shortcut
                gainDb = -3;
                band->Configure(s.thresholdDb, s.ratio, 0, 0, s.rangeDb, type, 2000, s.q, gainDb);
                a.Design(mode, 2000, s.q, gainDb, s.rangeDb);
            }
            const double x = std::sin(0.3 * i), y = std::cos(0.01 * i);
            const BandProcessor::Output o =
                band->ProcessSample(x, y, x, y, BandProcessor::kAll, true, false, true);
            const double h = smoother.Process(std::exp(gainDb * std::numbers::ln10 / 20.0));
            const double ra = a.ApplyGain(x, h, true);
            const double rb = b.ProcessWith(y, a, true);
            ASSERT_EQ(o.a, ra) << type << " " << i;
            ASSERT_EQ(o.b, rb) << type << " " << i;
            ASSERT_EQ(band->OutputA(), ra);
            ASSERT_EQ(band->OutputB(), rb);
        }
    }
}

TEST(BandProcessor, CutBandMatchesItsCascadesBitForBit) {
    Settings s;
    s.type = BandProcessor::kHighCut24;
    s.freq = 3000;
    auto band = MakeBand(48000, s);
    SectionCascade a, b;
    a.DesignCut(SectionCascade::kHighCut, 3000, 0, s.q, 48000, 3);
    b.DesignCut(SectionCascade::kHighCut, 3000, 0, s.q, 48000, 3);
    for (int i = 0; i < 5000; ++i) {
        const double x = std::sin(0.2 * i), y = std::cos(0.05 * i);
        const bool solo = i % 1000 == 999; // the full step in between
        const BandProcessor::Output o =
            band->ProcessSample(x, y, x, y, BandProcessor::kAll, false, solo, true);
        const double ra = a.Process(x), rb = b.Process(y);
        if (!solo) {
            ASSERT_EQ(o.a, ra) << i;
            ASSERT_EQ(o.b, rb) << i;
        }
    }
}
