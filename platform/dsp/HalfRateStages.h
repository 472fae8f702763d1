#pragma once

#include <vector>

namespace r8b {

// One 2x step of the power-of-two converters: a polyphase interpolator or
// decimator around a symmetric odd-length low-pass (taps summing to 1).
//
// Both are aligned: the first delay = (length - 1) / 2 samples that the causal
// filter produces are withheld, so output sample j of the interpolator lies at
// input time j / 2, and output sample m of the decimator at input time 2m.
// The history is a mirrored ring (every sample written twice), so that the
// newest samples always form one contiguous window.

class Interpolator2x {
public:
    explicit Interpolator2x(const std::vector<double>& taps);

    // Empties the history and restarts the withholding of the first outputs.
    void Clear() noexcept;
    // Converts n input samples; writes up to 2n outputs and returns their count.
    int Process(const double* in, int n, double* out) noexcept;
    int Delay() const noexcept { return mDelay; }

private:
    std::vector<double> mEven; // taps 0, 2, 4, ... times 2, newest last
    std::vector<double> mOdd;  // taps 1, 3, 5, ... times 2, newest last
    std::vector<double> mRing;
    int mWindow = 0;
    int mPosition = 0;
    int mDelay = 0;
    int mSkip = 0;
};

class Decimator2x {
public:
    explicit Decimator2x(const std::vector<double>& taps);

    void Clear() noexcept;
    // Converts n input samples; writes up to n / 2 + 1 outputs and returns their count.
    int Process(const double* in, int n, double* out) noexcept;
    int Delay() const noexcept { return mDelay; }

private:
    std::vector<double> mTaps; // newest last
    std::vector<double> mRing;
    int mWindow = 0;
    int mPosition = 0;
    int mDelay = 0;
    int mCountdown = 0;
};

} // namespace r8b
