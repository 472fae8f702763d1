/*
 * Checks the cut cascade against the sections it is meant to run for each slope. A slope table
 * picks the sections, their complex-evaluated magnitudes are summed in dB, and the result is
 * compared with a sine measured through the cascade. Other tests check which section kinds each
 * cut designs, zero output for slopes outside the table, and a full Reset. The dynamic section is
 * checked for clamping, static and range sets, rounding of small gains, linear gain application,
 * running another section's coefficients, and the order in which a new design reaches the working
 * set.
 */
#include "BandTestUtil.h"

#include "core/dsp/DynamicSection.h"
#include "core/dsp/SectionCascade.h"

#include <gtest/gtest.h>

#include <vector>

using namespace bandtest;

namespace {

// Expected magnitude of the cascade at f from the sections it runs, each
// evaluated by complex arithmetic (the held-input section by its
// equivalent at the processing rate).
double ExpectedCascadeDb(const SectionCascade& c, double f, double fs) {
    // Row k lists the section indices run for slope k, ending at -1. Even slopes include
    // first-order section 0 and odd slopes skip it, so slope 4 runs 0, 1, 2 while slope 5 runs 1,
    // 2, 3. Slope() must lie in 0..7 for this lookup.
    static const int kRun[8][5] = {{0, -1},       {1, -1},       {0, 1, -1},       {1, 2, -1},
                                   {0, 1, 2, -1}, {1, 2, 3, -1}, {0, 1, 2, 3, -1}, {1, 2, 3, 4, -1}};
    double db = 0.0;
    for (int i = 0; kRun[c.Slope()][i] >= 0; ++i) {
        const BiquadSection& s = c.Section(kRun[c.Slope()][i]);
        // Magnitudes multiply through a cascade, so their dB values add. The held-input low-pass
        // is evaluated through its equivalent at the processing rate rather than by its raw
        // coefficients.
        const CoefficientSet set =
            s.GetKind() == BiquadSection::kLowPass1HalfAngle ? HeldTwiceEquivalent(s.Raw()) : s.Raw();
        db += ComplexMagnitudeDb(set, f, fs);
    }
    return db;
}

double MeasureDb(SectionCascade& c, double f, double fs) {
    const std::size_t n = WholePeriods(f, fs, 48000);
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i)
        y[i] = c.Process(std::sin(2.0 * kPi * f * static_cast<double>(i) / fs));
    return ToDb(SineAmplitude(y, f, fs, n / 2));
}

} // namespace

TEST(SectionCascade, DesignsFirstOrderAndMatchedSections) {
    SectionCascade lc;
    // Slope 7 still designs first-order section 0 as well as matched sections 1 to 4, although the
    // slope table runs only 1 to 4 for it.
    lc.DesignCut(SectionCascade::kLowCut, 100, 0, 0.7, 48000, 7);
    EXPECT_EQ(lc.Slope(), 7);
    EXPECT_EQ(lc.Section(0).GetKind(), BiquadSection::kHighPass1);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(lc.Section(i).GetKind(), BiquadSection::kMatchedHighPass);

    SectionCascade hc;
    hc.DesignCut(SectionCascade::kHighCut, 100, 0, 0.7, 48000, 0);
    EXPECT_EQ(hc.Section(0).GetKind(), BiquadSection::kLowPass1HalfAngle);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(hc.Section(i).GetKind(), BiquadSection::kMatchedLowPass);

    SectionCascade none;
    // Direction 2 is neither cut: the slope is still stored, and the sections keep all-zero
    // coefficients.
    none.DesignCut(2, 100, 0, 0.7, 48000, 3);
    EXPECT_EQ(none.Slope(), 3);
    EXPECT_EQ(none.Section(1).Raw(), CoefficientSet{});
}

