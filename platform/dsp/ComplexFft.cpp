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

} // namespace

// Decimation in frequency: butterflies from the longest length down; the
// twiddle e^(-2πij/L) = cos - i·sin multiplies the difference. The lengths 4
// and 2 run fused as one 4-point step.
VELQAR_R8B_CLONES
void ComplexFft::Forward(double* re, double* im) const noexcept {
    const int n = mSize;
    std::size_t table = 0;
    for (int len = n; len >= 8; len /= 2) {
        const int half = len / 2;
        const double* wc = mCos.data() + table;
        const double* ws = mSin.data() + table;
        for (int i = 0; i < n; i += len) {
            double* r0 = re + i;
            double* i0 = im + i;
            double* r1 = re + i + half;
            double* i1 = im + i + half;
            for (int j = 0; j < half; j += 4) {
                VELQAR_R8B_LD(ar, r0 + j);
                VELQAR_R8B_LD(ai, i0 + j);
                VELQAR_R8B_LD(br, r1 + j);
                VELQAR_R8B_LD(bi, i1 + j);
                VELQAR_R8B_LD(c, wc + j);
                VELQAR_R8B_LD(sn, ws + j);
                const Lane4 sr = ar + br;
                const Lane4 si = ai + bi;
                const Lane4 dr = ar - br;
                const Lane4 di = ai - bi;
                const Lane4 tr = dr * c + di * sn;
                const Lane4 ti = di * c - dr * sn;
                VELQAR_R8B_ST(r0 + j, sr);
                VELQAR_R8B_ST(i0 + j, si);
                VELQAR_R8B_ST(r1 + j, tr);
                VELQAR_R8B_ST(i1 + j, ti);
            }
        }
        table += static_cast<std::size_t>(half);
    }
    for (int i = 0; i + 4 <= n; i += 4) {
        const double ar = re[i], ai = im[i], br = re[i + 1], bi = im[i + 1];
        const double cr = re[i + 2], ci = im[i + 2], dr = re[i + 3], di = im[i + 3];
        const double s0r = ar + cr, s0i = ai + ci, s1r = br + dr, s1i = bi + di;
        // (a - c) and (b - d) * (-i)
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

// Decimation in time with the conjugate twiddles: the fused 4-point step first.
VELQAR_R8B_CLONES
void ComplexFft::Inverse(double* re, double* im) const noexcept {
    const int n = mSize;
    for (int i = 0; i + 4 <= n; i += 4) {
        // Lengths 2: (x0, x1) and (x2, x3); length 4 with the twiddle +i on the second half.
        const double s0r = re[i] + re[i + 1], s0i = im[i] + im[i + 1];
        const double d0r = re[i] - re[i + 1], d0i = im[i] - im[i + 1];
        const double s1r = re[i + 2] + re[i + 3], s1i = im[i + 2] + im[i + 3];
        const double d1r = re[i + 2] - re[i + 3], d1i = im[i + 2] - im[i + 3];
        // (d1) * i = (-d1i, d1r)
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
    // Tables are stored longest first; walk them from the end.
    std::size_t table = mCos.size();
    for (int len = 8; len <= n; len *= 2) {
        const int half = len / 2;
        table -= static_cast<std::size_t>(half);
        const double* wc = mCos.data() + table;
        const double* ws = mSin.data() + table;
        for (int i = 0; i < n; i += len) {
            double* r0 = re + i;
            double* i0 = im + i;
            double* r1 = re + i + half;
            double* i1 = im + i + half;
            for (int j = 0; j < half; j += 4) {
                VELQAR_R8B_LD(ar, r0 + j);
                VELQAR_R8B_LD(ai, i0 + j);
                VELQAR_R8B_LD(br, r1 + j);
                VELQAR_R8B_LD(bi, i1 + j);
                VELQAR_R8B_LD(c, wc + j);
                VELQAR_R8B_LD(sn, ws + j);
                const Lane4 tr = br * c - bi * sn;
                const Lane4 ti = br * sn + bi * c;
                const Lane4 xr = ar - tr;
                const Lane4 xi = ai - ti;
                const Lane4 yr = ar + tr;
                const Lane4 yi = ai + ti;
                VELQAR_R8B_ST(r1 + j, xr);
                VELQAR_R8B_ST(i1 + j, xi);
                VELQAR_R8B_ST(r0 + j, yr);
                VELQAR_R8B_ST(i0 + j, yi);
            }
        }
    }
}

} // namespace r8b
