// The shared FFT at 1024 to 65536 points (complex and real, float and double) beside FFTW3 on the same
// data, and one frame of the spectrum display's analyser engine at each resolution.

#include "numeric/Fft.h"
#include "spectrum/SpectrumAnalyzerEngine.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <random>
#include <vector>

namespace {

// Every call seeds the generator with 1, so each benchmark, and each run, sees the same values for
// a given count and type; the double draw is narrowed for float.
template <typename T> std::vector<T> Noise(std::size_t count) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<T> v(count);
    for (T& x : v) x = static_cast<T>(dist(rng));
    return v;
}

// Times the in-place complex transform of n points, read as 2n interleaved values (real,
// imaginary), the same layout FftwComplex copies into FFTW's arrays.
template <typename T> void OursComplex(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<T> data = Noise<T>(2 * static_cast<std::size_t>(n));
    // One untimed call first, so first-touch costs on the buffer fall outside the timed loop.
    velqar::numeric::ComplexFft(data.data(), n, 1);
    for (auto _ : state) {
        velqar::numeric::ComplexFft(data.data(), n, 1);
        benchmark::DoNotOptimize(data.data());
        // DoNotOptimize on the pointer plus ClobberMemory make the compiler treat the buffer as
        // read and written, so repeated transforms of the same data are not dropped.
        benchmark::ClobberMemory();
    }
}

template <typename T> void OursReal(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // n + 2 values leave room for the n / 2 + 1 complex bins of a real transform written in place,
    // e.g. n = 1024 gives 513 bins in 1026 values.
    std::vector<T> data = Noise<T>(static_cast<std::size_t>(n) + 2);
    velqar::numeric::RealFft(data.data(), n, 1);
    for (auto _ : state) {
        velqar::numeric::RealFft(data.data(), n, 1);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
}

// FFTW's double and single precision interfaces under one name each.
template <typename T> struct Fftw;
template <> struct Fftw<double> {
    using Complex = fftw_complex;
    using Plan = fftw_plan;
    // Function pointers let the templates below pick the FFTW call for the precision without
    // naming it twice.
    static constexpr auto Malloc = &fftw_malloc;
    static constexpr auto Free = &fftw_free;
    static constexpr auto PlanComplex = &fftw_plan_dft_1d;
    static constexpr auto PlanReal = &fftw_plan_dft_r2c_1d;
    static constexpr auto Execute = &fftw_execute;
    static constexpr auto Destroy = &fftw_destroy_plan;
};
template <> struct Fftw<float> {
    using Complex = fftwf_complex;
    using Plan = fftwf_plan;
    static constexpr auto Malloc = &fftwf_malloc;
    static constexpr auto Free = &fftwf_free;
    static constexpr auto PlanComplex = &fftwf_plan_dft_1d;
    static constexpr auto PlanReal = &fftwf_plan_dft_r2c_1d;
    static constexpr auto Execute = &fftwf_execute;
    static constexpr auto Destroy = &fftwf_destroy_plan;
};

// Times an FFTW plan over the benchmark's iterations, then frees the plan and its buffer.
template <typename T> void RunPlan(benchmark::State& state, typename Fftw<T>::Plan plan, void* data) {
    for (auto _ : state) {
        Fftw<T>::Execute(plan);
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    // The plan and the buffer are freed here, so the callers must not touch either after RunPlan
    // returns.
    Fftw<T>::Destroy(plan);
    Fftw<T>::Free(data);
}

// FFTW plans made with FFTW_MEASURE, in place, as our transforms are.
template <typename T> void FftwComplex(benchmark::State& state) {
    using Complex = typename Fftw<T>::Complex;
    const int n = static_cast<int>(state.range(0));
    auto* data = static_cast<Complex*>(Fftw<T>::Malloc(sizeof(Complex) * n));
    // Planning with FFTW_MEASURE runs trial transforms that overwrite the array, so the noise is
    // copied in only after the plan exists.
    const typename Fftw<T>::Plan plan = Fftw<T>::PlanComplex(n, data, data, FFTW_BACKWARD, FFTW_MEASURE);
    const std::vector<T> noise = Noise<T>(2 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) data[i][0] = noise[2 * i], data[i][1] = noise[2 * i + 1];
    RunPlan<T>(state, plan, data);
}

template <typename T> void FftwReal(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // Same n + 2 sizing as OursReal, so the real input and its complex output share one buffer.
    auto* data = static_cast<T*>(Fftw<T>::Malloc(sizeof(T) * (n + 2)));
    const typename Fftw<T>::Plan plan =
        Fftw<T>::PlanReal(n, data, reinterpret_cast<typename Fftw<T>::Complex*>(data), FFTW_MEASURE);
    const std::vector<T> noise = Noise<T>(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) data[i] = noise[i];
    RunPlan<T>(state, plan, data);
}

} // namespace

// Doubling from 1024 to 65536 gives seven sizes per benchmark.
#define VELQAR_FFT_SIZES RangeMultiplier(2)->Range(1024, 65536)

BENCHMARK(OursComplex<double>)->VELQAR_FFT_SIZES;
// Name gives each FFTW instance a plain name for its precision in the results.
BENCHMARK(FftwComplex<double>)->Name("FftwComplexDouble")->VELQAR_FFT_SIZES;
BENCHMARK(OursComplex<float>)->VELQAR_FFT_SIZES;
BENCHMARK(FftwComplex<float>)->Name("FftwComplexFloat")->VELQAR_FFT_SIZES;
BENCHMARK(OursReal<double>)->VELQAR_FFT_SIZES;
BENCHMARK(FftwReal<double>)->Name("FftwRealDouble")->VELQAR_FFT_SIZES;
BENCHMARK(OursReal<float>)->VELQAR_FFT_SIZES;
BENCHMARK(FftwReal<float>)->Name("FftwRealFloat")->VELQAR_FFT_SIZES;
// One analyser frame of three channels (the display's case) at each resolution.
void AnalyzerFrame(benchmark::State& state) {
    SpectrumAnalyzerEngine engine;
    engine.SetSampleRate(192000.0f);
    engine.SetAttackTime(5.0f);
    engine.SetReleaseTime(80.0f);
    // The range argument sets the resolution, 4096 to 32768 below; the first two arguments stay
    // fixed at 3 and 1024.
    engine.Configure(3, 1024, static_cast<int>(state.range(0)));
    for (int c = 0; c < 3; ++c) engine.SetChannelEnabled(c, true);
    engine.SetDeltaEnabled(true);
    engine.SetDeltaCap(true);
    const std::vector<float> noise = Noise<float>(1024);
    for (auto _ : state) {
        // The three newest blocks are refilled with the same noise before each frame, so every
        // timed frame analyses identical input.
        for (int c = 0; c < 3; ++c) std::copy(noise.begin(), noise.end(), engine.NewestBlock(c));
        engine.AnalyzeFrame(0.0f, 0.0f);
        benchmark::DoNotOptimize(engine.Smoothed(0));
    }
}
BENCHMARK(AnalyzerFrame)->Arg(4096)->Arg(8192)->Arg(16384)->Arg(32768)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
