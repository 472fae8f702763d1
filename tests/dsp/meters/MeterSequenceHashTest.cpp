// The two main meters, their held readings and clip holds give exactly the values recorded here for
// a fixed programme: every "Main Meter Mode" and "Main Meter Channel Mode", mode changes, requested
// and direct resets, silence, clipping and a few non-finite samples, at 44.1, 48 and 96 kHz, fed in
// blocks of varied length. Each block ends with a sample of the meter state that the editor reads,
// folded into a 64-bit hash of the bit patterns. Any change in the arithmetic of the meters changes
// the hash; the meters must be reworked only in ways that keep every value bit for bit.

#include "core/dsp/LevelMeter.h"
#include "core/dsp/MainMeterFeed.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

class Hash {
public:
    void AddBits(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            mValue ^= (v >> (8 * i)) & 0xffu;
            mValue *= 0x100000001b3ull;
        }
    }
    // Every NaN counts as one value: the payload of a NaN depends on operand order, which the
    // compiler may choose freely.
    void Add(double d) { AddBits(std::isnan(d) ? 0x7ff8000000000000ull : std::bit_cast<std::uint64_t>(d)); }
    void Add(int i) { AddBits(static_cast<std::uint64_t>(static_cast<std::uint32_t>(i))); }
    std::uint64_t Value() const { return mValue; }

private:
    std::uint64_t mValue = 0xcbf29ce484222325ull;
};

