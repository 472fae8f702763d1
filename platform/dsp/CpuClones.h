#pragma once

// VELQAR_R8B_CLONES before a function compiles it twice, for AVX2 and for the
// baseline, and picks the version when the program is loaded. The arithmetic is
// the same in both (no fused multiply-add: contraction is off), so results do
// not depend on the processor.
// Sanitizer builds keep the single default version (load-time selection runs
// before the sanitizer runtime is ready).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELQAR_R8B_NO_CLONES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VELQAR_R8B_NO_CLONES 1
#endif
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(VELQAR_R8B_NO_CLONES)
#define VELQAR_R8B_CLONES __attribute__((target_clones("avx2", "default")))
// VELQAR_R8B_WIDE: code for 512-bit vectors (target "avx512f") may be written
// beside the cloned versions and chosen at run time; it must do the same
// arithmetic in the same order.
#define VELQAR_R8B_WIDE 1
#else
#define VELQAR_R8B_CLONES
#endif

// VELQAR_R8B_SHUFFLE(a, b, i0, i1, i2, i3): lanes picked from the eight of a and b (0-3 from a,
// 4-7 from b), in the vector extensions' spelling of each compiler.
#if defined(__clang__)
#define VELQAR_R8B_SHUFFLE(a, b, i0, i1, i2, i3) __builtin_shufflevector((a), (b), i0, i1, i2, i3)
#else
typedef long long VelqarR8bIndex4 __attribute__((vector_size(32)));
#define VELQAR_R8B_SHUFFLE(a, b, i0, i1, i2, i3) __builtin_shuffle((a), (b), VelqarR8bIndex4{i0, i1, i2, i3})
#endif
