// Vectors pass between inlined helpers only: the calling convention for 32-byte vectors never applies.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "numeric/Fft.h"

// The transforms are compiled twice, for the baseline instruction set and for AVX2, and the loader
// picks the variant the processor supports.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__) &&                            \
    !defined(__SANITIZE_THREAD__)
#define VELQAR_FFT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VELQAR_FFT_CLONES
#endif

namespace velqar::numeric {

VELQAR_FFT_CLONES void FftComplexKernel(const FftPlan<float>& plan, float* data, int direction) {
    plan.ComplexInline(data, direction);
}

VELQAR_FFT_CLONES void FftComplexKernel(const FftPlan<double>& plan, double* data, int direction) {
    plan.ComplexInline(data, direction);
}

VELQAR_FFT_CLONES void FftRealKernel(const FftPlan<float>& plan, float* data, int direction) {
    if (direction > 0)
        plan.RealForwardInline(data);
    else
        plan.RealInverseInline(data);
}

VELQAR_FFT_CLONES void FftRealKernel(const FftPlan<double>& plan, double* data, int direction) {
    if (direction > 0)
        plan.RealForwardInline(data);
    else
        plan.RealInverseInline(data);
}

} // namespace velqar::numeric
