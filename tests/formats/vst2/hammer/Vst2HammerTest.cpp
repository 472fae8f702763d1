// The VST2 process call, and setParameter on the process thread, never wait for another thread and
// never allocate, while another thread hammers the plug-in (editor edits, "OS Mode" switches, preset
// recalls, effSetChunk, resets).

#include "formats/vst2/Vst2TestHost.h"
#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "support/AudioThreadWaits.h"
#include "support/Hammer.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using namespace vst2_test;

namespace {

class Vst2Hammer : public ::testing::TestWithParam<velqar_test::FactorCase> {};

TEST_P(Vst2Hammer, ProcessNeverWaitsNorAllocates) {
    velqar_test::TempDataHome home;
    Effect e(&QuietHost);
    ASSERT_NE(e.Record(), nullptr);
    constexpr int kBlock = 64;
    e.Call(effOpen);
    e.Call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    e.Call(effSetBlockSize, 0, 1024);
    e->setParameter(e.Record(), kos_mode, static_cast<float>(GetParam().Normalised()));
    e.Call(effMainsChanged, 0, 1);
    const std::vector<std::uint8_t> chunk = e.ProgramChunk();
    ASSERT_FALSE(chunk.empty());
    Velqar& plug = e.Plug();

    std::vector<std::vector<float>> in(4, std::vector<float>(kBlock)), out(2, std::vector<float>(kBlock));
    std::vector<float*> ins, outs;
    for (auto& ch : in) ins.push_back(ch.data());
    for (auto& ch : out) outs.push_back(ch.data());
    velqar_test::ResetAudioCounts();
    bool finite = true;
    const auto counts = velqar_test::RunHammered(
        [&](long i) {
            for (auto& ch : in) velqar_test::FillTone(ch, i);
            {
                // Automation comes on the process thread, before the block. The wrapper knows that
                // thread from its first process call on: before it, a setParameter is a host
                // thread's, which may take the main lock.
                std::optional<velqar_test::AudioCall> call;
                if (i > 0) call.emplace();
                e->setParameter(e.Record(), BandParam(static_cast<int>(i % kNumBands), kFilter_Gain), (i % 10) / 10.0f);
                e->setParameter(e.Record(), kOutputGain, 0.5f);
                call.reset();
                velqar_test::AudioCall processCall;
                e->processReplacing(e.Record(), ins.data(), outs.data(), kBlock);
            }
            for (const auto& ch : out) finite = finite && velqar_test::AllFinite(ch);
        },
        [&](long i) {
            velqar_test::HammerStep(plug, i, [&] {
                std::vector<std::uint8_t> bytes = chunk;
                e->dispatcher(e.Record(), effSetChunk, 1, static_cast<std::intptr_t>(bytes.size()), bytes.data(), 0.0f);
            });
        },
        400, 48);
    EXPECT_GE(counts.steps, 48);
    EXPECT_TRUE(velqar_test::AudioThreadNeitherWaitedNorAllocated());
    EXPECT_TRUE(finite);
    e.Call(effMainsChanged, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFactor, Vst2Hammer, ::testing::ValuesIn(velqar_test::kEveryFactor),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
