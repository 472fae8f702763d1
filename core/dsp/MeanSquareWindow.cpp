/*
 * Sets up, clears and steps the sliding window. Both step entry points go through a Run, which
 * copies the state into locals, steps each value and stores the state back, so ProcessValue is a
 * run of one.
 */
#include "core/dsp/MeanSquareWindow.h"

#include <algorithm>

void MeanSquareWindow::Setup(double lengthSeconds, double overlap, double fs, bool halve, bool live) {
    mSeconds = lengthSeconds;
    mLength = LengthFor(lengthSeconds, fs);
    // Storage only grows, and the old buffer is freed before the new one is taken; a shorter
    // window reuses it.
    if (live && Capacity() < mLength) {
        mBuffer.clear();
        mBuffer.shrink_to_fit();
        mBuffer.resize(static_cast<std::size_t>(mLength), 0.0);
    }
    mOverlap = overlap;
    mHalve = halve;
    Clear();
}

void MeanSquareWindow::Clear() noexcept {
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
    Run run(*this);
    for (int i = 0; i < count; ++i) means[i] = run.Step(values[i]);
    run.Store();
}
