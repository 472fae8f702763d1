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

// One group of eight bins: s += f * x over the 16 values (8 real, 8 imaginary) at f and x.
#define VELQAR_R8B_MAC8(f, x)                                                                                \
    do {                                                                                                     \
        VELQAR_R8B_LOAD4(fr0, (f));                                                                          \
        VELQAR_R8B_LOAD4(fr1, (f) + 4);                                                                      \
        VELQAR_R8B_LOAD4(fi0, (f) + 8);                                                                      \
        VELQAR_R8B_LOAD4(fi1, (f) + 12);                                                                     \
        VELQAR_R8B_LOAD4(xr0, (x));                                                                          \
        VELQAR_R8B_LOAD4(xr1, (x) + 4);                                                                      \
        VELQAR_R8B_LOAD4(xi0, (x) + 8);                                                                      \
        VELQAR_R8B_LOAD4(xi1, (x) + 12);                                                                     \
        sr0 += fr0 * xr0 - fi0 * xi0;                                                                        \
        sr1 += fr1 * xr1 - fi1 * xi1;                                                                        \
        si0 += fr0 * xi0 + fi0 * xr0;                                                                        \
        si1 += fr1 * xi1 + fi1 * xr1;                                                                        \
    } while (false)

// The sums of products below: for each group of eight bins, s += f * x over
// the partitions p = 0, 1, ... in order, partition p of the filter meeting the
// spectrum p blocks old. Filter partitions and spectrum slots each lie in one
// piece, groups of eight bins one after the other (eight real parts, then
// eight imaginary parts). Every bin is computed with the same operations in
// the same order whatever the width of the vectors, so all versions give the
// same bits.

template <int kCount>
__attribute__((always_inline)) inline void GroupOfProducts(double* ar, double* ai, const double* f,
                                                           std::size_t filterStep, const double* const* x,
                                                           std::size_t at) noexcept {
    Lane4 sr0 = {0.0, 0.0, 0.0, 0.0};
    Lane4 sr1 = sr0;
    Lane4 si0 = sr0;
    Lane4 si1 = sr0;
#pragma GCC unroll 8
    for (int p = 0; p < kCount; ++p) VELQAR_R8B_MAC8(f + static_cast<std::size_t>(p) * filterStep, x[p] + at);
    std::memcpy(ar, &sr0, sizeof sr0);
    std::memcpy(ar + 4, &sr1, sizeof sr1);
    std::memcpy(ai, &si0, sizeof si0);
    std::memcpy(ai + 4, &si1, sizeof si1);
}

template <int kCount>
VELQAR_R8B_CLONES void SumOfProductsOf(double* ar, double* ai, const double* filter, const double* const* spectra,
                                       int groups) noexcept {
    const std::size_t filterStep = static_cast<std::size_t>(groups) * 16;
    for (int g = 0; g < groups; ++g) {
        const std::size_t at = static_cast<std::size_t>(g) * 16;
        GroupOfProducts<kCount>(ar + 8 * g, ai + 8 * g, filter + at, filterStep, spectra, at);
    }
}

VELQAR_R8B_CLONES
void SumOfProductsAny(double* ar, double* ai, const double* filter, const double* const* spectra, int count,
                      int groups) noexcept {
    const std::size_t filterStep = static_cast<std::size_t>(groups) * 16;
    for (int g = 0; g < groups; ++g) {
        const std::size_t at = static_cast<std::size_t>(g) * 16;
        Lane4 sr0 = {0.0, 0.0, 0.0, 0.0};
        Lane4 sr1 = sr0;
        Lane4 si0 = sr0;
        Lane4 si1 = sr0;
        for (int p = 0; p < count; ++p)
            VELQAR_R8B_MAC8(filter + static_cast<std::size_t>(p) * filterStep + at, spectra[p] + at);
        std::memcpy(ar + 8 * g, &sr0, sizeof sr0);
        std::memcpy(ar + 8 * g + 4, &sr1, sizeof sr1);
        std::memcpy(ai + 8 * g, &si0, sizeof si0);
        std::memcpy(ai + 8 * g + 4, &si1, sizeof si1);
    }
}

