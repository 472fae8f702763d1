// An LV2 run() allocates and frees nothing: with every automatable parameter's port changing before
// each block ("OS Mode" and "Main Meter Mode" included), audio and side chain connected or not.

#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "formats/lv2/VelqarLv2.h"
#include "formats/lv2/VelqarLv2Info.h"
#include "support/CountingAllocator.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Case {
    const char* name;
    float osMode;
    bool automateOsMode;
    bool sideChainConnected;
};

class Lv2RunAllocation : public ::testing::TestWithParam<Case> {};

TEST_P(Lv2RunAllocation, RunAllocatesNothing) {
    const Case& c = GetParam();
    velqar_test::TempDataHome home;
    const LV2_Descriptor& descriptor = velqar::lv2::PluginDescriptor();
    LV2_Handle handle = descriptor.instantiate(&descriptor, 48000.0, "", nullptr);
    ASSERT_NE(handle, nullptr);
    auto* wrapper = static_cast<velqar::lv2::VelqarLV2*>(static_cast<iplug::IPlugLV2*>(handle));
    const iplug::Lv2PortLayout layout = wrapper->Layout();
    Velqar& plug = wrapper->Product();

    constexpr int kBlock = 256;
    std::vector<float> controls(static_cast<std::size_t>(layout.NPorts()), 0.0f);
    std::vector<std::vector<float>> audio(6, std::vector<float>(kBlock, 0.0f));
    for (int i = 0; i < layout.nParams; ++i) controls[static_cast<std::size_t>(i)] = static_cast<float>(plug.ParamAt(i)->Value());
    controls[static_cast<std::size_t>(kos_mode)] = c.osMode;
    controls[static_cast<std::size_t>(layout.Enable())] = 1.0f;
    for (int p = 0; p < layout.NPorts(); ++p) {
        const int a = p - layout.InputLeft();
        const bool isAudio = a >= 0 && a < 6;
        const bool sideChain = a == 2 || a == 3;
        void* data = isAudio ? (sideChain && !c.sideChainConnected ? nullptr : audio[static_cast<std::size_t>(a)].data())
                             : static_cast<void*>(&controls[static_cast<std::size_t>(p)]);
        descriptor.connect_port(handle, static_cast<uint32_t>(p), data);
    }
    descriptor.activate(handle);

    std::vector<int> automated;
    for (int i = 0; i < layout.nParams; ++i) {
        if (!plug.ParamAt(i)->GetCanAutomate()) continue;
        if (i == kos_mode && !c.automateOsMode) continue;
        automated.push_back(i);
    }
    ASSERT_GT(automated.size(), 150u);

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    long allocations = 0, frees = 0;
    for (int block = 0; block < 120; ++block) {
        for (auto& channel : audio)
            for (float& x : channel) x = block % 2 == 0 ? 0.0f : 0.5f * unit(rng) - 0.25f;
        for (const int i : automated) {
            const iplug::IParam* param = plug.ParamAt(i);
            controls[static_cast<std::size_t>(i)] = static_cast<float>(param->FromNormalized(unit(rng)));
        }
        velqar_test::AllocationCount count;
        descriptor.run(handle, kBlock);
        allocations += count.Allocations();
        frees += count.Frees();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
    descriptor.deactivate(handle);
    descriptor.cleanup(handle);
}

INSTANTIATE_TEST_SUITE_P(EveryFactor, Lv2RunAllocation,
                         ::testing::Values(Case{"Off", 0.0f, false, true}, Case{"2x", 1.0f, false, true},
                                           Case{"4x", 2.0f, false, false}, Case{"Switching", 0.0f, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
