#pragma once

// In-place complex and real FFTs over float or double.
//
// Layout and conventions (shared by the spectrum display and the analysis library):
// - ComplexFft: n complex values interleaved (re, im, re, im, ...). Direction +1 computes
//   X[k] = sum x[j] e^(+2 pi i jk/n) without scaling; direction -1 computes the kernel e^(-2 pi i jk/n)
//   and divides every value by n, so that +1 followed by -1 returns the input.
// - RealFft: n real samples in an array of n + 2 values. Direction +1 leaves n/2 + 1 bins:
//   data[0] = DC, data[1] = 0, (re, im) of bin k at data[2k], data[2k + 1], the Nyquist value at data[n]
//   and 0 at data[n + 1]. Direction -1 takes that layout and returns the n samples.
//
// The work is done by an FftPlan: twiddle factors computed once in double precision, a bit reversal by
// cache-sized tiles (16 KB of stack for a transform), radix-4 passes on short vectors and, for an odd
// power of two, a last radix-2 pass. Plans are immutable after construction and may be shared between
// threads; FftPlan<T>::Shared keeps one plan per size for the free functions. Nothing is allocated per
// transform.

#include "numeric/SimdVector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>
#include <type_traits>
#include <vector>

// The vector helpers are always inlined: the calling convention for 32-byte vectors never applies.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace velqar::numeric {

inline bool IsPowerOfTwo(long long n) {
    return n > 0 && (n & (n - 1)) == 0;
}

inline int Log2OfPowerOfTwo(long long n) {
    int k = 0;
    while ((1LL << k) < n) ++k;
    return k;
}

template <typename T> class FftPlan {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);

public:
    static constexpr int kMaxLog2 = 30;

    // A plan for complex transforms of complexSize values (a power of two, 1 to 2^30; other sizes give a
    // plan of size 1) and for real transforms of 2 * complexSize samples.
    explicit FftPlan(int complexSize);

    int ComplexSize() const { return n_; }
    int RealSize() const { return 2 * n_; }

    // One plan per size, built on first use; nullptr when the size is not a power of two in range.
    static const FftPlan* Shared(int complexSize);

    // Complex transform of ComplexSize() values; direction > 0 is +1, otherwise -1.
    void Complex(T* data, int direction) const;
    // Real transform of RealSize() samples in RealSize() + 2 values.
    void RealForward(T* data) const;
    void RealInverse(T* data) const;

    // The transforms themselves, inlined into the kernels of Fft.cpp (which the compiler builds once per
    // instruction set and picks at run time).
    VELQAR_SIMD_INLINE void ComplexInline(T* data, int direction) const {
        if (direction > 0) {
            Transform<1>(data);
        } else {
            Transform<-1>(data);
            Scale(data, 2 * n_, T(1) / static_cast<T>(n_));
        }
    }

    VELQAR_SIMD_INLINE void RealForwardInline(T* data) const {
        Transform<1>(data);
        SplitReal<1>(data);
        const T dc = data[0];
        const T nyquist = data[1];
        data[0] = dc + nyquist;
        data[1] = 0;
        data[2 * n_] = dc - nyquist;
        data[2 * n_ + 1] = 0;
    }

    VELQAR_SIMD_INLINE void RealInverseInline(T* data) const {
        const T dc = data[0];
        const T nyquist = data[2 * n_];
        data[0] = T(0.5) * (dc + nyquist);
        data[1] = T(0.5) * (dc - nyquist);
        data[2 * n_] = 0;
        data[2 * n_ + 1] = 0;
        SplitReal<-1>(data);
        Transform<-1>(data);
        Scale(data, 2 * n_, T(1) / static_cast<T>(n_));
    }