#ifdef VELQAR_R8B_WIDE
// A group of eight bins as one eight-lane vector of real parts and one of
// imaginary parts, on processors with 512-bit vectors.
typedef double Lane8 __attribute__((vector_size(64)));

template <int kCount>
__attribute__((target("avx512f"))) void WideSumOfProductsOf(double* ar, double* ai, const double* filter,
                                                             const double* const* spectra, int groups) noexcept {
    const std::size_t filterStep = static_cast<std::size_t>(groups) * 16;
    for (int g = 0; g < groups; ++g) {
        const std::size_t at = static_cast<std::size_t>(g) * 16;
        Lane8 sr = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        Lane8 si = sr;
#pragma GCC unroll 8
        for (int p = 0; p < kCount; ++p) {
            const double* f = filter + static_cast<std::size_t>(p) * filterStep + at;
            Lane8 fr, fi, xr, xi;
            std::memcpy(&fr, f, sizeof fr);
            std::memcpy(&fi, f + 8, sizeof fi);
            std::memcpy(&xr, spectra[p] + at, sizeof xr);
            std::memcpy(&xi, spectra[p] + at + 8, sizeof xi);
            sr += fr * xr - fi * xi;
            si += fr * xi + fi * xr;
        }
        std::memcpy(ar + 8 * g, &sr, sizeof sr);
        std::memcpy(ai + 8 * g, &si, sizeof si);
    }
}
#endif

void SumOfProducts(double* ar, double* ai, const double* filter, const double* const* spectra, int count,
                   int groups, bool wide) noexcept {
#ifdef VELQAR_R8B_WIDE
    if (wide) {
        switch (count) {
        case 1: WideSumOfProductsOf<1>(ar, ai, filter, spectra, groups); return;
        case 2: WideSumOfProductsOf<2>(ar, ai, filter, spectra, groups); return;
        case 3: WideSumOfProductsOf<3>(ar, ai, filter, spectra, groups); return;
        case 4: WideSumOfProductsOf<4>(ar, ai, filter, spectra, groups); return;
        default: break;
        }
    }
#else
    (void)wide;
#endif
    switch (count) {
    case 1: SumOfProductsOf<1>(ar, ai, filter, spectra, groups); break;
    case 2: SumOfProductsOf<2>(ar, ai, filter, spectra, groups); break;
    case 3: SumOfProductsOf<3>(ar, ai, filter, spectra, groups); break;
    case 4: SumOfProductsOf<4>(ar, ai, filter, spectra, groups); break;
    default: SumOfProductsAny(ar, ai, filter, spectra, count, groups); break;
    }
}

// Spreads a spectrum of split arrays into groups of eight bins.
void Group(const double* re, const double* im, double* grouped, int groups) noexcept {
    constexpr int lanes = 8;
    for (int g = 0; g < groups; ++g) {
        double* d = grouped + static_cast<std::size_t>(g) * 2 * lanes;
        std::memcpy(d, re + lanes * g, lanes * sizeof(double));
        std::memcpy(d + lanes, im + lanes * g, lanes * sizeof(double));
    }
}

} // namespace

