#include "BandTestUtil.h"

#include "core/dsp/EqResponse.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using namespace bandtest;

namespace {

struct BandSetting {
    int active = 0; // 0 off, 1 static, 2 dynamic
    int type = BandProcessor::kPeak;
    int channel = 0;
    int solo = 0;
    double freq = 1000, q = 1.0, gainDb = 0, thresholdDb = -20, ratio = 2, rangeDb = -9;
};

// The plug-in's two band sets with their mirrors.
struct Bands {
    std::array<BandProcessor, 8> audio;
    std::array<BandProcessor, 8> display;
    std::array<BandSetting, 8> settings;
    double sampleRate = 48000;
    int osMode = 0;

    void Build() {
        const double fs = OversamplingFactor(osMode) * sampleRate;
        for (std::size_t b = 0; b < 8; ++b) {
            const BandSetting& s = settings[b];
            for (BandProcessor* p : {&audio[b], &display[b]}) {
                p->Prepare(fs);
                p->Configure(s.thresholdDb, s.ratio, 0, 0, s.rangeDb, s.type, s.freq, s.q, s.gainDb);
            }
        }
    }

    EqResponseSource Source() {
        EqResponseSource src{audio, display};
        src.sampleRate = sampleRate;
        src.osMode = osMode;
        for (std::size_t b = 0; b < 8; ++b) {
            src.active[b] = settings[b].active;
            src.type[b] = settings[b].type;
            src.channel[b] = settings[b].channel;
            src.solo[b] = settings[b].solo;
        }
        return src;
    }

    double Query(int command, double f, int key, int band) {
        return EvaluateEqResponse(Source(), command, f, key, band);
    }
    // A curve as the display reads it: preparation, then the value.
    double Curve(int command, double f, int key, int band) {
        Query(kResponseCurve, -1, key, band);
        return Query(command, f, key, band);
    }
};

std::unique_ptr<Bands> MakeBands() {
    return std::make_unique<Bands>();
}

} // namespace

TEST(EqResponse, MagnitudeMatchesComplexResponseOfRandomSets) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> coef(-2.0, 2.0), frac(0.0, 0.5);
    for (int i = 0; i < 2000; ++i) {
        const CoefficientSet c{coef(rng), coef(rng), coef(rng), coef(rng), coef(rng), coef(rng)};
        const double fs = i % 2 ? 48000.0 : 44100.0;
        const double f = frac(rng) * fs;
        const double expect = ComplexMagnitudeDb(c, f, fs);
        if (expect < -100.0 || expect > 100.0) continue;
        EXPECT_NEAR(CoefficientSetMagnitudeDb(c, f, fs), expect, 1e-6) << i;
    }
}

TEST(EqResponse, DcAndFloors) {
    const CoefficientSet c{0.3, -0.2, 0.4, 1.0, -0.5, 0.25};
    EXPECT_NEAR(CoefficientSetMagnitudeDb(c, 0, 48000),
                10 * std::log10(0.5 * 0.5) - 10 * std::log10(0.75 * 0.75), 1e-12);
    // A low-pass zero at the Nyquist frequency gives about -240 dB minus the denominator term.
    BiquadSection lp;
    lp.Design(BiquadSection::kLowPass, 5000, 0, 0.7, 48000);
    const CoefficientSet r = lp.Raw();
    const double d = (r.a0 - r.a1 + r.a2) * (r.a0 - r.a1 + r.a2);
    EXPECT_NEAR(CoefficientSetMagnitudeDb(r, 24000, 48000), -240.0 - 10 * std::log10(d), 1e-6);
    // A section of zeros answers 0 dB.
    EXPECT_EQ(CoefficientSetMagnitudeDb(CoefficientSet{}, 1000, 48000), 0.0);
}

