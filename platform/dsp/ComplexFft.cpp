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

#define VELQAR_R8B_LD(dst, p)                                                                                \
    Lane4 dst;                                                                                               \
    std::memcpy(&dst, (p), sizeof dst)
#define VELQAR_R8B_ST(p, v) std::memcpy((p), &(v), sizeof(Lane4))

// The butterflies, written once for both directions. Decimation in frequency:
// a, b -> a + b, (a - b)·(c - i·s). Decimation in time: b·(c + i·s) = t, then
// a, b -> a + t, a - t. Every value is computed exactly as a pass of single
// butterflies would compute it, only with fewer trips through memory.
#define VELQAR_R8B_DIF(ar, ai, br, bi, c, s)                                                                 \
    do {                                                                                                     \
        const Lane4 dr_ = ar - br;                                                                           \
        const Lane4 di_ = ai - bi;                                                                           \
        ar = ar + br;                                                                                        \
        ai = ai + bi;                                                                                        \
        br = dr_ * c + di_ * s;                                                                              \
        bi = di_ * c - dr_ * s;                                                                              \
    } while (false)
#define VELQAR_R8B_DIT(ar, ai, br, bi, c, s)                                                                 \
    do {                                                                                                     \
        const Lane4 tr_ = br * c - bi * s;                                                                   \
        const Lane4 ti_ = br * s + bi * c;                                                                   \
        br = ar - tr_;                                                                                       \
        bi = ai - ti_;                                                                                       \
        ar = ar + tr_;                                                                                       \
        ai = ai + ti_;                                                                                       \
    } while (false)

// Four vectors of four values as a 4 x 4 matrix, transposed in place.
#define VELQAR_R8B_TRANSPOSE(v0, v1, v2, v3)                                                                 \
    do {                                                                                                     \
        const Lane4 t0_ = VELQAR_R8B_SHUFFLE(v0, v1, 0, 4, 2, 6);                                     \
        const Lane4 t1_ = VELQAR_R8B_SHUFFLE(v0, v1, 1, 5, 3, 7);                                     \
        const Lane4 t2_ = VELQAR_R8B_SHUFFLE(v2, v3, 0, 4, 2, 6);                                     \
        const Lane4 t3_ = VELQAR_R8B_SHUFFLE(v2, v3, 1, 5, 3, 7);                                     \
        v0 = VELQAR_R8B_SHUFFLE(t0_, t2_, 0, 1, 4, 5);                                                \
        v1 = VELQAR_R8B_SHUFFLE(t1_, t3_, 0, 1, 4, 5);                                                \
        v2 = VELQAR_R8B_SHUFFLE(t0_, t2_, 2, 3, 6, 7);                                                \
        v3 = VELQAR_R8B_SHUFFLE(t1_, t3_, 2, 3, 6, 7);                                                \
    } while (false)

#define VELQAR_R8B_LOAD16(p)                                                                                 \
    VELQAR_R8B_LD(r0, re + (p));                                                                             \
    VELQAR_R8B_LD(r1, re + (p) + 4);                                                                         \
    VELQAR_R8B_LD(r2, re + (p) + 8);                                                                         \
    VELQAR_R8B_LD(r3, re + (p) + 12);                                                                        \
    VELQAR_R8B_LD(i0, im + (p));                                                                             \
    VELQAR_R8B_LD(i1, im + (p) + 4);                                                                         \
    VELQAR_R8B_LD(i2, im + (p) + 8);                                                                         \
    VELQAR_R8B_LD(i3, im + (p) + 12)
#define VELQAR_R8B_STORE16(p)                                                                                \
    VELQAR_R8B_ST(re + (p), r0);                                                                             \
    VELQAR_R8B_ST(re + (p) + 4, r1);                                                                         \
    VELQAR_R8B_ST(re + (p) + 8, r2);                                                                         \
    VELQAR_R8B_ST(re + (p) + 12, r3);                                                                        \
    VELQAR_R8B_ST(im + (p), i0);                                                                             \
    VELQAR_R8B_ST(im + (p) + 4, i1);                                                                         \
    VELQAR_R8B_ST(im + (p) + 8, i2);                                                                         \
    VELQAR_R8B_ST(im + (p) + 12, i3)

} // namespace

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

