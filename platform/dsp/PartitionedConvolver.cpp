/*
 * Convolves a stream with a complex filter by uniformly partitioned overlap-save. The constructor
 * transforms each P-tap partition of the filter, zero-padded to 2P points. Whenever a block of P
 * inputs is complete, Advance calls RunBlock, which transforms the previous and current blocks
 * together into the newest slot of a ring of spectra. SumOfProducts then adds, bin by bin, each
 * filter partition times the input spectrum that many blocks old, choosing an unrolled version for
 * 1 to kUnrolled partitions and a 512-bit version when the build and the processor allow. The
 * inverse transform leaves the block's outputs where Output*() reads them during the next block.
 */
#include "platform/dsp/PartitionedConvolver.h"

#include "platform/dsp/CpuClones.h"

#include <algorithm>
#include <cstring>

namespace r8b {

namespace {

// Loads and stores go through memcpy, so the pointers need no vector alignment.
typedef double Lane4 __attribute__((vector_size(32)));

// Declares dst and fills it from the four doubles at p.
#define VELQAR_R8B_LOAD4(dst, p)                                                                             \
    Lane4 dst;                                                                                               \
    std::memcpy(&dst, (p), sizeof dst)

// Eight bins: s += f * x, the real parts at f and x, the imaginary parts `im` values further on.
#define VELQAR_R8B_MAC8(f, x, im)                                                                            \
    do {                                                                                                     \
        VELQAR_R8B_LOAD4(fr0, (f));                                                                          \
        VELQAR_R8B_LOAD4(fr1, (f) + 4);                                                                      \
        VELQAR_R8B_LOAD4(fi0, (f) + (im));                                                                   \
        VELQAR_R8B_LOAD4(fi1, (f) + (im) + 4);                                                               \
        VELQAR_R8B_LOAD4(xr0, (x));                                                                          \
        VELQAR_R8B_LOAD4(xr1, (x) + 4);                                                                      \
        VELQAR_R8B_LOAD4(xi0, (x) + (im));                                                                   \
        VELQAR_R8B_LOAD4(xi1, (x) + (im) + 4);                                                               \
        sr0 += fr0 * xr0 - fi0 * xi0;                                                                        \
        sr1 += fr1 * xr1 - fi1 * xi1;                                                                        \
        si0 += fr0 * xi0 + fi0 * xr0;                                                                        \
        si1 += fr1 * xi1 + fi1 * xr1;                                                                        \
    } while (false)

// The sums of products below: a = sum over the partitions p = 0, 1, ... in
// order of filter partition p times the spectrum p blocks old (spectra[p]),
// bin by bin. Each filter partition and each spectrum holds its `bins` real
// parts followed by its `bins` imaginary parts. Every bin is computed with the
// same operations in the same order whatever the width of the vectors, so all
// versions give the same bits.

template <int kCount>
__attribute__((always_inline)) inline void SumOfProductsOf(double* ar, double* ai, const double* filter,
                                                           const double* const* spectra, int bins) noexcept {
    // im is the distance from a real part to its imaginary part. Each filter partition takes 2 *
    // bins values.
    const std::size_t im = static_cast<std::size_t>(bins);
    const std::size_t filterStep = 2 * im;
    // bins is 2P, with P a power of two of at least 8, so it is a multiple of 8 and no tail of
    // bins remains.
    for (std::size_t at = 0; at < im; at += 8) {
        // The sums start at zero and overwrite ar and ai, so their earlier contents never matter.
        Lane4 sr0 = {0.0, 0.0, 0.0, 0.0};
        Lane4 sr1 = sr0;
        Lane4 si0 = sr0;
        Lane4 si1 = sr0;
#pragma GCC unroll 8
        // kCount is a compile-time constant, so the loop over partitions can be fully unrolled.
        for (int p = 0; p < kCount; ++p)
            VELQAR_R8B_MAC8(filter + static_cast<std::size_t>(p) * filterStep + at, spectra[p] + at, im);
        std::memcpy(ar + at, &sr0, sizeof sr0);
        std::memcpy(ar + at + 4, &sr1, sizeof sr1);
        std::memcpy(ai + at, &si0, sizeof si0);
        std::memcpy(ai + at + 4, &si1, sizeof si1);
    }
}

VELQAR_R8B_CLONES
void SumOfProductsAny(double* ar, double* ai, const double* filter, const double* const* spectra, int count,
                      int bins) noexcept {
    const std::size_t im = static_cast<std::size_t>(bins);
    const std::size_t filterStep = 2 * im;
    for (std::size_t at = 0; at < im; at += 8) {
        Lane4 sr0 = {0.0, 0.0, 0.0, 0.0};
        Lane4 sr1 = sr0;
        Lane4 si0 = sr0;
        Lane4 si1 = sr0;
        // The same arithmetic with the count known only at run time. It is used for counts outside
        // 1 to kUnrolled, and a count of 0 stores all zeros.
        for (int p = 0; p < count; ++p)
            VELQAR_R8B_MAC8(filter + static_cast<std::size_t>(p) * filterStep + at, spectra[p] + at, im);
        std::memcpy(ar + at, &sr0, sizeof sr0);
        std::memcpy(ar + at + 4, &sr1, sizeof sr1);
        std::memcpy(ai + at, &si0, sizeof si0);
        std::memcpy(ai + at + 4, &si1, sizeof si1);
    }
}

#ifdef VELQAR_R8B_WIDE
// Eight bins as one eight-lane vector of real parts and one of imaginary
// parts, on processors with 512-bit vectors.
typedef double Lane8 __attribute__((vector_size(64)));

template <int kCount>
__attribute__((always_inline)) inline void WideSumOfProductsOf(double* ar, double* ai, const double* filter,
                                                               const double* const* spectra,
                                                               int bins) noexcept {
    const std::size_t im = static_cast<std::size_t>(bins);
    const std::size_t filterStep = 2 * im;
    // One eight-lane vector per part holds the eight bins that the narrow version keeps in two
    // four-lane vectors.
    for (std::size_t at = 0; at < im; at += 8) {
        Lane8 sr = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        Lane8 si = sr;
#pragma GCC unroll 8
        for (int p = 0; p < kCount; ++p) {
            const double* f = filter + static_cast<std::size_t>(p) * filterStep + at;
            const double* x = spectra[p] + at;
            Lane8 fr, fi, xr, xi;
            std::memcpy(&fr, f, sizeof fr);
            std::memcpy(&fi, f + im, sizeof fi);
            std::memcpy(&xr, x, sizeof xr);
            std::memcpy(&xi, x + im, sizeof xi);
            sr += fr * xr - fi * xi;
            si += fr * xi + fi * xr;
        }
        std::memcpy(ar + at, &sr, sizeof sr);
        std::memcpy(ai + at, &si, sizeof si);
    }
}
#endif

// The versions unrolled for 1 to kUnrolled partitions (64-sample blocks of the
// 2x steps at 48 kHz have 3, 128-sample blocks at 44.1 kHz 5), each compiled
// as its own function (multi-versioned functions cannot be templates everywhere).
using SumFunction = void (*)(double*, double*, const double*, const double* const*, int) noexcept;
constexpr int kUnrolled = 6;

// Each use defines NarrowSumN, marked with VELQAR_R8B_CLONES, around one fixed-count instance of
// the template.
#define VELQAR_R8B_NARROW_SUM(n)                                                                             \
    VELQAR_R8B_CLONES void NarrowSum##n(double* ar, double* ai, const double* filter,                        \
                                        const double* const* spectra, int bins) noexcept {                   \
        SumOfProductsOf<n>(ar, ai, filter, spectra, bins);                                                   \
    }
VELQAR_R8B_NARROW_SUM(1)
VELQAR_R8B_NARROW_SUM(2)
VELQAR_R8B_NARROW_SUM(3)
VELQAR_R8B_NARROW_SUM(4)
VELQAR_R8B_NARROW_SUM(5)
VELQAR_R8B_NARROW_SUM(6)
#undef VELQAR_R8B_NARROW_SUM

constexpr SumFunction kNarrowSums[kUnrolled + 1] = {nullptr,     &NarrowSum1, &NarrowSum2, &NarrowSum3,
                                                    &NarrowSum4, &NarrowSum5, &NarrowSum6};

#ifdef VELQAR_R8B_WIDE
// These are compiled for AVX-512F only and are reached only when mWide was set at construction.
#define VELQAR_R8B_WIDE_SUM(n)                                                                               \
    __attribute__((target("avx512f"))) void WideSum##n(double* ar, double* ai, const double* filter,         \
                                                       const double* const* spectra, int bins) noexcept {    \
        WideSumOfProductsOf<n>(ar, ai, filter, spectra, bins);                                               \
    }