TEST(SectionCascade, EverySlopeRunsItsSections) {
    const double fs = 48000;
    for (int dir : {0, 1}) {
        for (int k = 0; k < 8; ++k) {
            for (double f : {300.0, 1000.0, 3000.0}) {
                SectionCascade c;
                c.DesignCut(dir, 1000, 0, 0.9, fs, k);
                EXPECT_NEAR(MeasureDb(c, f, fs), ExpectedCascadeDb(c, f, fs), 0.01)
                    << "direction " << dir << " k " << k << " f " << f;
            }
        }
    }
}

TEST(SectionCascade, SlopeOutsideTableOutputsZero) {
    for (int k : {-1, 8, 100}) {
        SectionCascade c;
        // Slopes -1, 8 and 100 fall outside the eight table rows, and the cascade then outputs
        // exactly zero.
        c.DesignCut(0, 1000, 0, 0.7, 48000, k);
        EXPECT_EQ(c.Process(0.5), 0.0);
    }
}

TEST(SectionCascade, ResetClearsEverything) {
    SectionCascade c;
    c.DesignCut(1, 1000, 0, 0.7, 48000, 7);
    c.Process(1.0);
    // Reset clears coefficients, output state and kind on all five sections, not just the ones the
    // slope runs.
    c.Reset();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(c.Section(i).Raw(), CoefficientSet{});
        EXPECT_EQ(c.Section(i).LastOutput(), 0.0);
        EXPECT_EQ(c.Section(i).GetKind(), 0);
    }
}

TEST(DynamicSection, DesignClampsFrequencyAndQ) {
    DynamicSection s;
    s.Prepare(48000);
    // 25 kHz clamps to 20 kHz and Q 0.05 to 0.1. Then 0.5 Hz clamps to 1 Hz, while Q 0.11 passes
    // unchanged.
    s.Design(1, 25000, 0.05, 6, 0);
    EXPECT_EQ(s.Frequency(), 20000.0);
    EXPECT_EQ(s.Q(), 0.1);
    s.Design(1, 0.5, 0.1, 6, 0);
    EXPECT_EQ(s.Frequency(), 1.0);
    EXPECT_EQ(s.Q(), 0.1);
    s.Design(1, 1000, 0.11, 6, 0);
    EXPECT_EQ(s.Q(), 0.11);
}

TEST(DynamicSection, StaticAndRangeSets) {
    DynamicSection s;
    s.Prepare(48000);
    // Peaking at 2 kHz, +4 dB, range -9 dB.
    s.Design(1, 2000, 1.5, 4, -9);
    EXPECT_NEAR(ComplexMagnitudeDb(s.StaticSet(), 2000, 48000), 4.0, 1e-9);
    // The range set carries the gain plus the range at the centre: 4 + (-9) = -5 dB.
    EXPECT_NEAR(ComplexMagnitudeDb(s.RangeSet(), 2000, 48000), -5.0, 1e-9);
    // An expanding band: gain 0 dB, range +9 dB (the signed range).
    s.Design(0, 200, 0.7071, 0, 9);
    EXPECT_NEAR(ComplexMagnitudeDb(s.StaticSet(), 0, 48000), 0.0, 1e-9);
    EXPECT_NEAR(ComplexMagnitudeDb(s.RangeSet(), 0, 48000), 9.0, 1e-9);
    EXPECT_NEAR(ComplexMagnitudeDb(s.RangeSet(), 200, 48000), 4.5, 1e-9);
    // High shelf: the gain at the top.
    s.Design(2, 5000, 0.7071, -6, 0);
    EXPECT_NEAR(ComplexMagnitudeDb(s.StaticSet(), 24000, 48000), -6.0, 1e-9);
    // Pass modes do not depend on the gain: -3 dB at the corner for Q 0.7071.
    for (double mode : {3.0, 4.0}) {
        s.Design(mode, 300, 1.0 / std::sqrt(2.0), 12, 0);
        EXPECT_NEAR(ComplexMagnitudeDb(s.StaticSet(), 300, 48000), ToDb(1.0 / std::sqrt(2.0)), 1e-9);
        EXPECT_LT(ComplexMagnitudeDb(s.StaticSet(), 0, 48000), -200.0);
    }
    for (double mode : {5.0, 6.0}) {
        s.Design(mode, 3000, 1.0 / std::sqrt(2.0), 12, 0);
        EXPECT_NEAR(ComplexMagnitudeDb(s.StaticSet(), 3000, 48000), ToDb(1.0 / std::sqrt(2.0)), 1e-9);
        EXPECT_NEAR(ComplexMagnitudeDb(s.StaticSet(), 0, 48000), 0.0, 1e-9);
    }
}

