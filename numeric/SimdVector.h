#pragma once

// Small fixed-width vectors of float or double for the FFT kernels, written with the compiler's
// vector extensions (GCC and clang) so that the same source maps to SSE2, AVX or NEON registers.
// A vector of 32 bytes holds four complex floats or two complex doubles; without AVX the compiler
// carries it in two 16-byte registers.

#include <cstddef>
#include <cstring>

// Every function here is inlined, so the calling convention for 32-byte vectors never applies.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace velqar::numeric {

template <typename T> struct SimdTraits {
    static constexpr int kLanes = 32 / static_cast<int>(sizeof(T));
    typedef T Vec __attribute__((vector_size(32)));
};

template <typename T> using SimdVec = typename SimdTraits<T>::Vec;

#define VELQAR_SIMD_INLINE inline __attribute__((always_inline))

template <typename T> VELQAR_SIMD_INLINE SimdVec<T> SimdLoad(const T* p) {
    SimdVec<T> v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> VELQAR_SIMD_INLINE void SimdStore(T* p, SimdVec<T> v) {
    std::memcpy(p, &v, sizeof v);
}

// Exchanges the real and imaginary part of every complex value in the vector.
VELQAR_SIMD_INLINE SimdVec<float> SwapPairs(SimdVec<float> v) {
#if defined(__clang__)
    return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
#else
    typedef int Mask __attribute__((vector_size(32)));
    return __builtin_shuffle(v, Mask{1, 0, 3, 2, 5, 4, 7, 6});
#endif
}

VELQAR_SIMD_INLINE SimdVec<double> SwapPairs(SimdVec<double> v) {
#if defined(__clang__)
    return __builtin_shufflevector(v, v, 1, 0, 3, 2);
#else
    typedef long long Mask __attribute__((vector_size(32)));
    return __builtin_shuffle(v, Mask{1, 0, 3, 2});
#endif
}

// Real parts (even lanes) from x, imaginary parts (odd lanes) from y.
VELQAR_SIMD_INLINE SimdVec<float> BlendEvenOdd(SimdVec<float> x, SimdVec<float> y) {
#if defined(__clang__)
    return __builtin_shufflevector(x, y, 0, 9, 2, 11, 4, 13, 6, 15);
#else
    typedef int Mask __attribute__((vector_size(32)));
    return __builtin_shuffle(x, y, Mask{0, 9, 2, 11, 4, 13, 6, 15});
#endif
}

VELQAR_SIMD_INLINE SimdVec<double> BlendEvenOdd(SimdVec<double> x, SimdVec<double> y) {
#if defined(__clang__)
    return __builtin_shufflevector(x, y, 0, 5, 2, 7);
#else
    typedef long long Mask __attribute__((vector_size(32)));
    return __builtin_shuffle(x, y, Mask{0, 5, 2, 7});
#endif
}

// A vector seen as 64-bit lanes: four complex floats (or the halves of two complex doubles).
typedef double ComplexLanes __attribute__((vector_size(32)));

VELQAR_SIMD_INLINE ComplexLanes AsComplexLanes(SimdVec<float> v) {
    ComplexLanes c;
    std::memcpy(&c, &v, sizeof c);
    return c;
}

VELQAR_SIMD_INLINE void StoreComplexLanes(float* p, ComplexLanes c) {
    std::memcpy(p, &c, sizeof c);
}

// Lanes A, B, C, D of the concatenation of x (lanes 0 to 3) and y (lanes 4 to 7).
template <int A, int B, int C, int D>
VELQAR_SIMD_INLINE ComplexLanes ShuffleComplex(ComplexLanes x, ComplexLanes y) {
#if defined(__clang__)
    return __builtin_shufflevector(x, y, A, B, C, D);
#else
    typedef long long Mask __attribute__((vector_size(32)));
    return __builtin_shuffle(x, y, Mask{A, B, C, D});
#endif
}

} // namespace velqar::numeric

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
