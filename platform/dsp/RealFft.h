#pragma once

#include "platform/dsp/ComplexFft.h"

#include <vector>

namespace r8b {

// Transforms of N real values through a complex FFT of N / 2 points, with the
// spectra laid out as ComplexFft(N) lays them out (bit-reversed order), so that
// they mix freely with spectra of complex signals of N points.
class RealFft {
public:
    // size: a power of two, at least 16.
    explicit RealFft(int size);

    int Size() const noexcept { return mSize; }
    // The N bins of the spectrum of x (N values), as ComplexFft(N).Forward leaves them.
    void Forward(const double* x, double* re, double* im) noexcept;
    // The same for x whose two halves (N / 2 values each) lie apart.
    void Forward(const double* low, const double* high, double* re, double* im) noexcept;
    // The real part of the N-point inverse transform (no scaling) of a spectrum
    // in bit-reversed order; writes its values from first to N - 1 to y.
    // first must be a multiple of 8.
    void InverseRealPart(const double* re, const double* im, int first, double* y) noexcept;

private:
    int mSize;
    ComplexFft mHalf;
    std::vector<int> mPartner; // per position q of the half transform: position of bin (M - k) mod M
    std::vector<double> mTwRe; // per position q: cos(2πk/N), k the bin at q
    std::vector<double> mTwIm; // and -sin(2πk/N)
    std::vector<double> mZRe, mZIm;
};

} // namespace r8b
