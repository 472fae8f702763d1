// Silence after a burst against silence from the start, at 48 kHz, stereo, 512-sample blocks: a
// block of silence must cost the same whatever came before it, so nothing that a burst leaves in
// the band filters, detectors, meters, loudness matcher or converters may decay into subnormal
// numbers. Each run makes an instance with one of the settings below and feeds it its history
// (silence or 0.2 s of noise at -6 dBFS, then silence up to the window; not timed), then times
// the window: 2 s of silence starting `after` seconds after the burst. Reports the real-time factor
// as "rt_factor" and, on x86, "subnormal_blocks": the blocks of the window in which the processor
// met a subnormal operand (its sticky denormal flag; call:1 only, as the process call gives the host
// back its own flags), which costs time whatever the machine's load.
//
// call:0 runs the blocks as the format wrappers do (ProcessBuffers: flush-to-zero and
// denormals-are-zero for the call); call:1 runs the block hook directly in the calling thread's
// own floating-point mode, which shows what subnormal numbers would cost.
#include "core/Velqar.h"
#include "tests/support/TempDataHome.h"
#include "tests/support/TestHost.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kBurst = 9600;
constexpr double kWindowSeconds = 2.0;

enum Setting : int { kDynamicLow, kEveryType, kMetersAndLoudness };

// Clears the processor's sticky exception flags; true when a subnormal operand was met since.
#if defined(__SSE__) || defined(__x86_64__)
void ClearFloatingPointFlags() {
    _mm_setcsr(_mm_getcsr() & ~0x3Fu);
}
bool MetSubnormalOperand() {
    return (_mm_getcsr() & 0x2u) != 0;
}
#else
void ClearFloatingPointFlags() {}
bool MetSubnormalOperand() {
    return false;
}
#endif

// The parameters of a setting; "OS Mode" comes from the benchmark's argument.
void Configure(velqar_test::TestHost& host, int setting) {
    Velqar& plug = host.Plug();
    auto set = [&](int idx, double plain) { host.Automate(idx, plug.GetParam(idx)->ToNormalized(plain)); };
    for (int b = 0; b < kNumBands; ++b) {
        if (setting == kDynamicLow) {
            // Dynamic bands low down with fast detectors: slow filter tails, quickly falling detectors.
            set(BandParam(b, kFilter_Type), b % 3);
            set(BandParam(b, kFilter_Freq), 30.0 + 25.0 * b);
            set(BandParam(b, kFilter_Q), 3.0);
            set(BandParam(b, kFilter_Gain), -6.0);
            set(BandParam(b, kFilter_Threshold), -60.0);
            set(BandParam(b, kFilter_Attack), 0.1);
            set(BandParam(b, kFilter_Release), 1.0 + 40.0 * b);
            set(BandParam(b, kFilter_Active), 2);
        } else if (setting == kEveryType) {
            // Static bands of eight types (shelves, peak, cuts of every order), low frequencies.
            const int types[kNumBands] = {0, 1, 2, 4, 6, 7, 8, 10};
            set(BandParam(b, kFilter_Type), types[b]);
            set(BandParam(b, kFilter_Freq), types[b] < 7 ? 35.0 + 10.0 * b : 300.0 + 200.0 * b);
            set(BandParam(b, kFilter_Q), 5.0);
            set(BandParam(b, kFilter_Gain), 6.0);
            set(BandParam(b, kFilter_Active), 1);
        }
    }
    if (setting == kMetersAndLoudness) {
        set(kVarnelLiteMode, 2);
        set(kMainMeterMode, 1);
        set(kMix, 60.0);
        set(BandParam(0, kFilter_Active), 2);
        set(BandParam(0, kFilter_ExtSC), 3);
        set(BandParam(0, kFilter_Threshold), -70.0);
    }
}

void BM_SilenceAfterBurst(benchmark::State& state) {
    const int setting = static_cast<int>(state.range(0));
    const int osMode = static_cast<int>(state.range(1));
    const bool burst = state.range(2) != 0;
    const double after = static_cast<double>(state.range(3));
    const bool direct = state.range(4) != 0;

    std::vector<double> noise(2 * kBurst);
    std::uint32_t seed = 7u;
    for (double& v : noise) {
        seed = seed * 1664525u + 1013904223u;
        v = (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * 0.5;
    }
    std::vector<std::vector<double>> in(4, std::vector<double>(kBlock)), out(2, std::vector<double>(kBlock));
    double* ins[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
    double* outs[2] = {out[0].data(), out[1].data()};

    const int historyBlocks = static_cast<int>((kBurst + after * kRate) / kBlock);
    const int windowBlocks = static_cast<int>(kWindowSeconds * kRate / kBlock);
    long subnormalBlocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        velqar_test::TempDataHome home;
        velqar_test::TestHost host;
        if (!host.Create()) {
            state.SkipWithError("no instance");
            return;
        }
        host.Setup(kRate, kBlock, 4, 2);
        Configure(host, setting);
        host.Automate(kos_mode, osMode / 2.0);
        Velqar& plug = host.Plug();
        auto block = [&] {
            if (direct)
                plug.ProcessBlock(ins, outs, kBlock);
            else
                plug.ProcessBuffers(ins, outs, kBlock);
        };
        for (int b = 0; b < historyBlocks; ++b) {
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < kBlock; ++i) {
                    const int at = b * kBlock + i;
                    in[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
                        burst && at < kBurst ? noise[static_cast<std::size_t>((c % 2) * kBurst + at)] : 0.0;
                }
            block();
        }
        for (auto& ch : in) std::fill(ch.begin(), ch.end(), 0.0);
        state.ResumeTiming();
        for (int b = 0; b < windowBlocks; ++b) {
            ClearFloatingPointFlags();
            block();
            subnormalBlocks += MetSubnormalOperand() ? 1 : 0;
        }
        benchmark::DoNotOptimize(out[0][kBlock - 1]);
    }
    state.counters["rt_factor"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWindowSeconds,
                                                     benchmark::Counter::kIsRate);
    state.counters["subnormal_blocks"] =
        benchmark::Counter(static_cast<double>(subnormalBlocks), benchmark::Counter::kAvgIterations);
}

} // namespace

// Silence from the start (burst:0) and after a burst (burst:1), one and twenty seconds on; call:1
// is the same without the process call's floating-point mode (what subnormal numbers would cost).
BENCHMARK(BM_SilenceAfterBurst)
    ->ArgNames({"setting", "os_mode", "burst", "after", "call"})
    ->ArgsProduct({{kDynamicLow, kEveryType, kMetersAndLoudness}, {0, 2}, {0, 1}, {1, 20}, {0, 1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
