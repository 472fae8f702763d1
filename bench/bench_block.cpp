// The whole audio block at 48 kHz, stereo, 512-sample blocks: all bands off, the factory preset
// "5 Band Dyn", eight working dynamic bands, and all bands off with an editor open (analyser
// frames and refresh flags), each with "OS Mode" Off, 2x and 4x. Reports the real-time factor
// (seconds of audio per second of CPU) as "rt_factor". The input is the programme below, or
// silence (input:1), or white noise at -12 dBFS RMS (input:2): silence must cost no more than signal.
#include "core/Velqar.h"
#include "tests/support/TempDataHome.h"
#include "tests/support/TestHost.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

enum Setting : int { kAllOff, kFiveBandDyn, kEightDynamic, kAllOffEditorOpen };

// An editor that shows nothing; the analyser frames it is sent are dropped by the queue when full.
class BlankEditor : public iplug::IEditorView {
public:
    void SetParameterValueFromDelegate(int, double) override {}
    void SendControlValueFromDelegate(int, double) override {}
    void SendControlMsgFromDelegate(int, int, int, const void*) override {}
};

void Configure(velqar_test::TestHost& host, int setting) {
    Velqar& plug = host.Plug();
    auto set = [&](int idx, double plain) { host.Automate(idx, plug.GetParam(idx)->ToNormalized(plain)); };
    if (setting == kFiveBandDyn) {
        for (const auto& record : plug.Presets().factoryPresets) {
            if (record->name != "5 Band Dyn") continue;
            plug.CopyPresetToSlot(*record, 0);
            plug.RestorePreset(0);
        }
    } else if (setting == kAllOffEditorOpen) {
        plug.SetEditorFactory([] { return std::make_unique<BlankEditor>(); });
        plug.SetEditorLayout([](iplug::IEditorView&) {});
        plug.OpenEditor(nullptr);
    } else if (setting == kEightDynamic) {
        const double freqs[kNumBands] = {60, 150, 400, 900, 2000, 4000, 8000, 14000};
        for (int b = 0; b < kNumBands; ++b) {
            set(BandParam(b, kFilter_Type), 1);
            set(BandParam(b, kFilter_Freq), freqs[b]);
            set(BandParam(b, kFilter_Threshold), -40.0);
            set(BandParam(b, kFilter_Ratio), 4.0);
            set(BandParam(b, kFilter_Active), 2);
        }
    }
}

void BM_AudioBlock(benchmark::State& state) {
    velqar_test::TempDataHome home;
    velqar_test::TestHost host;
    if (!host.Create()) {
        state.SkipWithError("no instance");
        return;
    }
    host.Setup(kRate, kBlock, 2, 2);
    Configure(host, static_cast<int>(state.range(0)));
    host.Automate(kos_mode, static_cast<double>(state.range(1)) / 2.0);

    // Programme at about -12 dBFS: a few partials and some noise.
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0.0, 0.05);
    const int length = 64 * kBlock;
    std::vector<std::vector<double>> in(2, std::vector<double>(length));
    const int input = static_cast<int>(state.range(2));
    std::normal_distribution<double> white(0.0, 0.25);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            in[c][i] = input == 1 ? 0.0
                       : input == 2
                           ? white(rng)
                           : 0.1 * std::sin(0.013 * i * (c + 1)) + 0.08 * std::sin(0.21 * i) + noise(rng);
    std::vector<std::vector<double>> out(2, std::vector<double>(kBlock));
    std::vector<double> silence(kBlock, 0.0);

    int pos = 0;
    for (auto _ : state) {
        double* ins[4] = {in[0].data() + pos, in[1].data() + pos, silence.data(), silence.data()};
        double* outs[2] = {out[0].data(), out[1].data()};
        host.Plug().ProcessBuffers(ins, outs, kBlock);
        benchmark::DoNotOptimize(out[0][kBlock - 1]);
        pos = (pos + kBlock) % length;
    }
    state.counters["rt_factor"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate,
                                                     benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_AudioBlock)
    ->ArgNames({"setting", "os_mode", "input"})
    ->ArgsProduct({{kAllOff, kFiveBandDyn, kEightDynamic, kAllOffEditorOpen}, {0, 1, 2}, {0}})
    ->Unit(benchmark::kMicrosecond);
// Silence against noise through the factory preset "5 Band Dyn" and eight working dynamic bands.
BENCHMARK(BM_AudioBlock)
    ->ArgNames({"setting", "os_mode", "input"})
    ->ArgsProduct({{kFiveBandDyn, kEightDynamic}, {0, 2}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
