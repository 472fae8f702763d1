#pragma once

#include <vector>

namespace r8b {

// The taps of the first 2x step (the longest filter of a converter) for the
// oversampler's settings, designed once with DesignEquirippleLowpass and kept
// here, so that building converters costs no design work: stop-band
// attenuation 136.32 dB, pass-band deviation 2e-6, transition band 3 or 10 %.
// Empty for any other setting.
std::vector<double> StoredFirstStepTaps(double transBand, double attenuationDb, double passDeviation);

} // namespace r8b
