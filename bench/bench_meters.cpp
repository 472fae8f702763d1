// The main meters at 48 kHz in 512-sample blocks: meter 1 on the input and meter 2 on the output
// ("In/Out"), or both on the input ("In L/R", "In M/S"), for each "Main Meter Mode". The feed is
// either sample by sample or a block at a time, as the audio block runs it. Reports the real-time
// factor (seconds of audio per second of CPU) as "rt_factor".
#include "core/dsp/LevelMeter.h"
#include "core/dsp/MainMeterFeed.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

void BM_MainMeters(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const int channelMode = static_cast<int>(state.range(1));
    const bool blockFeed = state.range(2) != 0;
    LevelMeter meter1, meter2;
    PeakHold clip1, clip2;
    for (LevelMeter* m : {&meter1, &meter2}) m->SetMode(mode, kRate);
    for (PeakHold* c : {&clip1, &clip2}) MainMeters::SetupClipHold(*c, kRate);
    MainMeters meters{meter1, meter2, clip1, clip2};

    // Programme at about -12 dBFS: a few partials and some noise; the output a little lower.
    const int length = 64 * kBlock;
    std::vector<double> in[2], out[2];
    std::uint64_t noise = 1;
    for (int c = 0; c < 2; ++c) {
        in[c].resize(length);
        out[c].resize(length);
    }
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c) {
            noise = noise * 6364136223846793005ull + 1442695040888963407ull;
            const double n = static_cast<double>(noise >> 11) * 0x1.0p-53 - 0.5;
            in[c][i] = 0.1 * std::sin(0.013 * i * (c + 1)) + 0.08 * std::sin(0.21 * i) + 0.1 * n;
            out[c][i] = 0.8 * in[c][i];
        }

    int pos = 0;
    for (auto _ : state) {
        const double* l = in[0].data() + pos;
        const double* r = in[1].data() + pos;
        const double* ol = out[0].data() + pos;
        const double* orr = out[1].data() + pos;
        if (blockFeed) {
            meters.FeedBlock(channelMode, l, r, ol, orr, kBlock);
        } else {
            for (int i = 0; i < kBlock; ++i) meters.FeedInput(channelMode, l[i], r[i]);
            for (int i = 0; i < kBlock; ++i) meters.FeedOutput(channelMode, ol[i], orr[i]);
        }
        benchmark::DoNotOptimize(meter1.Reading());
        benchmark::DoNotOptimize(meter2.Reading());
        pos = (pos + kBlock) % length;
    }
    state.counters["rt_factor"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate,
                                                     benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_MainMeters)
    ->ArgNames({"mode", "channels", "block"})
    ->ArgsProduct({{LevelMeter::kPeak, LevelMeter::kRms, LevelMeter::kEbuMomentary, LevelMeter::kEbuShortTerm,
                    LevelMeter::kVu},
                   {MainMeters::kInOut, MainMeters::kInMidSide},
                   {0, 1}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
