// The spectrum display painted by the cairo image back end on one core: three spectra with max-hold, the
// delta, five EQ curves with range areas, eight band curves and the handles, at the design size and at
// 2000 x 1000, with the EQ curves unchanged since the last paint and with them moving; and the
// spectrogram's row update. Reports the milliseconds per paint ("ms") and the
// allocations per paint after the first paint at a size ("allocs", counted at operator new); "best" is
// the fastest single paint, the figure to read on a loaded machine.
#include "editor/EditorStyles.h"
#include "platform/graphics/IGraphicsCairo.h"
#include "spectrum/IVSpectrumControlExt.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/SpectrumBandStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <vector>

namespace {

using namespace iplug::igraphics;

constexpr float kRate = 48000.f;

class NoParams : public iplug::IEditorDelegate {
public:
    NoParams() : iplug::IEditorDelegate(0) {}
};

// Eight peaking bands from their analog prototypes, tabulated once over log frequency: the benchmark
// measures the display's painting, not the plug-in's response evaluation.
struct Bands : velqar_test::SpectrumBandStore {
    Bands() {
        for (size_t i = 0; i < 8; ++i) {
            active[i] = 2;
            type[i] = 1;
            channel[i] = static_cast<int>(i % 5);
            freq[i] = 40.0 * std::pow(2.4, static_cast<double>(i));
            gain[i] = (i % 2 ? 6.0 : -4.0);
            q[i] = 1.2;
            level[i] = -18.0;
            threshold[i] = -24.0;
            reduction[i] = {-3.0, -5.0};
        }
    }
    static constexpr int kTable = 1024;
    std::array<std::array<float, kTable>, 9> table{}; // per band, then the sum
    std::array<std::array<float, kTable>, 2> range{}; // range start, range end of the sum

    void Tabulate() {
        for (int i = 0; i < kTable; ++i) {
            const float f = std::pow(10.f, 1.f + 3.4f * static_cast<float>(i) / (kTable - 1));
            for (int b = 0; b < 8; ++b) table[static_cast<size_t>(b)][static_cast<size_t>(i)] = Analog(0, f, b);
            table[8][static_cast<size_t>(i)] = Analog(0, f, -1);
            range[0][static_cast<size_t>(i)] = Analog(1, f, -1);
            range[1][static_cast<size_t>(i)] = Analog(2, f, -1);
        }
    }
    // Added to the summed curve: a change of it moves the EQ curves, as a gain reduction does.
    float shift = 0.f;
    float Response(int command, float f, int band) const {
        if (command >= 3 || f < 0) return 0.f;
        const int i = std::clamp(static_cast<int>((std::log10(f) - 1.f) / 3.4f * (kTable - 1)), 0, kTable - 1);
        if (command == 0) return table[static_cast<size_t>(band < 0 ? 8 : band)][static_cast<size_t>(i)] + (band < 0 ? shift : 0.f);
        return range[static_cast<size_t>(command - 1)][static_cast<size_t>(i)];
    }
    float Analog(int command, float f, int band) const {
        if (command >= 3 || f < 0) return 0.f;
        double sum = 0.0;
        for (size_t i = 0; i < 8; ++i) {
            if (band >= 0 && static_cast<int>(i) != band) continue;
            const double g = command == 2 ? gain[i] - 6.0 : gain[i].Get();
            const double A = std::pow(10.0, g / 40.0), w = f / freq[i];
            const std::complex<double> s(0.0, w);
            const std::complex<double> h = (s * s + s * (A / q[i]) + 1.0) / (s * s + s / (A * q[i]) + 1.0);
            sum += 20.0 * std::log10(std::abs(h));
        }
        return static_cast<float>(sum);
    }
};

struct Scene {
    NoParams plug;
    Bands bands;
    IGraphicsCairo g;
    IVSpectrumControlExt* d = nullptr;

