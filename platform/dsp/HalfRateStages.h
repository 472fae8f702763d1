#pragma once

#include <vector>

namespace r8b {

// One 2x step of the power-of-two converters: a polyphase interpolator or
// decimator around a symmetric odd-length low-pass (taps summing to 1).
//
// Both are aligned: the first samples that the causal filter produces are
// withheld, so output sample j of the interpolator lies at input time j / 2,
// and output sample m of the decimator at input time 2m.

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

// out = a[0], b[0], a[1], b[1], ... (n pairs).
void InterleavePairs(const double* a, const double* b, int n, double* out) noexcept;
// The reverse: a[i] = in[2i], b[i] = in[2i + 1] (n pairs).
void SplitPairs(const double* in, int n, double* a, double* b) noexcept;

// The most recent samples of a signal as one contiguous window: a linear
// buffer with room for a chunk beyond the window; when a chunk no longer fits,
// the last window's worth of samples moves to the front. A chunk of inputs is
// written before their outputs are computed.
class SampleHistory {
public:
    static constexpr int kChunk = 256;

    void Setup(int window);
    void Clear() noexcept;
    // Makes room for n <= kChunk new samples and returns where they go; they
    // count as written (the caller fills them before reading any window).
    double* Append(int n) noexcept;
    void Write(const double* x, int n) noexcept;
    // The window ending at the sample written `age` samples ago (0: the latest).
    const double* Window(int age) const noexcept { return mBuffer.data() + mEnd - age - mWindow; }
    int WindowLength() const noexcept { return mWindow; }

private:
    std::vector<double> mBuffer;
    int mWindow = 0;
    int mEnd = 0; // one past the position of the latest sample
};

// One polyphase branch, its taps reversed (newest last) and padded for the
// dot product. A branch with a single non-zero tap (the centre of a half-band
// filter) is applied as a scaled delayed sample.
struct PolyphaseBranch {
    std::vector<double> taps;
    int lead = 0;    // leading zero taps (padding) that need no work
    int single = -1; // distance of the single tap from the newest sample, or -1
    double gain = 0.0;

    void Setup(const std::vector<double>& filter, int first, double scale, int window);
    // Outputs for count consecutive windows, the first starting at window.
    void Apply(const double* window, int count, double* out) const noexcept;
};

// Direct form: every output is one dot product per branch. Best for short filters.
class Interpolator2x final : public HalfRateStage {
public:
    explicit Interpolator2x(const std::vector<double>& taps);

    void Clear() noexcept override;
    int Process(const double* in, int n, double* out) noexcept override;
    int Delay() const noexcept override { return mDelay; }

private:
    PolyphaseBranch mEven; // taps 0, 2, 4, ... times 2
    PolyphaseBranch mOdd;  // taps 1, 3, 5, ... times 2
    SampleHistory mHistory;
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
    // Input pairs: the later sample meets the even taps, the earlier one the odd taps.
    PolyphaseBranch mEven;
    PolyphaseBranch mOdd;
    SampleHistory mLater;
    SampleHistory mEarlier;
    int mDelay = 0;
    int mSkip = 0;
    bool mOddPhase = false; // filter delay odd: pairs are (v[2m], v[2m+1]), else (v[2m-1], v[2m])
    bool mHaveFirst = false;
    double mFirst = 0.0;
};

} // namespace r8b
