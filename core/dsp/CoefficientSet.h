#pragma once

#include <cmath>

#include "core/dsp/SeqLock.h"

// The six coefficients of one second-order section, for the transfer function
// (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2); a0 is not assumed to be 1.
struct CoefficientSet {
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    double a0 = 0.0, a1 = 0.0, a2 = 0.0;

    bool operator==(const CoefficientSet&) const = default;
};

// A coefficient set that one thread designs and others read whole.
class SharedCoefficientSet {
public:
    void Store(const CoefficientSet& c) noexcept { mValues.Store({c.b0, c.b1, c.b2, c.a0, c.a1, c.a2}); }
    CoefficientSet Load() const noexcept {
        const auto v = mValues.Load();
        return {v[0], v[1], v[2], v[3], v[4], v[5]};
    }

private:
    SeqLockedValues<6> mValues;
};

/// The second-order shelf, peak and cut shapes from their design quantities: alpha = sin(w0) / (2 Q),
/// cos(w0), and A = 10^(gain / 40). Shared by the static design and the per-sample dynamic derivation,
/// so both give the same coefficients bit for bit.
enum class SecondOrderShape : int { kLowShelf, kPeaking, kHighShelf, kHighPass, kLowPass };

[[gnu::always_inline]] inline CoefficientSet SecondOrderCoefficients(SecondOrderShape shape, double alpha,
                                                                     double cosW0, double A) noexcept {
    CoefficientSet c;
    switch (shape) {
    case SecondOrderShape::kLowShelf: {
        const double sa = 2.0 * std::sqrt(A) * alpha;
        c.b0 = A * ((A + 1.0) - (A - 1.0) * cosW0 + sa);
        c.b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW0);
        c.b2 = A * ((A + 1.0) - (A - 1.0) * cosW0 - sa);
        c.a0 = (A + 1.0) + (A - 1.0) * cosW0 + sa;
        c.a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW0);
        c.a2 = (A + 1.0) + (A - 1.0) * cosW0 - sa;
        break;
    }
    case SecondOrderShape::kHighShelf: {
        const double sa = 2.0 * std::sqrt(A) * alpha;
        c.b0 = A * ((A + 1.0) + (A - 1.0) * cosW0 + sa);
        c.b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW0);
        c.b2 = A * ((A + 1.0) + (A - 1.0) * cosW0 - sa);
        c.a0 = (A + 1.0) - (A - 1.0) * cosW0 + sa;
        c.a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW0);
        c.a2 = (A + 1.0) - (A - 1.0) * cosW0 - sa;
        break;
    }
    case SecondOrderShape::kPeaking:
        c.b0 = 1.0 + alpha * A;
        c.b1 = -2.0 * cosW0;
        c.b2 = 1.0 - alpha * A;
        c.a0 = 1.0 + alpha / A;
        c.a1 = -2.0 * cosW0;
        c.a2 = 1.0 - alpha / A;
        break;
    case SecondOrderShape::kHighPass:
        c.b0 = (1.0 + cosW0) / 2.0;
        c.b1 = -(1.0 + cosW0);
        c.b2 = c.b0;
        c.a0 = 1.0 + alpha;
        c.a1 = -2.0 * cosW0;
        c.a2 = 1.0 - alpha;
        break;
    case SecondOrderShape::kLowPass:
        c.b0 = (1.0 - cosW0) / 2.0;
        c.b1 = 1.0 - cosW0;
        c.b2 = c.b0;
        c.a0 = 1.0 + alpha;
        c.a1 = -2.0 * cosW0;
        c.a2 = 1.0 - alpha;
        break;
    }
    return c;
}

/// The coefficients a section runs with: the five of the transfer function divided by a0.
struct RunCoefficients {
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;

    bool operator==(const RunCoefficients&) const = default;
};

/// The same shapes as SecondOrderCoefficients, divided by a0 through one reciprocal. The peaking
/// section takes 1/a0 = A / (A + alpha) directly, so it needs no division by A either.
[[gnu::always_inline]] inline RunCoefficients
NormalisedSecondOrderCoefficients(SecondOrderShape shape, double alpha, double cosW0, double A) noexcept {
    RunCoefficients n;
    if (shape == SecondOrderShape::kPeaking) {
        const double r = 1.0 / (A + alpha);
        const double k = A * r; // 1 / a0
        const double aa = alpha * A;
        n.b0 = (1.0 + aa) * k;
        n.b1 = -2.0 * cosW0 * k;
        n.b2 = (1.0 - aa) * k;
        n.a1 = n.b1;
        n.a2 = (A - alpha) * r;
        return n;
    }
    const CoefficientSet c = SecondOrderCoefficients(shape, alpha, cosW0, A);
    const double k = 1.0 / c.a0;
    n.b0 = c.b0 * k;
    n.b1 = c.b1 * k;
    n.b2 = c.b2 * k;
    n.a1 = c.a1 * k;
    n.a2 = c.a2 * k;
    return n;
}
