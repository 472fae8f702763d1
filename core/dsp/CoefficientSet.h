#pragma once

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
