#pragma once

// The analysis library's FFT and window functions on arrays of doubles.
//
// ComplexFft: n complex values as 2n doubles (re, im, ...), in place. Direction +1 uses the kernel
// e^(+2 pi i jk/n) without scaling; -1 uses e^(-2 pi i jk/n) and divides by n.
// RealFft: n real samples in n + 2 doubles, in place. Forward: DC at data[0], 0 at data[1], bin k as
// (re, im) at data[2k], data[2k + 1], the Nyquist value at data[n] and 0 at data[n + 1]. Inverse: from
// that layout back to the n samples.
// Sizes that are not powers of two leave the data unchanged.

#include <vector>

void ComplexFft(double* data, int n, int direction);
void RealFft(double* data, int n, int direction);

// Convert length / 2 pairs: (re, im) to (magnitude, phase) and back. When source and destination are
// the same array and the destination starts behind the source, the pairs are converted from the last
// one back, so an in-place shift reads every pair before it is overwritten.
void PolarFromRect(const double* source, int sourceStart, double* destination, int destinationStart,
                   int length);
void RectFromPolar(const double* source, int sourceStart, double* destination, int destinationStart,
                   int length);

// A new window of n values (types as in numeric/Window.h: 0 Hamming, 1 Blackman, 2 to 5 Kaiser with
// beta 4, 5, 6, 8, 6 rectangle, 7 Hann, 8 triangle, 9 4-term Blackman-Harris, 10 flat top, 11 squared Hann,
// 12 sinc, 13 7-term Blackman-Harris; others Hamming). Normalised windows sum to 1. Empty for n < 1.
std::vector<double> MakeWindow(int n, int type, bool normalise);

// Fills w[0 ... n - 1] with the Kaiser window of the given beta and returns w.
double* KaiserWindow(double* w, int n, double beta, bool normalise);
