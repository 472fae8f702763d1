#include "core/dsp/KWeightingStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace {

// |H(e^jw)| of a biquad, evaluated on its own.
double Gain(const KWeightingStage& s, double f, double fs) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / fs);
    const std::complex<double> num = s.B0() + s.B1() * z1 + s.B2() * z1 * z1;
    const std::complex<double> den = 1.0 + s.A1() * z1 + s.A2() * z1 * z1;
    return std::abs(num / den);
}

} // namespace

TEST(KWeighting, Coefficients48kHzAreThePublishedOnes) {
    KWeightingStage shelf;
    shelf.Design(KWeightingStage::kShelf, 48000.0);
    EXPECT_NEAR(shelf.B0(), 1.53512485958697, 1e-12);
    EXPECT_NEAR(shelf.B1(), -2.69169618940638, 1e-12);
    EXPECT_NEAR(shelf.B2(), 1.19839281085285, 1e-12);
    EXPECT_NEAR(shelf.A1(), -1.69065929318241, 1e-12);
    EXPECT_NEAR(shelf.A2(), 0.73248077421585, 1e-12);
    KWeightingStage highPass;
    highPass.Design(KWeightingStage::kHighPass, 48000.0);
    EXPECT_NEAR(highPass.B0(), 1.0, 1e-9);
    EXPECT_NEAR(highPass.B1(), -2.0, 1e-9);
    EXPECT_NEAR(highPass.B2(), 1.0, 1e-9);
    EXPECT_NEAR(highPass.A1(), -1.99004745483398, 1e-12);
    EXPECT_NEAR(highPass.A2(), 0.99007225036621, 1e-12);
}

TEST(KWeighting, OtherRatesHaveTheSameWeighting) {
    // The weighting lifts 997 Hz by 0.691 dB (what the -0.691 LUFS offset undoes),
    // the top octaves by about 4 dB, and cuts the lowest bass.
    for (const double fs : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0}) {
        KWeightingStage shelf;
        KWeightingStage highPass;
        shelf.Design(KWeightingStage::kShelf, fs);
        highPass.Design(KWeightingStage::kHighPass, fs);
        auto db = [&](double f) { return 20.0 * std::log10(Gain(shelf, f, fs) * Gain(highPass, f, fs)); };
        EXPECT_NEAR(db(997.0), 0.691, 0.01) << fs;
        EXPECT_NEAR(db(12000.0), 4.0, 0.1) << fs;
        EXPECT_LT(db(20.0), -10.0) << fs;
    }
}

TEST(KWeighting, FilterRunsTheDesign) {
    // A sine through the stage comes out with the gain of the design.
    KWeightingStage shelf;
    shelf.Design(KWeightingStage::kShelf, 44100.0);
    const double f = 5000.0;
    double peak = 0.0;
    for (int i = 0; i < 44100; ++i) {
        const double y = shelf.Process(std::sin(2.0 * std::numbers::pi * f * i / 44100.0));
        if (i > 22050) peak = std::max(peak, std::fabs(y));
    }
    EXPECT_NEAR(peak, Gain(shelf, f, 44100.0), 2e-3);
    EXPECT_GT(peak, 1.4);
}
