#include "platform/dsp/ComplexFft.h"

#include "platform/dsp/CpuClones.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace r8b {

ComplexFft::ComplexFft(int size) : mSize(size) {
    while ((1 << mBits) < size) ++mBits;
    for (int len = size; len >= 8; len /= 2) {
        for (int j = 0; j < len / 2; ++j) {
            const double a = 2.0 * std::numbers::pi * j / len;
            mCos.push_back(std::cos(a));
            mSin.push_back(std::sin(a));
        }
    }
}

int ComplexFft::BinPosition(int k) const noexcept {
    int r = 0;
    for (int b = 0; b < mBits; ++b) r |= ((k >> b) & 1) << (mBits - 1 - b);
    return r;
}

namespace {

typedef double Lane4 __attribute__((vector_size(32)));

// Helpers for the passes below: always inlined, so each compiled version of a pass (see CpuClones.h) gets
// its own copy, with exactly the arithmetic written here. Vectors travel by reference only.
#define VELQAR_R8B_INLINE __attribute__((always_inline)) inline

VELQAR_R8B_INLINE void Load(Lane4& dst, const double* p) noexcept {
    std::memcpy(&dst, p, sizeof dst);
}
VELQAR_R8B_INLINE void Store(double* p, const Lane4& v) noexcept {
    std::memcpy(p, &v, sizeof v);
}

// The butterflies, written once for both directions. Decimation in frequency:
// a, b -> a + b, (a - b)·(c - i·s). Decimation in time: b·(c + i·s) = t, then
// a, b -> a + t, a - t. Every value is computed exactly as a pass of single
// butterflies would compute it, only with fewer trips through memory.
VELQAR_R8B_INLINE void Dif(Lane4& ar, Lane4& ai, Lane4& br, Lane4& bi, const Lane4& c,
                           const Lane4& s) noexcept {
    const Lane4 dr = ar - br;
    const Lane4 di = ai - bi;
    ar = ar + br;
    ai = ai + bi;
    br = dr * c + di * s;
    bi = di * c - dr * s;
}

VELQAR_R8B_INLINE void Dit(Lane4& ar, Lane4& ai, Lane4& br, Lane4& bi, const Lane4& c,
                           const Lane4& s) noexcept {
    const Lane4 tr = br * c - bi * s;
    const Lane4 ti = br * s + bi * c;
    br = ar - tr;
    bi = ai - ti;
    ar = ar + tr;
    ai = ai + ti;
}

template <bool kForward>
VELQAR_R8B_INLINE void Butterfly(Lane4& ar, Lane4& ai, Lane4& br, Lane4& bi, const Lane4& c,
                                 const Lane4& s) noexcept {
    if constexpr (kForward)
        Dif(ar, ai, br, bi, c, s);
    else
        Dit(ar, ai, br, bi, c, s);
}

// Four vectors of four values as a 4 x 4 matrix, transposed in place.
VELQAR_R8B_INLINE void TransposeLanes(Lane4& v0, Lane4& v1, Lane4& v2, Lane4& v3) noexcept {
    const Lane4 t0 = VELQAR_R8B_SHUFFLE(v0, v1, 0, 4, 2, 6);
    const Lane4 t1 = VELQAR_R8B_SHUFFLE(v0, v1, 1, 5, 3, 7);
    const Lane4 t2 = VELQAR_R8B_SHUFFLE(v2, v3, 0, 4, 2, 6);
    const Lane4 t3 = VELQAR_R8B_SHUFFLE(v2, v3, 1, 5, 3, 7);
    v0 = VELQAR_R8B_SHUFFLE(t0, t2, 0, 1, 4, 5);
    v1 = VELQAR_R8B_SHUFFLE(t1, t3, 0, 1, 4, 5);
    v2 = VELQAR_R8B_SHUFFLE(t0, t2, 2, 3, 6, 7);
    v3 = VELQAR_R8B_SHUFFLE(t1, t3, 2, 3, 6, 7);
}

// The twiddles of one trip through the data: those of its longer length (read at j and, for two lengths,
// at j + quarter) and those of the length half as long (read at j).
struct TripTwiddles {
    const double* c;
    const double* s;
    const double* hc;
    const double* hs;
};

VELQAR_R8B_INLINE TripTwiddles TwiddlesFor(const std::vector<double>& cos, const std::vector<double>& sin,
                                           int n, int len) noexcept {
    const int half = len / 2;
    return {cos.data() + (n - len), sin.data() + (n - len), cos.data() + (n - half), sin.data() + (n - half)};
}

// One length alone: the butterflies (p, p + half) for the four values from p on.
template <bool kForward>
VELQAR_R8B_INLINE void OneLength(double* p, double* q, int half, const double* wc,
                                 const double* ws) noexcept {
    Lane4 ar, ai, br, bi, c, s;
    Load(ar, p);
    Load(ai, q);
    Load(br, p + half);
    Load(bi, q + half);
    Load(c, wc);
    Load(s, ws);
    Butterfly<kForward>(ar, ai, br, bi, c, s);
    Store(p, ar);
    Store(q, ai);
    Store(p + half, br);
    Store(q + half, bi);
}

// Two lengths at once on the four values from offset j of the points 0 = lo, 1 = lo + quarter, 2 = hi and
// 3 = hi + quarter, written to the same places of outLo and outHi. Forward: the longer length (0, 2) and
// (1, 3), then the shorter (0, 1) and (2, 3); inverse: the same in the opposite order.
template <bool kForward>
VELQAR_R8B_INLINE void TwoLengths(const double* loRe, const double* loIm, const double* hiRe,
                                  const double* hiIm, double* outLoRe, double* outLoIm, double* outHiRe,
                                  double* outHiIm, int quarter, const TripTwiddles& w, int j) noexcept {
    Lane4 a0r, a0i, a1r, a1i, a2r, a2i, a3r, a3i, c0, s0, c1, s1, hc0, hs0;
    Load(a0r, loRe + j);
    Load(a0i, loIm + j);
    Load(a1r, loRe + j + quarter);
    Load(a1i, loIm + j + quarter);
    Load(a2r, hiRe + j);
    Load(a2i, hiIm + j);
    Load(a3r, hiRe + j + quarter);
    Load(a3i, hiIm + j + quarter);
    Load(c0, w.c + j);
    Load(s0, w.s + j);
    Load(c1, w.c + j + quarter);
    Load(s1, w.s + j + quarter);
    Load(hc0, w.hc + j);
    Load(hs0, w.hs + j);
    if constexpr (kForward) {
        Dif(a0r, a0i, a2r, a2i, c0, s0);
        Dif(a1r, a1i, a3r, a3i, c1, s1);
        Dif(a0r, a0i, a1r, a1i, hc0, hs0);
        Dif(a2r, a2i, a3r, a3i, hc0, hs0);
    } else {
        Dit(a0r, a0i, a1r, a1i, hc0, hs0);
        Dit(a2r, a2i, a3r, a3i, hc0, hs0);
        Dit(a0r, a0i, a2r, a2i, c0, s0);
        Dit(a1r, a1i, a3r, a3i, c1, s1);
    }
    Store(outLoRe + j, a0r);
    Store(outLoIm + j, a0i);
    Store(outLoRe + j + quarter, a1r);
    Store(outLoIm + j + quarter, a1i);
    Store(outHiRe + j, a2r);
    Store(outHiIm + j, a2i);
    Store(outHiRe + j + quarter, a3r);
    Store(outHiIm + j + quarter, a3i);
}

// One trip through the data in place: the butterflies of length top alone, or of top and top / 2.
template <bool kForward>
VELQAR_R8B_INLINE void Trip(double* re, double* im, int n, int top, bool two,
                            const TripTwiddles& w) noexcept {
    const int half = top / 2;
    const int quarter = top / 4;
    for (int i = 0; i < n; i += top) {
        double* p = re + i;
        double* q = im + i;
        if (two) {
            for (int j = 0; j < quarter; j += 4)
                TwoLengths<kForward>(p, q, p + half, q + half, p, q, p + half, q + half, quarter, w, j);
        } else {
            for (int j = 0; j < half; j += 4) OneLength<kForward>(p + j, q + j, half, w.c + j, w.s + j);
        }
    }
}

// A block of 16 values as four vectors of real and four of imaginary parts, and the twiddles of the
// lengths 16 and 8 that work on it.
struct Block16 {
    Lane4 r0, r1, r2, r3, i0, i1, i2, i3;

