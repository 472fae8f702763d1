#pragma once

// The two channels of a band side by side: both run the same arithmetic, lane by lane, so each
// lane gives exactly what the scalar step gives. GCC and Clang lower this to SSE2 on x86-64 and
// to plain pairs of operations elsewhere.
namespace sectionpair {

typedef double Pair __attribute__((vector_size(16)));
typedef long long PairBits __attribute__((vector_size(16)));

// The smallest magnitude from which adding 1e-24 returns the value itself: half the spacing of
// doubles just below 2^-24 is 2^-78, above 1e-24.
constexpr double kOffsetFree = 0x1p-24;

[[gnu::always_inline]] inline Pair Both(double v) noexcept {
    return Pair{v, v};
}

// The sections' input offset: v + 1e-24 in every lane. From kOffsetFree up the sum rounds back
// to v, which is what the sections' own step keeps there; for an input, which is not on a
// recursion, the one addition costs less than telling the two cases apart.
[[gnu::always_inline]] inline Pair WithOffset(Pair v) noexcept {
    return v + Both(1e-24);
}

// The larger magnitude of the two lanes.
[[gnu::always_inline]] inline double LargerMagnitude(Pair v) noexcept {
    const PairBits absMask = {0x7fffffffffffffffll, 0x7fffffffffffffffll};
    const Pair m = (Pair)((PairBits)v & absMask);
    return m[0] < m[1] ? m[1] : m[0];
}

// Bit k set where lane k of a comparison holds (all ones); one instruction on SSE2.
[[gnu::always_inline]] inline int FreeLanes(PairBits mask) noexcept {
#if defined(__SSE2__) && defined(__GNUC__)
    return __builtin_ia32_movmskpd((Pair)mask);
#else
    return (mask[0] != 0 ? 1 : 0) | (mask[1] != 0 ? 2 : 0);
#endif
}

// WithOffset for a value on a recursion: a signal keeps both lanes above the offset's magnitude,
// and silence keeps both below it, so the two common cases are jumps that the processor predicts
// and leave at most the addition on the path, not the comparison.
[[gnu::always_inline]] inline Pair WithOffsetRecursive(Pair v) noexcept {
    const PairBits absMask = {0x7fffffffffffffffll, 0x7fffffffffffffffll};
    const Pair magnitude = (Pair)((PairBits)v & absMask);
    const PairBits free = magnitude >= Both(kOffsetFree);
    const int lanes = FreeLanes(free);
    if (lanes == 3) [[likely]]
        return v;
    if (lanes == 0) return v + Both(1e-24);
    return v + (Pair)(~free & (PairBits)Both(1e-24));
}

[[gnu::always_inline]] inline bool SameBits(Pair u, Pair v) noexcept {
    const PairBits d = (PairBits)u ^ (PairBits)v;
    return (d[0] | d[1]) == 0;
}

// Whether p[0 .. n) holds one value throughout, compared as numbers: +0 and -0 count as one,
// which the input offset turns into the same section input.
inline bool Steady(const double* p, int n) noexcept {
    const double v = p[0];
    for (int i = 1; i < n; ++i)
        if (!(p[i] == v)) return false;
    return true;
}

// A section of the pair at rest: fed the input xin, with both previous inputs xin and both
// previous outputs equal, its next output is the previous one again. Then every further step
// with the same input and coefficients repeats it, bit for bit, and leaves the state as it is.
// Silence brings the sections there: the offsets hold them at a fixed point of their own.
[[gnu::always_inline]] inline bool AtRest(Pair xin, Pair x1, Pair x2, Pair y1, Pair y2, Pair y) noexcept {
    return SameBits(x1, xin) && SameBits(x2, xin) && SameBits(y1, y2) && SameBits(y, y1);
}

} // namespace sectionpair
