// The whole editor (production layout, cairo image back end) on one core, with two active bands: a
// full paint, and one frame of the window's work (an idle tick after 1024 processed samples, then the
// repaint of what changed) with a programme playing and with silence. Reports milliseconds per paint
// or per frame ("ms") and the areas repainted per frame ("areas").
#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "platform/graphics/IGraphicsCairo.h"
#include "tests/support/TempDataHome.h"
#include "tests/support/TestHost.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using iplug::igraphics::IGraphicsCairo;

// A bass line with harmonics, a chord and a noise floor.
class Programme {
public:
    void Fill(std::vector<std::vector<double>>& in, int nFrames, bool silent) {
        in.assign(2, std::vector<double>(static_cast<size_t>(nFrames)));
        if (silent) return;
        constexpr double twoPi = 2.0 * std::numbers::pi;
        for (int i = 0; i < nFrames; ++i, ++mSample) {
            const double t = static_cast<double>(mSample) / 48000.0;
            const double beat = t * 2.0 - std::floor(t * 2.0);
            double s = 0.0;
            for (int h = 1; h <= 6; ++h) s += 0.25 / h * std::sin(twoPi * 55.0 * h * t) * std::exp(-3.0 * beat);
            for (double f : {220.0, 277.18, 329.63}) s += 0.06 * std::sin(twoPi * f * t + f);
            mSeed = mSeed * 1664525u + 1013904223u;
            s += 0.004 * (static_cast<double>(mSeed >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0);
            in[0][static_cast<size_t>(i)] = s;
            in[1][static_cast<size_t>(i)] = 0.9 * s;
        }
    }

private:
    int64_t mSample = 0;
    uint32_t mSeed = 12345u;
};

struct Editor {
    velqar_test::TempDataHome home;
    velqar_test::TestHost host;
    IGraphicsCairo* g = nullptr;
    Programme programme;
    std::vector<std::vector<double>> in, out;

    Editor(int width, int height) {
        host.Create();
        host.Setup(48000.0, 512);
        Velqar& plug = host.Plug();
        plug.InstallEditorCallbacks();
        const double bands[][2] = {
            {13 + 13 * 1 + kFilter_Active, 2},        {13 + 13 * 1 + kFilter_Gain, 5.0},
            {13 + 13 * 1 + kFilter_Threshold, -30.0}, {13 + 13 * 4 + kFilter_Active, 1},
            {13 + 13 * 4 + kFilter_Gain, -6.0},       {kCurrentFilterNr, 1},
            {kGuiWidth, static_cast<double>(width)}, {kGuiHeight, static_cast<double>(height)},
        };
        for (const auto& p : bands) {
            const int idx = static_cast<int>(p[0]);
            host.Automate(idx, plug.GetParam(idx)->ToNormalized(p[1]));
        }
        plug.Settings().guiWidth = width;
        plug.Settings().guiHeight = height;
        plug.OpenEditor(nullptr);
        g = dynamic_cast<IGraphicsCairo*>(plug.GetEditor());
        for (int i = 0; i < 200; ++i) Frame(false);
    }
    ~Editor() { host.Plug().CloseEditor(); }

    // 1024 samples, the idle tick and the repaint of what changed; returns the areas repainted.
    size_t Frame(bool silent) {
        for (int b = 0; b < 2; ++b) {
            programme.Fill(in, 512, silent);
            host.Process(in, out, 512);
        }
        host.Plug().OnIdleTick();
        return g->DrawDirty().size();
    }
};

void BM_FullPaint(benchmark::State& state) {
    Editor e(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    long paints = 0;
    for (auto _ : state) {
        e.g->Draw();
        ++paints;
    }
    state.counters["ms"] = benchmark::Counter(static_cast<double>(paints) * 1e-3,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Frames(benchmark::State& state, bool silent) {
    Editor e(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Silence long enough for the analyser and the meters to settle.
    if (silent)
        for (int i = 0; i < 1000; ++i) e.Frame(true);
    long frames = 0;
    size_t areas = 0;
    for (auto _ : state) {
        areas += e.Frame(silent);
        ++frames;
    }
    state.counters["areas"] = static_cast<double>(areas) / static_cast<double>(frames);
    state.counters["ms"] = benchmark::Counter(static_cast<double>(frames) * 1e-3,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FramePlaying(benchmark::State& state) {
    Frames(state, false);
}
void BM_FrameSilent(benchmark::State& state) {
    Frames(state, true);
}

} // namespace

BENCHMARK(BM_FullPaint)->Args({1364, 734})->Args({2000, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePlaying)->Args({1364, 734})->Args({2000, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameSilent)->Args({1364, 734})->Args({2000, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
