#pragma once

#include <vector>

namespace r8b {

// Radix-2 complex FFT (two lengths per pass through the data) of a fixed power-of-two size on split real and
// imaginary arrays, in place, for convolution: the forward transform leaves the spectrum in bit-reversed
// order and the inverse takes it in that order, so neither needs a reordering pass (pointwise products do not
// care about the order). Forward: X[k] = sum x[n] e^(-2πikn/N); the inverse has the opposite sign and no
// scaling.
class ComplexFft {
public:
    // size: a power of two, at least 8.
    explicit ComplexFft(int size);

    int Size() const noexcept { return mSize; }
    // Natural order in, bit-reversed order out.
    void Forward(double* re, double* im) const noexcept;
    // The same for an input whose two halves lie apart, written to re and im
    // (which may be the low half's arrays).
    void Forward(const double* lowRe, const double* lowIm, const double* highRe, const double* highIm,
                 double* re, double* im) const noexcept;
    // Bit-reversed order in, natural order out.
    void Inverse(double* re, double* im) const noexcept;
    // Position of bin k in the forward transform's output.
    int BinPosition(int k) const noexcept;

private:
    void ForwardSmall(double* re, double* im) const noexcept;
    void ForwardFromHalves(const double* lowRe, const double* lowIm, const double* highRe,
                           const double* highIm, double* re, double* im) const noexcept;
    void ForwardPasses(double* re, double* im, int len) const noexcept;
    void InverseSmall(double* re, double* im) const noexcept;

    int mSize;
    int mBits = 0;
    std::vector<double> mCos; // per length L >= 8, largest first: cos(2πj/L), j < L/2
    std::vector<double> mSin; // and sin(2πj/L)
};

} // namespace r8b