private:
    using Vec = SimdVec<T>;
    static constexpr int kLanes = SimdTraits<T>::kLanes;
    static constexpr int kPerVec = kLanes / 2; // complex values per vector

    struct Stage {
        int quarter;        // q: the pass joins four transforms of q values into one of 4q
        std::size_t offset; // start of the pass's twiddles in twiddles_
    };

    // Passes whose blocks fit this many bytes run block by block, while the block is in the cache.
    static constexpr int kChunkBytes = 16384;

    template <int Dir> VELQAR_SIMD_INLINE void Transform(T* data) const;
    template <int Dir> VELQAR_SIMD_INLINE void RadixFourPass(T* data, int count, const Stage& stage) const;
    template <int Dir> VELQAR_SIMD_INLINE void FirstRadixFourPass(T* data, int count) const;
    template <int Dir> VELQAR_SIMD_INLINE void LastRadixTwoPass(T* data) const;
    template <int Dir> VELQAR_SIMD_INLINE void SplitReal(T* data) const;
    // Reorders the values by bit reversal; for large sizes also runs the first radix-4 pass (returns true).
    template <int Dir> VELQAR_SIMD_INLINE bool BitReverse(T* data) const;
    // Reverses the order of the complex values of a vector.
    VELQAR_SIMD_INLINE static Vec ReverseComplexOrder(Vec v) {
        if constexpr (kPerVec == 4) {
            const ComplexLanes c = AsComplexLanes(v);
            const ComplexLanes r = ShuffleComplex<3, 2, 1, 0>(c, c);
            Vec out;
            std::memcpy(&out, &r, sizeof out);
            return out;
        } else {
            return ShuffleComplex<2, 3, 0, 1>(v, v);
        }
    }

    // Writes lane i of y0 ... y3 as the four consecutive complex values at out + i * rowStride.
    VELQAR_SIMD_INLINE static void StoreTransposed(Vec y0, Vec y1, Vec y2, Vec y3, T* out,
                                                   std::size_t rowStride) {
        if constexpr (kPerVec == 4) {
            const ComplexLanes c0 = AsComplexLanes(y0), c1 = AsComplexLanes(y1);
            const ComplexLanes c2 = AsComplexLanes(y2), c3 = AsComplexLanes(y3);
            const ComplexLanes u0 = ShuffleComplex<0, 4, 2, 6>(c0, c1),
                               u1 = ShuffleComplex<1, 5, 3, 7>(c0, c1);
            const ComplexLanes u2 = ShuffleComplex<0, 4, 2, 6>(c2, c3),
                               u3 = ShuffleComplex<1, 5, 3, 7>(c2, c3);
            StoreComplexLanes(out, ShuffleComplex<0, 1, 4, 5>(u0, u2));
            StoreComplexLanes(out + rowStride, ShuffleComplex<0, 1, 4, 5>(u1, u3));
            StoreComplexLanes(out + 2 * rowStride, ShuffleComplex<2, 3, 6, 7>(u0, u2));
            StoreComplexLanes(out + 3 * rowStride, ShuffleComplex<2, 3, 6, 7>(u1, u3));
        } else {
            SimdStore(out, ShuffleComplex<0, 1, 4, 5>(y0, y1));
            SimdStore(out + kLanes, ShuffleComplex<0, 1, 4, 5>(y2, y3));
            SimdStore(out + rowStride, ShuffleComplex<2, 3, 6, 7>(y0, y1));
            SimdStore(out + rowStride + kLanes, ShuffleComplex<2, 3, 6, 7>(y2, y3));
        }
    }

    template <int Dir>
    VELQAR_SIMD_INLINE static void RadixFourNoTwiddle(const T* x0, const T* x1, const T* x2, const T* x3,
                                                      T* out) {
        const T t0r = x0[0] + x1[0], t0i = x0[1] + x1[1];
        const T t1r = x0[0] - x1[0], t1i = x0[1] - x1[1];
        const T t2r = x2[0] + x3[0], t2i = x2[1] + x3[1];
        const T dr = x2[0] - x3[0], di = x2[1] - x3[1];
        const T t3r = -Dir * di, t3i = Dir * dr; // Dir * i * (a2 - a3)
        out[0] = t0r + t2r;
        out[1] = t0i + t2i;
        out[2] = t1r + t3r;
        out[3] = t1i + t3i;
        out[4] = t0r - t2r;
        out[5] = t0i - t2i;
        out[6] = t1r - t3r;
        out[7] = t1i - t3i;
    }
    VELQAR_SIMD_INLINE static void Scale(T* data, int count, T factor) {
        for (int i = 0; i < count; ++i) data[i] *= factor;
    }

    int n_ = 1;
    int log2n_ = 0;
    // Bit reversal: pairs of indices to exchange for small sizes, else the reversed middle bits per tile.
    static constexpr int kTileBits = sizeof(T) == 4 ? 5 : 4;
    std::vector<std::uint32_t> swaps_;
    std::vector<std::uint32_t> midReverse_;

    static constexpr std::uint32_t ReverseBits(std::uint32_t x, int bits) {
        std::uint32_t r = 0;
        for (int b = 0; b < bits; ++b) r |= ((x >> b) & 1u) << (bits - 1 - b);
        return r;
    }
    std::vector<Stage> stages_;
    // Per radix-4 stage and group of kPerVec values: w^2j, w^j, w^3j as (re, re) pairs then (-im, im)
    // pairs; then the last radix-2 pass's w^j in the same form.
    std::vector<T> twiddles_;
    std::size_t lastOffset_ = 0; // twiddles of the last radix-2 pass
    std::vector<T> split_;       // cos, sin of pi k / n for k = 0 ... n/2 (real-transform split)
    std::vector<T> splitGroups_; // the same from k = 1 in the vector layout, per group of kPerVec pairs

    // Appends e^(i step j) for j = j0 ... j0 + kPerVec - 1 as (re, re) pairs, then (-im, im) pairs.
    void AppendTwiddleGroup(double step, int j0) {
        for (int lane = 0; lane < kPerVec; ++lane) {
            const double c = std::cos(step * (j0 + lane));
            twiddles_.push_back(static_cast<T>(c));
            twiddles_.push_back(static_cast<T>(c));
        }
        for (int lane = 0; lane < kPerVec; ++lane) {
            const double sn = std::sin(step * (j0 + lane));
            twiddles_.push_back(static_cast<T>(-sn));
            twiddles_.push_back(static_cast<T>(sn));
        }
    }
};

