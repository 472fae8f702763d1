/*
 * Tests the matcher that compares input and output power and returns a gain for the output. Off
 * mode returns only the fixed gain; active modes make up the level difference, limited to 12 dB
 * either way. Slow settles five times slower than fast, the delay postpones the input measurement
 * by its length, and mono reads only the first channel of each side.
 */
#include "core/dsp/LoudnessMatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kFs = 48000.0;

// A quadrature pair (sin, cos) has a constant power a², so the smoothers see a steady value.
struct Quad {
    double a;
    double L(long i) const { return a * std::sin(2.0 * std::numbers::pi * 1000.0 * i / kFs); }
    double R(long i) const { return a * std::cos(2.0 * std::numbers::pi * 1000.0 * i / kFs); }
};

// Returns the gain of the last sample; start lets a run continue the sine phase.
double RunMatcher(LoudnessMatcher& m, Quad in, Quad out, long samples, long start = 0) {
    double g = 0.0;
    for (long i = start; i < start + samples; ++i) g = m.Process(in.L(i), in.R(i), out.L(i), out.R(i), true);
    return g;
}

double FromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

TEST(LoudnessMatcher, OffAppliesExactlyTheFixedGain) {
    LoudnessMatcher m;
    m.Setup(LoudnessMatcher::kOff, 0, kFs, 12.0);
    m.SetFixedGainDb(-6.0);
    EXPECT_EQ(m.Process(1.0, 1.0, 0.0, 0.0, true), std::pow(10.0, -6.0 / 20.0));
    EXPECT_EQ(m.Process(0.0, 0.0, 1.0, 1.0, true), std::pow(10.0, -6.0 / 20.0));
    EXPECT_EQ(m.MatchingGainDb(), 0.0); // nothing measured while off
    m.SetFixedGainDb(-144.0);
    // A fixed gain of -144 dB yields exactly 0, not a tiny factor.
    EXPECT_EQ(m.Process(1.0, 1.0, 1.0, 1.0, true), 0.0);
    // A set-up in an active mode clears the fixed gain; one while off keeps it.
    m.SetFixedGainDb(2.5);
    m.Setup(LoudnessMatcher::kOff, 0, kFs, 12.0);
    EXPECT_EQ(m.FixedGainDb(), 2.5);
    m.Setup(LoudnessMatcher::kFast, 0, kFs, 12.0);
    EXPECT_EQ(m.FixedGainDb(), 0.0);
}

TEST(LoudnessMatcher, MakesUpALevelDifferenceWithinTheLimit) {
    struct Case {
        double inDb, outDb, expectDb;
    };
    // Input minus output in dB, limited to 12 either way: 0 and -20 give +12, not +20.
    for (const Case c : {Case{0, -3, 3}, Case{-10, -4, -6}, Case{0, -20, 12}, Case{-20, 0, -12}}) {
        LoudnessMatcher m;
        m.Setup(LoudnessMatcher::kFast, 0, kFs, 12.0);
        const double g =
            RunMatcher(m, Quad{FromDb(c.inDb)}, Quad{FromDb(c.outDb)}, static_cast<long>(2 * kFs));
        EXPECT_NEAR(m.MatchingGainDb(), c.expectDb, 1e-9) << c.inDb << " " << c.outDb;
        EXPECT_NEAR(g, FromDb(c.expectDb), 1e-9);
    }
}

TEST(LoudnessMatcher, SilenceOnEitherSide) {
    struct Case {
        double in, out, expectDb;
    };
    // Even the slow mode gives the limit at once when one side is silent, and 0 dB when both are.
    for (const Case c : {Case{0, 0, 0}, Case{0.5, 0, 12}, Case{0, 0.5, -12}}) {
        LoudnessMatcher m;
        m.Setup(LoudnessMatcher::kSlow, 0, kFs, 12.0);
        const double g = RunMatcher(m, Quad{c.in}, Quad{c.out}, 1000);
        EXPECT_EQ(m.MatchingGainDb(), c.expectDb);
        EXPECT_NEAR(g, FromDb(c.expectDb), 1e-12);
    }
}

// Samples until the gain reaches 2 dB after the output drops by 3 dB from a settled match.
long SettleTime(int mode) {
    LoudnessMatcher m;
    m.Setup(mode, 0, kFs, 12.0);
    RunMatcher(m, Quad{1.0}, Quad{1.0}, static_cast<long>(30 * kFs));
    for (long i = 0; i < static_cast<long>(60 * kFs); ++i) {
        // A quadrature pair at 0.1 rad per sample keeps the power constant; the output is 3 dB
        // down, and 2 dB is two thirds of the way.
        m.Process(std::sin(0.1 * i), std::cos(0.1 * i), FromDb(-3) * std::sin(0.1 * i),
                  FromDb(-3) * std::cos(0.1 * i), true);
        if (m.MatchingGainDb() >= 2.0) return i;
    }
    return -1;
}

TEST(LoudnessMatcher, SlowSettlesFiveTimesSlowerThanFast) {
    const long fast = SettleTime(LoudnessMatcher::kFast);
    const long slow = SettleTime(LoudnessMatcher::kSlow);
    ASSERT_GT(fast, 0);
    EXPECT_NEAR(static_cast<double>(slow) / static_cast<double>(fast), 5.0, 0.01);
    // Two steps per sample with 10^(-1/(0.6 fs)): 1 - c^(2n) of the way after n samples.
    const double c = std::pow(10.0, -1.0 / (0.6 * kFs));
    EXPECT_EQ(LoudnessMatcher::TimeConstant(LoudnessMatcher::kFast), 0.6);
    const double low = std::pow(10.0, -0.3); // the output power after the drop
    // The gain reaches 2 dB when the output power falls from 1 to 10^-0.2; solving 1 - c^(2n) for
    // that share gives about 8420 samples, some 0.18 s.
    const double expected = std::log((std::pow(10.0, -0.2) - low) / (1.0 - low)) / (2.0 * std::log(c));
    EXPECT_NEAR(static_cast<double>(fast), expected, 1.5);
}

TEST(LoudnessMatcher, DelayShiftsTheInputPowerByItsLength) {
    for (const int delay : {0, 1, 37, 600}) {
        LoudnessMatcher m;
        m.Setup(LoudnessMatcher::kFast, delay, kFs, 12.0);
        EXPECT_EQ(m.DelayLength(), delay);
        long first = -1;
        for (long i = 0; i < 1000 && first < 0; ++i) {
            m.Process(0.5, 0.5, 0.0, 0.0, true); // input only: +12 once the input power arrives
            if (m.MatchingGainDb() != 0.0) first = i;
        }
        // With the output silent the gain jumps to +12 as soon as any input power arrives, which
        // happens exactly delay samples in.
        EXPECT_EQ(first, delay);
    }
}

TEST(LoudnessMatcher, MonoIgnoresTheSecondChannel) {
    LoudnessMatcher m;
    m.Setup(LoudnessMatcher::kFast, 0, kFs, 12.0);
    // Only the first channels count, 0.5 against 0.5, so the 100 on the second input is ignored
    // and the gain stays at 0 dB.
    for (int i = 0; i < 1000; ++i) m.Process(0.5, 100.0, 0.5, 0.0, false);
    EXPECT_NEAR(m.MatchingGainDb(), 0.0, 1e-9);
}

} // namespace
