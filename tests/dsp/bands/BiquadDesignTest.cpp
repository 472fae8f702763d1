/*
 * Checks BiquadSection designs through their raw coefficients, with the complex evaluation and
 * stability test from BandTestUtil. One table pairs each design kind with closed-form magnitudes,
 * and a grid of designs and noise runs checks that the Nyquist-gain family stays stable and
 * bounded. Smaller tests cover unknown kinds, the gain floor, and how Design, RefreshDisplayCopy
 * and Reset treat state and the display copy. The last tests cover the denormal guards and the two
 * half-angle kinds stepping twice per sample.
 */
#include "BandTestUtil.h"

#include "core/dsp/BiquadSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using bandtest::ComplexMagnitudeDb;
using bandtest::ToDb;

namespace {

// Marker for cases whose expected magnitude is an exact zero; it is matched by equality in the
// loop, and those cases only need to fall below -200 dB, because rounding leaves a tiny nonzero
// residual.
constexpr double kNegInf = -std::numeric_limits<double>::infinity();

// One closed-form expectation: the magnitude in dB of a design at a frequency.
struct DesignCase {
    // Passed unchanged to Design and compared against GetKind afterwards.
    int kind;
    double f, gainDb, q, fs;
    double at;       // evaluation frequency
    double expectDb; // closed form (kNegInf: an exact zero)
    const char* what;
};

// The half-angle kinds run at twice the rate: evaluate them at 2 fs.
double EvalRate(int kind, double fs) {
    // Kinds 12 and 15 are run twice per input sample, so their coefficients describe a filter at 2
    // fs; evaluating at fs would move every corner. For example, kind 12 at 6000 Hz with fs 48000
    // is evaluated at 96000.
    return kind == BiquadSection::kLowPassHalfAngle || kind == BiquadSection::kLowPass1HalfAngle ? 2.0 * fs
                                                                                                 : fs;
}

} // namespace

