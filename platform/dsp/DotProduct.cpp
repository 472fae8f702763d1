/*
 * Computes dot products and FIR outputs on four-lane double vectors, each function compiled once
 * per processor target and chosen at load time. DotProduct and DotProduct2 take sixteen values per
 * step into four partial-sum vectors and then reduce them in a fixed tree, so the summation order
 * never depends on which version runs. FirOutputs fills outputs in groups of sixteen, eight and
 * four, then one at a time, and each output adds its taps in the order of t. No state is kept
 * between calls.
 */
#include "platform/dsp/DotProduct.h"

#include <cstring>

// Four-lane vectors: the compiler maps them onto AVX registers where the
// processor has them and onto pairs of SSE2 registers elsewhere. Each lane
// keeps its own partial sum in the same order in both versions, and nothing is
// fused, so the results are identical.
#include "platform/dsp/CpuClones.h"

namespace r8b {

namespace {

// A GCC/Clang vector-extension type, so +, * and indexing work lane by lane.
typedef double Lane4 __attribute__((vector_size(32)));

// Unaligned four-value load (memcpy into a vector compiles to one load).
#define VELQAR_R8B_LOAD(dst, p)                                                                              \
    Lane4 dst;                                                                                               \
    std::memcpy(&dst, (p), sizeof dst)

// Fixed-order reduction of four partial-sum vectors.
#define VELQAR_R8B_SUM(s0, s1, s2, s3, result)                                                               \
    do {                                                                                                     \
        const Lane4 all = ((s0) + (s1)) + ((s2) + (s3));                                                     \
        (result) = (all[0] + all[1]) + (all[2] + all[3]);                                                    \
    } while (false)

} // namespace

VELQAR_R8B_CLONES
double DotProduct(const double* a, const double* b, int n) noexcept {
    // Lane j of s0 sums the products at indices i + j, s1 at i + 4 + j, and so on. For n = 32,
    // lane 0 of s0 holds a[0]*b[0] + a[16]*b[16].
    Lane4 s0 = {0.0, 0.0, 0.0, 0.0};
    Lane4 s1 = s0;
    Lane4 s2 = s0;
    Lane4 s3 = s0;
    // There is no tail loop, so each step reads sixteen values from both arrays. For n of zero or
    // less the loop is skipped and the result is 0.0.
    for (int i = 0; i < n; i += kDotBlock) {
        VELQAR_R8B_LOAD(a0, a + i);
        VELQAR_R8B_LOAD(a1, a + i + 4);
        VELQAR_R8B_LOAD(a2, a + i + 8);
        VELQAR_R8B_LOAD(a3, a + i + 12);
        VELQAR_R8B_LOAD(b0, b + i);
        VELQAR_R8B_LOAD(b1, b + i + 4);
        VELQAR_R8B_LOAD(b2, b + i + 8);
        VELQAR_R8B_LOAD(b3, b + i + 12);
        s0 += a0 * b0;
        s1 += a1 * b1;
        s2 += a2 * b2;
        s3 += a3 * b3;
    }
    // The tree is ((s0 + s1) + (s2 + s3)), then the lanes as (0 + 1) + (2 + 3). This is the same
    // for every n.
    double result = 0.0;
    VELQAR_R8B_SUM(s0, s1, s2, s3, result);
    return result;
}

VELQAR_R8B_CLONES
void DotProduct2(const double* x, const double* a, const double* b, int n, double& ra, double& rb) noexcept {
    // The products with a go into s0-s3 and those with b into t0-t3, so each x vector is loaded
    // once per step and used twice.
    Lane4 s0 = {0.0, 0.0, 0.0, 0.0};
    Lane4 s1 = s0;
    Lane4 s2 = s0;
    Lane4 s3 = s0;
    Lane4 t0 = s0;
    Lane4 t1 = s0;
    Lane4 t2 = s0;
    Lane4 t3 = s0;
    for (int i = 0; i < n; i += kDotBlock) {
        VELQAR_R8B_LOAD(x0, x + i);
        VELQAR_R8B_LOAD(x1, x + i + 4);
        VELQAR_R8B_LOAD(x2, x + i + 8);
        VELQAR_R8B_LOAD(x3, x + i + 12);
        VELQAR_R8B_LOAD(a0, a + i);
        VELQAR_R8B_LOAD(a1, a + i + 4);
        VELQAR_R8B_LOAD(a2, a + i + 8);
        VELQAR_R8B_LOAD(a3, a + i + 12);
        VELQAR_R8B_LOAD(b0, b + i);
        VELQAR_R8B_LOAD(b1, b + i + 4);
        VELQAR_R8B_LOAD(b2, b + i + 8);
        VELQAR_R8B_LOAD(b3, b + i + 12);
        s0 += x0 * a0;
        s1 += x1 * a1;
        s2 += x2 * a2;
        s3 += x3 * a3;
        t0 += x0 * b0;
        t1 += x1 * b1;
        t2 += x2 * b2;
        t3 += x3 * b3;
    }
    // Each reduction uses the same accumulators and order as DotProduct, so ra comes out as
    // DotProduct(x, a, n) would give it.
    VELQAR_R8B_SUM(s0, s1, s2, s3, ra);
    VELQAR_R8B_SUM(t0, t1, t2, t3, rb);
}

VELQAR_R8B_CLONES
void FirOutputs(const double* x, const double* taps, int length, int count, double* out) noexcept {
    // x must hold count + length - 1 values, because output i reads x[i] through x[i + length -
    // 1].
    int i = 0;
    // Sixteen outputs at a time: four vectors of partial sums, one per four neighbours.
    for (; i + 16 <= count; i += 16) {
        // Lane j of s0 is output i + j, and s1 to s3 hold outputs i + 4 to i + 15. Each tap is
        // broadcast to all lanes, so every lane adds its products in the order of t.
        Lane4 s0 = {0.0, 0.0, 0.0, 0.0};
        Lane4 s1 = s0;
        Lane4 s2 = s0;
        Lane4 s3 = s0;
        for (int t = 0; t < length; ++t) {
            const double c = taps[t];
            const Lane4 cv = {c, c, c, c};
            VELQAR_R8B_LOAD(x0, x + i + t);
            VELQAR_R8B_LOAD(x1, x + i + t + 4);
            VELQAR_R8B_LOAD(x2, x + i + t + 8);
            VELQAR_R8B_LOAD(x3, x + i + t + 12);
            s0 += cv * x0;
            s1 += cv * x1;
            s2 += cv * x2;
            s3 += cv * x3;
        }
        std::memcpy(out + i, &s0, sizeof s0);
        std::memcpy(out + i + 4, &s1, sizeof s1);
        std::memcpy(out + i + 8, &s2, sizeof s2);
        std::memcpy(out + i + 12, &s3, sizeof s3);
    }
    // These loops take the remainder. For count = 27 there is one group of sixteen (0-15), one of
    // eight (16-23), no group of four, and three single outputs (24-26).
    for (; i + 8 <= count; i += 8) {
        Lane4 s0 = {0.0, 0.0, 0.0, 0.0};
        Lane4 s1 = s0;
        for (int t = 0; t < length; ++t) {
            const double c = taps[t];
            const Lane4 cv = {c, c, c, c};
            VELQAR_R8B_LOAD(x0, x + i + t);
            VELQAR_R8B_LOAD(x1, x + i + t + 4);
            s0 += cv * x0;
            s1 += cv * x1;
        }
        std::memcpy(out + i, &s0, sizeof s0);
        std::memcpy(out + i + 4, &s1, sizeof s1);
    }
    for (; i + 4 <= count; i += 4) {
        Lane4 s0 = {0.0, 0.0, 0.0, 0.0};
        for (int t = 0; t < length; ++t) {
            const double c = taps[t];
            const Lane4 cv = {c, c, c, c};
            VELQAR_R8B_LOAD(x0, x + i + t);
            s0 += cv * x0;
        }
        std::memcpy(out + i, &s0, sizeof s0);
    }
    // The scalar sum multiplies and adds in the same order as a vector lane, so the last outputs
    // match what the vector groups would give.
    for (; i < count; ++i) {
        double s = 0.0;
        for (int t = 0; t < length; ++t) s += taps[t] * x[i + t];
        out[i] = s;
    }
}

} // namespace r8b
