/*
 * Tests the level meters as the main meter feed drives them. A parameter table runs a sine through
 * each meter mode and channel mode and checks what both meters show, with the output fed at half
 * the input. Single tests pin down the short-term update rate, the peak release, the three-second
 * holds, what direct and requested resets clear, and the mode table SetMode fills.
 */
#include "core/dsp/LevelMeter.h"
#include "TestSignals.h"
#include "core/dsp/MainMeterFeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using meters_test::Db;
using meters_test::Sine;

namespace {

constexpr double kSilent = std::numeric_limits<double>::infinity(); // expected: no reading at all

// The feed holds references to the two meters and clip holds declared above it, which member order
// builds first.
struct Rig {
    LevelMeter m1, m2;
    PeakHold clip1, clip2;
    MainMeters feed{m1, m2, clip1, clip2};
    double fs;

    Rig(int mode, double rate) : fs(rate) {
        m1.SetMode(mode, fs);
        m2.SetMode(mode, fs);
        MainMeters::SetupClipHold(clip1, fs);
        MainMeters::SetupClipHold(clip2, fs);
    }
    // The level a user sees: the raw reading scaled by the mode's display gain.
    static double Shown(const LevelMeter& m) { return m.Reading() * m.DisplayGain(); }
};

struct Row {
    const char* name;
    int mode;
    int channelMode;
    double freq, ampL, ampR; // input sine; the output is the input at half level
    double seconds;
    double expect1, expect2; // shown level in dB, or kSilent
    double tolerance;
};

class MeterTable : public ::testing::TestWithParam<Row> {};

TEST_P(MeterTable, ReadsTheExpectedLevel) {
    const Row r = GetParam();
    Rig rig(r.mode, 48000.0);
    const long n = static_cast<long>(r.seconds * rig.fs);
    for (long i = 0; i < n; ++i) {
        const double l = Sine(r.freq, rig.fs, i, r.ampL);
        // A negative right amplitude means an inverted right channel; the peak m/s row uses it so
        // the channels cancel in the mid.
        const double rr = r.ampR < 0 ? -Sine(r.freq, rig.fs, i, -r.ampR) : Sine(r.freq, rig.fs, i, r.ampR);
        rig.feed.FeedInput(r.channelMode, l, rr);
        rig.feed.FeedOutput(r.channelMode, 0.5 * l, 0.5 * rr);
    }
    const double shown[2] = {Rig::Shown(rig.m1), Rig::Shown(rig.m2)};
    const double expect[2] = {r.expect1, r.expect2};
    for (int m = 0; m < 2; ++m) {
        // kSilent demands a shown level of exactly 0, not merely a low dB value.
        if (expect[m] == kSilent)
            EXPECT_EQ(shown[m], 0.0) << r.name << " meter " << m + 1;
        else
            EXPECT_NEAR(Db(shown[m]), expect[m], r.tolerance) << r.name << " meter " << m + 1;
    }
}

// gtest prints a row through this, so failure messages name the row.
void PrintTo(const Row& r, std::ostream* os) {
    *os << r.name;
}

// A sine peaking at -18 dBFS, about 0.126, which the VU row expects to show at 0 dB.
const double kVuSine = std::pow(10.0, -18.0 / 20.0);
const double kHalf = 20.0 * std::log10(0.5);

// Worked rows: a full-scale sine has an RMS of -3.01 dB, so RMS rows reading 0 dB need about +3 dB
// of display gain, and in left/right mode left alone reads 0 dB where averaging it with a silent
// right would lose 3 dB; at 997 Hz the weighting's 0.691 dB lift cancels the -0.691 offset, so two
// 0.1 sines of mean square 0.005 sum to 0.01 and read -20, one channel about -23.01.
INSTANTIATE_TEST_SUITE_P(
    Levels, MeterTable,
    ::testing::Values(
        Row{"peak in/out", LevelMeter::kPeak, MainMeters::kInOut, 1000, 1, 1, 0.1, 0, kHalf, 0.1},
        Row{"rms full scale", LevelMeter::kRms, MainMeters::kInOut, 1000, 1, 1, 1, 0, kHalf, 0.02},
        Row{"rms left counts twice", LevelMeter::kRms, MainMeters::kInLeftRight, 1000, 1, 0, 1, 0, kSilent,
            0.02},
        Row{"rms out l/r", LevelMeter::kRms, MainMeters::kOutLeftRight, 1000, 1, 0.5, 1, kHalf, 2 * kHalf,
            0.02},
        Row{"vu -18 dBFS", LevelMeter::kVu, MainMeters::kInOut, 1000, kVuSine, kVuSine, 4, 0, kHalf, 0.1},
        Row{"ebu momentary", LevelMeter::kEbuMomentary, MainMeters::kInOut, 997, 0.1, 0.1, 1, -20,
            -20 + kHalf, 0.02},
        Row{"ebu momentary one channel", LevelMeter::kEbuMomentary, MainMeters::kInOut, 997, 0.1, 0, 1,
            -23.01, -23.01 + kHalf, 0.02},
        Row{"ebu short-term", LevelMeter::kEbuShortTerm, MainMeters::kInOut, 997, 0.1, 0.1, 3.5, -20,
            -20 + kHalf, 0.02},
        Row{"rms in m/s", LevelMeter::kRms, MainMeters::kInMidSide, 1000, 1, 1, 1, 0, kSilent, 0.02},
        Row{"peak out m/s", LevelMeter::kPeak, MainMeters::kOutMidSide, 1000, 1, -1, 0.1, kSilent, kHalf,
            0.1},
        Row{"off", LevelMeter::kPeak, MainMeters::kOff, 1000, 1, 1, 0.1, kSilent, kSilent, 0},
        Row{"unknown mode measures peaks", 9, MainMeters::kInOut, 1000, 1, 1, 0.1, 0, kHalf, 0.1}));

TEST(LevelMeter, ShortTermReadingMovesOnlyEveryTenthOfASecond) {
    const double fs = 48000.0;
    LevelMeter m;
    m.SetMode(LevelMeter::kEbuShortTerm, fs);
    unsigned noise = 1;
    double last = m.Reading();
    long lastChange = -1;
    std::vector<long> steps;
    for (long i = 0; i < static_cast<long>(4 * fs); ++i) {
        // Linear congruential noise; the top 24 bits over 2^24 give values in [-0.5, 0.5).
        noise = noise * 1664525u + 1013904223u;
        m.Process((noise >> 8) / 16777216.0 - 0.5, 0.0, LevelMeter::kBoth);
        if (m.Reading() != last) {
            if (lastChange >= 0) steps.push_back(i - lastChange);
            lastChange = i;
            last = m.Reading();
        }
    }
    // 4 s holds about 40 updates 4800 samples apart, each gap 4800 or 4801.
    ASSERT_GE(steps.size(), 35u);
    for (const long s : steps) {
        EXPECT_GE(s, static_cast<long>(0.1 * fs));
        EXPECT_LE(s, static_cast<long>(0.1 * fs) + 1);
    }
}

TEST(LevelMeter, PeakReleasesTwentyDecibelsInPointThreeSeconds) {
    const double fs = 44100.0;
    LevelMeter m;
    m.SetMode(LevelMeter::kPeak, fs);
    m.Process(1.0, 0.0, LevelMeter::kBoth);
    EXPECT_EQ(m.Reading(), 1.0); // attack at once
    m.Process(0.0, 0.0, LevelMeter::kBoth);
    EXPECT_LT(m.Reading(), 1.0); // no hold: the release starts on the first sample below
    // With the sample above this makes 0.3 × 44100 = 13230 silent samples, after which the reading
    // must be 0.1.
    for (int i = 1; i < static_cast<int>(0.3 * fs); ++i) m.Process(0.0, 0.0, LevelMeter::kBoth);
    EXPECT_NEAR(Db(m.Reading()), -20.0, 1e-6);
}

TEST(LevelMeter, HeldReadingKeepsThePeakForThreeSeconds) {
    const double fs = 1000.0; // a low rate keeps the run short; the hold is trunc(3 fs) samples
    Rig rig(LevelMeter::kPeak, fs);
    rig.feed.FeedInput(MainMeters::kInOut, 0.5, 0.0);
    const int hold = static_cast<int>(3 * fs);
    for (int i = 0; i < hold; ++i) rig.feed.FeedInput(MainMeters::kInOut, 0.0, 0.0);
    EXPECT_EQ(rig.m1.HeldReading().HeldValue(), 0.5);
    for (int i = 0; i < 2; ++i) rig.feed.FeedInput(MainMeters::kInOut, 0.0, 0.0);
    // Two samples past the hold the held value follows the shown level, taken as exactly 0 below
    // 1e-8.
    EXPECT_EQ(rig.m1.HeldReading().HeldValue(), Rig::Shown(rig.m1) < 1e-8 ? 0.0 : Rig::Shown(rig.m1));
    EXPECT_LT(rig.m1.HeldReading().HeldValue(), 1e-6);
}

TEST(LevelMeter, ClipHoldStaysLitForThreeSeconds) {
    const double fs = 1000.0;
    Rig rig(LevelMeter::kPeak, fs);
    // One sample at 1.2 lights the clip hold; the peak release takes the shown level
    // below 0 dB again a few samples later.
    rig.feed.FeedInput(MainMeters::kInOut, 1.2, 0.0);
    // The clip hold lights at exactly 1, not at the sample's 1.2.
    EXPECT_EQ(rig.clip1.Envelope(), 1.0);
    for (long i = 1; i <= 3100; ++i) {
        rig.feed.FeedInput(MainMeters::kInOut, 0.0, 0.0);
        if (i == 3000) {
            EXPECT_EQ(rig.clip1.Envelope(), 1.0);
        }
    }
    EXPECT_NEAR(rig.clip1.Envelope(), 0.1, 0.01); // then it fades by 20 dB in 0.1 s
    // Only the input was fed, so the second clip hold never lit.
    EXPECT_EQ(rig.clip2.Envelope(), 0.0);
}

TEST(LevelMeter, ResetKeepsTheHolds) {
    Rig rig(LevelMeter::kRms, 48000.0);
    for (int i = 0; i < 48000; ++i) rig.feed.FeedInput(MainMeters::kInOut, Sine(1000, 48000, i, 1.5), 0.0);
    const double held = rig.m1.HeldReading().HeldValue();
    const double clip = rig.clip1.Envelope();
    ASSERT_GT(held, 1.0);
    ASSERT_EQ(clip, 1.0);
    rig.m1.Reset();
    EXPECT_EQ(rig.m1.Reading(), 0.0);
    EXPECT_EQ(rig.m1.HeldReading().HeldValue(), held);
    EXPECT_EQ(rig.clip1.Envelope(), clip);
    // After a reset the window starts empty again.
    rig.feed.FeedInput(MainMeters::kInOut, 1.0, 0.0);
    // 0.6 s is 28800 samples, so one sample of mean square 0.5 reads sqrt(0.5/28800), about
    // 0.00417.
    EXPECT_NEAR(rig.m1.Reading(), std::sqrt(0.5 / (0.6 * 48000.0)), 1e-12); // (1² + 0²) / 2 over 0.6 s
}

TEST(LevelMeter, RequestedResetClearsReadingAndHeldReadingOnTheNextSample) {
    Rig rig(LevelMeter::kPeak, 48000.0);
    rig.feed.FeedInput(MainMeters::kInOut, 0.9, 0.0);
    rig.m1.RequestReset();
    EXPECT_EQ(rig.m1.Reading(), 0.9); // nothing happens before the audio thread runs
    rig.feed.FeedInput(MainMeters::kInOut, 0.1, 0.0);
    // The reading restarts at 0.1 instead of releasing from 0.9, and the held value restarts with
    // it.
    EXPECT_EQ(rig.m1.Reading(), 0.1);
    EXPECT_EQ(rig.m1.HeldReading().HeldValue(), 0.1);
}

TEST(LevelMeter, SetModeConfiguresTheModeTable) {
    struct Case {
        int type, code;
        double offset;
    };
    // Types 1 to 4 keep their number as the code, with 3 dB of display offset for type 1 and 18 dB
    // for type 4; type 0 and the unknown 7 both get code 6.
    for (const Case c :
         {Case{0, 6, 0}, Case{1, 1, 3}, Case{2, 2, 0}, Case{3, 3, 0}, Case{4, 4, 18}, Case{7, 6, 0}}) {
        LevelMeter m;
        m.SetMode(c.type, 48000.0);
        EXPECT_EQ(m.MeterCode(), c.code);
        EXPECT_EQ(m.DisplayOffsetDb(), c.offset);
        EXPECT_NEAR(m.DisplayGain(), std::pow(10.0, c.offset / 20.0), 1e-15);
        // 3 × 48000 = 144000 samples of hold in every mode.
        EXPECT_EQ(m.HeldReading().HoldLength(), 144000);
        EXPECT_EQ(m.Delay(0).Length(), 0);
    }
    LevelMeter fresh;
    // A meter never given a mode has code 0, not the 6 that type 0 sets; its coefficient
    // 10^(-1/13230) raised to the 13230th power is 0.1.
    EXPECT_EQ(fresh.MeterCode(), 0);
    EXPECT_EQ(fresh.AttackCoefficient(), std::pow(10.0, -1.0 / (0.3 * 44100.0)));
}

TEST(LevelMeter, SilentLoudnessReadsZero) {
    LevelMeter m;
    m.SetMode(LevelMeter::kEbuMomentary, 48000.0);
    for (int i = 0; i < 100; ++i) m.Process(0.0, 0.0, LevelMeter::kBoth);
    // Silence reads exactly 0 and an infinite loudness rather than some finite floor.
    EXPECT_EQ(m.Reading(), 0.0);
    EXPECT_TRUE(std::isinf(m.LoudnessLufs()));
}

} // namespace
