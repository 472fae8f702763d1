#pragma once

#include <vector>

namespace r8b {

// Linear-phase low-pass FIR with equal ripple in each band (minimax design by
// the Remez exchange), for a pass band [0, passEdge] and a stop band
// [stopEdge, 0.5], edges as fractions of the filter's sample rate.
//
// The pass band stays within 1 ± passDeviation and the stop band below
// attenuationDb under 1. A pass band allowed to deviate more than the stop band
// needs fewer taps than a windowed sinc of the same stop-band depth. The length
// is the shortest odd length (one more than a multiple of lengthModulo) found to
// meet both; the taps are symmetric. When the exchange does not settle, the
// result is the Kaiser-windowed design for the deeper of the two bands.
//
// A long design takes a few hundred milliseconds; results are kept for the life of the
// program, so that converters built alike share the work (safe from any thread).
std::vector<double> DesignEquirippleLowpass(double passEdge, double stopEdge, double passDeviation,
                                            double attenuationDb, int lengthModulo = 2);

// One minimax design of a given odd length, the stop band weighted stopWeight
// times the pass band. Returns the taps and the weighted deviation reached (the
// pass band's), or an empty vector when the exchange did not settle.
std::vector<double> RemezLowpass(int length, double passEdge, double stopEdge, double stopWeight,
                                 double& deviation);

} // namespace r8b
