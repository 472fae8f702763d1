// Cost per host sample of an up-and-down converter pair (one channel), for the
// factors 2 and 4 at 44.1 and 48 kHz, with the oversampler's settings. Printed
// beside libsoxr on the same signal: its very-high-quality setting, and the
// same pass band and about the same stop-band depth as ours.

#include "core/dsp/Oversampler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#ifdef VELQAR_BENCH_SOXR
#include <soxr.h>
#endif

namespace {

// Each timed call carries 512 host-rate samples of one channel, so one benchmark iteration is one
// up-and-down pass over a block of that size.
constexpr int kBlock = 512;

// The signal is 64 blocks long (32,768 samples), so the read position can wrap back to the start
// without ever running past the end.
std::vector<double> TestSignal(double fs) {
    std::vector<double> v(kBlock * 64);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = 0.5 * std::sin(2.0 * std::numbers::pi * 997.0 * static_cast<double>(i) / fs) +
               0.25 * std::sin(2.0 * std::numbers::pi * 15013.0 * static_cast<double>(i) / fs);
    return v;
}

// The rate counter divides by the elapsed time and the invert flips it. For example, 1,000
// iterations of 512 samples in 5.12 ms give 5.12e-3 / (512,000 × 1e-9) = 10 ns per host sample.
void SetCounters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["ns/sample"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBlock) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void OversamplerPair(benchmark::State& state) {
    const double fs = static_cast<double>(state.range(0));
    const int factor = static_cast<int>(state.range(1));
    Oversampler os;
    os.Build(factor, 4, fs, kBlock, 1, 1, 1);
    const std::vector<double> signal = TestSignal(fs);
    std::size_t pos = 0;
    for (auto _ : state) {
        const int n = os.UpConvert(0, signal.data() + pos, kBlock);
        // The copy is part of each timed pass, in place of the work that runs at the raised rate.
        // The down stage then takes the n samples that the up stage produced.
        std::copy(os.UpOutput(0), os.UpOutput(0) + n, os.OutputBuffer(0));
        benchmark::DoNotOptimize(os.DownConvert(0, n));
        benchmark::DoNotOptimize(os.DownOutput(0)[0]);
        pos = (pos + kBlock) % signal.size();
    }
    SetCounters(state);
    // The latency is read after the loop from the built oversampler and is reported only as a
    // label.
    state.SetLabel("latency " + std::to_string(os.Latency()) + " samples");
}
BENCHMARK(OversamplerPair)->ArgsProduct({{44100, 48000}, {2, 4}})->ArgNames({"fs", "factor"});

#ifdef VELQAR_BENCH_SOXR
// mode 0: SOXR_VHQ as it comes; mode 1: our pass band and about 136 dB.
void SoxrPair(benchmark::State& state) {
    const double fs = static_cast<double>(state.range(0));
    const int factor = static_cast<int>(state.range(1));
    const bool matched = state.range(2) != 0;
    soxr_quality_spec_t q = soxr_quality_spec(SOXR_VHQ, 0);
    if (matched) {
        q.precision = 23.0; // about 138 dB
        // The pass band ends at a fraction of the input Nyquist frequency: at 48 kHz, 0.90 × 24
        // kHz = 21.6 kHz; at 44.1 kHz, 0.97 × 22.05 kHz ≈ 21.4 kHz.
        q.passband_end = 1.0 - (fs > 44100.0 ? 10.0 : 3.0) / 100.0;
        q.stopband_begin = 1.0;
    }
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_runtime_spec_t rt = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_t up = soxr_create(fs, fs * factor, 1, &error, &io, &q, &rt);
    soxr_t down = soxr_create(fs * factor, fs, 1, &error, &io, &q, &rt);
    if (error != nullptr) {
        state.SkipWithError(error);
        return;
    }
    const std::vector<double> signal = TestSignal(fs);
    // Both output buffers hold twice the samples one block should yield, so that each process call
    // has room for whatever it releases.
    std::vector<double> high(static_cast<std::size_t>(kBlock * factor * 2));
    std::vector<double> back(kBlock * 2);
    std::size_t pos = 0;
    for (auto _ : state) {
        std::size_t done = 0;
        std::size_t made = 0;
        soxr_process(up, signal.data() + pos, kBlock, &done, high.data(), high.size(), &made);
        std::size_t made2 = 0;
        // The down converter is given only the `made` samples the up converter just released, so
        // both stages see the same stream that our pair sees.
        soxr_process(down, high.data(), made, &done, back.data(), back.size(), &made2);
        benchmark::DoNotOptimize(back[0]);
        pos = (pos + kBlock) % signal.size();
    }
    SetCounters(state);
    state.SetLabel(matched ? "same band, 138 dB" : "SOXR_VHQ");
    soxr_delete(up);
    soxr_delete(down);
}
BENCHMARK(SoxrPair)->ArgsProduct({{44100, 48000}, {2, 4}, {0, 1}})->ArgNames({"fs", "factor", "matched"});
#endif

} // namespace

BENCHMARK_MAIN();
