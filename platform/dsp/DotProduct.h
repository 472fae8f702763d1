#pragma once

namespace r8b {

// Number of values the dot products below take per step; lengths must be multiples of it.
inline constexpr int kDotBlock = 16;

// Sum of a[i] * b[i] for i < n (n a multiple of kDotBlock). The summation
// order is fixed, so every processor gives bit-identical results.
double DotProduct(const double* a, const double* b, int n) noexcept;

// Two dot products of the same x with a and with b, in one pass over x.
void DotProduct2(const double* x, const double* a, const double* b, int n, double& ra, double& rb) noexcept;

// Consecutive outputs of one FIR: out[i] = sum over t < length of taps[t] * x[i + t],
// for i < count. Each output is summed in the order of t, so the results do
// not depend on how the outputs are grouped or on the processor.
void FirOutputs(const double* x, const double* taps, int length, int count, double* out) noexcept;

// Rounds n up to a multiple of kDotBlock.
constexpr int RoundUpToDotBlock(int n) noexcept {
    return (n + kDotBlock - 1) / kDotBlock * kDotBlock;
}

} // namespace r8b