PartitionedConvolver::PartitionedConvolver(const std::vector<double>& tapsRe,
                                           const std::vector<double>& tapsIm, int partition, Kind kind)
    : mKind(kind), mFft(2 * partition), mRealFft(2 * partition), mPartition(partition) {
    static_assert(kLanes == 8, "the products run on groups of eight bins");
    const int size = 2 * partition;
    const std::size_t bins = static_cast<std::size_t>(size);
    const int groups = size / kLanes;
    const int length = static_cast<int>(std::max(tapsRe.size(), tapsIm.size()));
    mCount = std::max(1, (length + partition - 1) / partition);
    mFilter.assign(bins * 2 * static_cast<std::size_t>(mCount), 0.0);
    std::vector<double> re(bins);
    std::vector<double> im(bins);
    for (int p = 0; p < mCount; ++p) {
        std::fill(re.begin(), re.end(), 0.0);
        std::fill(im.begin(), im.end(), 0.0);
        for (int i = 0; i < partition; ++i) {
            const std::size_t t = static_cast<std::size_t>(p * partition + i);
            re[static_cast<std::size_t>(i)] = t < tapsRe.size() ? tapsRe[t] : 0.0;
            im[static_cast<std::size_t>(i)] = t < tapsIm.size() ? tapsIm[t] : 0.0;
        }
        mFft.Forward(re.data(), im.data());
        for (std::size_t k = 0; k < bins; ++k) {
            re[k] /= size;
            im[k] /= size;
        }
        Group(re.data(), im.data(), mFilter.data() + static_cast<std::size_t>(p) * 2 * bins, groups);
    }
    mSpectra.assign(mFilter.size(), 0.0);
    mAged.assign(static_cast<std::size_t>(mCount), nullptr);
#ifdef VELQAR_R8B_WIDE
    mWide = __builtin_cpu_supports("avx512f") != 0;
#endif
    for (int b = 0; b < 2; ++b) {
        mInRe[b].assign(static_cast<std::size_t>(partition), 0.0);
        mInIm[b].assign(static_cast<std::size_t>(partition), 0.0);
    }
    mSpecRe.assign(bins, 0.0);
    mSpecIm.assign(bins, 0.0);
    mOutReal.assign(static_cast<std::size_t>(partition), 0.0);
    Clear();
}

void PartitionedConvolver::Clear() noexcept {
    for (std::vector<double>* v :
         {&mSpectra, &mInRe[0], &mInRe[1], &mInIm[0], &mInIm[1], &mSpecRe, &mSpecIm, &mOutReal})
        std::fill(v->begin(), v->end(), 0.0);
    mCurrent = 0;
    if (mKind == Kind::RealInput) {
        mOutRe = mSpecRe.data() + mPartition;
        mOutIm = mSpecIm.data() + mPartition;
    } else {
        mOutRe = mOutReal.data();
        mOutIm = mOutReal.data();
    }
    mNewest = 0;
    mFill = 0;
}

void PartitionedConvolver::RunBlock() noexcept {
    const std::size_t half = static_cast<std::size_t>(mPartition);
    const int groups = 2 * mPartition / kLanes;
    double* sr = mSpecRe.data();
    double* si = mSpecIm.data();

    // Spectrum of the last two blocks into the newest slot of the ring.
    const std::size_t cur = static_cast<std::size_t>(mCurrent);
    const std::size_t prev = 1 - cur;
    if (mKind == Kind::RealInput)
        mRealFft.Forward(mInRe[prev].data(), mInRe[cur].data(), sr, si);
    else
        mFft.Forward(mInRe[prev].data(), mInIm[prev].data(), mInRe[cur].data(), mInIm[cur].data(), sr, si);
    // The block just filled becomes the previous one.
    mCurrent = static_cast<int>(prev);
    mNewest = mNewest == 0 ? mCount - 1 : mNewest - 1;
    const std::size_t slot = 2 * static_cast<std::size_t>(2 * mPartition);
    Group(sr, si, mSpectra.data() + static_cast<std::size_t>(mNewest) * slot, groups);

    // Sum over the partitions: partition p meets the spectrum p blocks old.
    for (int p = 0; p < mCount; ++p)
        mAged[static_cast<std::size_t>(p)] =
            mSpectra.data() + static_cast<std::size_t>((mNewest + p) % mCount) * slot;
    SumOfProducts(sr, si, mFilter.data(), mAged.data(), mCount, groups, mWide);

    // Back to the time domain; the upper half holds this block's outputs.
    if (mKind == Kind::RealInput) {
        mFft.Inverse(sr, si);
        mOutRe = sr + half;
        mOutIm = si + half;
    } else {
        mRealFft.InverseRealPart(sr, si, mPartition, mOutReal.data());
    }
}

} // namespace r8b
