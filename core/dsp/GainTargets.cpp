// The vector helpers are all inlined: the calling convention for wide vectors never applies.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "core/dsp/GainTargets.h"

#include "platform/dsp/CpuClones.h"

#include <cstring>

namespace {

// Two vectors of levels a step, whose chains of products the processor runs side by side; a
// step with no level above the threshold (a quiet stretch, silence) computes no power. The
// last few levels go in filled up with levels below the threshold.
template <class V, int kVectors>
[[gnu::always_inline]] inline void TargetsOf(const double* levels, double* targets, int n, double threshold,
                                             double slope, double knee) noexcept {
    constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(double));
    constexpr int kStep = kLanes * kVectors;
    double padded[kStep];
    for (int i = 0; i < n; i += kStep) {
        const int count = n - i < kStep ? n - i : kStep;
        const double* in = levels + i;
        if (count < kStep) {
            for (int k = 0; k < kStep; ++k) padded[k] = k < count ? in[k] : 0.0;
            in = padded;
        }
        bool any = false;
        for (int k = 0; k < kStep; ++k) any = any || in[k] > threshold;
        V t[kVectors];
        for (int v = 0; v < kVectors; ++v) {
            V x;
            std::memcpy(&x, in + v * kLanes, sizeof x);
            t[v] = any ? gainpower::Select<V>(x > threshold, gainpower::Power(x, slope) * knee, V{} + 1.0)
                       : V{} + 1.0;
        }
        double* out = count == kStep ? targets + i : padded;
        for (int v = 0; v < kVectors; ++v) std::memcpy(out + v * kLanes, &t[v], sizeof(V));
        if (count < kStep) std::memcpy(targets + i, padded, sizeof(double) * static_cast<std::size_t>(count));
    }
}

VELQAR_R8B_CLONES
void NarrowTargets(const double* levels, double* targets, int n, double threshold, double slope,
                   double knee) noexcept {
    TargetsOf<gainpower::Lanes4, 2>(levels, targets, n, threshold, slope, knee);
}

#ifdef VELQAR_R8B_WIDE
__attribute__((target("avx512f"))) void WideTargets(const double* levels, double* targets, int n,
                                                    double threshold, double slope, double knee) noexcept {
    TargetsOf<gainpower::Lanes8, 2>(levels, targets, n, threshold, slope, knee);
}

bool HasWideVectors() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}

// Decided once, when the module is loaded.
const bool kWide = HasWideVectors();
#endif

} // namespace

void GainTargets(const double* levels, double* targets, int n, double threshold, double slope, double knee,
                 bool wide) noexcept {
#ifdef VELQAR_R8B_WIDE
    if (wide) {
        WideTargets(levels, targets, n, threshold, slope, knee);
        return;
    }
#else
    (void)wide;
#endif
    NarrowTargets(levels, targets, n, threshold, slope, knee);
}

void GainTargets(const double* levels, double* targets, int n, double threshold, double slope,
                 double knee) noexcept {
    GainTargets(levels, targets, n, threshold, slope, knee, WideGainTargets());
}

bool WideGainTargets() noexcept {
#ifdef VELQAR_R8B_WIDE
    return kWide;
#else
    return false;
#endif
}
