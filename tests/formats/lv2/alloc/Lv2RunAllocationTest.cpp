// An LV2 run() allocates and frees nothing: with every automatable parameter's port changing before
// each block ("OS Mode" and "Main Meter Mode" included), audio and side chain connected or not, and
// with a host that takes requests to draw the inline display from run() and draws between blocks.

#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "formats/lv2/VelqarLv2.h"
#include "formats/lv2/VelqarLv2Info.h"
#include "platform/lv2/Lv2InlineDisplay.h"
#include "support/CountingAllocator.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Checks that an LV2 run() neither allocates nor frees memory. The test drives the plug-in through
// its raw descriptor: instantiate, connect every port to local buffers, activate, run 120 blocks,
// then deactivate and cleanup. Before each block it refills the audio and writes a random plain
// value to every automatable parameter's control port. Each Case chooses the "OS Mode" value,
// whether that mode is also automated, whether the side chain is connected, and whether the
// queue_draw feature is offered. Only run() is counted; the inline display is rendered between
// blocks whenever run() asked for it.
struct Case {
    const char* name;
    float osMode;
    bool automateOsMode;
    bool sideChainConnected;
    bool offerQueueDraw = false;
};

// Queue is the host's C callback, and its handle is the DrawRequests given to queueDraw, so each
// request from run() adds one to count.
struct DrawRequests {
    int count = 0;
    static void Queue(void* handle) { ++static_cast<DrawRequests*>(handle)->count; }
};

class Lv2RunAllocation : public ::testing::TestWithParam<Case> {};

TEST_P(Lv2RunAllocation, RunAllocatesNothing) {
    const Case& c = GetParam();
    velqar_test::TempDataHome home;
    const LV2_Descriptor& descriptor = velqar::lv2::PluginDescriptor();
    DrawRequests requests;
    iplug::Lv2InlineDisplayQueueDraw queueDraw{&requests, &DrawRequests::Queue};
    const LV2_Feature queueDrawFeature{iplug::kLv2InlineDisplayQueueDrawUri, &queueDraw};
    // The feature list ends at the first nullptr, so without queue_draw the plug-in sees an empty
    // list.
    const LV2_Feature* features[] = {c.offerQueueDraw ? &queueDrawFeature : nullptr, nullptr};
    LV2_Handle handle = descriptor.instantiate(&descriptor, 48000.0, "", features);
    ASSERT_NE(handle, nullptr);
    const auto* display = static_cast<const iplug::Lv2InlineDisplayInterface*>(
        descriptor.extension_data(iplug::kLv2InlineDisplayInterfaceUri));
    ASSERT_NE(display, nullptr);
    auto* wrapper = static_cast<velqar::lv2::VelqarLV2*>(static_cast<iplug::IPlugLV2*>(handle));
    const iplug::Lv2PortLayout layout = wrapper->Layout();
    Velqar& plug = wrapper->Product();

    constexpr int kBlock = 256;
    std::vector<float> controls(static_cast<std::size_t>(layout.NPorts()), 0.0f);
    std::vector<std::vector<float>> audio(6, std::vector<float>(kBlock, 0.0f));
    // Control port i carries parameter i for i < nParams, so ports start at the parameters'
    // current values and unautomated ones change nothing.
    for (int i = 0; i < layout.nParams; ++i) controls[static_cast<std::size_t>(i)] = static_cast<float>(plug.ParamAt(i)->Value());
    controls[static_cast<std::size_t>(kos_mode)] = c.osMode;
    controls[static_cast<std::size_t>(layout.Enable())] = 1.0f;
    for (int p = 0; p < layout.NPorts(); ++p) {
        // The six audio ports follow InputLeft in order; offsets 2 and 3 are the side chain,
        // connected to nullptr when the case leaves it off.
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
    // Guards against a parameter list so short that the test would prove little.
    ASSERT_GT(automated.size(), 150u);

    // A fixed seed makes every run draw the same values.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    long allocations = 0, frees = 0;
    for (int block = 0; block < 120; ++block) {
        for (auto& channel : audio)
            for (float& x : channel) x = block % 2 == 0 ? 0.0f : 0.5f * unit(rng) - 0.25f;
        for (const int i : automated) {
            const iplug::IParam* param = plug.ParamAt(i);
            // FromNormalized maps the uniform draw onto the parameter's plain range, which is the
            // value a port carries.
            controls[static_cast<std::size_t>(i)] = static_cast<float>(param->FromNormalized(unit(rng)));
        }
        // A snapshot taken before run() shows afterwards whether that block queued a draw.
        const int requested = requests.count;
        {
            // The counter covers only this scope, so the render after it is not counted.
            velqar_test::AllocationCount count;
            descriptor.run(handle, kBlock);
            allocations += count.Allocations();
            frees += count.Frees();
        }
        // The host draws what run() asked for (on its own thread in a host; the counting is of run()).
        if (requests.count != requested) display->render(handle, 100, 50);
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
    // Requests can only be counted when the callback was offered.
    if (c.offerQueueDraw) {
        EXPECT_GT(requests.count, 10) << "the changes asked for pictures";
    }
    descriptor.deactivate(handle);
    descriptor.cleanup(handle);
}

// Each case's name becomes the test's name; "4x" also runs with the side chain disconnected.
INSTANTIATE_TEST_SUITE_P(EveryFactor, Lv2RunAllocation,
                         ::testing::Values(Case{"Off", 0.0f, false, true}, Case{"2x", 1.0f, false, true},
                                           Case{"4x", 2.0f, false, false}, Case{"Switching", 0.0f, true, true},
                                           Case{"QueueDraw", 0.0f, false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