template <typename T> FftPlan<T>::FftPlan(int complexSize) {
    if (!IsPowerOfTwo(complexSize) || complexSize > (1 << kMaxLog2)) complexSize = 1;
    n_ = complexSize;
    log2n_ = Log2OfPowerOfTwo(n_);

    if (log2n_ < 2 * kTileBits) {
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(n_); ++i) {
            const std::uint32_t r = ReverseBits(i, log2n_);
            if (i < r) {
                swaps_.push_back(i);
                swaps_.push_back(r);
            }
        }
    } else {
        const int midBits = log2n_ - 2 * kTileBits;
        midReverse_.resize(std::size_t{1} << midBits);
        for (std::uint32_t m = 0; m < midReverse_.size(); ++m) midReverse_[m] = ReverseBits(m, midBits);
    }

    // Radix-4 passes after the twiddle-free first one, then for an odd log2 a last radix-2 pass.
    for (int q = 4; 4LL * q <= n_; q *= 4) {
        stages_.push_back({q, twiddles_.size()});
        const double step = 2.0 * std::numbers::pi / (4.0 * q);
        for (int j0 = 0; j0 < q; j0 += kPerVec) {
            for (int power : {2, 1, 3}) AppendTwiddleGroup(step * power, j0);
        }
    }
    if ((log2n_ & 1) && n_ >= 2 * kPerVec) {
        lastOffset_ = twiddles_.size();
        for (int j0 = 0; j0 < n_ / 2; j0 += kPerVec) AppendTwiddleGroup(2.0 * std::numbers::pi / n_, j0);
    }

    for (int k = 1; 2 * (k + kPerVec) - 2 < n_; k += kPerVec) {
        const std::size_t before = twiddles_.size();
        AppendTwiddleGroup(std::numbers::pi / n_, k);
        splitGroups_.insert(splitGroups_.end(), twiddles_.begin() + static_cast<std::ptrdiff_t>(before),
                            twiddles_.end());
        twiddles_.resize(before);
    }

    const int half = n_ / 2;
    split_.resize(2 * static_cast<std::size_t>(half + 1));
    for (int k = 0; k <= half; ++k) {
        const double a = std::numbers::pi * k / n_;
        split_[2 * k] = static_cast<T>(std::cos(a));
        split_[2 * k + 1] = static_cast<T>(std::sin(a));
    }
}