    VELQAR_R8B_INLINE void LoadFrom(const double* re, const double* im) noexcept {
        Load(r0, re);
        Load(r1, re + 4);
        Load(r2, re + 8);
        Load(r3, re + 12);
        Load(i0, im);
        Load(i1, im + 4);
        Load(i2, im + 8);
        Load(i3, im + 12);
    }
    VELQAR_R8B_INLINE void StoreTo(double* re, double* im) const noexcept {
        Store(re, r0);
        Store(re + 4, r1);
        Store(re + 8, r2);
        Store(re + 12, r3);
        Store(im, i0);
        Store(im + 4, i1);
        Store(im + 8, i2);
        Store(im + 12, i3);
    }
    VELQAR_R8B_INLINE void Transpose() noexcept {
        TransposeLanes(r0, r1, r2, r3);
        TransposeLanes(i0, i1, i2, i3);
    }
};

struct ShortTwiddles {
    Lane4 c16a, c16b, s16a, s16b, c8, s8;

    VELQAR_R8B_INLINE void LoadFrom(const std::vector<double>& cos, const std::vector<double>& sin,
                                    int n) noexcept {
        Load(c16a, cos.data() + (n - 16));
        Load(c16b, cos.data() + (n - 16) + 4);
        Load(s16a, sin.data() + (n - 16));
        Load(s16b, sin.data() + (n - 16) + 4);
        Load(c8, cos.data() + (n - 8));
        Load(s8, sin.data() + (n - 8));
    }
};

} // namespace