TEST(DynamicSection, SetGainDbRoundsSmallGainsAwayFromZero) {
    struct Case {
        double in, expect;
    };
    for (const Case c :
         {Case{0.04, 0.1}, Case{-0.04, -0.1}, Case{0.0, 0.0}, Case{0.1, 0.1}, Case{-3.0, -3.0}}) {
        DynamicSection s;
        s.Prepare(48000);
        s.Design(1, 1000, 1.0, 0, 0);
        s.SetGainDb(c.in);
        EXPECT_NEAR(ComplexMagnitudeDb(s.WorkingSet(), 1000, 48000), c.expect, 1e-9) << c.in;
    }
}

TEST(DynamicSection, ApplyGainTakesALinearGain) {
    DynamicSection s;
    s.Prepare(48000);
    s.Design(1, 1000, 1.0, 0, 0);
    const double g = std::pow(10.0, -7.5 / 20.0);
    // With false no sample runs and the return is 0. The working set still takes the -7.5 dB gain.
    EXPECT_EQ(s.ApplyGain(0.3, g, false), 0.0); // no sample processed
    EXPECT_EQ(s.LastOutput(), 0.0);
    EXPECT_NEAR(ComplexMagnitudeDb(s.WorkingSet(), 1000, 48000), -7.5, 1e-9);
    // Measured through the filter.
    const double fs = 48000, f = 1000;
    const std::size_t n = WholePeriods(f, fs, 24000);
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) y[i] = s.ApplyGain(std::sin(2 * kPi * f * i / fs), g, true);
    EXPECT_NEAR(ToDb(SineAmplitude(y, f, fs, n / 2)), -7.5, 0.001);
}

TEST(DynamicSection, ProcessWithRunsTheOtherSectionsCoefficients) {
    DynamicSection a, b;
    a.Prepare(48000);
    b.Prepare(48000);
    a.Design(0, 300, 0.7, 6, 0);
    // The test needs b's running state to match a's. Both start from Prepare and see the same
    // inputs, so the outputs must be equal exactly.
    b.Design(2, 5000, 0.7, -6, 0); // b's own design is not used
    for (int i = 0; i < 1000; ++i) {
        const double x = std::sin(0.05 * i) + 0.3 * std::sin(0.7 * i);
        const double g = 1.0 + 0.5 * std::sin(0.001 * i);
        const double ya = a.ApplyGain(x, g, true);
        const double yb = b.ProcessWith(x, a, true);
        ASSERT_EQ(ya, yb) << i;
    }
    // With false, ProcessWith processes nothing and returns 0.
    EXPECT_EQ(b.ProcessWith(1.0, a, false), 0.0);
}

TEST(DynamicSection, DesignLeavesTheWorkingSetUntilTheNextGain) {
    DynamicSection s;
    s.Prepare(48000);
    s.Design(1, 1000, 1.0, 0, 0);
    s.SetGainDb(6);
    const CoefficientSet before = s.WorkingSet();
    // A new design leaves the working set as it was. Only the next gain call moves it to the 4000
    // Hz design, at 2.0 linear, which is about 6.02 dB.
    s.Design(1, 4000, 1.0, 0, 0);
    EXPECT_EQ(s.WorkingSet(), before);
    s.ApplyGain(0.0, 2.0, false);
    EXPECT_NEAR(ComplexMagnitudeDb(s.WorkingSet(), 4000, 48000), ToDb(2.0), 1e-9);
}