template <typename T> const FftPlan<T>* FftPlan<T>::Shared(int complexSize) {
    if (!IsPowerOfTwo(complexSize) || complexSize > (1 << kMaxLog2)) return nullptr;
    static std::array<std::once_flag, kMaxLog2 + 1> once;
    static std::array<std::unique_ptr<FftPlan>, kMaxLog2 + 1> plans;
    const int k = Log2OfPowerOfTwo(complexSize);
    std::call_once(once[k], [&] { plans[k] = std::make_unique<FftPlan>(complexSize); });
    return plans[k].get();
}

template <typename T> template <int Dir> inline bool FftPlan<T>::BitReverse(T* data) const {
    const auto exchange = [data](std::size_t i, std::size_t j) {
        T* a = data + 2 * i;
        T* b = data + 2 * j;
        const T re = a[0];
        const T im = a[1];
        a[0] = b[0];
        a[1] = b[1];
        b[0] = re;
        b[1] = im;
    };
    if (midReverse_.empty()) {
        const std::uint32_t* s = swaps_.data();
        for (std::size_t p = 0; p < swaps_.size(); p += 2) exchange(s[p], s[p + 1]);
        return false;
    }
    // Index = (high: kTileBits, middle, low: kTileBits). For each middle value m the tile of indices
    // (h, m, l) maps onto the tile (rev l, rev m, rev h): swapping whole tiles keeps both in the cache.
    constexpr int kSide = 1 << kTileBits;
    constexpr std::array<std::uint8_t, kSide> kReverse = [] {
        std::array<std::uint8_t, kSide> r{};
        for (int i = 0; i < kSide; ++i) r[i] = static_cast<std::uint8_t>(ReverseBits(i, kTileBits));
        return r;
    }();
    // Rows of a tile lie a power of two apart (they would share cache sets): each tile is copied row by
    // row into a local buffer, buffer(x, y) = tile(rev x, rev y), and written back transposed from the
    // partner's buffer: new tile(h, l) = partner(rev l, rev h) = partner buffer(l, h).
    const std::size_t highStride = std::size_t{1} << (log2n_ - kTileBits);
    T tileA[2 * kSide * kSide];
    T tileB[2 * kSide * kSide];
    const auto load = [&](std::size_t base, T* tile) {
        for (int x = 0; x < kSide; ++x) {
            const T* row = data + 2 * (base + kReverse[x] * highStride);
            T* out = tile + 2 * x * kSide;
            for (int y = 0; y < kSide; ++y) {
                out[2 * y] = row[2 * kReverse[y]];
                out[2 * y + 1] = row[2 * kReverse[y] + 1];
            }
        }
    };
    // The first radix-4 pass joins buffer rows 4g ... 4g + 3 (lane by lane) before the transposition
    // writes them as values 4g ... 4g + 3 of the tile's rows.
    Vec rotate;
    for (int l = 0; l < kLanes; l += 2) {
        rotate[l] = T(-Dir);
        rotate[l + 1] = T(Dir);
    }
    const auto store = [&](std::size_t base, const T* from) {
        for (int g = 0; g < kSide; g += 4) {
            const T* r0 = from + 2 * g * kSide;
            for (int a = 0; a < kSide; a += kPerVec) {
                const Vec v0 = SimdLoad(r0 + 2 * a);
                const Vec v1 = SimdLoad(r0 + 2 * (kSide + a));
                const Vec v2 = SimdLoad(r0 + 2 * (2 * kSide + a));
                const Vec v3 = SimdLoad(r0 + 2 * (3 * kSide + a));
                const Vec t0 = v0 + v1;
                const Vec t1 = v0 - v1;
                const Vec t2 = v2 + v3;
                const Vec t3 = SwapPairs(v2 - v3) * rotate;
                T* out = data + 2 * (base + a * highStride + g);
                StoreTransposed(t0 + t2, t1 + t3, t0 - t2, t1 - t3, out, 2 * highStride);
            }
        }
    };
    for (std::size_t m = 0; m < midReverse_.size(); ++m) {
        const std::size_t mr = midReverse_[m];
        if (mr < m) continue;
        const std::size_t baseA = m << kTileBits;
        const std::size_t baseB = mr << kTileBits;
        load(baseA, tileA);
        if (mr == m) {
            store(baseA, tileA);
            continue;
        }
        load(baseB, tileB);
        store(baseA, tileB);
        store(baseB, tileA);
    }
    return true;
}

