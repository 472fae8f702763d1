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

#include <algorithm>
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

// --- Eight always-working dynamic peak bands against eight plain biquads --------------------------
//
// Eight dynamic peak bands (threshold -50 dB, ratio 4, range -24 dB, so the gain moves on every
// sample and never rests on the range limit) on stereo pink noise at about -12 dBFS, at the
// processing rate of "OS Mode" Off (48 kHz) and 4x (192 kHz), run band-major over 512-sample
// blocks as the audio block runs them ("block") and sample-major through the per-sample step
// ("per_sample"); the baseline is eight plain stereo second-order sections (transposed direct
// form II, doubles, fixed coefficients) on the same signal. "realtime_x" counts seconds of
// 48 kHz audio per second of CPU, so the 4x figures include the four-times work of oversampling.
// The silence cases run the same bands on digital silence: silence must not cost more than noise.

constexpr int kWorkBlock = 512;

enum class Work : int { kPerSample, kBlock, kPlainBiquads };
enum class Signal : int { kPink, kSilence };

struct WorkProgram {
    std::array<BandProcessor, 8> bands;
    struct Section {
        double b0, b1, b2, a1, a2;
        double s1[2] = {0.0, 0.0}, s2[2] = {0.0, 0.0};
    };
    std::array<Section, 8> plain{};
    std::vector<double> left, right;
    std::vector<double> a, b;
    double fs = kRate;
};

// Pink noise from white noise through Paul Kellet's economy filter.
void PinkNoise(std::vector<double>& out, unsigned seed, double gain) {
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    for (double& v : out) {
        seed = seed * 1664525u + 1013904223u;
        const double white = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        v = gain * (b0 + b1 + b2 + white * 0.1848);
    }
}

std::unique_ptr<WorkProgram> MakeWorkProgram(double fs, Signal signal, double thresholdDb) {
    auto p = std::make_unique<WorkProgram>();
    p->fs = fs;
    const double freqs[8] = {60, 150, 400, 900, 2000, 4000, 8000, 14000};
    for (int i = 0; i < 8; ++i) {
        BandProcessor& b = p->bands[static_cast<std::size_t>(i)];
        b.Prepare(fs);
        b.Configure(thresholdDb, 4.0, 5.0, 80.0, -24.0, BandProcessor::kPeak, freqs[i], 0.7, 0.0);
        // The plain sections: peaking designs at +-4 dB, normalised.
        const double w0 = 2.0 * 3.141592653589793 * freqs[i] / fs;
        const double alpha = std::sin(w0) / (2.0 * 0.7);
        const double A = std::pow(10.0, (i % 2 ? 4.0 : -4.0) / 40.0);
        const double a0 = 1.0 + alpha / A;
        WorkProgram::Section& s = p->plain[static_cast<std::size_t>(i)];
        s.b0 = (1.0 + alpha * A) / a0;
        s.b1 = -2.0 * std::cos(w0) / a0;
        s.b2 = (1.0 - alpha * A) / a0;
        s.a1 = s.b1;
        s.a2 = (1.0 - alpha / A) / a0;
    }
    const std::size_t length = static_cast<std::size_t>(fs); // one second
    p->left.assign(length, 0.0);
    p->right.assign(length, 0.0);
    if (signal == Signal::kPink) {
        PinkNoise(p->left, 1u, 0.08);
        PinkNoise(p->right, 2u, 0.08);
    }
    p->a.resize(kWorkBlock);
    p->b.resize(kWorkBlock);
    return p;
}

