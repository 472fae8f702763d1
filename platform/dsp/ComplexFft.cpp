#include "platform/dsp/ComplexFft.h"

#include "platform/dsp/CpuClones.h"

#include <cmath>
#include <numbers>

namespace r8b {

ComplexFft::ComplexFft(int size) : mSize(size) {
    while ((1 << mBits) < size)
        ++mBits;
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
    for (int b = 0; b < mBits; ++b)
        r |= ((k >> b) & 1) << (mBits - 1 - b);
    return r;
}

// Decimation in frequency: butterflies from the longest length down; the
// twiddle e^(-2πij/L) = cos - i·sin multiplies the difference.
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
            for (int j = 0; j < half; ++j) {
                const double dr = r0[j] - r1[j];
                const double di = i0[j] - i1[j];
                r0[j] = r0[j] + r1[j];
                i0[j] = i0[j] + i1[j];
                r1[j] = dr * wc[j] + di * ws[j];
                i1[j] = di * wc[j] - dr * ws[j];
            }
        }
        table += static_cast<std::size_t>(half);
    }
    // Lengths 4 and 2 (twiddles 1 and -i, then 1).
    for (int i = 0; i + 4 <= n; i += 4) {
        double ar = re[i], ai = im[i], br = re[i + 2], bi = im[i + 2];
        re[i] = ar + br;
        im[i] = ai + bi;
        re[i + 2] = ar - br;
        im[i + 2] = ai - bi;
        ar = re[i + 1];
        ai = im[i + 1];
        br = re[i + 3];
        bi = im[i + 3];
        re[i + 1] = ar + br;
        im[i + 1] = ai + bi;
        re[i + 3] = ai - bi;  // (a - b) * (-i): real part = imag of difference
        im[i + 3] = br - ar;  // imag part = -(real of difference)
    }
    for (int i = 0; i + 2 <= n; i += 2) {
        const double ar = re[i], ai = im[i], br = re[i + 1], bi = im[i + 1];
        re[i] = ar + br;
        im[i] = ai + bi;
        re[i + 1] = ar - br;
        im[i + 1] = ai - bi;
    }
}

// Decimation in time with the conjugate twiddles, lengths 2 and 4 first.
VELQAR_R8B_CLONES
void ComplexFft::Inverse(double* re, double* im) const noexcept {
    const int n = mSize;
    for (int i = 0; i + 2 <= n; i += 2) {
        const double ar = re[i], ai = im[i], br = re[i + 1], bi = im[i + 1];
        re[i] = ar + br;
        im[i] = ai + bi;
        re[i + 1] = ar - br;
        im[i + 1] = ai - bi;
    }
    for (int i = 0; i + 4 <= n; i += 4) {
        double ar = re[i], ai = im[i], br = re[i + 2], bi = im[i + 2];
        re[i] = ar + br;
        im[i] = ai + bi;
        re[i + 2] = ar - br;
        im[i + 2] = ai - bi;
        // Twiddle +i: (br, bi) * i = (-bi, br).
        ar = re[i + 1];
        ai = im[i + 1];
        br = -im[i + 3];
        bi = re[i + 3];
        re[i + 1] = ar + br;
        im[i + 1] = ai + bi;
        re[i + 3] = ar - br;
        im[i + 3] = ai - bi;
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
            for (int j = 0; j < half; ++j) {
                const double tr = r1[j] * wc[j] - i1[j] * ws[j];
                const double ti = r1[j] * ws[j] + i1[j] * wc[j];
                r1[j] = r0[j] - tr;
                i1[j] = i0[j] - ti;
                r0[j] = r0[j] + tr;
                i0[j] = i0[j] + ti;
            }
        }
    }
}

} // namespace r8b