template <typename T> template <int Dir> inline void FftPlan<T>::Transform(T* data) const {
    if (n_ < 2) return;
    const bool firstPassDone = BitReverse<Dir>(data);
    if (n_ == 2) {
        const T ar = data[0], ai = data[1], br = data[2], bi = data[3];
        data[0] = ar + br;
        data[1] = ai + bi;
        data[2] = ar - br;
        data[3] = ai - bi;
        return;
    }
    const int chunk = std::min(n_, static_cast<int>(kChunkBytes / (2 * sizeof(T))));
    std::size_t s = 0;
    while (s < stages_.size() && 4 * stages_[s].quarter <= chunk) ++s;
    for (int start = 0; start < n_; start += chunk) {
        T* block = data + 2 * static_cast<std::size_t>(start);
        if (!firstPassDone) FirstRadixFourPass<Dir>(block, chunk);
        for (std::size_t k = 0; k < s; ++k) RadixFourPass<Dir>(block, chunk, stages_[k]);
    }
    for (std::size_t k = s; k < stages_.size(); ++k) RadixFourPass<Dir>(data, n_, stages_[k]);
    if (log2n_ & 1) LastRadixTwoPass<Dir>(data);
}

// Four transforms of one value each into one of four values: no twiddles.
template <typename T>
template <int Dir>
inline void FftPlan<T>::FirstRadixFourPass(T* data, int count) const {
    for (int i = 0; i < 2 * count; i += 8) {
        T* x = data + i;
        T group[8];
        RadixFourNoTwiddle<Dir>(x, x + 2, x + 4, x + 6, group);
        std::memcpy(x, group, sizeof group);
    }
}

// Joins the two halves (transforms of the even and the odd samples) into the whole transform.
template <typename T> template <int Dir> inline void FftPlan<T>::LastRadixTwoPass(T* data) const {
    const std::size_t half = static_cast<std::size_t>(n_); // scalars per half
    const T* tw = twiddles_.data() + lastOffset_;
    T* p0 = data;
    T* p1 = data + half;
    for (std::size_t j = 0; j < half; j += kLanes, tw += 2 * kLanes) {
        const Vec wr = SimdLoad(tw), wi = SimdLoad(tw + kLanes);
        const Vec x0 = SimdLoad(p0 + j);
        const Vec x1 = SimdLoad(p1 + j);
        const Vec a1 = Dir > 0 ? x1 * wr + SwapPairs(x1) * wi : x1 * wr - SwapPairs(x1) * wi;
        SimdStore(p0 + j, x0 + a1);
        SimdStore(p1 + j, x0 - a1);
    }
}

