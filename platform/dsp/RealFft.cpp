#include "platform/dsp/RealFft.h"

#include <cmath>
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

void RealFft::Forward(const double* x, double* re, double* im) noexcept {
    const int m = mSize / 2;
    double* zr = mZRe.data();
    double* zi = mZIm.data();
    for (int i = 0; i < m; ++i) {
        zr[i] = x[2 * i];
        zi[i] = x[2 * i + 1];
    }
    mHalf.Forward(zr, zi);
    for (int q = 0; q < m; ++q) {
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
}

// y = Re(IDFT(Z)) is the inverse of the Hermitian part Y[k] = (Z[k] + conj Z[N-k]) / 2,
// and c[m] = y[2m] + i·y[2m+1] is the M-point inverse of
// (Y[k] + Y[k+M]) + i·(Y[k] - Y[k+M])·W^-k.
void RealFft::InverseRealPart(const double* re, const double* im, int first, double* y) noexcept {
    const int m = mSize / 2;
    double* cr = mZRe.data();
    double* ci = mZIm.data();
    for (int q = 0; q < m; ++q) {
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
    mHalf.Inverse(cr, ci);
    for (int i = first / 2; i < m; ++i) {
        y[2 * i - first] = cr[i];
        y[2 * i + 1 - first] = ci[i];
    }
}

} // namespace r8b
