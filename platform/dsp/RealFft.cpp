#include "platform/dsp/RealFft.h"

#include "platform/dsp/CpuClones.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace r8b {

// With M = N / 2, z[m] = x[2m] + i·x[2m+1] has the M-point spectrum Z, and
// X[k] = E[k] + W^k·O[k], X[k + M] = E[k] - W^k·O[k] (W = e^(-2πi/N)), where
// E[k] = (Z[k] + conj Z[M-k]) / 2 and O[k] = (Z[k] - conj Z[M-k]) / 2i.
// In bit-reversed order bin k of N points (k < M) sits at twice the position
// of bin k of M points, and bin k + M right after it.

RealFft::RealFft(int size) : mSize(size), mHalf(size / 2) {
    const int m = size / 2;
    std::vector<int> binAt(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) binAt[static_cast<std::size_t>(mHalf.BinPosition(k))] = k;
    mPartner.resize(static_cast<std::size_t>(m));
    mTwRe.resize(static_cast<std::size_t>(m));
    mTwIm.resize(static_cast<std::size_t>(m));
    for (int q = 0; q < m; ++q) {
        const int k = binAt[static_cast<std::size_t>(q)];
        mPartner[static_cast<std::size_t>(q)] = mHalf.BinPosition((m - k) % m);
        const double a = 2.0 * std::numbers::pi * k / size;
        mTwRe[static_cast<std::size_t>(q)] = std::cos(a);
        mTwIm[static_cast<std::size_t>(q)] = -std::sin(a);
    }
    mZRe.assign(static_cast<std::size_t>(m), 0.0);
    mZIm.assign(static_cast<std::size_t>(m), 0.0);
}

namespace {

typedef double Lane4 __attribute__((vector_size(32)));

#define VELQAR_R8B_LD(dst, p)                                                                                \
    Lane4 dst;                                                                                               \
    std::memcpy(&dst, (p), sizeof dst)
#define VELQAR_R8B_ST(p, v) std::memcpy((p), &(v), sizeof(Lane4))

} // namespace

// In bit-reversed order the partner of position q (the bin M - k) is q itself
// for q < 2 and the mirror image of q within its octave [2^j, 2^(j+1)) above,
// so from q = 4 on four positions and their partners are each read as one
// vector (the partners reversed).

void RealFft::Forward(const double* x, double* re, double* im) noexcept {
    Forward(x, x + mSize / 2, re, im);
}

VELQAR_R8B_CLONES
void RealFft::Forward(const double* low, const double* high, double* re, double* im) noexcept {
    const int m = mSize / 2;
    double* zr = mZRe.data();
    double* zi = mZIm.data();
    for (int i = 0; i < m; i += 4) {
        const double* x = i < m / 2 ? low + 2 * i : high + 2 * i - m;
        VELQAR_R8B_LD(a, x);
        VELQAR_R8B_LD(b, x + 4);
        const Lane4 even = VELQAR_R8B_SHUFFLE(a, b, 0, 2, 4, 6);
        const Lane4 odd = VELQAR_R8B_SHUFFLE(a, b, 1, 3, 5, 7);
        VELQAR_R8B_ST(zr + i, even);
        VELQAR_R8B_ST(zi + i, odd);
    }
    mHalf.Forward(zr, zi);
    for (int q = 0; q < 4; ++q) {
        const int p = mPartner[static_cast<std::size_t>(q)];
        const double er = 0.5 * (zr[q] + zr[p]);
        const double ei = 0.5 * (zi[q] - zi[p]);
        const double orr = 0.5 * (zi[q] + zi[p]);
        const double oi = 0.5 * (zr[p] - zr[q]);
        const double wr = mTwRe[static_cast<std::size_t>(q)];
        const double wi = mTwIm[static_cast<std::size_t>(q)];
        const double tr = wr * orr - wi * oi;
        const double ti = wr * oi + wi * orr;
        re[2 * q] = er + tr;
        im[2 * q] = ei + ti;
        re[2 * q + 1] = er - tr;
        im[2 * q + 1] = ei - ti;
    }
    const Lane4 half = {0.5, 0.5, 0.5, 0.5};
    for (int octave = 4; octave < m; octave *= 2) {
        for (int q = octave; q < 2 * octave; q += 4) {
            const int p = 3 * octave - 4 - q; // lowest of the four partners
            VELQAR_R8B_LD(qr, zr + q);
            VELQAR_R8B_LD(qi, zi + q);
            VELQAR_R8B_LD(pr4, zr + p);
            VELQAR_R8B_LD(pi4, zi + p);
            const Lane4 pr = VELQAR_R8B_SHUFFLE(pr4, pr4, 3, 2, 1, 0);
            const Lane4 pi = VELQAR_R8B_SHUFFLE(pi4, pi4, 3, 2, 1, 0);
            const Lane4 er = half * (qr + pr);
            const Lane4 ei = half * (qi - pi);
            const Lane4 orr = half * (qi + pi);
            const Lane4 oi = half * (pr - qr);
            VELQAR_R8B_LD(wr, mTwRe.data() + q);
            VELQAR_R8B_LD(wi, mTwIm.data() + q);
            const Lane4 tr = wr * orr - wi * oi;
            const Lane4 ti = wr * oi + wi * orr;
            const Lane4 lr = er + tr;
            const Lane4 li = ei + ti;
            const Lane4 hr = er - tr;
            const Lane4 hi = ei - ti;
            const Lane4 r0 = VELQAR_R8B_SHUFFLE(lr, hr, 0, 4, 1, 5);
            const Lane4 r1 = VELQAR_R8B_SHUFFLE(lr, hr, 2, 6, 3, 7);
            const Lane4 i0 = VELQAR_R8B_SHUFFLE(li, hi, 0, 4, 1, 5);
            const Lane4 i1 = VELQAR_R8B_SHUFFLE(li, hi, 2, 6, 3, 7);
            VELQAR_R8B_ST(re + 2 * q, r0);
            VELQAR_R8B_ST(re + 2 * q + 4, r1);
            VELQAR_R8B_ST(im + 2 * q, i0);
            VELQAR_R8B_ST(im + 2 * q + 4, i1);
        }
    }
}

