#pragma once

#include <algorithm>
#include <vector>

// A sliding mean over N samples with a running sum, publishing a new mean
// every (1 - overlap) * N samples (every sample with overlap 1). Process
// averages A² + B² (halved on request); ProcessValue averages any value (the
// meters' rectified average uses it).
class MeanSquareWindow {
public:
    static constexpr double kFloorDb = -144.0;

    // Window of max(1, trunc(length * fs)) samples, zeroed, nothing measured yet. The storage
    // grows when the window is longer than it (allocation) and is kept otherwise. With `live` false
    // only the settings are taken: the window is not stepped until a live Setup.
    void Setup(double lengthSeconds, double overlap, double fs, bool halve, bool live = true);
    // Zeroes the window and the measurement; length, overlap and halving stay. It takes no time
    // whatever the length: the samples stored before are never read again (until the window has
    // filled, a step removes nothing from the sum), which measures as a window of zeros does.
    void Clear() noexcept;
    // The samples of a window of that length at that rate.
    static int LengthFor(double lengthSeconds, double fs) noexcept {
        return std::max(1, static_cast<int>(lengthSeconds * fs));
    }
    // Samples of storage held.
    int Capacity() const noexcept { return static_cast<int>(mBuffer.size()); }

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

    // The window stepped value by value with its state in locals (for block loops): Step gives
    // the mean after the value, as ProcessValue does; Store writes the state back.
    class Run {
    public:
        explicit Run(MeanSquareWindow& w) noexcept
            : mWindow(w), mBuffer(w.mBuffer.data()), mLength(w.mLength),
              mStep((1.0 - w.mOverlap) * static_cast<double>(w.mLength)), mPosition(w.mPosition),
              mCounter(w.mCounter), mSum(w.mSum), mRemoved(w.mRemoved), mMean(w.mMean), mMinimum(w.mMinimum),
              mMaximum(w.mMaximum), mFull(w.mFull), mUpdated(w.mUpdated) {}

        [[gnu::always_inline]] double Step(double v) noexcept {
            const double n = static_cast<double>(mLength);
            mUpdated = false;
            mSum += v;
            mRemoved = mFull ? mBuffer[mPosition] : 0.0;
            mBuffer[mPosition] = v;
            ++mPosition;
            ++mCounter;
            if (mPosition >= mLength) {
                mPosition = 0;
                if (!mFull) {
                    mFull = true;
                    mMinimum = mMaximum = mSum / n;
                }
            }
            if (mFull) {
                mSum -= mRemoved;
                if (mSum < 0.0) mSum = 0.0;
                if (static_cast<double>(mCounter) > mStep) {
                    mMean = mSum / n;
                    mMinimum = std::min(mMinimum, mMean);
                    mMaximum = std::max(mMaximum, mMean);
                    mUpdated = true;
                    mCounter = 0;
                }
            } else if (static_cast<double>(mCounter) > mStep) {
                mCounter = 0;
                mMean = mMinimum = mSum / n;
                mMaximum = std::max(mMaximum, mMean);
            }
            return mMean;
        }

        void Store() noexcept {
            mWindow.mPosition = mPosition;
            mWindow.mCounter = mCounter;
            mWindow.mSum = mSum;
            mWindow.mRemoved = mRemoved;
            mWindow.mMean = mMean;
            mWindow.mMinimum = mMinimum;
            mWindow.mMaximum = mMaximum;
            mWindow.mFull = mFull;
            mWindow.mUpdated = mUpdated;
        }

    private:
        MeanSquareWindow& mWindow;
        double* const mBuffer;
        const int mLength;
        const double mStep;
        int mPosition;
        int mCounter;
        double mSum;
        double mRemoved;
        double mMean;
        double mMinimum;
        double mMaximum;
        bool mFull;
        bool mUpdated;
    };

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