// The first two lengths (N and N / 2), reading the two halves of the input
// where they are, then the rest in place.
VELQAR_R8B_CLONES
void ComplexFft::ForwardFromHalves(const double* lowRe, const double* lowIm, const double* highRe,
                                   const double* highIm, double* re, double* im) const noexcept {
    const int n = mSize;
    const int half = n / 2;
    const int quarter = n / 4;
    const double* wc = mCos.data();
    const double* ws = mSin.data();
    const double* hc = mCos.data() + half;
    const double* hs = mSin.data() + half;
    for (int j = 0; j < quarter; j += 4) {
        VELQAR_R8B_LD(a0r, lowRe + j);
        VELQAR_R8B_LD(a0i, lowIm + j);
        VELQAR_R8B_LD(a1r, lowRe + j + quarter);
        VELQAR_R8B_LD(a1i, lowIm + j + quarter);
        VELQAR_R8B_LD(a2r, highRe + j);
        VELQAR_R8B_LD(a2i, highIm + j);
        VELQAR_R8B_LD(a3r, highRe + j + quarter);
        VELQAR_R8B_LD(a3i, highIm + j + quarter);
        VELQAR_R8B_LD(c0, wc + j);
        VELQAR_R8B_LD(s0, ws + j);
        VELQAR_R8B_LD(c1, wc + j + quarter);
        VELQAR_R8B_LD(s1, ws + j + quarter);
        VELQAR_R8B_LD(hc0, hc + j);
        VELQAR_R8B_LD(hs0, hs + j);
        VELQAR_R8B_DIF(a0r, a0i, a2r, a2i, c0, s0);
        VELQAR_R8B_DIF(a1r, a1i, a3r, a3i, c1, s1);
        VELQAR_R8B_DIF(a0r, a0i, a1r, a1i, hc0, hs0);
        VELQAR_R8B_DIF(a2r, a2i, a3r, a3i, hc0, hs0);
        VELQAR_R8B_ST(re + j, a0r);
        VELQAR_R8B_ST(im + j, a0i);
        VELQAR_R8B_ST(re + j + quarter, a1r);
        VELQAR_R8B_ST(im + j + quarter, a1i);
        VELQAR_R8B_ST(re + j + half, a2r);
        VELQAR_R8B_ST(im + j + half, a2i);
        VELQAR_R8B_ST(re + j + half + quarter, a3r);
        VELQAR_R8B_ST(im + j + half + quarter, a3i);
    }
    ForwardPasses(re, im, n / 4);
}