// Joins four interleaved sub-transforms of q values (in the bit-reversed order A0, A2, A1, A3 of a
// decimation in time) into one transform of 4q values.
template <typename T>
template <int Dir>
inline void FftPlan<T>::RadixFourPass(T* data, int count, const Stage& stage) const {
    const int q = stage.quarter;
    const std::size_t span = 2 * static_cast<std::size_t>(q); // scalars per quarter
    const T* twBase = twiddles_.data() + stage.offset;
    Vec rotate; // multiplies by Dir * i after the pair swap
    for (int l = 0; l < kLanes; l += 2) {
        rotate[l] = T(-Dir);
        rotate[l + 1] = T(Dir);
    }
    const auto butterfly = [&rotate](T* p0, T* p1, T* p2, T* p3, const Vec* w) {
        const Vec x0 = SimdLoad(p0);
        const Vec x1 = SimdLoad(p1);
        const Vec x2 = SimdLoad(p2);
        const Vec x3 = SimdLoad(p3);
        Vec a1, a2, a3;
        if constexpr (Dir > 0) {
            a1 = x1 * w[0] + SwapPairs(x1) * w[1];
            a2 = x2 * w[2] + SwapPairs(x2) * w[3];
            a3 = x3 * w[4] + SwapPairs(x3) * w[5];
        } else {
            a1 = x1 * w[0] - SwapPairs(x1) * w[1];
            a2 = x2 * w[2] - SwapPairs(x2) * w[3];
            a3 = x3 * w[4] - SwapPairs(x3) * w[5];
        }
        const Vec t0 = x0 + a1;
        const Vec t1 = x0 - a1;
        const Vec t2 = a2 + a3;
        const Vec t3 = SwapPairs(a2 - a3) * rotate;
        SimdStore(p0, t0 + t2);
        SimdStore(p2, t0 - t2);
        SimdStore(p1, t1 + t3);
        SimdStore(p3, t1 - t3);
    };
    const auto loadTwiddles = [](const T* tw, Vec* w) {
        for (int i = 0; i < 6; ++i) w[i] = SimdLoad(tw + i * kLanes);
    };
    const std::size_t total = 2 * static_cast<std::size_t>(count);
    Vec w[6];
    if (span == static_cast<std::size_t>(kLanes)) {
        // One group of twiddles for the whole pass: keep it in registers.
        loadTwiddles(twBase, w);
        for (std::size_t block = 0; block < total; block += 4 * span)
            butterfly(data + block, data + block + span, data + block + 2 * span, data + block + 3 * span, w);
        return;
    }
    for (std::size_t block = 0; block < total; block += 4 * span) {
        T* p0 = data + block;
        const T* tw = twBase;
        for (std::size_t j = 0; j < span; j += kLanes, tw += 6 * kLanes) {
            loadTwiddles(tw, w);
            butterfly(p0 + j, p0 + span + j, p0 + 2 * span + j, p0 + 3 * span + j, w);
        }
    }
}