// The lengths from len down, in place (len at least 16).
VELQAR_R8B_CLONES
void ComplexFft::ForwardPasses(double* re, double* im, int len) const noexcept {
    const int n = mSize;
    while (len >= 32) {
        // Length len, and len / 2 with it: (0, 2) and (1, 3), then (0, 1) and (2, 3).
        const bool two = len >= 64;
        Trip<true>(re, im, n, len, two, TwiddlesFor(mCos, mSin, n, len));
        len = two ? len / 4 : len / 2;
    }
    // Lengths 16 and 8, then 4 and 2, on each block of 16.
    ShortTwiddles w;
    w.LoadFrom(mCos, mSin, n);
    for (int i = 0; i < n; i += 16) {
        Block16 b;
        b.LoadFrom(re + i, im + i);
        Dif(b.r0, b.i0, b.r2, b.i2, w.c16a, w.s16a);
        Dif(b.r1, b.i1, b.r3, b.i3, w.c16b, w.s16b);
        Dif(b.r0, b.i0, b.r1, b.i1, w.c8, w.s8);
        Dif(b.r2, b.i2, b.r3, b.i3, w.c8, w.s8);
        b.Transpose();
        // Lane g now holds group g of four: a = x0, b = x1, c = x2, d = x3.
        const Lane4 s0r = b.r0 + b.r2, s0i = b.i0 + b.i2, s1r = b.r1 + b.r3, s1i = b.i1 + b.i3;
        // (a - c) and (b - d) * (-i)
        const Lane4 d0r = b.r0 - b.r2, d0i = b.i0 - b.i2, d1r = b.i1 - b.i3, d1i = b.r3 - b.r1;
        b.r0 = s0r + s1r;
        b.i0 = s0i + s1i;
        b.r1 = s0r - s1r;
        b.i1 = s0i - s1i;
        b.r2 = d0r + d1r;
        b.i2 = d0i + d1i;
        b.r3 = d0r - d1r;
        b.i3 = d0i - d1i;
        b.Transpose();
        b.StoreTo(re + i, im + i);
    }
}