// The lengths from len down, in place (len at least 16).
VELQAR_R8B_CLONES
void ComplexFft::ForwardPasses(double* re, double* im, int len) const noexcept {
    const int n = mSize;
    while (len >= 32) {
        const bool two = len >= 64;
        const int half = len / 2;
        const int quarter = len / 4;
        const double* wc = mCos.data() + (n - len);
        const double* ws = mSin.data() + (n - len);
        const double* hc = mCos.data() + (n - half);
        const double* hs = mSin.data() + (n - half);
        for (int i = 0; i < n; i += len) {
            for (int j = 0; j < (two ? quarter : half); j += 4) {
                if (!two) {
                    double* p = re + i + j;
                    double* q = im + i + j;
                    VELQAR_R8B_LD(ar, p);
                    VELQAR_R8B_LD(ai, q);
                    VELQAR_R8B_LD(br, p + half);
                    VELQAR_R8B_LD(bi, q + half);
                    VELQAR_R8B_LD(c, wc + j);
                    VELQAR_R8B_LD(s, ws + j);
                    VELQAR_R8B_DIF(ar, ai, br, bi, c, s);
                    VELQAR_R8B_ST(p, ar);
                    VELQAR_R8B_ST(q, ai);
                    VELQAR_R8B_ST(p + half, br);
                    VELQAR_R8B_ST(q + half, bi);
                    continue;
                }
                double* p = re + i + j;
                double* q = im + i + j;
                VELQAR_R8B_LD(a0r, p);
                VELQAR_R8B_LD(a0i, q);
                VELQAR_R8B_LD(a1r, p + quarter);
                VELQAR_R8B_LD(a1i, q + quarter);
                VELQAR_R8B_LD(a2r, p + half);
                VELQAR_R8B_LD(a2i, q + half);
                VELQAR_R8B_LD(a3r, p + half + quarter);
                VELQAR_R8B_LD(a3i, q + half + quarter);
                VELQAR_R8B_LD(c0, wc + j);
                VELQAR_R8B_LD(s0, ws + j);
                VELQAR_R8B_LD(c1, wc + j + quarter);
                VELQAR_R8B_LD(s1, ws + j + quarter);
                VELQAR_R8B_LD(hc0, hc + j);
                VELQAR_R8B_LD(hs0, hs + j);
                // Length len: (0, 2) and (1, 3); then length len / 2: (0, 1) and (2, 3).
                VELQAR_R8B_DIF(a0r, a0i, a2r, a2i, c0, s0);
                VELQAR_R8B_DIF(a1r, a1i, a3r, a3i, c1, s1);
                VELQAR_R8B_DIF(a0r, a0i, a1r, a1i, hc0, hs0);
                VELQAR_R8B_DIF(a2r, a2i, a3r, a3i, hc0, hs0);
                VELQAR_R8B_ST(p, a0r);
                VELQAR_R8B_ST(q, a0i);
                VELQAR_R8B_ST(p + quarter, a1r);
                VELQAR_R8B_ST(q + quarter, a1i);
                VELQAR_R8B_ST(p + half, a2r);
                VELQAR_R8B_ST(q + half, a2i);
                VELQAR_R8B_ST(p + half + quarter, a3r);
                VELQAR_R8B_ST(q + half + quarter, a3i);
            }
        }
        len = two ? len / 4 : len / 2;
    }
    // Lengths 16 and 8, then 4 and 2, on each block of 16.
    VELQAR_R8B_LD(c16a, mCos.data() + (n - 16));
    VELQAR_R8B_LD(c16b, mCos.data() + (n - 16) + 4);
    VELQAR_R8B_LD(s16a, mSin.data() + (n - 16));
    VELQAR_R8B_LD(s16b, mSin.data() + (n - 16) + 4);
    VELQAR_R8B_LD(c8, mCos.data() + (n - 8));
    VELQAR_R8B_LD(s8, mSin.data() + (n - 8));
    for (int i = 0; i < n; i += 16) {
        VELQAR_R8B_LOAD16(i);
        VELQAR_R8B_DIF(r0, i0, r2, i2, c16a, s16a);
        VELQAR_R8B_DIF(r1, i1, r3, i3, c16b, s16b);
        VELQAR_R8B_DIF(r0, i0, r1, i1, c8, s8);
        VELQAR_R8B_DIF(r2, i2, r3, i3, c8, s8);
        VELQAR_R8B_TRANSPOSE(r0, r1, r2, r3);
        VELQAR_R8B_TRANSPOSE(i0, i1, i2, i3);
        // Lane g now holds group g of four: a = x0, b = x1, c = x2, d = x3.
        const Lane4 s0r = r0 + r2, s0i = i0 + i2, s1r = r1 + r3, s1i = i1 + i3;
        // (a - c) and (b - d) * (-i)
        const Lane4 d0r = r0 - r2, d0i = i0 - i2, d1r = i1 - i3, d1i = r3 - r1;
        r0 = s0r + s1r;
        i0 = s0i + s1i;
        r1 = s0r - s1r;
        i1 = s0i - s1i;
        r2 = d0r + d1r;
        i2 = d0i + d1i;
        r3 = d0r - d1r;
        i3 = d0i - d1i;
        VELQAR_R8B_TRANSPOSE(r0, r1, r2, r3);
        VELQAR_R8B_TRANSPOSE(i0, i1, i2, i3);
        VELQAR_R8B_STORE16(i);
    }
}