// Separates the half-length transform of the interleaved samples into the spectrum of the real
// signal (forward), or prepares a spectrum for the half-length inverse (Dir = -1).
template <typename T> template <int Dir> inline void FftPlan<T>::SplitReal(T* data) const {
    const int m = n_;
    const T c2 = T(-0.5) * Dir;
    int k = 1;
    // Vectors of kPerVec pairs k ... k + kPerVec - 1 and their mirrors m - k ... m - k - kPerVec + 1,
    // while the two ranges stay apart.
    if (2 * (1 + kPerVec) - 2 < m) {
        Vec half, signC2, conjugate;
        for (int l = 0; l < kLanes; l += 2) {
            half[l] = half[l + 1] = T(0.5);
            signC2[l] = -c2;
            signC2[l + 1] = c2;
            conjugate[l] = T(1);
            conjugate[l + 1] = T(-1);
        }
        const T* tw = splitGroups_.data();
        for (; 2 * (k + kPerVec) - 2 < m; k += kPerVec, tw += 2 * kLanes) {
            T* pa = data + 2 * k;
            T* pb = data + 2 * (m - k - kPerVec + 1);
            const Vec a = SimdLoad(pa);
            const Vec b = ReverseComplexOrder(SimdLoad(pb));
            const Vec sum = a + b;
            const Vec diff = a - b;
            const Vec h1 = half * BlendEvenOdd(sum, diff);              // (ar + br, ai - bi) / 2
            const Vec h2 = SwapPairs(BlendEvenOdd(diff, sum)) * signC2; // (-c2 (ai + bi), c2 (ar - br))
            const Vec wr = SimdLoad(tw), wi = SimdLoad(tw + kLanes);
            const Vec p = Dir > 0 ? h2 * wr + SwapPairs(h2) * wi : h2 * wr - SwapPairs(h2) * wi;
            SimdStore(pa, h1 + p);
            SimdStore(pb, ReverseComplexOrder((h1 - p) * conjugate));
        }
    }
    const T* w = split_.data();
    // The rest one pair at a time; the middle pair (k = m/2) maps onto itself unchanged.
    for (; k < (m + 1) / 2; ++k) {
        T* a = data + 2 * k;
        T* b = data + 2 * (m - k);
        const T wr = w[2 * k];
        const T wi = Dir * w[2 * k + 1];
        const T h1r = T(0.5) * (a[0] + b[0]);
        const T h1i = T(0.5) * (a[1] - b[1]);
        const T h2r = -c2 * (a[1] + b[1]);
        const T h2i = c2 * (a[0] - b[0]);
        const T pr = wr * h2r - wi * h2i;
        const T pi = wr * h2i + wi * h2r;
        a[0] = h1r + pr;
        a[1] = h1i + pi;
        b[0] = h1r - pr;
        b[1] = pi - h1i;
    }
}

void FftComplexKernel(const FftPlan<float>& plan, float* data, int direction);
void FftComplexKernel(const FftPlan<double>& plan, double* data, int direction);
void FftRealKernel(const FftPlan<float>& plan, float* data, int direction);
void FftRealKernel(const FftPlan<double>& plan, double* data, int direction);

template <typename T> void FftPlan<T>::Complex(T* data, int direction) const {
    FftComplexKernel(*this, data, direction);
}
template <typename T> void FftPlan<T>::RealForward(T* data) const {
    FftRealKernel(*this, data, 1);
}
template <typename T> void FftPlan<T>::RealInverse(T* data) const {
    FftRealKernel(*this, data, -1);
}

// Transforms n complex values stored as 2n values in place (see the top of this file). Sizes that are
// not powers of two and directions other than +1 and -1 leave the data unchanged.
template <typename T> void ComplexFft(T* data, int n, int direction) {
    if (data == nullptr || (direction != 1 && direction != -1)) return;
    if (const FftPlan<T>* plan = FftPlan<T>::Shared(n)) plan->Complex(data, direction);
}

// Transforms n real samples in an array of n + 2 values in place (see the top of this file). n must be a
// power of two of at least 2; other sizes and directions leave the data unchanged.
template <typename T> void RealFft(T* data, int n, int direction) {
    if (data == nullptr || n < 2 || (direction != 1 && direction != -1)) return;
    if (const FftPlan<T>* plan = FftPlan<T>::Shared(n / 2); plan != nullptr && IsPowerOfTwo(n)) {
        if (direction == 1)
            plan->RealForward(data);
        else
            plan->RealInverse(data);
    }
}

} // namespace velqar::numeric

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
