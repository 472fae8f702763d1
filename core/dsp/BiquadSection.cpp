/*
 * Designs and runs single biquad sections. Design picks a formula by kind: the common second-order
 * shapes from SecondOrderCoefficients, a Nyquist-gain peaking family, matched designs, first-order
 * and plain-gain sections. It stores the raw set in mRaw and divides everything by a0 to get the
 * running coefficients. ProcessPair runs two sections over two buffers side by side on paired
 * lanes when they run the same kind, and one after the other otherwise. Reset clears history,
 * coefficients, kind and stored sets.
 */
#include "core/dsp/BiquadSection.h"

#include "core/dsp/SectionPair.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Bandwidth factor of the Nyquist-gain family, by table row: row i stands for
// the frequency (i + 10) Hz at 44100 Hz. Linear between the anchor rows.
double BandwidthCorrection(double f, double fs) {
    struct Anchor {
        double row, factor;
    };
    static constexpr Anchor kAnchors[] = {{0.0, 0.951},     {1000.0, 0.953},  {5000.0, 0.984},
                                          {10000.0, 1.056}, {22000.0, 1.877}, {22039.0, 1.886},
                                          {22040.0, 1.886}};
    // Maps f onto the 44100 Hz table and removes the 10 Hz row offset. For example, f = 2020 at
    // 88200 Hz gives 1010 - 10 = 1000, which is row 1000.
    const double pos = f / fs * 44100.0 - 10.0;
    int row = 0;
    // The row saturates at 22040, and any position at or below zero uses row 0. Positive positions
    // are truncated to a whole row.
    if (pos >= 22040.0)
        row = 22040;
    else if (pos > 0.0)
        row = static_cast<int>(pos);
    const double r = row;
    // Takes the first anchor at or above the row and interpolates from the one before it. For
    // example, row 3000 gives 0.953 + 0.031 * 2000 / 4000 = 0.9685.
    for (std::size_t i = 1; i < std::size(kAnchors); ++i) {
        if (r <= kAnchors[i].row) {
            const Anchor& lo = kAnchors[i - 1];
            const Anchor& hi = kAnchors[i];
            return lo.factor + (hi.factor - lo.factor) * (r - lo.row) / (hi.row - lo.row);
        }
    }
    return kAnchors[std::size(kAnchors) - 1].factor;
}

