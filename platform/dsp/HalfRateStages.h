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
// newest samples always form one contiguous window. Inputs are written a
// chunk at a time before their outputs are computed (the ring has room for a
// chunk beyond the window), so the vector loads do not wait for just-written
// single values.

class HalfRateStage {
public:
    virtual ~HalfRateStage() = default;
    // Empties the history and restarts the withholding of the first outputs.
    virtual void Clear() noexcept = 0;
    // Converts n input samples and returns the number of outputs written
    // (at most 2n for an interpolator, n / 2 + 1 for a decimator).
    virtual int Process(const double* in, int n, double* out) noexcept = 0;
    // Samples at the higher rate that the stage withholds at the start.
    virtual int Delay() const noexcept = 0;
};

// Direct form: every output is one dot product. Best for short filters.
class Interpolator2x final : public HalfRateStage {
public:
    explicit Interpolator2x(const std::vector<double>& taps);

    void Clear() noexcept override;
    int Process(const double* in, int n, double* out) noexcept override;
    int Delay() const noexcept override { return mDelay; }

private:
    std::vector<double> mEven; // taps 0, 2, 4, ... times 2, newest last
    std::vector<double> mOdd;  // taps 1, 3, 5, ... times 2, newest last
    std::vector<double> mRing;
    int mWindow = 0;
    int mRingLength = 0;
    int mPosition = 0;
    int mDelay = 0;
    int mSkip = 0;
};

class Decimator2x final : public HalfRateStage {
public:
    explicit Decimator2x(const std::vector<double>& taps);

    void Clear() noexcept override;
    int Process(const double* in, int n, double* out) noexcept override;
    int Delay() const noexcept override { return mDelay; }

private:
    std::vector<double> mTaps; // newest last
    std::vector<double> mRing;
    int mWindow = 0;
    int mRingLength = 0;
    int mPosition = 0;
    int mDelay = 0;
    int mCountdown = 0;
};

} // namespace r8b
