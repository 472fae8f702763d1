#include "platform/dsp/HalfRateStages.h"

#include "platform/dsp/DotProduct.h"

#include <algorithm>

namespace r8b {

namespace {

constexpr int kChunk = 32;

} // namespace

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
    mRingLength = mWindow + kChunk;
    mRing.assign(static_cast<std::size_t>(2 * mRingLength), 0.0);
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
    for (int start = 0; start < n; start += kChunk) {
        const int chunk = std::min(kChunk, n - start);
        int p = mPosition;
        for (int i = 0; i < chunk; ++i) {
            ring[p] = in[start + i];
            ring[p + mRingLength] = in[start + i];
            if (++p == mRingLength)
                p = 0;
        }
        for (int i = 0; i < chunk; ++i) {
            // The window ends at the sample just taken, in the upper copy.
            const double* window = ring + mPosition + mRingLength - mWindow + 1;
            if (++mPosition == mRingLength)
                mPosition = 0;
            if (mSkip > 1) {
                mSkip -= 2;
                continue;
            }
            double even = 0.0;
            double odd = 0.0;
            DotProduct2(window, mEven.data(), mOdd.data(), mWindow, even, odd);
            if (mSkip == 0)
                out[count++] = even;
            mSkip = 0;
            out[count++] = odd;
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
    mRingLength = mWindow + kChunk;
    mRing.assign(static_cast<std::size_t>(2 * mRingLength), 0.0);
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
    for (int start = 0; start < n; start += kChunk) {
        const int chunk = std::min(kChunk, n - start);
        int p = mPosition;
        for (int i = 0; i < chunk; ++i) {
            ring[p] = in[start + i];
            ring[p + mRingLength] = in[start + i];
            if (++p == mRingLength)
                p = 0;
        }
        for (int i = 0; i < chunk; ++i) {
            const double* window = ring + mPosition + mRingLength - mWindow + 1;
            if (++mPosition == mRingLength)
                mPosition = 0;
            if (mCountdown == 0) {
                out[count++] = DotProduct(window, mTaps.data(), mWindow);
                mCountdown = 1;
            } else {
                --mCountdown;
            }
        }
    }
    return count;
}

} // namespace r8b
