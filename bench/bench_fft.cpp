// The shared FFT at 1024 to 65536 points (complex and real, float and double) beside FFTW3 on the same
// data, and one frame of the spectrum display's analyser engine at each resolution.

#include "numeric/Fft.h"
#include "spectrum/SpectrumAnalyzerEngine.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <random>
#include <vector>

namespace {

template <typename T> std::vector<T> Noise(std::size_t count) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<T> v(count);
    for (T& x : v) x = static_cast<T>(dist(rng));
    return v;
}

template <typename T> void OursComplex(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<T> data = Noise<T>(2 * static_cast<std::size_t>(n));
    velqar::numeric::ComplexFft(data.data(), n, 1);
    for (auto _ : state) {
        velqar::numeric::ComplexFft(data.data(), n, 1);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
}

template <typename T> void OursReal(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<T> data = Noise<T>(static_cast<std::size_t>(n) + 2);
    velqar::numeric::RealFft(data.data(), n, 1);
    for (auto _ : state) {
        velqar::numeric::RealFft(data.data(), n, 1);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
}

// FFTW plans made with FFTW_MEASURE, in place, as our transforms are.
void FftwComplexDouble(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto* data = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * n));
    fftw_plan plan = fftw_plan_dft_1d(n, data, data, FFTW_BACKWARD, FFTW_MEASURE);
    const std::vector<double> noise = Noise<double>(2 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) data[i][0] = noise[2 * i], data[i][1] = noise[2 * i + 1];
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(data);
}

void FftwComplexFloat(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto* data = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * n));
    fftwf_plan plan = fftwf_plan_dft_1d(n, data, data, FFTW_BACKWARD, FFTW_MEASURE);
    const std::vector<float> noise = Noise<float>(2 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) data[i][0] = noise[2 * i], data[i][1] = noise[2 * i + 1];
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(data);
}

void FftwRealDouble(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto* data = static_cast<double*>(fftw_malloc(sizeof(double) * (n + 2)));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, data, reinterpret_cast<fftw_complex*>(data), FFTW_MEASURE);
    const std::vector<double> noise = Noise<double>(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) data[i] = noise[i];
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(data);
}

void FftwRealFloat(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto* data = static_cast<float*>(fftwf_malloc(sizeof(float) * (n + 2)));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, data, reinterpret_cast<fftwf_complex*>(data), FFTW_MEASURE);
    const std::vector<float> noise = Noise<float>(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) data[i] = noise[i];
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(data);
}

} // namespace

#define VELQAR_FFT_SIZES RangeMultiplier(2)->Range(1024, 65536)

BENCHMARK(OursComplex<double>)->VELQAR_FFT_SIZES;
BENCHMARK(FftwComplexDouble)->VELQAR_FFT_SIZES;
BENCHMARK(OursComplex<float>)->VELQAR_FFT_SIZES;
BENCHMARK(FftwComplexFloat)->VELQAR_FFT_SIZES;
BENCHMARK(OursReal<double>)->VELQAR_FFT_SIZES;
BENCHMARK(FftwRealDouble)->VELQAR_FFT_SIZES;
BENCHMARK(OursReal<float>)->VELQAR_FFT_SIZES;
BENCHMARK(FftwRealFloat)->VELQAR_FFT_SIZES;
// One analyser frame of three channels (the display's case) at each resolution.
void AnalyzerFrame(benchmark::State& state) {
    SpectrumAnalyzerEngine engine;
    engine.SetSampleRate(192000.0f);
    engine.SetAttackTime(5.0f);
    engine.SetReleaseTime(80.0f);
    engine.Configure(3, 1024, static_cast<int>(state.range(0)));
    for (int c = 0; c < 3; ++c) engine.SetChannelEnabled(c, true);
    engine.SetDeltaEnabled(true);
    engine.SetDeltaCap(true);
    const std::vector<float> noise = Noise<float>(1024);
    for (auto _ : state) {
        for (int c = 0; c < 3; ++c) std::copy(noise.begin(), noise.end(), engine.NewestBlock(c));
        engine.AnalyzeFrame(0.0f, 0.0f);
        benchmark::DoNotOptimize(engine.Smoothed(0));
    }
}
BENCHMARK(AnalyzerFrame)->Arg(4096)->Arg(8192)->Arg(16384)->Arg(32768)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
