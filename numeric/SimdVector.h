#pragma once

// Small fixed-width vectors of float or double for the FFT kernels, written with the compiler's
// vector extensions (GCC and clang) so that the same source maps to SSE2, AVX or NEON registers.
// A vector of 16 bytes holds two floats pairs (two complex floats) or one complex double.

#include <cstddef>
#include <cstring>

namespace velqar::numeric {

template <typename T> struct SimdTraits {
    static constexpr int kLanes = 16 / static_cast<int>(sizeof(T));
    typedef T Vec __attribute__((vector_size(16)));
};

template <typename T> using SimdVec = typename SimdTraits<T>::Vec;

template <typename T> inline SimdVec<T> SimdLoad(const T* p) {
    SimdVec<T> v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> inline void SimdStore(T* p, SimdVec<T> v) { std::memcpy(p, &v, sizeof v); }

template <typename T> inline SimdVec<T> SimdSplat(T x) {
    SimdVec<T> v;
    for (int i = 0; i < SimdTraits<T>::kLanes; ++i) v[i] = x;
    return v;
}

// Exchanges the real and imaginary part of every complex value in the vector.
inline SimdVec<float> SwapPairs(SimdVec<float> v) {
#if defined(__clang__)
    return __builtin_shufflevector(v, v, 1, 0, 3, 2);
#else
    typedef int Mask __attribute__((vector_size(16)));
    return __builtin_shuffle(v, Mask{1, 0, 3, 2});
#endif
}

inline SimdVec<double> SwapPairs(SimdVec<double> v) {
#if defined(__clang__)
    return __builtin_shufflevector(v, v, 1, 0);
#else
    typedef long long Mask __attribute__((vector_size(16)));
    return __builtin_shuffle(v, Mask{1, 0});
#endif
}

// Reverses the order of the complex values in the vector (a no-op for one complex double).
inline SimdVec<float> ReverseComplex(SimdVec<float> v) {
#if defined(__clang__)
    return __builtin_shufflevector(v, v, 2, 3, 0, 1);
#else
    typedef int Mask __attribute__((vector_size(16)));
    return __builtin_shuffle(v, Mask{2, 3, 0, 1});
#endif
}

inline SimdVec<double> ReverseComplex(SimdVec<double> v) { return v; }

} // namespace velqar::numeric
