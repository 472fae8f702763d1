// Every automatable parameter automated through the host's process call, at each "OS Mode": the
// global allocation functions of this program count the allocations and frees made inside
// process, which must be none.

#include "../Vst3TestObjects.h"
#include "core/Velqar.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#include "support/CountingAllocator.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

namespace {

using namespace vst3_test;
using velqar_test::gAllocations;
using velqar_test::gCounting;
using velqar_test::gFrees;
using iplug::IPlugVST3;

// A component handler that keeps nothing (the test counts the plug-in's allocations only).
class CountingHandler final : public IComponentHandler {
public:
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 2; }
    uint32 release() override { return 1; }
    tresult beginEdit(ParamID) override { return kResultOk; }
    tresult performEdit(ParamID, ParamValue) override {
        ++edits;
        return kResultOk;
    }
    tresult endEdit(ParamID) override { return kResultOk; }
    tresult restartComponent(int32) override { return kResultOk; }
    std::atomic<int> edits{0};
};

struct Case {
    const char* name;
    double osMode;  // normalised "OS Mode" set before the blocks
    bool automateOsMode;
};

class AutomationAllocation : public ::testing::TestWithParam<Case> {};

TEST_P(AutomationAllocation, ProcessAllocatesAndFreesNothing) {
    const Case& c = GetParam();
    velqar_test::TempDataHome home;
    auto instance = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
    ASSERT_NE(instance, nullptr);
    auto w = velqar::vst3::WrapForVst3(std::move(instance));
    HostApp app("Allocation Host");
    CountingHandler handler;
    ASSERT_EQ(w->initialize(&app), kResultOk);
    w->setComponentHandler(&handler);
    constexpr int kBlock = 256;
    ProcessSetup setup{kRealtime, kSample32, kBlock, 48000.0};
    ASSERT_EQ(w->setupProcessing(setup), kResultOk);
    ASSERT_EQ(w->setActive(1), kResultOk);
    ASSERT_EQ(w->setParamNormalized(kos_mode, c.osMode), kResultOk);

    // Every automatable parameter, the bypass included ("OS Mode" only where the case says).
    std::vector<ParamID> automated;
    for (int32 i = 0; i < w->getParameterCount(); ++i) {
        ParameterInfo info{};
        ASSERT_EQ(w->getParameterInfo(i, info), kResultOk);
        if ((info.flags & kCanAutomate) == 0) continue;
        if (info.id == static_cast<ParamID>(kos_mode) && !c.automateOsMode) continue;
        automated.push_back(info.id);
    }
    ASSERT_GT(automated.size(), 150u);

    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> offset(0, kBlock - 1);
    Buffers<float> b({2, 2}, 2, kBlock);
    Changes changes;
    changes.queues.reserve(automated.size());
    long allocations = 0, frees = 0;
    for (int block = 0; block < 120; ++block) {
        for (auto& ch : b.in)
            for (float& x : ch) x = static_cast<float>(0.5 * unit(rng) - 0.25);
        // The first block of each pair silence: the detectors go to zero and back.
        if (block % 2 == 0)
            for (auto& ch : b.in) std::fill(ch.begin(), ch.end(), 0.0f);
        changes.queues.clear();
        for (ParamID id : automated) {
            // Two points per parameter in most blocks, at varied offsets; every value in [0, 1].
            changes.Add(id, offset(rng), unit(rng));
            if ((block + static_cast<int>(id)) % 3 != 0) changes.Add(id, offset(rng), unit(rng));
            std::sort(changes.queues.back().points.begin(), changes.queues.back().points.end());
        }
        ProcessData d = b.Data(kBlock, &changes);
        gAllocations = 0;
        gFrees = 0;
        gCounting = true;
        w->process(d);
        gCounting = false;
        allocations += gAllocations.load();
        frees += gFrees.load();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
    w->setActive(0);
    w->terminate();
}

INSTANTIATE_TEST_SUITE_P(EveryFactor, AutomationAllocation,
                         ::testing::Values(Case{"Off", 0.0, false}, Case{"2x", 0.5, false},
                                           Case{"4x", 1.0, false}, Case{"Switching", 0.0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
