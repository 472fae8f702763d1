/*
 * Runs the 2x polyphase steps. SampleHistory keeps the recent inputs in one contiguous window, and
 * PolyphaseBranch applies one phase of the filter to consecutive windows of it. Interpolator2x and
 * Decimator2x work in chunks of at most kChunk inputs, write each chunk into history before
 * computing its outputs, and drop outputs while mSkip is above zero. The interpolator runs both
 * branches over one history and interleaves their results. The decimator splits input pairs into
 * two histories, one per branch, and adds the two branch results.
 */
#include "platform/dsp/HalfRateStages.h"

#include "platform/dsp/CpuClones.h"
#include "platform/dsp/DotProduct.h"

#include <algorithm>
#include <cstring>

namespace r8b {

namespace {

typedef double Lane4 __attribute__((vector_size(32)));

} // namespace

VELQAR_R8B_CLONES
void InterleavePairs(const double* a, const double* b, int n, double* out) noexcept {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        Lane4 e;
        Lane4 o;
        std::memcpy(&e, a + i, sizeof e);
        std::memcpy(&o, b + i, sizeof o);
        // Shuffle indices 4 to 7 pick from o, so lo is a[i], b[i], a[i+1], b[i+1] and hi is the
        // same for lanes 2 and 3.
        const Lane4 lo = VELQAR_R8B_SHUFFLE(e, o, 0, 4, 1, 5);
        const Lane4 hi = VELQAR_R8B_SHUFFLE(e, o, 2, 6, 3, 7);
        std::memcpy(out + 2 * i, &lo, sizeof lo);
        std::memcpy(out + 2 * i + 4, &hi, sizeof hi);
    }
    for (; i < n; ++i) {
        out[2 * i] = a[i];
        out[2 * i + 1] = b[i];
    }
}

VELQAR_R8B_CLONES
void SplitPairs(const double* in, int n, double* a, double* b) noexcept {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        Lane4 x;
        Lane4 y;
        std::memcpy(&x, in + 2 * i, sizeof x);
        std::memcpy(&y, in + 2 * i + 4, sizeof y);
        // Indices run over x and then y as one eight-lane sequence, so e gathers in[2i], in[2i+2],
        // in[2i+4] and in[2i+6].
        const Lane4 e = VELQAR_R8B_SHUFFLE(x, y, 0, 2, 4, 6);
        const Lane4 o = VELQAR_R8B_SHUFFLE(x, y, 1, 3, 5, 7);
        std::memcpy(a + i, &e, sizeof e);
        std::memcpy(b + i, &o, sizeof o);
    }
    for (; i < n; ++i) {
        a[i] = in[2 * i];
        b[i] = in[2 * i + 1];
    }
}

void SampleHistory::Setup(int window) {
    mWindow = RoundUpToDotBlock(std::max(1, window));
    // With kChunk spare slots, any Append of n <= kChunk fits after at most one move.
    mBuffer.assign(static_cast<std::size_t>(mWindow + kChunk), 0.0);
    Clear();
}

void SampleHistory::Clear() noexcept {
    std::fill(mBuffer.begin(), mBuffer.end(), 0.0);
    // History starts as a full window of zeros, so the first outputs see silence before the
    // signal.
    mEnd = mWindow;
}

double* SampleHistory::Append(int n) noexcept {
    double* buffer = mBuffer.data();
    if (mEnd + n > static_cast<int>(mBuffer.size())) {
        // Only the last mWindow samples are kept. That is enough: after the move, Window(n - 1)
        // starts at index 1.
        std::memmove(buffer, buffer + mEnd - mWindow, static_cast<std::size_t>(mWindow) * sizeof(double));
        mEnd = mWindow;
    }
    double* at = buffer + mEnd;
    mEnd += n;
    return at;
}

void SampleHistory::Write(const double* x, int n) noexcept {
    if (n > 0) std::memcpy(Append(n), x, static_cast<std::size_t>(n) * sizeof(double));
}

