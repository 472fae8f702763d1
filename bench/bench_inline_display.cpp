// What one render of the LV2 inline display costs the host's user-interface thread, at the sizes of
// Ardour's mixer strip: 100 x 50 and 200 x 100. The instance holds four bands (a low cut, a shelf, a
// dynamic peak pulled down by a tone, a band on the mid channel alone), so that two curves are read
// and the dynamic band is at a gain of its own. The interface is reached through extension_data and
// called as a host calls it.
#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "formats/lv2/VelqarLv2.h"
#include "platform/lv2/IPlugLV2.h"
#include "platform/lv2/Lv2InlineDisplay.h"
#include "tests/support/TempDataHome.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct Instance {
    static constexpr int kBlock = 512;
    const LV2_Descriptor& descriptor = velqar::lv2::PluginDescriptor();
    LV2_Handle handle = nullptr;
    std::vector<float> controls;
    std::vector<std::vector<float>> audio;

    Instance() {
        handle = descriptor.instantiate(&descriptor, 48000.0, "", nullptr);
        auto* wrapper = static_cast<iplug::IPlugLV2*>(handle);
        const iplug::Lv2PortLayout layout = wrapper->Layout();
        controls.assign(static_cast<std::size_t>(layout.NPorts()), 0.0f);
        for (int i = 0; i < layout.nParams; ++i)
            controls[static_cast<std::size_t>(i)] = static_cast<float>(wrapper->Plug().GetParam(i)->GetDefault());
        controls[static_cast<std::size_t>(layout.Enable())] = 1.0f;
        audio.assign(6, std::vector<float>(kBlock, 0.0f));
        for (int p = 0; p < layout.NPorts(); ++p) {
            const int a = p - layout.InputLeft();
            descriptor.connect_port(handle, static_cast<uint32_t>(p),
                                    a >= 0 && a < 6 ? static_cast<void*>(audio[static_cast<std::size_t>(a)].data())
                                                    : static_cast<void*>(&controls[static_cast<std::size_t>(p)]));
        }
        const auto set = [&](int band, int offset, float value) {
            controls[static_cast<std::size_t>(BandParam(band, offset))] = value;
        };
        controls[kos_mode] = 0.0f;
        set(0, kFilter_Active, 1.0f); // low cut 12 at 40 Hz
        set(0, kFilter_Type, 4.0f);
        set(0, kFilter_Freq, 40.0f);
        set(1, kFilter_Active, 1.0f); // low shelf +3 dB at 150 Hz
        set(1, kFilter_Gain, 3.0f);
        set(2, kFilter_Active, 2.0f); // dynamic peak at 1 kHz
        set(2, kFilter_Freq, 1000.0f);
        set(2, kFilter_Threshold, -40.0f);
        set(2, kFilter_MaxGR, -12.0f);
        set(3, kFilter_Active, 1.0f); // peak on the mid channel
        set(3, kFilter_Source, 3.0f);
        set(3, kFilter_Gain, -4.0f);
        descriptor.activate(handle);
        for (int b = 0; b < 50; ++b) {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kBlock; ++i)
                    audio[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
                        0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * (b * kBlock + i) / 48000.0));
            descriptor.run(handle, kBlock);
        }
    }
    ~Instance() { descriptor.cleanup(handle); }
};

void BM_InlineDisplayRender(benchmark::State& state) {
    velqar_test::TempDataHome home;
    Instance instance;
    const auto* display = static_cast<const iplug::Lv2InlineDisplayInterface*>(
        instance.descriptor.extension_data(iplug::kLv2InlineDisplayInterfaceUri));
    const auto width = static_cast<uint32_t>(state.range(0));
    const auto height = static_cast<uint32_t>(state.range(1));
    for (auto _ : state) {
        iplug::Lv2InlineDisplayImage* image = display->render(instance.handle, width, height);
        benchmark::DoNotOptimize(image->data);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InlineDisplayRender)->Args({100, 50})->Args({200, 100})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
