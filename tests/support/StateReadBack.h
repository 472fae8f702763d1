#pragma once
// What a host reads of a parameter before saving the state and after restoring it: equal, up to
// the six decimals the state keeps of a continuous parameter's plain value.

#include "platform/plug/IParam.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace velqar_test {

/// Whether two normalised readings of the parameter are the same value as far as a saved state
/// can tell: equal for a stepped parameter; for a continuous one, no further apart than half a
/// unit of the plain value's sixth decimal moves the normalised value, plus readingUlp (the
/// resolution of the host's reading: 0 for doubles, a float's unit for a 32-bit reading).
inline bool SameAfterRestore(const iplug::IParam& p, double before, double after, double readingUlp = 0.0) {
    if (p.GetStepped()) return before == after;
    const double plain = p.FromNormalized(before);
    const double halfUnit = 5e-7 * (1.0 + 1e-9) + 1e-12 * std::fabs(plain);
    const double spread = std::max(std::fabs(p.ToNormalized(plain + halfUnit) - before),
                                   std::fabs(p.ToNormalized(plain - halfUnit) - before));
    return std::fabs(after - before) <= spread + readingUlp;
}

/// n normalised values, uniform in [0, 1], from the seed.
inline std::vector<double> RandomNormalizedValues(unsigned seed, int n) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> values(static_cast<std::size_t>(n));
    for (double& v : values) v = uniform(rng);
    return values;
}

} // namespace velqar_test