// Second-order peaking design with a prescribed gain at the Nyquist frequency:
// reference gain g0, peak gain g at w0, gain gb at the band edges dw apart.
// The Nyquist gain is that of the analog prototype at the Nyquist frequency,
// which keeps the digital response close to the analog one near fs/2. When
// that gain does not lie between the others the design falls back to a
// Nyquist gain equal to the reference gain (the bilinear design).
CoefficientSet NyquistGainPeak(double g0, double g, double gb, double w0, double dw) {
    // Designs for a given Nyquist gain g1 and returns false when the design cannot be formed. The
    // coefficients come out already divided by n, so a0 is 1.
    const auto design = [&](double g1, CoefficientSet& c) {
        const double gg = g * g, gb2 = gb * gb, g02 = g0 * g0, g12 = g1 * g1;
        const double F = std::fabs(gg - gb2);
        const double G00 = std::fabs(gg - g02);
        const double F00 = std::fabs(gb2 - g02);
        const double G01 = std::fabs(gg - g0 * g1);
        const double G11 = std::fabs(gg - g12);
        const double F01 = std::fabs(gb2 - g0 * g1);
        const double F11 = std::fabs(gb2 - g12);
        // F, G00 and F11 are used as divisors below, so equal gains such as peak equal to edge or
        // to reference make the design fail.
        if (F <= 0.0 || G00 <= 0.0 || F11 <= 0.0) return false;
        const double t = std::tan(w0 / 2.0);
        const double W2 = std::sqrt(G11 / G00) * t * t;
        const double DW = (1.0 + std::sqrt(F00 / F11) * W2) * std::tan(dw / 2.0);
        const double C = F11 * DW * DW - 2.0 * W2 * (F01 - std::sqrt(F00 * F11));
        const double D = 2.0 * W2 * (G01 - std::sqrt(G00 * G11));
        const double ra = (C + D) / F;
        const double rb = (gg * C + gb2 * D) / F;
        // Written as !(x >= 0) so that a NaN is rejected along with a negative value before the
        // square root.
        if (!(ra >= 0.0) || !(rb >= 0.0)) return false;
        const double A = std::sqrt(ra);
        const double B = std::sqrt(rb);
        const double n = 1.0 + W2 + A;
        c.b0 = (g1 + g0 * W2 + B) / n;
        c.b1 = -2.0 * (g1 - g0 * W2) / n;
        c.b2 = (g1 + g0 * W2 - B) / n;
        c.a0 = 1.0;
        c.a1 = -2.0 * (1.0 - W2) / n;
        c.a2 = (1.0 + W2 - A) / n;
        return std::isfinite(c.b0) && std::isfinite(c.b1) && std::isfinite(c.b2) && std::isfinite(c.a1) &&
               std::isfinite(c.a2);
    };
    // g1 is the analog prototype's magnitude at the Nyquist frequency, where d = w0² - π².
    const double d = w0 * w0 - kPi * kPi;
    const double g1 =
        std::sqrt((g0 * g0 * d * d + g * g * kPi * kPi * dw * dw) / (d * d + kPi * kPi * dw * dw));
    const bool between = (g0 <= g1 && g1 < gb) || (gb < g1 && g1 <= g0);
    CoefficientSet c;
    if (between && design(g1, c)) return c;
    // Clears c because a failed first attempt may have written part of it.
    c = {};
    if (design(g0, c)) return c;
    // If both attempts fail, the result is an identity section.
    return {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
}

// Matched second-order designs: the magnitude matches the analog prototype at
// DC, at the design frequency and (by curvature) near the Nyquist frequency.
CoefficientSet MatchedDesign(int kind, double f, double gainDb, double q, double fs) {
    // nu is the frequency relative to Nyquist, so w0 equals 2πf/fs.
    const double nu = f / (fs / 2.0);
    const double w0 = kPi * nu;
    CoefficientSet c;
    c.a0 = 1.0;
    const double G = std::pow(10.0, gainDb / 20.0);
    double p;
    // Pole radius from exp(-w0/(2Q)). For peaking, Q is scaled by sqrt(G).
    if (kind == BiquadSection::kMatchedPeaking)
        p = std::exp(-w0 / (2.0 * q * std::sqrt(G)));
    else
        p = std::exp(-w0 / (2.0 * q));
    c.a2 = p * p;
    const double D = kind == BiquadSection::kMatchedPeaking ? 4.0 * q * q * G : 4.0 * q * q;
    // D > 1 means complex poles and uses cos. Otherwise the poles are real and cosh is used. For
    // positive q and the other kinds, 2q > 1 is the same test as 4q² > 1.
    const bool oscillating = kind == BiquadSection::kMatchedPeaking ? D > 1.0 : 2.0 * q > 1.0;
    if (oscillating)
        c.a1 = -2.0 * p * std::cos(std::sqrt(std::max(0.0, 1.0 - 1.0 / D)) * w0);
    else
        c.a1 = -2.0 * p * std::cosh(std::sqrt(std::max(0.0, 1.0 / D - 1.0)) * w0);

    // phi1 = sin²(w0/2) and phi0 = cos²(w0/2). With these weights, R1 is the denominator's squared
    // magnitude at w0.
    const double s = std::sin(w0 / 2.0);
    const double phi1 = s * s;
    const double phi0 = 1.0 - phi1;
    const double sumA = 1.0 + c.a1 + c.a2;
    const double A0 = sumA * sumA;
    const double A1 = (1.0 - c.a1 + c.a2) * (1.0 - c.a1 + c.a2);
    const double A2 = -4.0 * c.a2;
    const double R1 = A0 * phi0 + A1 * phi1 + 4.0 * phi0 * phi1 * A2;

    switch (kind) {
    case BiquadSection::kMatchedHighPass:
        // A numerator of (1, -2, 1) puts a double zero at DC. It is scaled from R1, q and phi1.
        c.b0 = q * std::sqrt(std::max(0.0, R1)) / (4.0 * phi1);
        c.b2 = c.b0;
        c.b1 = -2.0 * c.b0;
        break;
    case BiquadSection::kMatchedLowPass: {
        const double B1 = std::max(0.0, (R1 * q * q - A0 * phi0) / phi1);
        c.b0 = (sumA + std::sqrt(B1)) / 2.0;
        c.b1 = sumA - c.b0;
        // b0 + b1 = sumA, so the DC gain is exactly 1.
        c.b2 = 0.0;
        break;
    }
    case BiquadSection::kMatchedBandPass: {
        const double R2 = A1 - A0 + 4.0 * (phi0 - phi1) * A2;
        const double B2 = (R1 - R2 * phi1) / (4.0 * phi1 * phi1);
        const double B1 = std::max(0.0, R2 + 4.0 * (phi1 - phi0) * B2);
        c.b1 = -std::sqrt(B1) / 2.0;
        c.b0 = (std::sqrt(std::max(0.0, B2 + c.b1 * c.b1)) - c.b1) / 2.0;
        // The coefficients sum to zero, so the DC gain is zero.
        c.b2 = -c.b0 - c.b1;
        break;
    }
    default: { // matched peaking
        const double R1p = R1 * G * G;
        const double R2p = (A1 - A0 + 4.0 * (phi0 - phi1) * A2) * G * G;
        const double B2 = (R1p - R2p * phi1 - A0) / (4.0 * phi1 * phi1);
        const double B1 = std::max(0.0, 4.0 * (phi1 - phi0) * B2 + R2p + A0);
        c.b1 = (sumA - std::sqrt(B1)) / 2.0;
        const double W = sumA - c.b1;
        c.b0 = (std::sqrt(std::max(0.0, W * W + B2)) + W) / 2.0;
        c.b2 = -B2 / (4.0 * c.b0);
        break;
    }
    }
    return c;
}

} // namespace

