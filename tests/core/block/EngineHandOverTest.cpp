// Work on the audio engine asked for by a thread other than the one that runs the blocks reaches the
// engine through the hand-over: nothing of it is there before the next block, and from that block on
// the output is sample for sample what the same change made directly before the block gives. The
// engine gate keeps a block and a writer apart without the block ever waiting.
#include "core/EngineGate.h"
#include "support/TempDataHome.h"
#include "support/TestHost.h"
#include "support/VelqarTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kBlock = 64;

std::vector<std::vector<double>> Signal(int block) {
    std::vector<std::vector<double>> in(2, std::vector<double>(kBlock));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock; ++i)
            in[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
                0.3 * std::sin(0.013 * (block * kBlock + i) * (c + 1)) + 0.05 * std::sin(0.41 * (block * kBlock + i));
    return in;
}

struct Change {
    std::string name;
    std::function<void(Velqar&)> make; // an edit as the editor makes it
};

void PrintTo(const Change& c, std::ostream* os) {
    *os << c.name;
}

void FromEditor(Velqar& plug, int idx, double plain) {
    plug.SendParameterValueFromUI(idx, plug.GetParam(idx)->ToNormalized(plain));
}

class EngineHandOver : public ::testing::TestWithParam<Change> {};

TEST_P(EngineHandOver, AnotherThreadsChangeIsHeardFromTheNextBlockAsIfMadeBeforeIt) {
    velqar_test::TempDataHome home;
    velqar_test::TestHost direct, handed;
    ASSERT_TRUE(direct.Create());
    ASSERT_TRUE(handed.Create());
    for (auto* host : {&direct, &handed}) {
        host->Setup(48000.0, 256, 2, 2);
        for (int b : {1, 4}) {
            FromEditor(host->Plug(), BandParam(b, kFilter_Active), 2);
            FromEditor(host->Plug(), BandParam(b, kFilter_Threshold), -30);
            FromEditor(host->Plug(), BandParam(b, kFilter_Gain), b == 1 ? 6 : -4);
        }
    }
    std::vector<std::vector<double>> outDirect, outHanded;
    // The handed instance's blocks run on a thread of their own, one at a time: the changes made on
    // this thread go to that thread's next block.
    const auto blockOnAudioThread = [&](int block) {
        std::thread audio([&] { handed.Process(Signal(block), outHanded, kBlock); });
        audio.join();
    };
    for (int block = 0; block < 8; ++block) {
        direct.Process(Signal(block), outDirect, kBlock);
        blockOnAudioThread(block);
        ASSERT_EQ(outDirect, outHanded) << "block " << block;
    }
    const auto designBefore = Internals(handed.Plug()).mAudioBands[1].AudioSection(0).StaticSet().b0;
    GetParam().make(direct.Plug());
    GetParam().make(handed.Plug());
    // Nothing of the engine changed yet for the handed instance: a band design waits for the block.
    if (GetParam().name == "BandDrag") {
        EXPECT_EQ(Internals(handed.Plug()).mAudioBands[1].AudioSection(0).StaticSet().b0, designBefore);
    }
    for (int block = 8; block < 40; ++block) {
        direct.Process(Signal(block), outDirect, kBlock);
        blockOnAudioThread(block);
        ASSERT_EQ(outDirect, outHanded) << "block " << block;
    }
    // The meters measured the same, in the same mode.
    for (int m : {0, 1}) EXPECT_EQ(direct.Plug().MainMeterDb(m), handed.Plug().MainMeterDb(m)) << "meter " << m;
}

INSTANTIATE_TEST_SUITE_P(
    EditsFromAnotherThread, EngineHandOver,
    ::testing::Values(Change{"BandDrag",
                             [](Velqar& p) {
                                 for (int k = 0; k < 5; ++k) {
                                     FromEditor(p, BandParam(1, kFilter_Freq), 300.0 + 40.0 * k);
                                     FromEditor(p, BandParam(1, kFilter_Gain), 6.0 - k);
                                 }
                             }},
                      Change{"BandType", [](Velqar& p) { FromEditor(p, BandParam(4, kFilter_Type), 2); }},
                      Change{"OsMode4x", [](Velqar& p) { FromEditor(p, kos_mode, 2); }},
                      Change{"LoudnessMatch", [](Velqar& p) { FromEditor(p, kVarnelLiteMode, 1); }},
                      Change{"PresetRecall", [](Velqar& p) { p.RecallFactoryPreset(3); }},
                      Change{"MeterMode", [](Velqar& p) { FromEditor(p, kMainMeterMode, 2); }}),
    [](const auto& info) { return info.param.name; });

TEST(EngineGate, ABlockAndAWriterNeverOwnTheEngineTogether) {
    EngineGate gate;
    // A block in progress: a writer's try fails and leaves nothing held.
    ASSERT_TRUE(gate.EnterBlock());
    EXPECT_FALSE(gate.TryAcquire());
    EXPECT_FALSE(gate.WriterActive());
    gate.LeaveBlock();
    // A writer holding the engine, once or nested: a block finds it and leaves the engine alone.
    ASSERT_TRUE(gate.TryAcquire());
    gate.Acquire();
    EXPECT_FALSE(gate.EnterBlock());
    gate.Release();
    EXPECT_FALSE(gate.EnterBlock());
    gate.Release();
    EXPECT_TRUE(gate.EnterBlock());
    gate.LeaveBlock();
}

TEST(EngineGate, AWriterThatWaitsTakesTheEngineWhenTheBlockEnds) {
    EngineGate gate;
    ASSERT_TRUE(gate.EnterBlock());
    std::atomic<bool> acquired{false};
    std::thread writer([&] {
        gate.Acquire();
        acquired.store(true);
        gate.Release();
    });
    // The writer raises its flag before it waits: the block's thread sees it, then ends the block.
    while (!gate.WriterActive()) std::this_thread::yield();
    EXPECT_FALSE(acquired.load());
    gate.LeaveBlock();
    writer.join();
    EXPECT_TRUE(acquired.load());
    EXPECT_TRUE(gate.EnterBlock());
    gate.LeaveBlock();
}

} // namespace
