#pragma once

#include <vector>

// A sliding mean over N samples with a running sum, publishing a new mean
// every (1 - overlap) * N samples (every sample with overlap 1). Process
// averages A² + B² (halved on request); ProcessValue averages any value (the
// meters' rectified average uses it).
class MeanSquareWindow {
public:
    static constexpr double kFloorDb = -144.0;

    // Window of max(1, trunc(length * fs)) samples, zeroed, nothing measured yet.
    void Setup(double lengthSeconds, double overlap, double fs, bool halve);
    // Zeroes the window and the measurement; length, overlap and halving stay.
    void Clear() noexcept;

    // One sample pair; returns true when a new mean was published.
    bool Process(double a, double b) noexcept {
        double v = a * a + b * b;
        if (mHalve) v *= 0.5;
        return ProcessValue(v);
    }
    bool ProcessValue(double v) noexcept;
    // ProcessValue over n values: means[i] receives the mean after values[i] (the two may be
    // the same array).
    void ProcessValues(const double* values, double* means, int n) noexcept;

    double Mean() const noexcept { return mMean; }
    double Minimum() const noexcept { return mMinimum; }
    double Maximum() const noexcept { return mMaximum; }
    bool Full() const noexcept { return mFull; }
    bool Updated() const noexcept { return mUpdated; }
    // Whether Process halves A² + B².
    bool Halving() const noexcept { return mHalve; }
    int Length() const noexcept { return mLength; }
    // The loudness of the EBU modes in LUFS, stored by the meter.
    double LoudnessDb() const noexcept { return mDb[2]; }
    void SetLoudnessDb(double l) noexcept { mDb[2] = l; }

private:
    std::vector<double> mBuffer;
    double mSeconds = 0.0;
    int mLength = 1;
    double mOverlap = 1.0;
    int mPosition = 0;
    double mSum = 0.0;
    double mRemoved = 0.0;
    double mMean = 0.0;
    double mMinimum = 0.0;
    double mMaximum = 0.0;
    double mDb[3] = {kFloorDb, kFloorDb, kFloorDb};
    bool mFull = false;
    bool mUpdated = false;
    int mCounter = 0;
    bool mHalve = false;
};