// A small deterministic noise source (xorshift), uniform in [-1, 1).
class Noise {
public:
    double Next() {
        mState ^= mState << 13;
        mState ^= mState >> 7;
        mState ^= mState << 17;
        return static_cast<double>(mState >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }

private:
    std::uint64_t mState = 0x9e3779b97f4a7c15ull;
};

enum Signal { kProgramme, kLoud, kSilence, kBurst, kWide, kExtreme, kLeftOnly };

enum Action { kNone, kRequestReset, kDirectReset };

struct Segment {
    int mode;        // "Main Meter Mode" (9: an unknown index)
    int channelMode; // "Main Meter Channel Mode"
    double seconds;
    Signal signal;
    Action before;
};

// The programme: every mode with every channel mode at least once, changes of either, resets in
// the middle of a measurement, a held reading that runs out, clipping, and non-finite input that the
// following mode change clears.
const std::vector<Segment>& Programme() {
    static const std::vector<Segment> segments = {
        {0, 0, 0.40, kProgramme, kNone},    {0, 0, 0.20, kLoud, kNone},
        {0, 0, 3.40, kBurst, kNone},        {0, 1, 0.25, kWide, kNone},
        {0, 2, 0.25, kWide, kRequestReset}, {0, 3, 0.25, kProgramme, kNone},
        {0, 4, 0.25, kWide, kNone},         {0, 5, 0.10, kProgramme, kNone},
        {1, 0, 0.70, kProgramme, kNone},    {1, 1, 0.30, kLeftOnly, kNone},
        {1, 2, 0.30, kWide, kDirectReset},  {1, 3, 0.30, kLoud, kNone},
        {1, 4, 0.30, kWide, kNone},         {1, 0, 0.05, kExtreme, kNone},
        {2, 0, 0.55, kProgramme, kNone},    {2, 1, 0.45, kWide, kRequestReset},
        {2, 2, 0.30, kBurst, kNone},        {2, 3, 0.45, kLoud, kNone},
        {2, 4, 0.20, kSilence, kNone},      {2, 4, 0.30, kProgramme, kDirectReset},
        {3, 0, 3.30, kProgramme, kNone},    {3, 1, 0.50, kWide, kRequestReset},
        {3, 4, 0.40, kLoud, kNone},         {4, 0, 0.60, kLoud, kNone},
        {4, 1, 0.30, kWide, kRequestReset}, {4, 2, 0.30, kBurst, kNone},
        {4, 3, 0.30, kWide, kDirectReset},  {4, 4, 0.30, kProgramme, kNone},
        {4, 0, 0.05, kExtreme, kNone},      {9, 0, 0.30, kProgramme, kNone},
        {9, 3, 0.20, kLoud, kRequestReset}, {3, 5, 0.10, kProgramme, kNone},
        {0, 0, 0.30, kSilence, kNone},
    };
    return segments;
}

// Block lengths, used in turn.
constexpr int kBlockLengths[] = {512, 1, 37, 256, 1000, 64, 2, 480};

double Sample(Signal signal, long t, int channel, double fs, Noise& noise) {
    const double time = static_cast<double>(t) / fs;
    const double phase = 2.0 * 3.141592653589793 * time;
    switch (signal) {
    case kProgramme:
        return 0.1 * std::sin(phase * (220.0 + 330.0 * channel)) + 0.08 * std::sin(phase * 1700.0) +
               0.05 * noise.Next();
    case kLoud:
        return (channel == 0 ? 1.4 : 0.9) * std::sin(phase * 997.0);
    case kSilence:
        return 0.0;
    case kBurst: // a short loud burst every 1.7 s that dies away
        return 0.9 * std::exp(-25.0 * std::fmod(time, 1.7)) * std::sin(phase * 440.0) + 1e-4 * noise.Next();
    case kWide:
        return channel == 0 ? 0.5 * std::sin(phase * 1000.0)
                            : -0.25 * std::sin(phase * 1000.0) + 0.1 * noise.Next();
    case kExtreme: {
        const long k = t % 97;
        if (k == 3) return std::numeric_limits<double>::quiet_NaN();
        if (k == 50) return channel == 0 ? std::numeric_limits<double>::infinity() : 1e300;
        if (k == 70) return -8.0;
        return 1e-310 * (channel + 1); // subnormal
    }
    case kLeftOnly:
        return channel == 0 ? 0.7 * std::sin(phase * 60.0) : 0.0;
    }
    return 0.0;
}

// How the blocks reach the meters.
enum class Feed { kPerSample, kBlock, kBlockInOneCall };

std::uint64_t RunProgramme(double fs, Feed feed) {
    LevelMeter meter1, meter2;
    PeakHold clip1, clip2;
    for (PeakHold* clip : {&clip1, &clip2}) {
        clip->Clear();
        MainMeters::SetupClipHold(*clip, fs);
    }
    MainMeters meters{meter1, meter2, clip1, clip2};
    Noise noise;
    Hash hash;

    std::vector<double> in[2], out[2];
    int mode = -1;
    int channelMode = -1;
    long t = 0;
    std::size_t nextBlock = 0;
    for (const Segment& seg : Programme()) {
        if (seg.mode != mode || seg.channelMode != channelMode) {
            mode = seg.mode;
            channelMode = seg.channelMode;
            meter1.SetMode(mode, fs, 100);
            meter2.SetMode(mode, fs, 100);
        }
        if (seg.before == kRequestReset) {
            meter1.RequestReset();
            meter2.RequestReset();
        } else if (seg.before == kDirectReset) {
            meter2.Reset();
            meter2.HeldReading().Clear();
        }
        long remaining = static_cast<long>(seg.seconds * fs);
        while (remaining > 0) {
            const int n = static_cast<int>(std::min<long>(remaining, kBlockLengths[nextBlock]));
            nextBlock = (nextBlock + 1) % std::size(kBlockLengths);
            for (int c = 0; c < 2; ++c) {
                in[c].resize(static_cast<std::size_t>(n));
                out[c].resize(static_cast<std::size_t>(n));
            }
            for (int i = 0; i < n; ++i) {
                const auto k = static_cast<std::size_t>(i);
                for (int c = 0; c < 2; ++c) {
                    in[c][k] = Sample(seg.signal, t + i, c, fs, noise);
                    // The output: the input a little lower and with the channels mixed.
                    out[c][k] = 0.7 * in[c][k] + 0.2 * (c == 0 ? in[1][k] : in[0][k]);
                }
            }
            if (feed == Feed::kPerSample) {
                for (int i = 0; i < n; ++i) {
                    const auto k = static_cast<std::size_t>(i);
                    meters.FeedInput(channelMode, in[0][k], in[1][k]);
                }
                for (int i = 0; i < n; ++i) {
                    const auto k = static_cast<std::size_t>(i);
                    meters.FeedOutput(channelMode, out[0][k], out[1][k]);
                }
            } else if (feed == Feed::kBlockInOneCall) {
                meters.FeedBlock(channelMode, in[0].data(), in[1].data(), out[0].data(), out[1].data(), n);
            } else {
                meters.FeedInputBlock(channelMode, in[0].data(), in[1].data(), n);
                meters.FeedOutputBlock(channelMode, out[0].data(), out[1].data(), n);
            }
            t += n;
            remaining -= n;
            for (const LevelMeter* m : {&meter1, &meter2}) {
                hash.Add(m->Reading());
                hash.Add(m->Reading() * m->DisplayGain());
                hash.Add(m->HeldReading().HeldValue());
                hash.Add(m->HeldReading().Maximum());
                hash.Add(m->HeldReading().CurrentState());
                hash.Add(m->MaximumEnvelope());
                hash.Add(m->LoudnessLufs());
            }
            for (const PeakHold* clip : {&clip1, &clip2}) {
                hash.Add(clip->HeldValue());
                hash.Add(clip->Maximum());
                hash.Add(clip->CurrentState());
            }
        }
    }
    return hash.Value();
}

struct Expected {
    double fs;
    std::uint64_t hash;
};

class MeterSequenceHash : public ::testing::TestWithParam<Expected> {};

TEST_P(MeterSequenceHash, PerSampleFeedGivesTheRecordedValues) {
    const Expected e = GetParam();
    EXPECT_EQ(RunProgramme(e.fs, Feed::kPerSample), e.hash)
        << std::hex << "0x" << RunProgramme(e.fs, Feed::kPerSample);
}

TEST_P(MeterSequenceHash, BlockFeedsGiveTheRecordedValues) {
    const Expected e = GetParam();
    for (const Feed feed : {Feed::kBlock, Feed::kBlockInOneCall}) {
        const std::uint64_t h = RunProgramme(e.fs, feed);
        EXPECT_EQ(h, e.hash) << std::hex << "0x" << h;
    }
}

// A feed whose two meters (or holds) are one and the same still alternates sample by sample.
TEST(MeterSequenceHashShared, OneMeterFedTwiceAlternatesSampleBySample) {
    LevelMeter single[2];
    PeakHold clip[2];
    std::vector<double> left(700), right(700);
    Noise noise;
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = noise.Next();
        right[i] = 0.5 * noise.Next();
    }
    for (int k = 0; k < 2; ++k) {
        single[k].SetMode(LevelMeter::kRms, 48000.0);
        MainMeters::SetupClipHold(clip[k], 48000.0);
    }
    MainMeters perSample{single[0], single[0], clip[0], clip[0]};
    MainMeters block{single[1], single[1], clip[1], clip[1]};
    for (std::size_t i = 0; i < left.size(); ++i)
        perSample.FeedInput(MainMeters::kInLeftRight, left[i], right[i]);
    block.FeedInputBlock(MainMeters::kInLeftRight, left.data(), right.data(), static_cast<int>(left.size()));
    EXPECT_EQ(single[1].Reading(), single[0].Reading());
    EXPECT_EQ(single[1].HeldReading().HeldValue(), single[0].HeldReading().HeldValue());
    EXPECT_EQ(clip[1].Maximum(), clip[0].Maximum());
}

INSTANTIATE_TEST_SUITE_P(Rates, MeterSequenceHash,
                         ::testing::Values(Expected{44100.0, 0x5a0b7b1b68dfe241ull},
                                           Expected{48000.0, 0xa94df1224973c755ull},
                                           Expected{96000.0, 0x8ea4ac746bed8a90ull}),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param.fs)); });

} // namespace