// Decimation in time with the conjugate twiddles, the mirror image of Forward.
VELQAR_R8B_CLONES
void ComplexFft::Inverse(double* re, double* im) const noexcept {
    const int n = mSize;
    if (n < 16) {
        InverseSmall(re, im);
        return;
    }
    VELQAR_R8B_LD(c16a, mCos.data() + (n - 16));
    VELQAR_R8B_LD(c16b, mCos.data() + (n - 16) + 4);
    VELQAR_R8B_LD(s16a, mSin.data() + (n - 16));
    VELQAR_R8B_LD(s16b, mSin.data() + (n - 16) + 4);
    VELQAR_R8B_LD(c8, mCos.data() + (n - 8));
    VELQAR_R8B_LD(s8, mSin.data() + (n - 8));
    for (int i = 0; i < n; i += 16) {
        VELQAR_R8B_LOAD16(i);
        VELQAR_R8B_TRANSPOSE(r0, r1, r2, r3);
        VELQAR_R8B_TRANSPOSE(i0, i1, i2, i3);
        // Lengths 2: (x0, x1) and (x2, x3); length 4 with the twiddle +i on the second half.
        const Lane4 s0r = r0 + r1, s0i = i0 + i1;
        const Lane4 d0r = r0 - r1, d0i = i0 - i1;
        const Lane4 s1r = r2 + r3, s1i = i2 + i3;
        const Lane4 d1r = r2 - r3, d1i = i2 - i3;
        // (d1) * i = (-d1i, d1r)
        const Lane4 tr = -d1i, ti = d1r;
        r0 = s0r + s1r;
        i0 = s0i + s1i;
        r2 = s0r - s1r;
        i2 = s0i - s1i;
        r1 = d0r + tr;
        i1 = d0i + ti;
        r3 = d0r - tr;
        i3 = d0i - ti;
        VELQAR_R8B_TRANSPOSE(r0, r1, r2, r3);
        VELQAR_R8B_TRANSPOSE(i0, i1, i2, i3);
        VELQAR_R8B_DIT(r0, i0, r1, i1, c8, s8);
        VELQAR_R8B_DIT(r2, i2, r3, i3, c8, s8);
        VELQAR_R8B_DIT(r0, i0, r2, i2, c16a, s16a);
        VELQAR_R8B_DIT(r1, i1, r3, i3, c16b, s16b);
        VELQAR_R8B_STORE16(i);
    }
    // Then the longer lengths, one alone first when their number is odd.
    int stages = mBits - 4;
    int len = 32;
    while (stages > 0) {
        const bool two = stages % 2 == 0;
        const int top = two ? 2 * len : len; // the longer length of this trip
        const int half = top / 2;
        const int quarter = top / 4;
        const double* wc = mCos.data() + (n - top);
        const double* ws = mSin.data() + (n - top);
        const double* hc = mCos.data() + (n - half);
        const double* hs = mSin.data() + (n - half);
        for (int i = 0; i < n; i += top) {
            for (int j = 0; j < (two ? quarter : half); j += 4) {
                double* p = re + i + j;
                double* q = im + i + j;
                if (!two) {
                    VELQAR_R8B_LD(ar, p);
                    VELQAR_R8B_LD(ai, q);
                    VELQAR_R8B_LD(br, p + half);
                    VELQAR_R8B_LD(bi, q + half);
                    VELQAR_R8B_LD(c, wc + j);
                    VELQAR_R8B_LD(s, ws + j);
                    VELQAR_R8B_DIT(ar, ai, br, bi, c, s);
                    VELQAR_R8B_ST(p, ar);
                    VELQAR_R8B_ST(q, ai);
                    VELQAR_R8B_ST(p + half, br);
                    VELQAR_R8B_ST(q + half, bi);
                    continue;
                }
                VELQAR_R8B_LD(a0r, p);
                VELQAR_R8B_LD(a0i, q);
                VELQAR_R8B_LD(a1r, p + quarter);
                VELQAR_R8B_LD(a1i, q + quarter);
                VELQAR_R8B_LD(a2r, p + half);
                VELQAR_R8B_LD(a2i, q + half);
                VELQAR_R8B_LD(a3r, p + half + quarter);
                VELQAR_R8B_LD(a3i, q + half + quarter);
                VELQAR_R8B_LD(hc0, hc + j);
                VELQAR_R8B_LD(hs0, hs + j);
                VELQAR_R8B_LD(c0, wc + j);
                VELQAR_R8B_LD(s0, ws + j);
                VELQAR_R8B_LD(c1, wc + j + quarter);
                VELQAR_R8B_LD(s1, ws + j + quarter);
                // Length top / 2: (0, 1) and (2, 3); then length top: (0, 2) and (1, 3).
                VELQAR_R8B_DIT(a0r, a0i, a1r, a1i, hc0, hs0);
                VELQAR_R8B_DIT(a2r, a2i, a3r, a3i, hc0, hs0);
                VELQAR_R8B_DIT(a0r, a0i, a2r, a2i, c0, s0);
                VELQAR_R8B_DIT(a1r, a1i, a3r, a3i, c1, s1);
                VELQAR_R8B_ST(p, a0r);
                VELQAR_R8B_ST(q, a0i);
                VELQAR_R8B_ST(p + quarter, a1r);
                VELQAR_R8B_ST(q + quarter, a1i);
                VELQAR_R8B_ST(p + half, a2r);
                VELQAR_R8B_ST(q + half, a2i);
                VELQAR_R8B_ST(p + half + quarter, a3r);
                VELQAR_R8B_ST(q + half + quarter, a3i);
            }
        }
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
