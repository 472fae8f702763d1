#include "platform/dsp/HalfRateStages.h"

#include "platform/dsp/DotProduct.h"

#include <algorithm>
#include <cstring>

namespace r8b {

void SampleHistory::Setup(int window) {
    mWindow = RoundUpToDotBlock(std::max(1, window));
    mLength = mWindow + kChunk;
    mRing.assign(static_cast<std::size_t>(2 * mLength), 0.0);
    Clear();
}

void SampleHistory::Clear() noexcept {
    std::fill(mRing.begin(), mRing.end(), 0.0);
    mEnd = 0;
}

void SampleHistory::Write(const double* x, int n) noexcept {
    if (mEnd == mLength) mEnd = 0;
    double* ring = mRing.data();
    const int first = std::min(n, mLength - mEnd);
    std::memcpy(ring + mEnd, x, static_cast<std::size_t>(first) * sizeof(double));
    std::memcpy(ring + mEnd + mLength, x, static_cast<std::size_t>(first) * sizeof(double));
    mEnd += first;
    const int rest = n - first;
    if (rest > 0) {
        std::memcpy(ring, x + first, static_cast<std::size_t>(rest) * sizeof(double));
        std::memcpy(ring + mLength, x + first, static_cast<std::size_t>(rest) * sizeof(double));
        mEnd = rest;
    }
}

void PolyphaseBranch::Setup(const std::vector<double>& filter, int first, double scale, int window) {
    taps.assign(static_cast<std::size_t>(window), 0.0);
    int nonZero = 0;
    int last = -1;
    for (int i = 0; first + 2 * i < static_cast<int>(filter.size()); ++i) {
        const double v = scale * filter[static_cast<std::size_t>(first + 2 * i)];
        taps[static_cast<std::size_t>(window - 1 - i)] = v;
        if (v != 0.0) {
            ++nonZero;
            last = i;
        }
    }
    single = nonZero == 1 ? last : -1;
    gain = single >= 0 ? taps[static_cast<std::size_t>(window - 1 - single)] : 0.0;
    lead = 0;
    while (lead < window && taps[static_cast<std::size_t>(lead)] == 0.0) ++lead;
}

void PolyphaseBranch::Apply(const double* window, int count, double* out) const noexcept {
    const int length = static_cast<int>(taps.size());
    if (single >= 0) {
        const double* x = window + length - 1 - single;
        for (int i = 0; i < count; ++i) out[i] = gain * x[i];
        return;
    }
    FirOutputs(window + lead, taps.data() + lead, length - lead, count, out);
}

Interpolator2x::Interpolator2x(const std::vector<double>& taps) {
    const int length = static_cast<int>(taps.size());
    mDelay = (length - 1) / 2;
    mHistory.Setup((length + 1) / 2);
    // Zero-stuffing halves the level; the gain of 2 restores it.
    mEven.Setup(taps, 0, 2.0, mHistory.WindowLength());
    mOdd.Setup(taps, 1, 2.0, mHistory.WindowLength());
    Clear();
}

void Interpolator2x::Clear() noexcept {
    mHistory.Clear();
    mSkip = mDelay;
}

int Interpolator2x::Process(const double* in, int n, double* out) noexcept {
    double even[SampleHistory::kChunk];
    double odd[SampleHistory::kChunk];
    int count = 0;
    for (int start = 0; start < n; start += SampleHistory::kChunk) {
        const int chunk = std::min(SampleHistory::kChunk, n - start);
        mHistory.Write(in + start, chunk);
        int first = 0;
        while (first < chunk && mSkip > 1) {
            mSkip -= 2;
            ++first;
        }
        const int m = chunk - first;
        if (m == 0) continue;
        const double* window = mHistory.Window(chunk - 1 - first);
        mEven.Apply(window, m, even);
        mOdd.Apply(window, m, odd);
        int i = 0;
        if (mSkip == 1) {
            mSkip = 0;
            out[count++] = odd[0];
            i = 1;
        }
        for (; i < m; ++i) {
            out[count++] = even[i];
            out[count++] = odd[i];
        }
    }
    return count;
}

Decimator2x::Decimator2x(const std::vector<double>& taps) {
    const int length = static_cast<int>(taps.size());
    mDelay = (length - 1) / 2;
    mOddPhase = mDelay % 2 == 1;
    mLater.Setup((length + 1) / 2);
    mEarlier.Setup((length + 1) / 2);
    mEven.Setup(taps, 0, 1.0, mLater.WindowLength());
    mOdd.Setup(taps, 1, 1.0, mEarlier.WindowLength());
    Clear();
}

void Decimator2x::Clear() noexcept {
    mLater.Clear();
    mEarlier.Clear();
    // Causal output m lies at input time 2m + 1 - D (odd D) or 2m - D (even D).
    mSkip = mOddPhase ? (mDelay - 1) / 2 : mDelay / 2;
    // With an even delay the first pair is (0, v[0]): its first half is already there.
    mHaveFirst = !mOddPhase;
    mFirst = 0.0;
}

int Decimator2x::Process(const double* in, int n, double* out) noexcept {
    double later[SampleHistory::kChunk];
    double earlier[SampleHistory::kChunk];
    int count = 0;
    int i = 0;
    while (i < n) {
        int pairs = 0;
        if (mHaveFirst) {
            earlier[0] = mFirst;
            later[0] = in[i++];
            mHaveFirst = false;
            pairs = 1;
        }
        for (; pairs < SampleHistory::kChunk && i + 1 < n; ++pairs, i += 2) {
            earlier[pairs] = in[i];
            later[pairs] = in[i + 1];
        }
        if (pairs < SampleHistory::kChunk && i + 1 == n) {
            mFirst = in[i++];
            mHaveFirst = true;
        }
        mLater.Write(later, pairs);
        mEarlier.Write(earlier, pairs);
        const int first = std::min(mSkip, pairs);
        mSkip -= first;
        const int m = pairs - first;
        if (m == 0) continue;
        mEven.Apply(mLater.Window(pairs - 1 - first), m, later);
        mOdd.Apply(mEarlier.Window(pairs - 1 - first), m, earlier);
        for (int p = 0; p < m; ++p) out[count++] = later[p] + earlier[p];
    }
    return count;
}

} // namespace r8b
