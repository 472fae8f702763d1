#pragma once

// x^p for the gain computer of a dynamic band, lane by lane over a vector of levels: the
// target gain above the threshold is (x / T)^(1/R - 1) = x^p * T^-p for every sample, and the
// library's log and exp are a long wait each, one sample at a time. Here the power is
// 2^(p log2 x) with both halves as short polynomials on the vector's lanes.
//
// Accuracy: log2 x is exact in its exponent and within about 1.5e-14 in its fraction; 2^f is
// within 3.7e-14, relative. The power is within about 1e-13 of its true value, relative, for
// |p log2 x| up to a few hundred: about 1e-12 dB as a gain.
//
// Every lane gives a finite positive value whatever it holds: p log2 x is limited to
// -1022 ... 1023 (the power saturates near the smallest normal and the largest double), and
// zeros, infinities and NaNs read as numbers of their exponent field. The arithmetic is the
// same in every lane and at every vector width, with nothing fused, so a value does not depend
// on the lane it is in nor on the vector unit that computes it.

// Every function here is inlined, so the calling convention for wide vectors never applies.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace gainpower {

typedef double Lanes2 __attribute__((vector_size(16)));
typedef long long LaneBits2 __attribute__((vector_size(16)));
typedef unsigned long long LaneWord2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));
typedef long long LaneBits4 __attribute__((vector_size(32)));
typedef unsigned long long LaneWord4 __attribute__((vector_size(32)));
typedef double Lanes8 __attribute__((vector_size(64)));
typedef long long LaneBits8 __attribute__((vector_size(64)));
typedef unsigned long long LaneWord8 __attribute__((vector_size(64)));

template <class V> struct LaneTraits;
template <> struct LaneTraits<Lanes2> {
    using Bits = LaneBits2;
    using Word = LaneWord2;
};
template <> struct LaneTraits<Lanes4> {
    using Bits = LaneBits4;
    using Word = LaneWord4;
};
template <> struct LaneTraits<Lanes8> {
    using Bits = LaneBits8;
    using Word = LaneWord8;
};

// mask ? a : b, lane by lane, for a mask of all ones or all zeros per lane.
template <class V, class I = typename LaneTraits<V>::Bits>
[[gnu::always_inline]] inline V Select(I mask, V a, V b) noexcept {
    return mask ? a : b;
}

// log2 x: the exponent and a mantissa m in [sqrt(1/2), sqrt(2)), with log2 m = t Q(t^2),
// t = (m - 1) / (m + 1), |t| <= 0.172, and Q a polynomial of degree 5 fitted to
// (2 / ln 2) atanh(t) / t (Chebyshev fit, relative error 2.7e-14).
template <class V, class I = typename LaneTraits<V>::Bits>
[[gnu::always_inline]] inline V Log2(V x) noexcept {
    using W = typename LaneTraits<V>::Word;
    const I bits = (I)x;
    I biased = (I)(((W)bits << 1) >> 53); // the exponent field, whatever the sign
    V m = (V)((bits & 0x000fffffffffffffll) | 0x3ff0000000000000ll);
    const I high = m > 1.4142135623730951;
    m = Select<V>(high, m * 0.5, m);
    biased -= high; // one more where the mantissa was halved
    // 2^52 + biased as a double, less 2^52 + 1023: the exponent, exactly.
    const V e = (V)(biased | 0x4330000000000000ll) - 4503599627371519.0;
    const V t = (m - 1.0) / (m + 1.0);
    const V u = t * t;
    // Q(u) in Estrin's order: short chains of products side by side.
    const V u2 = u * u;
    const V q01 = u * 0.9617966941122649 + 2.885390081777851;
    const V q23 = u * 0.41220922406110433 + 0.5770779426603044;
    const V q45 = u * 0.28288502340748234 + 0.31990680380701336;
    const V q = (q01 + u2 * q23) + (u2 * u2) * q45;
    return e + t * q;
}

// 2^y for y in -1022 ... 1023 (other values are taken to the nearer end): 2^n 2^f with n the
// nearest integer and f = y - n in [-1/2, 1/2], 2^f = 1 + f R(f) with R a polynomial of degree 8
// fitted to (2^f - 1) / f (Chebyshev fit, relative error of 2^f 3.7e-14; exactly 1 at f = 0).
template <class V, class I = typename LaneTraits<V>::Bits>
[[gnu::always_inline]] inline V Exp2(V y) noexcept {
    y = Select<V>(y > 1023.0, V{} + 1023.0, y);
    y = Select<V>(y < -1022.0, V{} - 1022.0, y);
    // Adding 1.5 * 2^52 rounds y to an integer, which then sits in the low bits.
    constexpr double kShifter = 6755399441055744.0;
    const V r = y + kShifter;
    const V n = r - kShifter;
    const V f = y - n; // exact
    // R(f) in Estrin's order.
    const V f2 = f * f;
    const V f4 = f2 * f2;
    const V r01 = f * 0.2402265069581299 + 0.6931471805599453;
    const V r23 = f * 0.009618129159402558 + 0.055504108664760424;
    const V r45 = f * 0.00015403455852453838 + 0.0013333558179043112;
    const V r67 = f * 1.3255224878668817e-06 + 1.525268684626772e-05;
    const V r8 = (f4 * f4) * 1.0203121063391729e-07;
    const V rf = ((r01 + f2 * r23) + f4 * (r45 + f2 * r67)) + r8;
    const V q = f * rf + 1.0;
    const I biased = ((I)r - (I)(V{} + kShifter)) + 1023;
    return q * (V)(biased << 52);
}

// x^p, lane by lane.
template <class V> [[gnu::always_inline]] inline V Power(V x, double p) noexcept {
    return Exp2(Log2(x) * p);
}

// The same for one value (computed on a pair of lanes).
[[gnu::always_inline]] inline double Power(double x, double p) noexcept {
    return Power(Lanes2{x, x}, p)[0];
}

} // namespace gainpower

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