TEST(BiquadDesign, MagnitudesMatchClosedForms) {
    const double q7 = 1.0 / std::sqrt(2.0);
    // 20·log10(1/√2) ≈ -3.0103 dB is the half-power level expected at a cut corner with Q 1/√2.
    const double m3 = ToDb(q7); // -3.01 dB
    const DesignCase cases[] = {
        // Cookbook peaking: the gain at the centre, unity at DC and Nyquist.
        {0, 1000, 9, 1.0, 48000, 1000, 9, "peak centre"},
        {0, 250, -12, 4.0, 44100, 250, -12, "peak cut centre"},
        {0, 1000, 9, 1.0, 48000, 0, 0, "peak DC"},
        {0, 1000, 9, 1.0, 48000, 24000, 0, "peak Nyquist"},
        // Shelves: full gain on their shelf side, none on the other, half at the corner.
        {3, 3000, 6, q7, 48000, 24000, 6, "high shelf top"},
        {3, 3000, 6, q7, 48000, 0, 0, "high shelf DC"},
        {3, 3000, 6, q7, 48000, 3000, 3, "high shelf corner"},
        {3, 8000, -10, 0.5, 96000, 8000, -5, "high shelf cut corner"},
        {4, 200, 8, q7, 48000, 0, 8, "low shelf DC"},
        {4, 200, 8, q7, 48000, 24000, 0, "low shelf Nyquist"},
        {4, 200, 8, q7, 48000, 200, 4, "low shelf corner"},
        {4, 200, -15, 2.0, 44100, 200, -7.5, "low shelf cut corner"},
        // Cut filters: -3 dB at the corner for Q 0.7071 (|H| = Q), zeros at DC / Nyquist.
        {1, 500, 0, q7, 48000, 500, m3, "high-pass corner"},
        {1, 500, 0, 4.0, 48000, 500, ToDb(4.0), "high-pass corner Q4"},
        {1, 500, 0, q7, 48000, 0, kNegInf, "high-pass DC"},
        {2, 5000, 0, q7, 44100, 5000, m3, "low-pass corner"},
        {2, 5000, 0, q7, 44100, 0, 0, "low-pass DC"},
        {2, 5000, 0, q7, 44100, 22050, kNegInf, "low-pass Nyquist"},
        {5, 2000, 0, 3.0, 48000, 2000, ToDb(3.0), "band-pass skirt peak = Q"},
        {6, 2000, 0, 3.0, 48000, 2000, 0, "band-pass 0 dB peak"},
        {6, 2000, 0, 3.0, 48000, 0, kNegInf, "band-pass DC"},
        {7, 2000, 0, 3.0, 48000, 2000, kNegInf, "notch centre"},
        {7, 2000, 0, 3.0, 48000, 0, 0, "notch DC"},
        {8, 2000, 0, 3.0, 48000, 700, 0, "all-pass"},
        {8, 2000, 0, 3.0, 48000, 9000, 0, "all-pass"},
        // Half-angle low-pass: corner at the design frequency of the doubled rate.
        {12, 6000, 0, q7, 48000, 6000, m3, "half-angle low-pass corner"},
        {12, 6000, 0, q7, 48000, 0, 0, "half-angle low-pass DC"},
        // First-order sections.
        {13, 300, 0, 1.0, 48000, 300, m3, "first-order high-pass corner"},
        {13, 300, 0, 1.0, 48000, 24000, 0, "first-order high-pass Nyquist"},
        {13, 300, 0, 1.0, 48000, 0, kNegInf, "first-order high-pass DC"},
        {14, 7000, 0, 1.0, 48000, 7000, m3, "first-order low-pass corner"},
        {14, 7000, 0, 1.0, 48000, 0, 0, "first-order low-pass DC"},
        {15, 7000, 0, 1.0, 48000, 7000, m3, "half-angle first-order low-pass corner"},
        {15, 7000, 0, 1.0, 48000, 0, 0, "half-angle first-order low-pass DC"},
        {16, 1000, 0, 1.0, 48000, 5000, 0, "pass-through"},
        {21, 1000, -6, 1.0, 48000, 5000, -6, "gain"},
        // Matched designs against their analog prototypes at DC and at the corner.
        {17, 1000, 9, 1.0, 48000, 0, 0, "matched peak DC"},
        {17, 1000, 9, 1.0, 48000, 1000, 9, "matched peak centre"},
        {17, 12000, -12, 0.5, 48000, 12000, -12, "matched peak centre high"},
        {17, 15000, 6, 3.0, 44100, 0, 0, "matched peak DC high"},
        {18, 100, 0, q7, 48000, 100, m3, "matched high-pass corner"},
        {18, 15000, 0, 3.0, 44100, 15000, ToDb(3.0), "matched high-pass corner high"},
        {18, 100, 0, q7, 48000, 0, kNegInf, "matched high-pass DC"},
        {19, 8000, 0, q7, 48000, 8000, m3, "matched low-pass corner"},
        {19, 18000, 0, 0.3, 44100, 18000, ToDb(0.3), "matched low-pass corner high"},
        {19, 8000, 0, q7, 48000, 0, 0, "matched low-pass DC"},
        {20, 1000, 0, 2.0, 48000, 1000, 0, "matched band-pass centre"},
        {20, 16000, 0, 0.5, 48000, 16000, 0, "matched band-pass centre high"},
        {20, 1000, 0, 2.0, 48000, 0, kNegInf, "matched band-pass DC"},
    };
    for (const auto& c : cases) {
        BiquadSection s;
        s.Design(c.kind, c.f, c.gainDb, c.q, c.fs);
        EXPECT_EQ(s.GetKind(), c.kind);
        const CoefficientSet raw = s.Raw();
        // Reads Raw rather than DisplayCopy, because the display copy changes only on
        // RefreshDisplayCopy.
        const double got = ComplexMagnitudeDb(raw, c.at, EvalRate(c.kind, c.fs));
        if (c.expectDb == kNegInf) {
            EXPECT_LT(got, -200.0) << c.what << " kind " << c.kind;
        } else {
            // A 1e-6 dB tolerance, so every closed form must hold almost exactly, not just
            // approximately.
            EXPECT_NEAR(got, c.expectDb, 1e-6) << c.what << " kind " << c.kind;
        }
        // Pass-through is skipped. Other sections pass if their poles are inside the unit circle
        // or if they have no feedback terms at all.
        if (c.kind != BiquadSection::kPassThrough) {
            EXPECT_TRUE(bandtest::IsStable(raw) || (raw.a1 == 0.0 && raw.a2 == 0.0)) << c.what;
        }
    }
}

// Covers 3 kinds × 2 rates × 7 frequencies × 5 Qs × 6 gains, 1260 designs in all. The extremes
// include Q 0.01 and 100, gain ±48 dB, a gain of 0.0005 dB and frequencies up to 0.45 fs.
TEST(BiquadDesign, NyquistGainFamilyIsStable) {
    for (int kind : {9, 10, 11})
        for (double fs : {44100.0, 96000.0})
            for (double f : {10.0, 100.0, 1000.0, 5000.0, 15000.0, 20000.0, 0.45 * fs})
                for (double q : {0.01, 0.1, 0.7, 3.0, 100.0}) {
                    for (double gain : {-48.0, -6.0, 0.0, 0.0005, 12.0, 48.0}) {
                        BiquadSection s;
                        s.Design(kind, f, gain, q, fs);
                        const CoefficientSet c = s.Raw();
                        // ASSERT ends the test on the first non-finite numerator, so no later code
                        // reads a broken design.
                        ASSERT_TRUE(std::isfinite(c.b0) && std::isfinite(c.b1) && std::isfinite(c.b2));
                        EXPECT_TRUE(bandtest::IsStable(c))
                            << "kind " << kind << " f " << f << " q " << q << " gain " << gain;
                        // A run of noise stays bounded.
                        double peak = 0.0;
                        // The same linear congruential step as elsewhere. seed >> 8 keeps 24 bits,
                        // and dividing by 2^23 then subtracting 1 gives x in [-1, 1).
                        unsigned seed = 1;
                        for (int i = 0; i < 2000; ++i) {
                            seed = seed * 1664525u + 1013904223u;
                            const double x = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
                            peak = std::max(peak, std::fabs(s.Process(x)));
                        }
                        // A loose bound: it catches a section that grows without limit within 2000
                        // samples, not small overshoot.
                        EXPECT_LT(peak, 1e4);
                    }
                }
}