TEST(EqResponse, OversamplingFactorTable) {
    const int expect[] = {1, 2, 4, 8, 16, 32, 64, 128, 256};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(OversamplingFactor(i), expect[i]);
    for (int i : {-1, 9, 100}) EXPECT_EQ(OversamplingFactor(i), 1);
}

TEST(EqResponse, SectionReadsItsDisplayCopy) {
    BiquadSection s;
    s.Design(BiquadSection::kPeaking, 1000, 6, 1, 48000);
    EXPECT_EQ(BiquadMagnitudeDb(s, 1000, 48000), 0.0); // display copy not yet refreshed
    EXPECT_EQ(BiquadMagnitudeDb(s, -1, 48000), 0.0);
    EXPECT_NEAR(BiquadMagnitudeDb(s, 1000, 48000), 6.0, 1e-9);
    // The half-angle first-order low-pass is drawn with its corner at the design frequency.
    s.Design(BiquadSection::kLowPass1HalfAngle, 3000, 0, 1, 48000);
    BiquadMagnitudeDb(s, -1, 48000);
    EXPECT_NEAR(BiquadMagnitudeDb(s, 3000, 48000), -3.0103, 1e-4);
}

TEST(EqResponse, CascadeSumsItsSelectedSections) {
    SectionCascade c;
    c.DesignCut(SectionCascade::kLowCut, 200, 0, 1.0 / std::sqrt(2.0), 48000, 3); // sections 1 and 2
    EXPECT_EQ(CascadeMagnitudeDb(c, -1, 48000), 0.0);
    EXPECT_EQ(c.Section(0).DisplayCopy(), CoefficientSet{}); // not selected: not copied
    EXPECT_NEAR(CascadeMagnitudeDb(c, 200, 48000), 2 * -3.0103, 1e-3);
    SectionCascade none;
    none.DesignCut(SectionCascade::kLowCut, 200, 0, 0.7, 48000, 9);
    EXPECT_EQ(CascadeMagnitudeDb(none, -1, 48000), 0.0);
    EXPECT_EQ(none.Section(1).DisplayCopy(), CoefficientSet{});
    EXPECT_EQ(CascadeMagnitudeDb(none, 200, 48000), 0.0);
}

TEST(EqResponse, NoActiveBandGivesZero) {
    auto b = MakeBands();
    b->Build();
    for (int cmd = 0; cmd < 6; ++cmd)
        for (int band = -1; band < 8; ++band) EXPECT_EQ(b->Curve(cmd, 1000, 0, band), 0.0);
}

TEST(EqResponse, SoloAndChannelRules) {
    auto b = MakeBands();
    for (std::size_t i = 0; i < 8; ++i) {
        b->settings[i].active = 1;
        b->settings[i].gainDb = 1.0 + static_cast<double>(i); // 1..8 dB at 1 kHz peaks
        b->settings[i].q = 0.7;
    }
    b->settings[1].channel = 1; // Left
    b->settings[2].channel = 4; // Side
    b->Build();
    // Each peak adds its gain at the common centre.
    EXPECT_NEAR(b->Curve(kResponseCurve, 1000, 0, -1), 36.0 - 2.0 - 3.0, 1e-9); // All: bands set to All only
    EXPECT_NEAR(b->Curve(kResponseCurve, 1000, 1, -1), 36.0 - 3.0, 1e-9);       // Left: All + Left
    EXPECT_NEAR(b->Curve(kResponseCurve, 1000, 2, -1), 36.0 - 2.0 - 3.0, 1e-9); // Right
    EXPECT_NEAR(b->Curve(kResponseCurve, 1000, 4, -1), 36.0 - 2.0, 1e-9);       // Side

    b->settings[3].solo = 1;
    EXPECT_NEAR(b->Curve(kResponseCurve, 1000, 0, -1), 4.0, 1e-9);
    EXPECT_EQ(b->Curve(kResponseCurve, 1000, 0, 2), 0.0);
    // A soloed band that is off does not take part.
    b->settings[3].active = 0;
    EXPECT_EQ(b->Curve(kResponseCurve, 1000, 0, -1), 0.0);
}

