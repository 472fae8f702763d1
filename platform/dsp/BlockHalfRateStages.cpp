#include "platform/dsp/BlockHalfRateStages.h"

namespace r8b {

namespace {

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
    : mConvolver(Branch(taps, 0, 2.0), Branch(taps, 1, 2.0), partition) {
    mDelay = static_cast<int>(taps.size() - 1) / 2 + 2 * partition;
    Clear();
}

void BlockInterpolator2x::Clear() noexcept {
    mConvolver.Clear();
    mSkip = mDelay;
}

int BlockInterpolator2x::Process(const double* in, int n, double* out) noexcept {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        double even = 0.0;
        double odd = 0.0;
        mConvolver.Push(in[i], 0.0, even, odd);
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

BlockDecimator2x::BlockDecimator2x(const std::vector<double>& taps, int partition)
    : mConvolver(Branch(taps, 0, 1.0), Negated(Branch(taps, 1, 1.0)), partition) {
    const int filterDelay = static_cast<int>(taps.size() - 1) / 2;
    mOddPhase = filterDelay % 2 == 1;
    mDelay = filterDelay + 2 * partition;
    Clear();
}

void BlockDecimator2x::Clear() noexcept {
    mConvolver.Clear();
    // Causal output m lies at input time 2m + 1 - D (odd D) or 2m - D (even D);
    // the first (D - 1) / 2 or D / 2 of them, and the convolver's P, are withheld.
    const int filterDelay = mDelay - 2 * mConvolver.Partition();
    mSkip = (mOddPhase ? (filterDelay - 1) / 2 : filterDelay / 2) + mConvolver.Partition();
    // With an even delay the first pair is (0, v[0]): its first half is already there.
    mHaveFirst = !mOddPhase;
    mFirst = 0.0;
}

int BlockDecimator2x::Process(const double* in, int n, double* out) noexcept {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (!mHaveFirst) {
            mFirst = in[i];
            mHaveFirst = true;
            continue;
        }
        mHaveFirst = false;
        // The later sample of the pair meets the even taps, the earlier one the odd taps.
        double y = 0.0;
        double unused = 0.0;
        mConvolver.Push(in[i], mFirst, y, unused);
        if (mSkip == 0)
            out[count++] = y;
        else
            --mSkip;
    }
    return count;
}

} // namespace r8b
