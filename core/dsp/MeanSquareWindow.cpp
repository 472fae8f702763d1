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
    mUpdated = false;
    const double n = static_cast<double>(mLength);
    mSum += v;
    mRemoved = mBuffer[static_cast<std::size_t>(mPosition)];
    mBuffer[static_cast<std::size_t>(mPosition)] = v;
    ++mPosition;
    ++mCounter;
    if (mPosition >= mLength) {
        mPosition = 0;
        if (!mFull) {
            mFull = true;
            mMinimum = mMaximum = mSum / n;
        }
    }
    const double step = (1.0 - mOverlap) * n;
    if (mFull) {
        mSum -= mRemoved;
        if (mSum < 0.0) mSum = 0.0;
        if (static_cast<double>(mCounter) > step) {
            mMean = mSum / n;
            mMinimum = std::min(mMinimum, mMean);
            mMaximum = std::max(mMaximum, mMean);
            mUpdated = true;
            mCounter = 0;
        }
    } else if (static_cast<double>(mCounter) > step) {
        mCounter = 0;
        mMean = mMinimum = mSum / n;
        mMaximum = std::max(mMaximum, mMean);
    }
    return mUpdated;
}
