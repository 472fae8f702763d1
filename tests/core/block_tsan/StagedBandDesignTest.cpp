// Band designs are made by the thread that changes the settings, not by the audio thread: after a
// band drag, a type or dynamics edit, a preset recall, a state load or an "OS Mode" switch made on
// another thread, the blocks that follow take the new designs without designing anything, and play
// sample for sample what the same change made directly before the block gives.
#include "core/dsp/BandDesign.h"
#include "support/TempDataHome.h"
#include "support/TestHost.h"
#include "support/VelqarTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kBlock = 64;

// Designs counted by where they were made: on the thread running the observed instance's blocks, or
// elsewhere.
thread_local bool tObservedBlock = false;
std::atomic<long> gBlockDesigns{0};
std::atomic<long> gOtherDesigns{0};

void CountDesign() {
    (tObservedBlock ? gBlockDesigns : gOtherDesigns).fetch_add(1);
}

std::vector<std::vector<double>> Signal(int block) {
    std::vector<std::vector<double>> in(2, std::vector<double>(kBlock));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock; ++i)
            in[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
                0.3 * std::sin(0.011 * (block * kBlock + i) * (c + 1)) + 0.05 * std::sin(0.37 * (block * kBlock + i));
    return in;
}

void FromEditor(Velqar& plug, int idx, double plain) {
    plug.SendParameterValueFromUI(idx, plug.GetParam(idx)->ToNormalized(plain));
}

struct Change {
    std::string name;
    std::function<void(Velqar&, const iplug::IByteChunk&)> make; // the second: a state to load
};

void PrintTo(const Change& c, std::ostream* os) {
    *os << c.name;
}

bool SameSettings(const BandDesign::Settings& x, const BandDesign::Settings& y) {
    const auto same = [](double p, double q) { return std::bit_cast<std::uint64_t>(p) == std::bit_cast<std::uint64_t>(q); };
    return same(x.thresholdDb, y.thresholdDb) && same(x.ratio, y.ratio) && same(x.attackMs, y.attackMs) &&
           same(x.releaseMs, y.releaseMs) && same(x.rangeDb, y.rangeDb) && x.type == y.type && same(x.freq, y.freq) &&
           same(x.q, y.q) && same(x.gainDb, y.gainDb);
}

class StagedBandDesigns : public ::testing::TestWithParam<Change> {
protected:
    void SetUp() override { BandDesign::SetObserver(&CountDesign); }
    void TearDown() override { BandDesign::SetObserver(nullptr); }
};

TEST_P(StagedBandDesigns, AnotherThreadsEditIsDesignedThereAndTakenByTheNextBlock) {
    velqar_test::TempDataHome home;
    velqar_test::TestHost direct, handed, source;
    ASSERT_TRUE(direct.Create());
    ASSERT_TRUE(handed.Create());
    ASSERT_TRUE(source.Create());
    for (auto* host : {&direct, &handed, &source}) {
        host->Setup(48000.0, 256, 2, 2);
        for (int b : {1, 4}) {
            FromEditor(host->Plug(), BandParam(b, kFilter_Active), 2);
            FromEditor(host->Plug(), BandParam(b, kFilter_Threshold), -30);
            FromEditor(host->Plug(), BandParam(b, kFilter_Gain), b == 1 ? 6 : -4);
        }
    }
    // The state to load: other bands, other types, another factor.
    FromEditor(source.Plug(), kos_mode, 1);
    for (int b = 0; b < kNumBands; ++b) {
        FromEditor(source.Plug(), BandParam(b, kFilter_Active), 1 + b % 2);
        FromEditor(source.Plug(), BandParam(b, kFilter_Type), (3 * b) % 11);
        FromEditor(source.Plug(), BandParam(b, kFilter_Freq), 90.0 * (b + 1) * (b + 1));
        FromEditor(source.Plug(), BandParam(b, kFilter_Ratio), b % 3 == 0 ? 0.5 : 3.0);
    }
    iplug::IByteChunk state;
    ASSERT_TRUE(source.Plug().GetStateChunk(state));

    std::vector<std::vector<double>> outDirect, outHanded;
    // The handed instance's blocks run on a thread of their own, one at a time.
    const auto blockOnAudioThread = [&](int block) {
        std::thread audio([&] {
            tObservedBlock = true;
            handed.Process(Signal(block), outHanded, kBlock);
        });
        audio.join();
    };
    for (int block = 0; block < 4; ++block) {
        direct.Process(Signal(block), outDirect, kBlock);
        blockOnAudioThread(block);
        ASSERT_EQ(outDirect, outHanded) << "block " << block;
    }

    gBlockDesigns = 0;
    GetParam().make(direct.Plug(), state);
    gOtherDesigns = 0;
    GetParam().make(handed.Plug(), state);
    // The editing thread made the designs.
    EXPECT_GT(gOtherDesigns.load(), 0);
    for (int block = 4; block < 24; ++block) {
        direct.Process(Signal(block), outDirect, kBlock);
        blockOnAudioThread(block);
        ASSERT_EQ(outDirect, outHanded) << "block " << block;
    }
    // The blocks designed nothing, and every audio band holds its settings.
    EXPECT_EQ(gBlockDesigns.load(), 0);
    const VelqarSettings& s = handed.Plug().Settings();
    for (std::size_t b = 0; b < kNumBands; ++b) {
        const BandDesign::Settings expected{s.bandThreshold[b], s.bandRatio[b], s.bandAttack[b], s.bandRelease[b],
                                            s.bandRange[b],     s.bandType[b],  s.bandFreq[b],   s.bandQ[b],
                                            s.bandGain[b]};
        EXPECT_TRUE(SameSettings(Internals(handed.Plug()).mAudioBands[b].LastSettings(), expected)) << "band " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EditsFromAnotherThread, StagedBandDesigns,
    ::testing::Values(Change{"BandDrag",
                             [](Velqar& p, const iplug::IByteChunk&) {
                                 for (int k = 0; k < 5; ++k) {
                                     FromEditor(p, BandParam(1, kFilter_Freq), 300.0 + 40.0 * k);
                                     FromEditor(p, BandParam(1, kFilter_Gain), 6.0 - k);
                                 }
                             }},
                      Change{"TypeAndDynamics",
                             [](Velqar& p, const iplug::IByteChunk&) {
                                 FromEditor(p, BandParam(4, kFilter_Type), 9);
                                 FromEditor(p, BandParam(4, kFilter_Ratio), 0.5);
                                 FromEditor(p, BandParam(4, kFilter_MaxGR), -18);
                                 FromEditor(p, BandParam(1, kFilter_Attack), 1);
                             }},
                      Change{"PresetRecall", [](Velqar& p, const iplug::IByteChunk&) { p.RecallFactoryPreset(3); }},
                      Change{"StateLoad",
                             [](Velqar& p, const iplug::IByteChunk& state) { EXPECT_GT(p.SetStateChunk(state, 0), 0); }},
                      Change{"OsMode4x", [](Velqar& p, const iplug::IByteChunk&) { FromEditor(p, kos_mode, 2); }}),
    [](const auto& info) { return info.param.name; });

} // namespace