// After a reset the section has kind 0 and zero coefficients until the next Design.
void BiquadSection::Reset() noexcept {
    mX1 = mX2 = 0.0;
    mY1 = mY2 = 0.0;
    mB0 = mB1 = mB2 = mA1 = mA2 = 0.0;
    mRunKind = 0;
    mKind.Set(0);
    mRaw.Store({});
    mDisplay.Store({});
}

// Sets both the shared kind and mRunKind, which ProcessPair uses to choose its per-sample
// stepping. Coefficients are zeroed first, so an unknown kind or a zero a0 leaves them at zero.
void BiquadSection::Design(int kind, double f, double gainDb, double q, double fs) noexcept {
    mKind.Set(kind);
    mRunKind = kind;
    mB0 = mB1 = mB2 = mA1 = mA2 = 0.0;

    const double w0 = 2.0 * kPi * f / fs;
    const double cw = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    // A is the square root of the linear gain, so 6 dB gives A ≈ 1.41.
    const double A = std::pow(10.0, gainDb / 40.0);

    CoefficientSet c;
    switch (kind) {
    case kPeaking:
        c = SecondOrderCoefficients(SecondOrderShape::kPeaking, alpha, cw, A);
        break;
    case kHighPass:
        c = SecondOrderCoefficients(SecondOrderShape::kHighPass, alpha, cw, A);
        break;
    case kLowPass:
        c = SecondOrderCoefficients(SecondOrderShape::kLowPass, alpha, cw, A);
        break;
    case kHighShelf:
        c = SecondOrderCoefficients(SecondOrderShape::kHighShelf, alpha, cw, A);
        break;
    case kLowShelf:
        c = SecondOrderCoefficients(SecondOrderShape::kLowShelf, alpha, cw, A);
        break;
    case kBandPassSkirt:
        // Band-pass whose peak gain follows sin(w0)/2 instead of alpha.
        c = {std::sin(w0) / 2.0, 0.0, -std::sin(w0) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha};
        break;
    case kBandPassPeak:
        c = {alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * cw, 1.0 - alpha};
        break;
    case kNotch:
        c = {1.0, -2.0 * cw, 1.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha};
        break;
    case kAllPass:
        c = {1.0 - alpha, -2.0 * cw, 1.0 + alpha, 1.0 + alpha, -2.0 * cw, 1.0 - alpha};
        break;
    case kPeakingNyquist:
    case kBandPassNyquist:
    case kBandStopNyquist: {
        // Bandwidth comes from q times the table factor, with dw = 2·atan(sin(w0/2)/qc).
        const double qc = q * BandwidthCorrection(f, fs);
        const double dw = 2.0 * std::atan(std::sin(w0 / 2.0) / qc);
        if (kind == kPeakingNyquist) {
            double g = gainDb;
            // A gain of exactly 0 dB would make peak and reference equal and the design would
            // fail, so small gains are moved to ±0.001 dB. Exactly zero goes to +0.001.
            if (std::fabs(g) < 0.001) g = g < 0.0 ? -0.001 : 0.001;
            const double G = std::pow(10.0, g / 20.0);
            // The band edges are at the root mean square of the reference and peak gains.
            c = NyquistGainPeak(1.0, G, std::sqrt((G * G + 1.0) / 2.0), w0, dw);
        } else if (kind == kBandPassNyquist) {
            // Reference gain 0 and peak 1, with the edges at -3 dB.
            c = NyquistGainPeak(0.0, 1.0, std::sqrt(0.5), w0, dw);
        } else {
            c = NyquistGainPeak(1.0, 0.0, std::sqrt(0.5), w0, dw);
        }
        break;
    }
    // Designed at half the angle. ProcessPair steps this kind twice per sample.
    case kLowPassHalfAngle: {
        const double wh = w0 / 2.0;
        const double ch = std::cos(wh);
        const double ah = std::sin(wh) / (2.0 * q);
        c.b0 = (1.0 - ch) / 2.0;
        c.b1 = 1.0 - ch;
        c.b2 = c.b0;
        c.a0 = 1.0 + ah;
        c.a1 = -2.0 * ch;
        c.a2 = 1.0 - ah;
        break;
    }
    case kHighPass1: {
        // M = cot(w0/2) gives the bilinear first-order form.
        const double M = 1.0 / std::tan(w0 / 2.0);
        c = {M / (M + 1.0), -M / (M + 1.0), 0.0, 1.0, (1.0 - M) / (1.0 + M), 0.0};
        break;
    }
    case kLowPass1:
    case kLowPass1HalfAngle: {
        // The half-angle variant uses w0/4 because ProcessPair feeds each sample in twice.
        const double M = 1.0 / std::tan(kind == kLowPass1 ? w0 / 2.0 : w0 / 4.0);
        c = {1.0 / (M + 1.0), 1.0 / (M + 1.0), 0.0, 1.0, (1.0 - M) / (1.0 + M), 0.0};
        break;
    }
    case kPassThrough: {
        const double M = 1.0 / std::tan(w0 / 2.0);
        // b0 = a0 = M, so after normalisation the section passes the signal unchanged.
        c = {M, 0.0, 0.0, M, 0.0, 0.0};
        break;
    }
    case kMatchedPeaking:
    case kMatchedHighPass:
    case kMatchedLowPass:
    case kMatchedBandPass:
        c = MatchedDesign(kind, f, gainDb, q, fs);
        break;
    case kGain:
        // Gains at or below -144 dB give a gain of exactly zero.
        c = {gainDb > -144.0 ? std::pow(10.0, gainDb / 20.0) : 0.0, 0.0, 0.0, 1.0, 0.0, 0.0};
        break;
    default:
        break;
    }
    mRaw.Store(c);
    if (std::fabs(c.a0) > 0.0) {
        mA1 = c.a1 / c.a0;
        mA2 = c.a2 / c.a0;
        mB0 = c.b0 / c.a0;
        mB1 = c.b1 / c.a0;
        mB2 = c.b2 / c.a0;
    }
}