// y = Re(IDFT(Z)) is the inverse of the Hermitian part Y[k] = (Z[k] + conj Z[N-k]) / 2,
// and c[m] = y[2m] + i·y[2m+1] is the M-point inverse of
// (Y[k] + Y[k+M]) + i·(Y[k] - Y[k+M])·W^-k.
VELQAR_R8B_CLONES
void RealFft::InverseRealPart(const double* re, const double* im, int first, double* y) noexcept {
    const int m = mSize / 2;
    double* cr = mZRe.data();
    double* ci = mZIm.data();
    for (int q = 0; q < 4; ++q) {
        const int p = mPartner[static_cast<std::size_t>(q)];
        // Z[N-k] and Z[M-k]; for k = 0 they are Z[0] and Z[M].
        const int n = q == 0 ? 0 : 2 * p + 1;
        const int h = q == 0 ? 1 : 2 * p;
        const double ar = 0.5 * (re[2 * q] + re[n]);
        const double ai = 0.5 * (im[2 * q] - im[n]);
        const double br = 0.5 * (re[2 * q + 1] + re[h]);
        const double bi = 0.5 * (im[2 * q + 1] - im[h]);
        const double fer = ar + br;
        const double fei = ai + bi;
        const double dr = ar - br;
        const double di = ai - bi;
        // times conj(W^k)
        const double wr = mTwRe[static_cast<std::size_t>(q)];
        const double wi = -mTwIm[static_cast<std::size_t>(q)];
        const double forr = dr * wr - di * wi;
        const double foi = dr * wi + di * wr;
        cr[q] = fer - foi;
        ci[q] = fei + forr;
    }
    const Lane4 half = {0.5, 0.5, 0.5, 0.5};
    for (int octave = 4; octave < m; octave *= 2) {
        for (int q = octave; q < 2 * octave; q += 4) {
            const int p = 3 * octave - 4 - q; // lowest of the four partners
            // Z[k] and Z[k + M] of four positions, interleaved at 2q.
            VELQAR_R8B_LD(q0r, re + 2 * q);
            VELQAR_R8B_LD(q1r, re + 2 * q + 4);
            VELQAR_R8B_LD(q0i, im + 2 * q);
            VELQAR_R8B_LD(q1i, im + 2 * q + 4);
            // Their partners, interleaved at 2p in the opposite order.
            VELQAR_R8B_LD(p0r, re + 2 * p);
            VELQAR_R8B_LD(p1r, re + 2 * p + 4);
            VELQAR_R8B_LD(p0i, im + 2 * p);
            VELQAR_R8B_LD(p1i, im + 2 * p + 4);
            const Lane4 kr = VELQAR_R8B_SHUFFLE(q0r, q1r, 0, 2, 4, 6);
            const Lane4 ki = VELQAR_R8B_SHUFFLE(q0i, q1i, 0, 2, 4, 6);
            const Lane4 kmr = VELQAR_R8B_SHUFFLE(q0r, q1r, 1, 3, 5, 7);
            const Lane4 kmi = VELQAR_R8B_SHUFFLE(q0i, q1i, 1, 3, 5, 7);
            const Lane4 hr = VELQAR_R8B_SHUFFLE(p1r, p0r, 2, 0, 6, 4);
            const Lane4 hi = VELQAR_R8B_SHUFFLE(p1i, p0i, 2, 0, 6, 4);
            const Lane4 nr = VELQAR_R8B_SHUFFLE(p1r, p0r, 3, 1, 7, 5);
            const Lane4 ni = VELQAR_R8B_SHUFFLE(p1i, p0i, 3, 1, 7, 5);
            const Lane4 ar = half * (kr + nr);
            const Lane4 ai = half * (ki - ni);
            const Lane4 br = half * (kmr + hr);
            const Lane4 bi = half * (kmi - hi);
            const Lane4 fer = ar + br;
            const Lane4 fei = ai + bi;
            const Lane4 dr = ar - br;
            const Lane4 di = ai - bi;
            VELQAR_R8B_LD(wr, mTwRe.data() + q);
            VELQAR_R8B_LD(wn, mTwIm.data() + q);
            const Lane4 wi = -wn;
            const Lane4 forr = dr * wr - di * wi;
            const Lane4 foi = dr * wi + di * wr;
            const Lane4 outr = fer - foi;
            const Lane4 outi = fei + forr;
            VELQAR_R8B_ST(cr + q, outr);
            VELQAR_R8B_ST(ci + q, outi);
        }
    }
    mHalf.Inverse(cr, ci);
    for (int i = first / 2; i < m; i += 4) {
        VELQAR_R8B_LD(a, cr + i);
        VELQAR_R8B_LD(b, ci + i);
        const Lane4 lo = VELQAR_R8B_SHUFFLE(a, b, 0, 4, 1, 5);
        const Lane4 hi = VELQAR_R8B_SHUFFLE(a, b, 2, 6, 3, 7);
        VELQAR_R8B_ST(y + 2 * i - first, lo);
        VELQAR_R8B_ST(y + 2 * i + 4 - first, hi);
    }
}

} // namespace r8b