// One block of kWorkBlock samples from position pos of the signal.
void RunWork(WorkProgram& p, Work work, std::size_t pos, double& sink) {
    std::copy_n(p.left.begin() + static_cast<std::ptrdiff_t>(pos), kWorkBlock, p.a.begin());
    std::copy_n(p.right.begin() + static_cast<std::ptrdiff_t>(pos), kWorkBlock, p.b.begin());
    double* a = p.a.data();
    double* b = p.b.data();
    switch (work) {
    case Work::kPerSample:
        for (int i = 0; i < kWorkBlock; ++i) {
            double x = a[i], y = b[i];
            for (BandProcessor& band : p.bands) {
                const BandProcessor::Output o =
                    band.ProcessSample(x, y, x, y, BandProcessor::kAll, false, false, true);
                x = o.a;
                y = o.b;
            }
            a[i] = x;
            b[i] = y;
        }
        break;
    case Work::kBlock:
        for (BandProcessor& band : p.bands)
            band.ProcessBlock(a, b, nullptr, nullptr, kWorkBlock, BandProcessor::kAll, false, false, true);
        break;
    case Work::kPlainBiquads:
        for (WorkProgram::Section& s : p.plain) {
            for (int c = 0; c < 2; ++c) {
                double* x = c == 0 ? a : b;
                double s1 = s.s1[c], s2 = s.s2[c];
                for (int i = 0; i < kWorkBlock; ++i) {
                    const double in = x[i];
                    const double out = s.b0 * in + s1;
                    s1 = s.b1 * in - s.a1 * out + s2;
                    s2 = s.b2 * in - s.a2 * out;
                    x[i] = out;
                }
                s.s1[c] = s1;
                s.s2[c] = s2;
            }
        }
        break;
    }
    sink += a[kWorkBlock - 1] + b[kWorkBlock - 1];
}

void BM_Work(benchmark::State& state, Work work, int factor, Signal signal, double thresholdDb) {
    auto p = MakeWorkProgram(kRate * factor, signal, thresholdDb);
    double sink = 0.0;
    std::size_t pos = 0;
    const std::size_t length = p->left.size() - kWorkBlock;
    // Half a second to settle the gains before timing.
    for (std::size_t done = 0; done < length / 2; done += kWorkBlock) RunWork(*p, work, done, sink);
    for (auto _ : state) {
        RunWork(*p, work, pos, sink);
        pos += kWorkBlock;
        if (pos > length) pos = 0;
        benchmark::DoNotOptimize(sink);
    }
    const double samples = static_cast<double>(state.iterations()) * kWorkBlock;
    state.counters["realtime_x"] =
        benchmark::Counter(samples / (kRate * factor), benchmark::Counter::kIsRate);
}

void RegisterWork() {
    const struct {
        const char* name;
        Work work;
        Signal signal;
        double thresholdDb;
    } cases[] = {
        {"plain_biquads", Work::kPlainBiquads, Signal::kPink, -50.0},
        {"dynamic_peak_block", Work::kBlock, Signal::kPink, -50.0},
        {"dynamic_peak_per_sample", Work::kPerSample, Signal::kPink, -50.0},
        {"dynamic_peak_block_silence", Work::kBlock, Signal::kSilence, -50.0},
        {"dynamic_peak_per_sample_silence", Work::kPerSample, Signal::kSilence, -50.0},
        // Threshold 0 dB: the noise never reaches it either, so both run the same gain computer.
        {"dynamic_peak_idle_block_noise", Work::kBlock, Signal::kPink, 0.0},
        {"dynamic_peak_idle_block_silence", Work::kBlock, Signal::kSilence, 0.0},
        {"dynamic_peak_idle_per_sample_noise", Work::kPerSample, Signal::kPink, 0.0},
        {"dynamic_peak_idle_per_sample_silence", Work::kPerSample, Signal::kSilence, 0.0},
    };
    for (int factor : {1, 4}) {
        for (const auto& c : cases) {
            const std::string name = std::string("Working8/os") + std::to_string(factor) + "x/" + c.name;
            const Work work = c.work;
            const Signal signal = c.signal;
            const double threshold = c.thresholdDb;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [work, factor, signal, threshold](benchmark::State& st) {
                                             BM_Work(st, work, factor, signal, threshold);
                                         });
        }
    }
}

void Register() {
    RegisterWork();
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