TEST(EqResponse, PerBandCurveShowsTheDetectorDesign) {
    auto b = MakeBands();
    b->settings[5].active = 2;
    b->settings[5].type = BandProcessor::kLowShelf;
    b->settings[5].freq = 300;
    b->settings[5].q = 0.7071;
    b->settings[5].gainDb = 6;
    b->Build();
    // The low shelf's detector is a matched low-pass: -3 dB at the corner.
    for (int cmd = 0; cmd < 3; ++cmd)
        for (int key = 0; key < 5; ++key) EXPECT_NEAR(b->Curve(cmd, 300, key, 5), -3.0103, 1e-3);
    EXPECT_EQ(b->Curve(kResponseBeginRead, 300, 0, 5), 0.0);
    EXPECT_EQ(b->Curve(7, 300, 0, 5), 0.0);
}

TEST(EqResponse, RangeBounds) {
    auto b = MakeBands();
    b->settings[0].active = 1;
    b->settings[0].type = BandProcessor::kHighShelf;
    b->settings[0].freq = 4000;
    b->settings[0].gainDb = 4;
    b->settings[1].active = 2;
    b->settings[1].freq = 500;
    b->settings[1].gainDb = -3;
    b->settings[1].rangeDb = -9;
    b->settings[1].ratio = 0.5; // expanding: the range lies above
    b->Build();
    // Static shelf alone: both bounds meet.
    b->settings[1].active = 0;
    EXPECT_EQ(b->Curve(kResponseRangeStart, 10000, 0, -1), b->Curve(kResponseRangeEnd, 10000, 0, -1));
    b->settings[1].active = 2;
    const double shelfAt500 = b->Curve(kResponseRangeStart, 500, 0, -1) - -3.0;
    EXPECT_NEAR(b->Curve(kResponseRangeStart, 500, 0, -1), -3.0 + shelfAt500, 1e-9);
    EXPECT_NEAR(b->Curve(kResponseRangeEnd, 500, 0, -1), -3.0 + 9.0 + shelfAt500, 1e-9);
}

TEST(EqResponse, CurveFollowsTheDynamicGainBetweenReads) {
    auto b = MakeBands();
    b->settings[0].active = 2;
    b->settings[0].gainDb = 2;
    b->settings[0].ratio = 2;
    b->settings[0].thresholdDb = -20;
    b->settings[0].rangeDb = -30;
    b->Build();
    EXPECT_NEAR(b->Curve(kResponseCurve, 1000, 0, -1), 2.0, 1e-9);
    // A side-chain level 20 dB over the threshold pulls the band down 10 dB.
    b->audio[0].ProcessSample(0, 0, 1, 1, 0, false, false, false);
    EXPECT_NEAR(b->Curve(kResponseCurve, 1000, 0, -1), -8.0, 1e-9);
    // Inside a read group the curve stays put.
    EXPECT_EQ(b->Query(kResponseBeginRead, 123, 4, 2), 0.0);
    for (const auto& band : b->audio) EXPECT_TRUE(band.IsDisplayRead());
    b->audio[0].ProcessSample(0, 0, 0, 0, 0, false, false, false);
    EXPECT_NEAR(b->Curve(kResponseCurve, 1000, 0, -1), -8.0, 1e-9);
    EXPECT_EQ(b->Query(kResponseEndRead, -5, 0, -1), 0.0);
    for (const auto& band : b->audio) EXPECT_FALSE(band.IsDisplayRead());
    b->audio[0].ProcessSample(0, 0, 0, 0, 0, false, false, false);
    EXPECT_NEAR(b->Curve(kResponseCurve, 1000, 0, -1), 2.0, 1e-9);
    // The display set never moves: the range start stays at the band gain.
    EXPECT_NEAR(b->Curve(kResponseRangeStart, 1000, 0, -1), 2.0, 1e-9);
}