VELQAR_R8B_WIDE_SUM(1)
VELQAR_R8B_WIDE_SUM(2)
VELQAR_R8B_WIDE_SUM(3)
VELQAR_R8B_WIDE_SUM(4)
VELQAR_R8B_WIDE_SUM(5)
VELQAR_R8B_WIDE_SUM(6)
#undef VELQAR_R8B_WIDE_SUM

constexpr SumFunction kWideSums[kUnrolled + 1] = {nullptr,   &WideSum1, &WideSum2, &WideSum3,
                                                  &WideSum4, &WideSum5, &WideSum6};
#endif

void SumOfProducts(double* ar, double* ai, const double* filter, const double* const* spectra, int count,
                   int bins, bool wide) noexcept {
    // Index 0 of the tables is null, so a count of 0 also goes to the general version.
    if (count < 1 || count > kUnrolled) {
        SumOfProductsAny(ar, ai, filter, spectra, count, bins);
        return;
    }
#ifdef VELQAR_R8B_WIDE
    // wide comes from mWide, so the processor check runs once per convolver and not once per
    // block.
    if (wide) {
        kWideSums[count](ar, ai, filter, spectra, bins);
        return;
    }
#else
    (void)wide;
#endif
    kNarrowSums[count](ar, ai, filter, spectra, bins);
}

} // namespace

