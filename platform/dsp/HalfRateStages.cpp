#include "platform/dsp/HalfRateStages.h"

#include "platform/dsp/DotProduct.h"

#include <algorithm>

namespace r8b {

Interpolator2x::Interpolator2x(const std::vector<double>& taps) {
    const int length = static_cast<int>(taps.size());
    mDelay = (length - 1) / 2;
    mWindow = RoundUpToDotBlock((length + 1) / 2);
    mEven.assign(static_cast<std::size_t>(mWindow), 0.0);
    mOdd.assign(static_cast<std::size_t>(mWindow), 0.0);
    // Zero-stuffing halves the level; the gain of 2 restores it.
    for (int i = 0; 2 * i < length; ++i)
        mEven[static_cast<std::size_t>(mWindow - 1 - i)] = 2.0 * taps[static_cast<std::size_t>(2 * i)];
    for (int i = 0; 2 * i + 1 < length; ++i)
        mOdd[static_cast<std::size_t>(mWindow - 1 - i)] = 2.0 * taps[static_cast<std::size_t>(2 * i + 1)];
    mRing.assign(static_cast<std::size_t>(2 * mWindow), 0.0);
    Clear();
}

void Interpolator2x::Clear() noexcept {
    std::fill(mRing.begin(), mRing.end(), 0.0);
    mPosition = 0;
    mSkip = mDelay;
}

int Interpolator2x::Process(const double* in, int n, double* out) noexcept {
    double* ring = mRing.data();
    int count = 0;
    for (int i = 0; i < n; ++i) {
        ring[mPosition] = in[i];
        ring[mPosition + mWindow] = in[i];
        double even = 0.0;
        double odd = 0.0;
        DotProduct2(ring + mPosition + 1, mEven.data(), mOdd.data(), mWindow, even, odd);
        if (++mPosition == mWindow)
            mPosition = 0;
        if (mSkip == 0) {
            out[count++] = even;
            out[count++] = odd;
        } else if (mSkip == 1) {
            mSkip = 0;
            out[count++] = odd;
        } else {
            mSkip -= 2;
        }
    }
    return count;
}

Decimator2x::Decimator2x(const std::vector<double>& taps) {
    const int length = static_cast<int>(taps.size());
    mDelay = (length - 1) / 2;
    mWindow = RoundUpToDotBlock(length);
    mTaps.assign(static_cast<std::size_t>(mWindow), 0.0);
    for (int i = 0; i < length; ++i)
        mTaps[static_cast<std::size_t>(mWindow - 1 - i)] = taps[static_cast<std::size_t>(i)];
    mRing.assign(static_cast<std::size_t>(2 * mWindow), 0.0);
    Clear();
}

void Decimator2x::Clear() noexcept {
    std::fill(mRing.begin(), mRing.end(), 0.0);
    mPosition = 0;
    mCountdown = mDelay;
}

int Decimator2x::Process(const double* in, int n, double* out) noexcept {
    double* ring = mRing.data();
    int count = 0;
    for (int i = 0; i < n; ++i) {
        ring[mPosition] = in[i];
        ring[mPosition + mWindow] = in[i];
        const double* window = ring + mPosition + 1;
        if (++mPosition == mWindow)
            mPosition = 0;
        if (mCountdown == 0) {
            out[count++] = DotProduct(window, mTaps.data(), mWindow);
            mCountdown = 1;
        } else {
            --mCountdown;
        }
    }
    return count;
}

} // namespace r8b
