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

// a = sum over the partitions p of filter[p] * spectrum[p blocks old], bin by
// bin, partitions in order. Per group of bins the partitions lie one after the
// other, the slots of the ring likewise, the newest at `newest`.
VELQAR_R8B_CLONES
void SumOfProducts(double* ar, double* ai, const double* filter, const double* spectra, int count, int newest,
                   int groups) noexcept {
    const std::size_t step = 16;
    for (int g = 0; g < groups; ++g) {
        const double* f = filter + static_cast<std::size_t>(g) * static_cast<std::size_t>(count) * step;
        const double* x = spectra + static_cast<std::size_t>(g) * static_cast<std::size_t>(count) * step;
        Lane4 sr0 = {0.0, 0.0, 0.0, 0.0};
        Lane4 sr1 = sr0;
        Lane4 si0 = sr0;
        Lane4 si1 = sr0;
        const int wrap = count - newest;
        const double* xs = x + static_cast<std::size_t>(newest) * step;
        for (int p = 0; p < wrap; ++p) VELQAR_R8B_MAC8(f + p * step, xs + p * step);
        for (int p = wrap; p < count; ++p) VELQAR_R8B_MAC8(f + p * step, x + (p - wrap) * step);
        std::memcpy(ar + 8 * g, &sr0, sizeof sr0);
        std::memcpy(ar + 8 * g + 4, &sr1, sizeof sr1);
        std::memcpy(ai + 8 * g, &si0, sizeof si0);
        std::memcpy(ai + 8 * g + 4, &si1, sizeof si1);
    }
}

// Spreads a spectrum of split arrays into slot `slot` of a grouped layout.
void Scatter(const double* re, const double* im, double* grouped, int count, int slot, int groups) noexcept {
    constexpr int lanes = 8;
    for (int g = 0; g < groups; ++g) {
        double* d = grouped + (static_cast<std::size_t>(g) * static_cast<std::size_t>(count) +
                               static_cast<std::size_t>(slot)) *
                                  2 * lanes;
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
        Scatter(re.data(), im.data(), mFilter.data(), mCount, p, groups);
    }
    mSpectra.assign(mFilter.size(), 0.0);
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
    Scatter(sr, si, mSpectra.data(), mCount, mNewest, groups);

    // Sum over the partitions: partition p meets the spectrum p blocks old.
    SumOfProducts(sr, si, mFilter.data(), mSpectra.data(), mCount, mNewest, groups);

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