    Scene(int width, int height, const IRECT& bounds, bool spectrogram) : g(plug, width, height, 1.f) {
        velqar::editor::UseEmbeddedResources(g);
        velqar::editor::LoadEditorFonts(g);
        g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
        bands.Tabulate();
        SpectrumBandLink link = bands.Link(3);
        auto response = [this](Velqar*, SpectrumReponseCommand cmd, float f, float, int, int band) {
            return bands.Response(cmd, f, band);
        };
        d = g.Attach(std::make_unique<IVSpectrumControlExt>(1, bounds, std::vector<int>{}, response, nullptr,
                                                            nullptr, &link, nullptr, "IVSpectrumControlQV1",
                                                            velqar::editor::kSpectrumStyle, true, false, kRate, 4096),
                     6);
        d->SetTargetAndDrawRECTs(bounds);
        auto& s = d->Settings();
        s.grid = true;
        s.showChannel = {true, true, true};
        s.showMax = true;
        s.showDelta = true;
        s.showCurve = {true, true, true, true, true};
        s.showPreFilterCurves = true;
        s.showSpectrogram = spectrogram;
        s.curveStyle = 1;
        d->SetChannelColor(0, IColor(255, 70, 70, 70));
        d->SetChannelColor(1, IColor(255, 100, 127, 100));
        d->SetChannelColor(2, IColor(255, 100, 100, 127));
        d->SelectAnalyzerChannels();
        d->ApplySpectrogramTimes();
        // A programme in the analyser: partials and noise.
        SpectrumDataFrame frame;
        frame.Complete(kRate);
        uint64_t noise = 1;
        for (int n = 0; n < 20; ++n) {
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < SpectrumDataFrame::kSamples; ++i) {
                    noise = noise * 6364136223846793005ull + 1442695040888963407ull;
                    const float t = static_cast<float>(n * SpectrumDataFrame::kSamples + i) / kRate;
                    frame.samples[c][i] = 0.2f * std::sin(6.2831853f * 220.f * t) +
                                          0.05f * std::sin(6.2831853f * 3500.f * t) * static_cast<float>(c + 1) +
                                          0.01f * (static_cast<float>(noise >> 40) / 16777216.f - 0.5f);
                }
            d->OnMsgFromDelegate(0, sizeof(frame), &frame);
        }
    }
};

// eqMoves: the summed EQ curves move before every paint (else only the spectra are painted again and the
// EQ curves come from their kept layer, as between two analyser frames while no band moves).
void PaintDisplay(benchmark::State& state, int width, int height, const IRECT& bounds, bool eqMoves) {
    Scene scene(width, height, bounds, false);
    scene.g.Draw(); // the first paint at this size sizes every buffer
    const velqar_test::AllocationCount count;
    long paints = 0;
    double best = 1e9;
    for (auto _ : state) {
        if (eqMoves) scene.bands.shift = scene.bands.shift == 0.f ? 0.25f : 0.f;
        const auto t0 = std::chrono::steady_clock::now();
        scene.g.Draw();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        ++paints;
    }
    state.counters["best"] = best;
    state.counters["allocs"] = static_cast<double>(count.Allocations()) / static_cast<double>(paints);
    state.counters["ms"] = benchmark::Counter(static_cast<double>(paints) * 1e-3,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DisplayDesignSize(benchmark::State& state) {
    PaintDisplay(state, 1364, 734, IRECT(92, 84, 1266, 428), false);
}
void BM_Display2000x1000(benchmark::State& state) {
    PaintDisplay(state, 2000, 1000, IRECT(92, 84, 1902, 694), false);
}
void BM_DisplayDesignSizeEqMoves(benchmark::State& state) {
    PaintDisplay(state, 1364, 734, IRECT(92, 84, 1266, 428), true);
}
void BM_Display2000x1000EqMoves(benchmark::State& state) {
    PaintDisplay(state, 2000, 1000, IRECT(92, 84, 1902, 694), true);
}

void BM_SpectrogramRow(benchmark::State& state) {
    Scene scene(1364, 734, IRECT(92, 84, 1266, 428), true);
    IVSpectrumControlExt& d = *scene.d;
    const float* post = d.Analyzer().Smoothed(2);
    const int K = d.Analyzer().Bins();
    d.DrawSpectrogram(scene.g, post, K, 4, false, 12.f, -144.f, 0.f, true);
    const velqar_test::AllocationCount count;
    long rows = 0;
    for (auto _ : state) {
        d.DrawSpectrogram(scene.g, post, K, 4, false, 12.f, -144.f, 0.f, true);
        ++rows;
    }
    state.counters["allocs"] = static_cast<double>(count.Allocations()) / static_cast<double>(rows);
    state.counters["ms"] = benchmark::Counter(static_cast<double>(rows) * 1e-3,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_DisplayDesignSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Display2000x1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayDesignSizeEqMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Display2000x1000EqMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectrogramRow)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
