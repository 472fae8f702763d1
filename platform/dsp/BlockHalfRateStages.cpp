/*
 * Runs the 2x interpolation and decimation steps through a partitioned frequency-domain convolver
 * whose two input or output channels carry the two polyphase branches. Each Process loop copies as
 * much input as the convolver's Room() allows into its buffers, reads its outputs and then calls
 * Advance. Clear empties the convolver and sets how many start-up outputs are withheld, a count
 * Process then spends.
 */
#include "platform/dsp/BlockHalfRateStages.h"

#include <algorithm>
#include <cstring>

namespace r8b {

namespace {

// Every other tap from first on, times scale: taps 0, 2, 4… make the even branch, 1, 3, 5… the odd
// one.
std::vector<double> Branch(const std::vector<double>& taps, std::size_t first, double scale) {
    std::vector<double> b;
    for (std::size_t i = first; i < taps.size(); i += 2) b.push_back(scale * taps[i]);
    return b;
}

std::vector<double> Negated(std::vector<double> v) {
    for (double& x : v) x = -x;
    return v;
}

} // namespace

BlockInterpolator2x::BlockInterpolator2x(const std::vector<double>& taps, int partition)
    : mConvolver(Branch(taps, 0, 2.0), Branch(taps, 1, 2.0), partition,
                 PartitionedConvolver::Kind::RealInput) {
    // The filter delay plus the convolver's P lower-rate samples, which are 2P at the output rate;
    // e.g. 255 taps with P = 64 give 127 + 128 = 255.
    mDelay = static_cast<int>(taps.size() - 1) / 2 + 2 * partition;
    Clear();
}

void BlockInterpolator2x::Clear() noexcept {
    mConvolver.Clear();
    mSkip = mDelay;
}

int BlockInterpolator2x::Process(const double* in, int n, double* out) noexcept {
    int count = 0;
    for (int i = 0; i < n;) {
        const int take = std::min(n - i, mConvolver.Room());
        std::memcpy(mConvolver.InputRe(), in + i, static_cast<std::size_t>(take) * sizeof(double));
        const double* even = mConvolver.OutputRe();
        const double* odd = mConvolver.OutputIm();
        // Whole pairs still withheld; an odd remainder leaves one sample to drop, so only the odd
        // half of the next pair goes out. E.g. mSkip 5, take 4: j = 2, mSkip 1, then odd[2] alone
        // and one full pair, 3 outputs.
        int j = std::min(take, mSkip / 2);
        mSkip -= 2 * j;
        if (j < take && mSkip == 1) {
            mSkip = 0;
            out[count++] = odd[j++];
        }
        InterleavePairs(even + j, odd + j, take - j, out + count);
        count += 2 * (take - j);
        mConvolver.Advance(take);
        i += take;
    }
    return count;
}

BlockDecimator2x::BlockDecimator2x(const std::vector<double>& taps, int partition)
    : mConvolver(Branch(taps, 0, 1.0), Negated(Branch(taps, 1, 1.0)), partition,
                 PartitionedConvolver::Kind::RealOutput) {
    const int filterDelay = static_cast<int>(taps.size() - 1) / 2;
    // The parity of the filter delay decides which input samples form a pair, so that every output
    // falls on a whole input time.
    mOddPhase = filterDelay % 2 == 1;
    mDelay = filterDelay + 2 * partition;
    Clear();
}

void BlockDecimator2x::Clear() noexcept {
    mConvolver.Clear();
    // Causal output m lies at input time 2m + 1 - D (odd D) or 2m - D (even D);
    // the first (D - 1) / 2 or D / 2 of them, and the convolver's P, are withheld.
    const int filterDelay = mDelay - 2 * mConvolver.Partition();
    // Counted in lower-rate outputs; e.g. D = 7, P = 64 give 3 + 64 = 67.
    mSkip = (mOddPhase ? (filterDelay - 1) / 2 : filterDelay / 2) + mConvolver.Partition();
    // With an even delay the first pair is (0, v[0]): its first half is already there.
    mHaveFirst = !mOddPhase;
    mFirst = 0.0;
}

int BlockDecimator2x::Process(const double* in, int n, double* out) noexcept {
    int count = 0;
    int i = 0;
    while (i < n) {
        // The later sample of a pair meets the even taps (real part), the earlier one the odd taps.
        const int room = mConvolver.Room();
        double* later = mConvolver.InputRe();
        double* earlier = mConvolver.InputIm();
        int pairs = 0;
        // A sample held back by the previous call, or the implied zero before the first input,
        // completes the first pair.
        if (mHaveFirst) {
            earlier[0] = mFirst;
            later[0] = in[i++];
            mHaveFirst = false;
            pairs = 1;
        }
        const int whole = std::min(room - pairs, (n - i) / 2);
        SplitPairs(in + i, whole, earlier + pairs, later + pairs);
        pairs += whole;
        i += 2 * whole;
        // A lone last sample waits for its partner in the next call; when the convolver is full,
        // the loop comes round once more and keeps it then.
        if (pairs < room && i + 1 == n) {
            mFirst = in[i++];
            mHaveFirst = true;
        }
        // Outputs still withheld at start-up are dropped from the front of this chunk.
        const int first = std::min(mSkip, pairs);
        mSkip -= first;
        const double* y = mConvolver.OutputRe();
        if (pairs > first)
            std::memcpy(out + count, y + first, static_cast<std::size_t>(pairs - first) * sizeof(double));
        count += pairs - first;
        mConvolver.Advance(pairs);
    }
    return count;
}

} // namespace r8b