TEST(EqResponse, PreparationRefreshesCutCascades) {
    auto b = MakeBands();
    b->settings[2].active = 1;
    b->settings[2].type = BandProcessor::kLowCut24;
    b->settings[2].freq = 100;
    b->settings[2].q = 1.0 / std::sqrt(2.0);
    b->Build();
    EXPECT_EQ(b->Query(kResponseCurve, 100, 0, -1), 0.0); // display copies still empty
    EXPECT_EQ(b->Query(9, -1, 0, -1), 0.0);               // any command prepares in the sum
    EXPECT_NEAR(b->Query(kResponseCurve, 100, 0, -1), -6.0206, 1e-3);
    EXPECT_NEAR(b->Query(kResponseRangeEnd, 100, 0, -1), -6.0206, 1e-3);
    EXPECT_EQ(b->Query(9, 100, 0, -1), 0.0);
}

TEST(EqResponse, OversamplingDrawsAtTheDesignFrequency) {
    auto b = MakeBands();
    b->settings[0].active = 1;
    b->settings[0].freq = 15000;
    b->settings[0].gainDb = 9;
    b->settings[1].active = 1;
    b->settings[1].type = BandProcessor::kHighCut6;
    b->settings[1].freq = 2000;
    for (int os : {0, 1, 2}) {
        b->osMode = os;
        b->Build();
        EXPECT_NEAR(b->Curve(kResponseRangeStart, 15000, 0, 0), 0.0, 1e-6); // per band: the band-pass
        const double peak = b->Curve(kResponseCurve, 15000, 0, -1) - b->Curve(kResponseCurve, 15000, 0, 1);
        EXPECT_NEAR(peak, 9.0, 1e-6) << os;
        // The 6 dB high cut is drawn with its -3 dB point at the band frequency.
        b->settings[0].active = 0;
        EXPECT_NEAR(b->Curve(kResponseCurve, 2000, 0, -1), -3.0103, 1e-3) << os;
        b->settings[0].active = 1;
    }
}

TEST(EqResponse, EndToEndAgainstMeasuredSines) {
    // One band at a time through a real audio-set band, measured with sines,
    // against the summed curve the display draws.
    const double fs = 48000;
    for (int type = 0; type <= 10; ++type) {
        for (bool dynamic : {false, true}) {
            if (dynamic && BandProcessor::IsCutType(type)) continue;
            auto b = MakeBands();
            BandSetting& s = b->settings[4];
            s.active = dynamic ? 2 : 1;
            s.type = type;
            s.freq = 1000;
            s.q = 1.3;
            s.gainDb = type <= 2 ? -7 : 0;
            s.ratio = 3;
            s.thresholdDb = -20;
            s.rangeDb = -30;
            b->Build();
            // (Up to a few kHz: the 6 dB high cut runs its section twice per
            // sample on a held input, which the curve only approximates near
            // half the rate.)
            for (double f : {70.0, 400.0, 1000.0, 2200.0, 4000.0}) {
                BandProcessor& band = b->audio[4];
                const std::size_t n = WholePeriods(f, fs, 48000);
                std::vector<double> y(n);
                for (std::size_t i = 0; i < n; ++i) {
                    const double x = 0.001 * std::sin(2 * kPi * f * static_cast<double>(i) / fs);
                    // Dynamic: a constant side-chain level 20 dB over the threshold.
                    band.ProcessSample(x, x, 1.0, 1.0, 0, !dynamic, false, false);
                    y[i] = band.OutputA();
                }
                const double measured = ToDb(SineAmplitude(y, f, fs, n / 2) / 0.001);
                EXPECT_NEAR(b->Curve(kResponseCurve, f, 0, -1), measured, 0.1)
                    << "type " << type << " dynamic " << dynamic << " f " << f;
            }
        }
    }
}
