#include "platform/dsp/PartitionedConvolver.h"

#include "platform/dsp/CpuClones.h"

#include <algorithm>
#include <cstring>

namespace r8b {

namespace {

typedef double Lane4 __attribute__((vector_size(32)));

#define VELQAR_R8B_LOAD4(dst, p)                                                                             \
    Lane4 dst;                                                                                               \
    std::memcpy(&dst, (p), sizeof dst)

// a = sum over the partitions of f[p] * x[p], bin by bin (n a multiple of 8).
// The sums stay in registers while the partitions are walked.
VELQAR_R8B_CLONES
void SumOfProducts(double* ar, double* ai, const double* const* fr, const double* const* fi,
                   const double* const* xr, const double* const* xi, int count, std::size_t n) noexcept {
    for (std::size_t k = 0; k < n; k += 8) {
        Lane4 sr0 = {0.0, 0.0, 0.0, 0.0};
        Lane4 sr1 = sr0;
        Lane4 si0 = sr0;
        Lane4 si1 = sr0;
        for (int p = 0; p < count; ++p) {
            VELQAR_R8B_LOAD4(fr0, fr[p] + k);
            VELQAR_R8B_LOAD4(fr1, fr[p] + k + 4);
            VELQAR_R8B_LOAD4(fi0, fi[p] + k);
            VELQAR_R8B_LOAD4(fi1, fi[p] + k + 4);
            VELQAR_R8B_LOAD4(xr0, xr[p] + k);
            VELQAR_R8B_LOAD4(xr1, xr[p] + k + 4);
            VELQAR_R8B_LOAD4(xi0, xi[p] + k);
            VELQAR_R8B_LOAD4(xi1, xi[p] + k + 4);
            sr0 += fr0 * xr0 - fi0 * xi0;
            sr1 += fr1 * xr1 - fi1 * xi1;
            si0 += fr0 * xi0 + fi0 * xr0;
            si1 += fr1 * xi1 + fi1 * xr1;
        }
        std::memcpy(ar + k, &sr0, sizeof sr0);
        std::memcpy(ar + k + 4, &sr1, sizeof sr1);
        std::memcpy(ai + k, &si0, sizeof si0);
        std::memcpy(ai + k + 4, &si1, sizeof si1);
    }
}

} // namespace

PartitionedConvolver::PartitionedConvolver(const std::vector<double>& tapsRe,
                                           const std::vector<double>& tapsIm, int partition)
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
    for (int p = 0; p < mCount; ++p) {
        mPartRe.push_back(mFilterRe.data() + bins * static_cast<std::size_t>(p));
        mPartIm.push_back(mFilterIm.data() + bins * static_cast<std::size_t>(p));
    }
    mSlotRe.assign(static_cast<std::size_t>(mCount), nullptr);
    mSlotIm.assign(static_cast<std::size_t>(mCount), nullptr);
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
    int slot = mNewest;
    for (int p = 0; p < mCount; ++p) {
        mSlotRe[static_cast<std::size_t>(p)] = mSpectraRe.data() + bins * static_cast<std::size_t>(slot);
        mSlotIm[static_cast<std::size_t>(p)] = mSpectraIm.data() + bins * static_cast<std::size_t>(slot);
        slot = slot == 0 ? mCount - 1 : slot - 1;
    }
    double* ar = mOutRe.data();
    double* ai = mOutIm.data();
    SumOfProducts(ar, ai, mPartRe.data(), mPartIm.data(), mSlotRe.data(), mSlotIm.data(), mCount, bins);
    // Back to the time domain; the upper half holds this block's outputs.
    mFft.Inverse(ar, ai);
}

} // namespace r8b
