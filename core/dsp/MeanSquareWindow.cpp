#include "core/dsp/MeanSquareWindow.h"

#include <algorithm>

void MeanSquareWindow::Setup(double lengthSeconds, double overlap, double fs, bool halve) {
    mSeconds = lengthSeconds;
    mLength = std::max(1, static_cast<int>(lengthSeconds * fs));
    mBuffer.assign(static_cast<std::size_t>(mLength), 0.0);
    mOverlap = overlap;
    mHalve = halve;
    Clear();
}

void MeanSquareWindow::Clear() noexcept {
    std::fill(mBuffer.begin(), mBuffer.end(), 0.0);
    mPosition = 0;
    mSum = 0.0;
    mRemoved = 0.0;
    mMean = 0.0;
    mMinimum = 0.0;
    mMaximum = 0.0;
    mDb[0] = mDb[1] = mDb[2] = kFloorDb;
    mFull = false;
    mUpdated = false;
    mCounter = 0;
}

bool MeanSquareWindow::ProcessValue(double v) noexcept {
    double mean;
    ProcessValues(&v, &mean, 1);
    return mUpdated;
}

void MeanSquareWindow::ProcessValues(const double* values, double* means, int count) noexcept {
    // The state stays in locals while the values run through.
    double* const buffer = mBuffer.data();
    const int length = mLength;
    const double n = static_cast<double>(length);
    const double step = (1.0 - mOverlap) * n;
    int position = mPosition;
    int counter = mCounter;
    double sum = mSum;
    double removed = mRemoved;
    double mean = mMean;
    double minimum = mMinimum;
    double maximum = mMaximum;
    bool full = mFull;
    bool updated = mUpdated;
    for (int i = 0; i < count; ++i) {
        const double v = values[i];
        updated = false;
        sum += v;
        removed = buffer[position];
        buffer[position] = v;
        ++position;
        ++counter;
        if (position >= length) {
            position = 0;
            if (!full) {
                full = true;
                minimum = maximum = sum / n;
            }
        }
        if (full) {
            sum -= removed;
            if (sum < 0.0) sum = 0.0;
            if (static_cast<double>(counter) > step) {
                mean = sum / n;
                minimum = std::min(minimum, mean);
                maximum = std::max(maximum, mean);
                updated = true;
                counter = 0;
            }
        } else if (static_cast<double>(counter) > step) {
            counter = 0;
            mean = minimum = sum / n;
            maximum = std::max(maximum, mean);
        }
        means[i] = mean;
    }
    mPosition = position;
    mCounter = counter;
    mSum = sum;
    mRemoved = removed;
    mMean = mean;
    mMinimum = minimum;
    mMaximum = maximum;
    mFull = full;
    mUpdated = updated;
}