// Both transforms have 2P points. RealInput uses the real forward and the complex inverse;
// RealOutput uses the complex forward and the real-part inverse.
PartitionedConvolver::PartitionedConvolver(const std::vector<double>& tapsRe,
                                           const std::vector<double>& tapsIm, int partition, Kind kind)
    : mKind(kind), mFft(2 * partition), mRealFft(2 * partition), mPartition(partition) {
    const int size = 2 * partition;
    const std::size_t bins = static_cast<std::size_t>(size);
    const int length = static_cast<int>(std::max(tapsRe.size(), tapsIm.size()));
    // The partition count is ceil(length / P), at least one, so empty taps still give one all-zero
    // partition. Example: 300 taps with P = 64 give 5 partitions, the last holding 44 taps and 20
    // zeros.
    mCount = std::max(1, (length + partition - 1) / partition);
    mFilter.assign(bins * 2 * static_cast<std::size_t>(mCount), 0.0);
    std::vector<double> re(bins);
    std::vector<double> im(bins);
    for (int p = 0; p < mCount; ++p) {
        std::fill(re.begin(), re.end(), 0.0);
        std::fill(im.begin(), im.end(), 0.0);
        // Only the first P of the 2P points hold taps. The zero half is what makes the upper half
        // of each circular result equal the linear convolution.
        for (int i = 0; i < partition; ++i) {
            const std::size_t t = static_cast<std::size_t>(p * partition + i);
            re[static_cast<std::size_t>(i)] = t < tapsRe.size() ? tapsRe[t] : 0.0;
            im[static_cast<std::size_t>(i)] = t < tapsIm.size() ? tapsIm[t] : 0.0;
        }
        mFft.Forward(re.data(), im.data());
        for (std::size_t k = 0; k < bins; ++k) {
            // The division by the transform size is done once here, on the filter spectra;
            // RunBlock applies no scaling of its own.
            re[k] /= size;
            im[k] /= size;
        }
        double* partitionAt = mFilter.data() + static_cast<std::size_t>(p) * 2 * bins;
        std::copy(re.begin(), re.end(), partitionAt);
        std::copy(im.begin(), im.end(), partitionAt + bins);
    }
    // The ring has one slot per partition in the same layout, so mSpectra matches mFilter in size.
    mSpectra.assign(mFilter.size(), 0.0);
    mAged.assign(static_cast<std::size_t>(mCount), nullptr);
#ifdef VELQAR_R8B_WIDE
    // Checked at run time, so one build runs both with and without AVX-512F.
    mWide = __builtin_cpu_supports("avx512f") != 0;
#endif
    // Two P-sample blocks, because the overlap-save frame of 2P points is the previous block
    // followed by the current one.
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
    // RealInput reads its outputs from the upper halves of the spectrum buffers, where RunBlock's
    // inverse leaves them. RealOutput has only a real part, so both output pointers name mOutReal.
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
    const std::size_t bins = 2 * half;
    double* sr = mSpecRe.data();
    double* si = mSpecIm.data();

    // Spectrum of the last two blocks into the newest slot of the ring.
    mNewest = mNewest == 0 ? mCount - 1 : mNewest - 1;
    // mNewest steps backwards round the ring, so older spectra follow it at rising slots. Example
    // with 3 slots: newest goes 0, 2, 1, and when newest is 2 the spectrum one block old is in
    // slot 0.
    double* newest = mSpectra.data() + static_cast<std::size_t>(mNewest) * 2 * bins;
    const std::size_t cur = static_cast<std::size_t>(mCurrent);
    // The previous block forms the older half of the frame, so it goes first in both transforms.
    const std::size_t prev = 1 - cur;
    // RealInput's input has no imaginary part, so only mInRe is transformed, with the real
    // transform.
    if (mKind == Kind::RealInput)
        mRealFft.Forward(mInRe[prev].data(), mInRe[cur].data(), newest, newest + bins);
    else
        mFft.Forward(mInRe[prev].data(), mInIm[prev].data(), mInRe[cur].data(), mInIm[cur].data(), newest,
                     newest + bins);
    // The block just filled becomes the previous one.
    mCurrent = static_cast<int>(prev);

    // Sum over the partitions: partition p meets the spectrum p blocks old.
    for (int p = 0; p < mCount; ++p)
        mAged[static_cast<std::size_t>(p)] =
            mSpectra.data() + static_cast<std::size_t>((mNewest + p) % mCount) * 2 * bins;
    // mAged pairs partition p with slot (mNewest + p) % mCount, the spectrum p blocks old. That
    // delays partition p's contribution by p blocks, matching its taps, which begin p * P samples
    // into the filter.
    SumOfProducts(sr, si, mFilter.data(), mAged.data(), mCount, static_cast<int>(bins), mWide);

    // Back to the time domain; the upper half holds this block's outputs.
    if (mKind == Kind::RealInput) {
        // The inverse runs in place. The lower half holds the circular wrap-around and is skipped.
        // This overwrites the outputs Output*() gave for the block just finished, so they must be
        // read before the Advance that completes a block.
        mFft.Inverse(sr, si);
        mOutRe = sr + half;
        mOutIm = si + half;
    } else {
        // Only the real part is formed, mPartition samples of it, into mOutReal, where mOutRe and
        // mOutIm already point since Clear.
        mRealFft.InverseRealPart(sr, si, mPartition, mOutReal.data());
    }
}

} // namespace r8b