// The first two lengths (N and N / 2), reading the two halves of the input
// where they are, then the rest in place.
VELQAR_R8B_CLONES
void ComplexFft::ForwardFromHalves(const double* lowRe, const double* lowIm, const double* highRe,
                                   const double* highIm, double* re, double* im) const noexcept {
    const int n = mSize;
    const int half = n / 2;
    const int quarter = n / 4;
    const TripTwiddles w = TwiddlesFor(mCos, mSin, n, n);
    for (int j = 0; j < quarter; j += 4)
        TwoLengths<true>(lowRe, lowIm, highRe, highIm, re, im, re + half, im + half, quarter, w, j);
    ForwardPasses(re, im, n / 4);
}

// Decimation in frequency: butterflies from the longest length down; the
// twiddle e^(-2πij/L) = cos - i·sin multiplies the difference. Two lengths run
// per trip through the data; the last four lengths (16 to 2) run on blocks of
// 16 values held in registers, the lengths 4 and 2 fused as one 4-point step
// across the lanes of a transposed block.
void ComplexFft::Forward(double* re, double* im) const noexcept {
    if (mSize < 16)
        ForwardSmall(re, im);
    else if (mSize < 64)
        ForwardPasses(re, im, mSize);
    else
        ForwardFromHalves(re, im, re + mSize / 2, im + mSize / 2, re, im);
}

void ComplexFft::Forward(const double* lowRe, const double* lowIm, const double* highRe, const double* highIm,
                         double* re, double* im) const noexcept {
    if (mSize < 64) {
        const std::size_t half = static_cast<std::size_t>(mSize / 2) * sizeof(double);
        std::memmove(re, lowRe, half);
        std::memmove(im, lowIm, half);
        std::memmove(re + mSize / 2, highRe, half);
        std::memmove(im + mSize / 2, highIm, half);
        Forward(re, im);
        return;
    }
    ForwardFromHalves(lowRe, lowIm, highRe, highIm, re, im);
}

// Decimation in time with the conjugate twiddles, the mirror image of Forward.
VELQAR_R8B_CLONES
void ComplexFft::Inverse(double* re, double* im) const noexcept {
    const int n = mSize;
    if (n < 16) {
        InverseSmall(re, im);
        return;
    }
    ShortTwiddles w;
    w.LoadFrom(mCos, mSin, n);
    for (int i = 0; i < n; i += 16) {
        Block16 b;
        b.LoadFrom(re + i, im + i);
        b.Transpose();
        // Lengths 2: (x0, x1) and (x2, x3); length 4 with the twiddle +i on the second half.
        const Lane4 s0r = b.r0 + b.r1, s0i = b.i0 + b.i1;
        const Lane4 d0r = b.r0 - b.r1, d0i = b.i0 - b.i1;
        const Lane4 s1r = b.r2 + b.r3, s1i = b.i2 + b.i3;
        const Lane4 d1r = b.r2 - b.r3, d1i = b.i2 - b.i3;
        // (d1) * i = (-d1i, d1r)
        const Lane4 tr = -d1i, ti = d1r;
        b.r0 = s0r + s1r;
        b.i0 = s0i + s1i;
        b.r2 = s0r - s1r;
        b.i2 = s0i - s1i;
        b.r1 = d0r + tr;
        b.i1 = d0i + ti;
        b.r3 = d0r - tr;
        b.i3 = d0i - ti;
        b.Transpose();
        Dit(b.r0, b.i0, b.r1, b.i1, w.c8, w.s8);
        Dit(b.r2, b.i2, b.r3, b.i3, w.c8, w.s8);
        Dit(b.r0, b.i0, b.r2, b.i2, w.c16a, w.s16a);
        Dit(b.r1, b.i1, b.r3, b.i3, w.c16b, w.s16b);
        b.StoreTo(re + i, im + i);
    }
    // Then the longer lengths, one alone first when their number is odd.
    int stages = mBits - 4;
    int len = 32;
    while (stages > 0) {
        // Length top / 2 and top with it: (0, 1) and (2, 3), then (0, 2) and (1, 3).
        const bool two = stages % 2 == 0;
        const int top = two ? 2 * len : len; // the longer length of this trip
        Trip<false>(re, im, n, top, two, TwiddlesFor(mCos, mSin, n, top));
        stages -= two ? 2 : 1;
        len = top * 2;
    }
}

