#pragma once

#include <vector>

namespace r8b {

// Linear-phase low-pass FIR designed as a Kaiser-windowed sinc.
//
// Edges are fractions of the filter's sample rate (0 < passEdge < stopEdge <= 0.5).
// The window's beta and the length follow from the stop-band attenuation in dB
// (Kaiser's formulas). The length is odd and, on request, one more than a
// multiple of lengthModulo, so that the filter delay (length - 1) / 2 is a
// multiple of lengthModulo / 2. The taps are symmetric and sum to 1.
std::vector<double> DesignKaiserLowpass(double passEdge, double stopEdge, double attenuationDb,
                                        int lengthModulo = 2);

// Kaiser's beta for a stop-band attenuation in dB.
double KaiserBeta(double attenuationDb);

// Magnitude of the response of taps at a frequency given as a fraction of the sample rate.
double FirMagnitude(const std::vector<double>& taps, double frequency);

} // namespace r8b