void PolyphaseBranch::Setup(const std::vector<double>& filter, int first, double scale, int window) {
    taps.assign(static_cast<std::size_t>(window), 0.0);
    int nonZero = 0;
    int last = -1;
    for (int i = 0; first + 2 * i < static_cast<int>(filter.size()); ++i) {
        const double v = scale * filter[static_cast<std::size_t>(first + 2 * i)];
        // Tap first + 2i meets the sample i steps before the newest, so it sits i places before
        // the window's end. The slots in front of the filter's taps stay zero.
        taps[static_cast<std::size_t>(window - 1 - i)] = v;
        if (v != 0.0) {
            ++nonZero;
            last = i;
        }
    }
    // If there is no non-zero tap, or more than one, single stays -1.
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
    // Shifting both the window and the taps by lead drops only zero products.
    FirOutputs(window + lead, taps.data() + lead, length - lead, count, out);
}

Interpolator2x::Interpolator2x(const std::vector<double>& taps) {
    const int length = static_cast<int>(taps.size());
    mDelay = (length - 1) / 2;
    // (length + 1) / 2 is the number of even-indexed taps. The odd branch has (length - 1) / 2
    // taps and fits in the same window.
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
        // Whole inputs are dropped while at least two outputs remain to withhold. Example: length
        // 7 gives D = 3, so a chunk of 4 drops input 0 and leaves mSkip = 1.
        const int first = std::min(chunk, mSkip / 2);
        mSkip -= 2 * first;
        const int m = chunk - first;
        if (m == 0) continue;
        // Age chunk - 1 - first names the input at position first in the chunk, the first input
        // whose outputs are kept.
        const double* window = mHistory.Window(chunk - 1 - first);
        mEven.Apply(window, m, even);
        mOdd.Apply(window, m, odd);
        int i = 0;
        // An odd delay leaves one output to withhold, so the even output of the first kept input
        // is dropped. In the example that gives 1 + 2 * 2 = 5 outputs from 4 inputs.
        if (mSkip == 1) {
            mSkip = 0;
            out[count++] = odd[0];
            i = 1;
        }
        InterleavePairs(even + i, odd + i, m - i, out + count);
        count += 2 * (m - i);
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
    double earlierOut[SampleHistory::kChunk];
    int count = 0;
    int i = 0;
    while (i < n) {
        // Complete pairs available, at most a chunk of them.
        const int total = (n - i + (mHaveFirst ? 1 : 0)) / 2;
        const int pairs = std::min(total, SampleHistory::kChunk);
        double* later = mLater.Append(pairs);
        double* earlier = mEarlier.Append(pairs);
        int k = 0;
        if (pairs > 0 && mHaveFirst) {
            earlier[0] = mFirst;
            later[0] = in[i++];
            mHaveFirst = false;
            k = 1;
        }
        // Earlier samples sit at even offsets and later ones at odd offsets, matching each pair's
        // order in time.
        SplitPairs(in + i, pairs - k, earlier + k, later + k);
        i += 2 * (pairs - k);
        // One input can remain only after every pair is taken; if more remain, the loop runs
        // another chunk.
        if (pairs == total && i + 1 == n) {
            mFirst = in[i++];
            mHaveFirst = true;
        }
        // mSkip counts outputs. Example: with D = 3 one pair is skipped, so output 0 comes from
        // pair 1, at input time 2 * 1 + 1 - 3 = 0.
        const int first = std::min(mSkip, pairs);
        mSkip -= first;
        const int m = pairs - first;
        if (m == 0) continue;
        mEven.Apply(mLater.Window(pairs - 1 - first), m, out + count);
        mOdd.Apply(mEarlier.Window(pairs - 1 - first), m, earlierOut);
        for (int p = 0; p < m; ++p) out[count + p] += earlierOut[p];
        count += m;
    }
    return count;
}

} // namespace r8b
