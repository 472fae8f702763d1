// An LV2 run() never waits for another thread and never allocates, while its control ports change in
// every block and another thread hammers the plug-in (editor edits, "OS Mode" switches, preset
// recalls, state chunks as the state restore sets them, resets) and paints the inline display that
// run() asks the host for.

#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "formats/lv2/VelqarLv2.h"
#include "formats/lv2/VelqarLv2Info.h"
#include "platform/lv2/Lv2InlineDisplay.h"
#include "platform/plug/IByteChunk.h"
#include "support/AudioThreadWaits.h"
#include "support/Hammer.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace {

struct DrawRequests {
    std::atomic<int> count{0};
    static void Queue(void* handle) { static_cast<DrawRequests*>(handle)->count.fetch_add(1); }
};

class Lv2Hammer : public ::testing::TestWithParam<velqar_test::FactorCase> {};

TEST_P(Lv2Hammer, RunNeverWaitsNorAllocates) {
    velqar_test::TempDataHome home;
    const LV2_Descriptor& descriptor = velqar::lv2::PluginDescriptor();
    // A host that takes requests to draw from run() (as Ardour does) and draws on its own thread.
    DrawRequests requests;
    iplug::Lv2InlineDisplayQueueDraw queueDraw{&requests, &DrawRequests::Queue};
    const LV2_Feature queueDrawFeature{iplug::kLv2InlineDisplayQueueDrawUri, &queueDraw};
    const LV2_Feature* features[] = {&queueDrawFeature, nullptr};
    LV2_Handle handle = descriptor.instantiate(&descriptor, 48000.0, "", features);
    ASSERT_NE(handle, nullptr);
    const auto* display = static_cast<const iplug::Lv2InlineDisplayInterface*>(
        descriptor.extension_data(iplug::kLv2InlineDisplayInterfaceUri));
    ASSERT_NE(display, nullptr);
    auto* wrapper = static_cast<velqar::lv2::VelqarLV2*>(static_cast<iplug::IPlugLV2*>(handle));
    const iplug::Lv2PortLayout layout = wrapper->Layout();
    Velqar& plug = wrapper->Product();

    constexpr int kBlock = 64;
    std::vector<float> controls(static_cast<std::size_t>(layout.NPorts()), 0.0f);
    std::vector<std::vector<float>> audio(6, std::vector<float>(kBlock, 0.0f));
    for (int i = 0; i < layout.nParams; ++i)
        controls[static_cast<std::size_t>(i)] = static_cast<float>(plug.ParamAt(i)->Value());
    controls[static_cast<std::size_t>(kos_mode)] = static_cast<float>(GetParam().osMode);
    controls[static_cast<std::size_t>(layout.Enable())] = 1.0f;
    for (int p = 0; p < layout.NPorts(); ++p) {
        const int a = p - layout.InputLeft();
        const bool isAudio = a >= 0 && a < 6;
        void* data = isAudio ? static_cast<void*>(audio[static_cast<std::size_t>(a)].data())
                             : static_cast<void*>(&controls[static_cast<std::size_t>(p)]);
        descriptor.connect_port(handle, static_cast<uint32_t>(p), data);
    }
    descriptor.activate(handle);
    iplug::IByteChunk state;
    ASSERT_TRUE(plug.GetStateChunk(state));

    velqar_test::ResetAudioCounts();
    bool finite = true;
    const int gainPort = BandParam(0, kFilter_Gain);
    int drawn = 0;
    const auto counts = velqar_test::RunHammered(
        [&](long i) {
            for (std::size_t c = 0; c < 4; ++c) velqar_test::FillTone(audio[c], i);
            // The host's automation: a band gain port in every block.
            controls[static_cast<std::size_t>(gainPort)] = static_cast<float>(i % 13) - 6.0f;
            {
                velqar_test::AudioCall call;
                descriptor.run(handle, kBlock);
            }
            for (std::size_t c = 4; c < 6; ++c) finite = finite && velqar_test::AllFinite(audio[c]);
        },
        [&](long i) {
            velqar_test::HammerStep(plug, i, [&] { plug.SetStateChunk(state, 0); });
            if (requests.count.load() > drawn) {
                drawn = requests.count.load();
                display->render(handle, 200, 100);
            }
        },
        400, 48);
    EXPECT_GE(counts.steps, 48);
    EXPECT_GT(drawn, 0) << "run() asked for no picture";
    EXPECT_TRUE(velqar_test::AudioThreadNeitherWaitedNorAllocated());
    EXPECT_TRUE(finite);
    descriptor.deactivate(handle);
    descriptor.cleanup(handle);
}

INSTANTIATE_TEST_SUITE_P(EveryFactor, Lv2Hammer, ::testing::ValuesIn(velqar_test::kEveryFactor),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