void BiquadSection::ProcessPair(BiquadSection& p, BiquadSection& q, double* a, double* b, int n) noexcept {
    using sectionpair::Both;
    using sectionpair::Pair;
    // The lanes share one stepping pattern, and that pattern depends on the kind. Sections with
    // different kinds therefore run separately through Process.
    if (p.mRunKind != q.mRunKind) {
        for (int i = 0; i < n; ++i) a[i] = p.Process(a[i]);
        for (int i = 0; i < n; ++i) b[i] = q.Process(b[i]);
        return;
    }
    const Pair b0 = {p.mB0, q.mB0}, b1 = {p.mB1, q.mB1}, b2 = {p.mB2, q.mB2};
    const Pair a1 = {p.mA1, q.mA1}, a2 = {p.mA2, q.mA2};
    Pair x1 = {p.mX1, q.mX1}, x2 = {p.mX2, q.mX2}, y1 = {p.mY1, q.mY1}, y2 = {p.mY2, q.mY2};
    // Step on both lanes.
    const auto step = [&](Pair x) {
        const Pair xin = sectionpair::WithOffset(x);
        const Pair y = sectionpair::WithOffsetRecursive(b0 * xin + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
        x2 = x1;
        x1 = xin;
        y2 = y1;
        y1 = y;
        return y;
    };
    switch (p.mRunKind) {
    // Each input is followed by an extra step fed Both(1e-24). The output of the input step is
    // doubled.
    case kLowPassHalfAngle:
        for (int i = 0; i < n; ++i) {
            const Pair y = step(Pair{a[i], b[i]});
            step(Both(1e-24));
            a[i] = 2.0 * y[0];
            b[i] = 2.0 * y[1];
        }
        break;
    // The same input is stepped twice, and only the second output is kept.
    case kLowPass1HalfAngle:
        for (int i = 0; i < n; ++i) {
            const Pair x = {a[i], b[i]};
            step(x);
            const Pair y = step(x);
            a[i] = y[0];
            b[i] = y[1];
        }
        break;
    default:
        for (int i = 0; i < n; ++i) {
            const Pair y = step(Pair{a[i], b[i]});
            a[i] = y[0];
            b[i] = y[1];
        }
        break;
    }
    // The lane history is written back so that later calls continue from where this block ended.
    p.mX1 = x1[0];
    p.mX2 = x2[0];
    p.mY1 = y1[0];
    p.mY2 = y2[0];
    q.mX1 = x1[1];
    q.mX2 = x2[1];
    q.mY1 = y1[1];
    q.mY2 = y2[1];
}
