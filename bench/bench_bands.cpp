// Band processing cost at 48 kHz, stereo, without oversampling: one band and
// eight bands of each kind, run the way the audio block runs them (every band
// per sample, in band order, each feeding the next). Reports the time per
// stereo sample and the real-time factor (seconds of audio per second of CPU).
//
// Dynamic bands are measured three ways: working (a threshold of -40 dB, so
// the gain computer moves the filter on every sample, detecting on the band's
// own input through its detector filter), idle (the default threshold of
// 0 dB, never reached by the -12 dBFS programme) and working on a side chain.
#include "core/dsp/BandProcessor.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr std::size_t kBlock = 4096;

enum Variant : int {
    kOff,
    kStaticPeak,
    kStaticShelf,
    kDynamicPeak,
    kDynamicShelf,
    kDynamicPeakIdle,
    kDynamicPeakSideChain,
    kLowCut6,
    kLowCut12,
    kLowCut24,
    kLowCut48,
    kHighCut6,
    kHighCut12,
    kHighCut24,
    kHighCut48,
};

struct Program {
    std::array<BandProcessor, 8> bands;
    int count = 1;
    bool active = true;
    bool isStatic = true;
    bool sideChain = false;
    std::vector<double> left, right, scLeft, scRight;
};

std::unique_ptr<Program> MakeProgram(Variant v, int count) {
    auto p = std::make_unique<Program>();
    p->count = count;
    p->active = v != kOff;
    p->isStatic =
        v != kDynamicPeak && v != kDynamicShelf && v != kDynamicPeakIdle && v != kDynamicPeakSideChain;
    p->sideChain = v == kDynamicPeakSideChain;
    const double threshold = v == kDynamicPeakIdle ? 0.0 : -40.0;
    int type = BandProcessor::kPeak;
    switch (v) {
    case kStaticShelf:
    case kDynamicShelf:
        type = BandProcessor::kLowShelf;
        break;
    case kLowCut6:
        type = BandProcessor::kLowCut6;
        break;
    case kLowCut12:
        type = BandProcessor::kLowCut12;
        break;
    case kLowCut24:
        type = BandProcessor::kLowCut24;
        break;
    case kLowCut48:
        type = BandProcessor::kLowCut48;
        break;
    case kHighCut6:
        type = BandProcessor::kHighCut6;
        break;
    case kHighCut12:
        type = BandProcessor::kHighCut12;
        break;
    case kHighCut24:
        type = BandProcessor::kHighCut24;
        break;
    case kHighCut48:
        type = BandProcessor::kHighCut48;
        break;
    default:
        break;
    }
    const double freqs[8] = {50, 150, 300, 800, 1500, 3000, 5000, 10000};
    for (int i = 0; i < 8; ++i) {
        BandProcessor& b = p->bands[static_cast<std::size_t>(i)];
        b.Prepare(kRate);
        // Threshold low enough that a dynamic band works on most samples.
        b.Configure(threshold, 3, 5, 80, -12, type, freqs[i], 0.9, i % 2 ? 4.0 : -4.0);
    }
    // A programme-like signal: a few partials plus noise around -12 dBFS.
    p->left.resize(kBlock);
    p->right.resize(kBlock);
    p->scLeft.resize(kBlock);
    p->scRight.resize(kBlock);
    unsigned seed = 12345;
    for (std::size_t i = 0; i < kBlock; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        const double t = static_cast<double>(i) / kRate;
        const double s = 0.15 * std::sin(2 * 3.141592653589793 * 110 * t) +
                         0.08 * std::sin(2 * 3.141592653589793 * 2300 * t) + 0.05 * noise;
        p->left[i] = s;
        p->right[i] = 0.8 * s + 0.02 * noise;
        p->scLeft[i] = 0.3 * std::sin(2 * 3.141592653589793 * 60 * t) + 0.1 * noise;
        p->scRight[i] = p->scLeft[i];
    }
    return p;
}

void Run(Program& p, double& sink) {
    const int count = p.count;
    for (std::size_t i = 0; i < kBlock; ++i) {
        double x = p.left[i], y = p.right[i];
        if (p.active) {
            for (int b = 0; b < count; ++b) {
                BandProcessor& band = p.bands[static_cast<std::size_t>(b)];
                const double dx = p.sideChain ? p.scLeft[i] : x;
                const double dy = p.sideChain ? p.scRight[i] : y;
                const BandProcessor::Output o =
                    band.ProcessSample(x, y, dx, dy, BandProcessor::kAll, p.isStatic, false, !p.sideChain);
                x = o.a;
                y = o.b;
            }
        }
        sink += x + y;
    }
}

void BM_Bands(benchmark::State& state, Variant variant, int bands) {
    auto p = MakeProgram(variant, bands);
    double sink = 0.0;
    // Let the gain smoothing settle (one second) before timing.
    for (int i = 0; i < static_cast<int>(kRate / kBlock) + 1; ++i) Run(*p, sink);
    for (auto _ : state) {
        Run(*p, sink);
        benchmark::DoNotOptimize(sink);
    }
    const double samples = static_cast<double>(state.iterations()) * kBlock;
    // Seconds per stereo sample (printed with an SI prefix, e.g. 63.3n = 63.3 ns).
    state.counters["per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(samples / kRate, benchmark::Counter::kIsRate);
}

const char* const kNames[] = {"off",
                              "static_peak",
                              "static_shelf",
                              "dynamic_peak",
                              "dynamic_shelf",
                              "dynamic_peak_idle",
                              "dynamic_peak_sidechain",
                              "lc6",
                              "lc12",
                              "lc24",
                              "lc48",
                              "hc6",
                              "hc12",
                              "hc24",
                              "hc48"};

void Register() {
    for (int bands : {1, 8}) {
        for (int v = kOff; v <= kHighCut48; ++v) {
            const std::string name = std::string("Bands") + std::to_string(bands) + "/" + kNames[v];
            benchmark::RegisterBenchmark(name.c_str(), [v, bands](benchmark::State& st) {
                BM_Bands(st, static_cast<Variant>(v), bands);
            });
        }
    }
}

const int kRegistered = (Register(), 0);

} // namespace

BENCHMARK_MAIN();
