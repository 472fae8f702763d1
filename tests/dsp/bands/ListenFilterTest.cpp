/*
 * Tests the listen filter as a band-pass. Each case designs it and checks two things: the stored
 * bandwidth is the width mapped by 0.999w + 0.001, and a measured sine level equals the level
 * setting plus the prewarped analog prototype within 0.005 dB. Other tests check that Clear brings
 * the gain back to unity after a -20 dB design, and that a 20 kHz design at a 32 kHz rate, driven
 * by an alternating ±1 input, peaks below 10.
 */
#include "BandTestUtil.h"

#include "core/dsp/ListenFilter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace bandtest;

namespace {
double MeasureDb(ListenFilter& lf, double f, double fs) {
    const std::size_t n = WholePeriods(f, fs, 48000);
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i)
        y[i] = lf.Process(std::sin(2 * kPi * f * static_cast<double>(i) / fs));
    return ToDb(SineAmplitude(y, f, fs, n / 2));
}

// The analog prototype e*s / (s^2 + e*s + 1) at the prewarped frequency.
double PrototypeDb(double e, double f, double fc, double fs) {
    // Maps f onto the analog axis normalised to the centre. At f = fc, w = 1 and the magnitude is
    // e / sqrt(e^2) = 1, or 0 dB.
    const double w = std::tan(kPi * f / fs) / std::tan(kPi * fc / fs);
    return ToDb(e * w / std::sqrt((1 - w * w) * (1 - w * w) + e * e * w * w));
}
} // namespace

TEST(ListenFilter, BandPassCentredOnTheListenFrequency) {
    const double fs = 48000;
    struct Case {
        double width, fc, level, f;
    };
    for (const Case c : {Case{0.5, 1000, 0, 1000}, Case{0.5, 1000, -6, 1000}, Case{0.5, 1000, 0, 250},
                         Case{0.2, 8000, 3, 12000}, Case{1.0, 100, 0, 40}}) {
        ListenFilter lf;
        lf.Clear();
        lf.Design(c.width, c.fc, c.level, fs);
        // Width 0.5 gives 0.5005 and width 1.0 gives exactly 1.0. EXPECT_EQ needs the filter to
        // form this value by the same arithmetic.
        const double e = 0.999 * c.width + 0.001;
        EXPECT_EQ(lf.Bandwidth(), e);
        EXPECT_NEAR(MeasureDb(lf, c.f, fs), c.level + PrototypeDb(e, c.f, c.fc, fs), 0.005)
            << c.width << " " << c.fc << " " << c.f;
    }
}

TEST(ListenFilter, ClearSetsUnityGain) {
    ListenFilter lf;
    lf.Design(0.5, 1000, -20, 48000);
    lf.Clear();
    EXPECT_EQ(lf.Gain(), 1.0);
}

TEST(ListenFilter, FrequencyAtHalfTheRateStaysStable) {
    ListenFilter lf;
    lf.Clear();
    lf.Design(0.5, 20000, 0, 32000);
    double peak = 0.0;
    for (int i = 0; i < 32000; ++i) peak = std::max(peak, std::fabs(lf.Process(i % 2 ? 1.0 : -1.0)));
    EXPECT_LT(peak, 10.0);
}
