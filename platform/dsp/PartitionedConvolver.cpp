#include "platform/dsp/PartitionedConvolver.h"

#include "platform/dsp/CpuClones.h"

#include <algorithm>
#include <cstring>

namespace r8b {

namespace {

// a += f * x over n complex bins.
VELQAR_R8B_CLONES
void MultiplyAdd(double* ar, double* ai, const double* fr, const double* fi, const double* xr, const double* xi,
                 std::size_t n) noexcept {
    for (std::size_t k = 0; k < n; ++k) {
        ar[k] += fr[k] * xr[k] - fi[k] * xi[k];
        ai[k] += fr[k] * xi[k] + fi[k] * xr[k];
    }
}

} // namespace

PartitionedConvolver::PartitionedConvolver(const std::vector<double>& tapsRe, const std::vector<double>& tapsIm,
                                           int partition)
    : mFft(2 * partition), mPartition(partition) {
    const int size = 2 * partition;
    const int length = static_cast<int>(std::max(tapsRe.size(), tapsIm.size()));
    mCount = std::max(1, (length + partition - 1) / partition);
    const std::size_t bins = static_cast<std::size_t>(size);
    mFilterRe.assign(bins * static_cast<std::size_t>(mCount), 0.0);
    mFilterIm.assign(bins * static_cast<std::size_t>(mCount), 0.0);
    for (int p = 0; p < mCount; ++p) {
        double* re = mFilterRe.data() + bins * static_cast<std::size_t>(p);
        double* im = mFilterIm.data() + bins * static_cast<std::size_t>(p);
        for (int i = 0; i < partition; ++i) {
            const std::size_t t = static_cast<std::size_t>(p * partition + i);
            re[i] = t < tapsRe.size() ? tapsRe[t] : 0.0;
            im[i] = t < tapsIm.size() ? tapsIm[t] : 0.0;
        }
        mFft.Forward(re, im);
        for (std::size_t k = 0; k < bins; ++k) {
            re[k] /= size;
            im[k] /= size;
        }
    }
    mSpectraRe.assign(mFilterRe.size(), 0.0);
    mSpectraIm.assign(mFilterIm.size(), 0.0);
    mInRe.assign(bins, 0.0);
    mInIm.assign(bins, 0.0);
    mOutRe.assign(bins, 0.0);
    mOutIm.assign(bins, 0.0);
}

void PartitionedConvolver::Clear() noexcept {
    for (std::vector<double>* v : {&mSpectraRe, &mSpectraIm, &mInRe, &mInIm, &mOutRe, &mOutIm})
        std::fill(v->begin(), v->end(), 0.0);
    mNewest = 0;
    mFill = 0;
}

void PartitionedConvolver::RunBlock() noexcept {
    const std::size_t bins = static_cast<std::size_t>(2 * mPartition);
    const std::size_t half = static_cast<std::size_t>(mPartition);

    // Spectrum of the last two blocks into the newest slot of the ring.
    mNewest = mNewest + 1 == mCount ? 0 : mNewest + 1;
    double* sr = mSpectraRe.data() + bins * static_cast<std::size_t>(mNewest);
    double* si = mSpectraIm.data() + bins * static_cast<std::size_t>(mNewest);
    std::memcpy(sr, mInRe.data(), bins * sizeof(double));
    std::memcpy(si, mInIm.data(), bins * sizeof(double));
    mFft.Forward(sr, si);
    std::memmove(mInRe.data(), mInRe.data() + half, half * sizeof(double));
    std::memmove(mInIm.data(), mInIm.data() + half, half * sizeof(double));

    // Sum over the partitions: partition p meets the spectrum p blocks old.
    double* ar = mOutRe.data();
    double* ai = mOutIm.data();
    std::fill(ar, ar + bins, 0.0);
    std::fill(ai, ai + bins, 0.0);
    int slot = mNewest;
    for (int p = 0; p < mCount; ++p) {
        const double* fr = mFilterRe.data() + bins * static_cast<std::size_t>(p);
        const double* fi = mFilterIm.data() + bins * static_cast<std::size_t>(p);
        const double* xr = mSpectraRe.data() + bins * static_cast<std::size_t>(slot);
        const double* xi = mSpectraIm.data() + bins * static_cast<std::size_t>(slot);
        MultiplyAdd(ar, ai, fr, fi, xr, xi, bins);
        slot = slot == 0 ? mCount - 1 : slot - 1;
    }
    // Back to the time domain; the upper half holds this block's outputs.
    mFft.Inverse(ar, ai);
}

} // namespace r8b