// Size 8: one length-8 pass and the fused 4-point step, value by value.
void ComplexFft::ForwardSmall(double* re, double* im) const noexcept {
    const int n = mSize;
    if (n == 8) {
        for (int j = 0; j < 4; ++j) {
            const double dr = re[j] - re[j + 4];
            const double di = im[j] - im[j + 4];
            re[j] += re[j + 4];
            im[j] += im[j + 4];
            re[j + 4] = dr * mCos[static_cast<std::size_t>(j)] + di * mSin[static_cast<std::size_t>(j)];
            im[j + 4] = di * mCos[static_cast<std::size_t>(j)] - dr * mSin[static_cast<std::size_t>(j)];
        }
    }
    for (int i = 0; i + 4 <= n; i += 4) {
        const double ar = re[i], ai = im[i], br = re[i + 1], bi = im[i + 1];
        const double cr = re[i + 2], ci = im[i + 2], dr = re[i + 3], di = im[i + 3];
        const double s0r = ar + cr, s0i = ai + ci, s1r = br + dr, s1i = bi + di;
        const double d0r = ar - cr, d0i = ai - ci, d1r = bi - di, d1i = dr - br;
        re[i] = s0r + s1r;
        im[i] = s0i + s1i;
        re[i + 1] = s0r - s1r;
        im[i + 1] = s0i - s1i;
        re[i + 2] = d0r + d1r;
        im[i + 2] = d0i + d1i;
        re[i + 3] = d0r - d1r;
        im[i + 3] = d0i - d1i;
    }
}

void ComplexFft::InverseSmall(double* re, double* im) const noexcept {
    const int n = mSize;
    for (int i = 0; i + 4 <= n; i += 4) {
        const double s0r = re[i] + re[i + 1], s0i = im[i] + im[i + 1];
        const double d0r = re[i] - re[i + 1], d0i = im[i] - im[i + 1];
        const double s1r = re[i + 2] + re[i + 3], s1i = im[i + 2] + im[i + 3];
        const double d1r = re[i + 2] - re[i + 3], d1i = im[i + 2] - im[i + 3];
        const double tr = -d1i, ti = d1r;
        re[i] = s0r + s1r;
        im[i] = s0i + s1i;
        re[i + 2] = s0r - s1r;
        im[i + 2] = s0i - s1i;
        re[i + 1] = d0r + tr;
        im[i + 1] = d0i + ti;
        re[i + 3] = d0r - tr;
        im[i + 3] = d0i - ti;
    }
    if (n == 8) {
        for (int j = 0; j < 4; ++j) {
            const double c = mCos[static_cast<std::size_t>(j)];
            const double s = mSin[static_cast<std::size_t>(j)];
            const double tr = re[j + 4] * c - im[j + 4] * s;
            const double ti = re[j + 4] * s + im[j + 4] * c;
            re[j + 4] = re[j] - tr;
            im[j + 4] = im[j] - ti;
            re[j] += tr;
            im[j] += ti;
        }
    }
}

} // namespace r8b