// Tolerances are 0.01 dB here, far looser than the closed-form table.
TEST(BiquadDesign, NyquistGainPeakReachesItsGainAtTheCentre) {
    // Not a band type; a sanity check that the family is what it says.
    BiquadSection s;
    s.Design(9, 1000, 9, 1.0, 48000);
    EXPECT_NEAR(ComplexMagnitudeDb(s.Raw(), 1000, 48000), 9.0, 0.01);
    EXPECT_NEAR(ComplexMagnitudeDb(s.Raw(), 0, 48000), 0.0, 0.01);
    s.Design(10, 1000, 0, 1.0, 48000);
    EXPECT_NEAR(ComplexMagnitudeDb(s.Raw(), 1000, 48000), 0.0, 0.01);
    s.Design(11, 1000, 0, 1.0, 48000);
    // Kind 11 must cut below -100 dB at its centre, while kind 10 stays at unity.
    EXPECT_LT(ComplexMagnitudeDb(s.Raw(), 1000, 48000), -100.0);
}

TEST(BiquadDesign, UnknownKindOutputsOnlyTheOffset) {
    // Kinds just below and above the known range, and one far above it.
    for (int kind : {-1, 22, 99}) {
        BiquadSection s;
        s.Design(kind, 1000, 0, 1.0, 48000);
        // An unknown kind leaves all-default coefficients, so Step and Process return only the
        // 1e-24 output guard, whatever the input.
        EXPECT_EQ(s.Raw(), CoefficientSet{});
        EXPECT_EQ(s.Step(0.7), 1e-24);
        EXPECT_EQ(s.Process(-0.2), 1e-24);
    }
}

// The floor includes -144 dB: exactly -144 gives b0 == 0, while -143.9 still gives a positive
// gain.
TEST(BiquadDesign, GainOnlyBelowFloorIsSilent) {
    BiquadSection s;
    s.Design(21, 1000, -144.0, 1.0, 48000);
    EXPECT_EQ(s.Raw().b0, 0.0);
    s.Design(21, 1000, -143.9, 1.0, 48000);
    EXPECT_GT(s.Raw().b0, 0.0);
}

// Design replaces only the coefficients. The displayed copy and the filter's last output survive a
// redesign until RefreshDisplayCopy, and Reset clears the copy, the output and the kind back to 0.
TEST(BiquadDesign, DesignKeepsStateAndDisplayCopy) {
    BiquadSection s;
    s.Design(2, 1000, 0, 0.7, 48000);
    s.RefreshDisplayCopy();
    const CoefficientSet shown = s.DisplayCopy();
    for (int i = 0; i < 10; ++i) s.Step(1.0);
    const double y1 = s.LastOutput();
    s.Design(1, 3000, 0, 0.7, 48000);
    EXPECT_EQ(s.DisplayCopy(), shown);
    EXPECT_EQ(s.LastOutput(), y1);
    s.RefreshDisplayCopy();
    EXPECT_EQ(s.DisplayCopy(), s.Raw());
    s.Reset();
    EXPECT_EQ(s.DisplayCopy(), CoefficientSet{});
    EXPECT_EQ(s.LastOutput(), 0.0);
    EXPECT_EQ(s.GetKind(), 0);
}

TEST(BiquadDesign, StepAddsTheDenormalGuards) {
    // Pass-through: y = x' + 1e-24 with x' = x + 1e-24.
    BiquadSection s;
    s.Design(16, 1000, 0, 1.0, 48000);
    // Input guard plus output guard: 1e-24 + 1e-24 is an exact doubling, so equality with 2e-24
    // holds bit for bit.
    EXPECT_EQ(s.Step(0.0), 2e-24);
    EXPECT_EQ(s.LastInput(), 1e-24);
}

TEST(BiquadDesign, HalfAngleKindsStepTwicePerSample) {
    // Kind 15 with held input: the DC gain stays 1 and a step settles to 1.
    BiquadSection held;
    held.Design(15, 1000, 0, 1.0, 48000);
    double y = 0.0;
    for (int i = 0; i < 5000; ++i) y = held.Process(1.0);
    // After 5000 held samples, a unit step must settle to 1 within 1e-12, which shows the
    // twice-stepped section keeps unity gain at DC.
    EXPECT_NEAR(y, 1.0, 1e-12);
    // Kind 12 zero-stuffed with output doubled: also unity at DC.
    BiquadSection stuffed;
    stuffed.Design(12, 1000, 0, 0.7071, 48000);
    for (int i = 0; i < 5000; ++i) y = stuffed.Process(1.0);
    // The zero-stuffed kind is allowed 1e-9, a looser settling tolerance than the held kind above.
    EXPECT_NEAR(y, 1.0, 1e-9);
}
