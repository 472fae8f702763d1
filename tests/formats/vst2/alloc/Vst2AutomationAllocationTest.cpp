// Hosts send VST2 automation through setParameter on the thread that processes: there every
// automatable parameter, "OS Mode" and "Main Meter Mode" included, changes without allocating or
// freeing anything.

#include "formats/vst2/Vst2TestHost.h"
#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <random>

using namespace vst2_test;

namespace {

// A host callback that answers without allocating (the test counts the plug-in's allocations).
std::intptr_t QuietHost(VST2EffectRecord*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetCurrentProcessLevel:
        return kVstProcessLevelRealtime;
    default:
        return 0;
    }
}

struct Case {
    const char* name;
    float osMode; // normalised "OS Mode" set before processing starts
    bool automateOsMode;
};

class Vst2AutomationAllocation : public ::testing::TestWithParam<Case> {};

TEST_P(Vst2AutomationAllocation, SetParameterOnTheProcessThreadAllocatesNothing) {
    const Case& c = GetParam();
    velqar_test::TempDataHome home;
    Effect e(&QuietHost);
    ASSERT_NE(e.Record(), nullptr);
    constexpr int kBlock = 256;
    e.Call(effOpen);
    e.Call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    e.Call(effSetBlockSize, 0, kBlock);
    // "OS Mode" is set before effMainsChanged, so processing starts with the case's factor. The
    // value is normalised: 0.0 is Off, 0.5 is 2x and 1.0 is 4x.
    e->setParameter(e.Record(), kos_mode, c.osMode);
    e.Call(effMainsChanged, 0, 1);

    // Only indices for which effCanBeAutomated returns 1 are collected. "OS Mode" is left out
    // except in the Switching case, so the fixed-factor cases keep their factor for every block.
    std::vector<int> automated;
    for (int i = 0; i < e->numParams; ++i) {
        if (e.Call(effCanBeAutomated, i) != 1) continue;
        if (i == kos_mode && !c.automateOsMode) continue;
        automated.push_back(i);
    }
    // This guards against the test passing trivially on an empty or cut-short list.
    ASSERT_GT(automated.size(), 150u);

    // The buffers and pointer arrays are built once, outside the counted region, so the test's own
    // allocations are never counted.
    std::vector<std::vector<float>> in(4, std::vector<float>(kBlock)), out(2, std::vector<float>(kBlock));
    std::vector<float*> ins, outs;
    for (auto& ch : in) ins.push_back(ch.data());
    for (auto& ch : out) outs.push_back(ch.data());
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    long allocations = 0, frees = 0;
    // Even blocks are silent and odd blocks hold noise in [-0.25, 0.25). For example, a draw of
    // 0.8 gives 0.5*0.8-0.25 = 0.15.
    for (int block = 0; block < 120; ++block) {
        for (auto& ch : in)
            for (float& x : ch) x = block % 2 == 0 ? 0.0f : 0.5f * unit(rng) - 0.25f;
        // The block is processed before the automation, so every setParameter below comes from a
        // thread that has already processed.
        e->processReplacing(e.Record(), ins.data(), outs.data(), kBlock);
        // The values are drawn before the AllocationCount exists, so this vector's allocation
        // stays out of the count.
        std::vector<float> values(automated.size());
        for (float& v : values) v = unit(rng);
        // The count covers only the setParameter loop, and its totals are added up over all 120
        // blocks.
        velqar_test::AllocationCount count;
        for (std::size_t k = 0; k < automated.size(); ++k)
            e->setParameter(e.Record(), automated[k], values[k]);
        allocations += count.Allocations();
        frees += count.Frees();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
    e.Call(effMainsChanged, 0, 0);
}

// The name lambda turns each Case's name into the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(EveryFactor, Vst2AutomationAllocation,
                         ::testing::Values(Case{"Off", 0.0f, false}, Case{"2x", 0.5f, false},
                                           Case{"4x", 1.0f, false}, Case{"Switching", 0.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
