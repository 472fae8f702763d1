/*
 * Provides two per-bin loops for the spectrum analyser: magnitudes with a lower bound, and
 * one-pole smoothing with a peak hold. On x86-64 GCC builds without sanitizers, each loop is
 * compiled as an AVX2 clone and a default clone. Other builds get a single version.
 */
#include "numeric/AnalyserKernels.h"

#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__) &&                            \
    !defined(__SANITIZE_THREAD__)
// With target_clones, the variant is chosen at load time from what the processor supports.
#define VELQAR_KERNEL_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VELQAR_KERNEL_CLONES
#endif

namespace velqar::numeric {

VELQAR_KERNEL_CLONES void MagnitudesWithFloor(const float* interleaved, int count, float gain, float floor,
                                              float* out) {
    for (int k = 0; k < count; ++k) {
        const float re = interleaved[2 * k];
        const float im = interleaved[2 * k + 1];
        // For example, re = 3, im = 4 and gain = 0.5 give 2.5, which is then raised to floor if it
        // lies below it.
        const float m = std::sqrt(re * re + im * im) * gain;
        out[k] = m > floor ? m : floor;
    }
}

VELQAR_KERNEL_CLONES void SmoothAndHold(float* smoothed, float* held, const float* x, int count, float attack,
                                        float release, float floor) {
    const double a = attack;
    const double r = release;
    const double low = floor;
    for (int k = 0; k < count; ++k) {
        const double in = x[k];
        const double y = smoothed[k];
        // The coefficient weights the old value, so a larger one moves more slowly. For in = 1, y
        // = 0 and attack = 0.5, next is 0.5.
        const double next = in + (y - in) * (in > y ? a : r);
        smoothed[k] = static_cast<float>(next > low ? next : low);
        // The hold is compared against the raw input, not the floored value, and nothing here
        // lowers it.
        held[k] = held[k] > x[k] ? held[k] : x[k];
    }
}

} // namespace velqar::numeric
