#pragma once

#include "core/dsp/GainPower.h"

// The target gain of a dynamic band's gain computer for a detector level x: (x / T)^(1/R - 1)
// above the threshold T, computed as x^slope * knee (slope = 1/R - 1, knee = T^(1 - 1/R)), and
// 1 at or below it.
[[gnu::always_inline]] inline double GainTarget(double x, double threshold, double slope, double knee) noexcept {
    return x > threshold ? gainpower::Power(x, slope) * knee : 1.0;
}

// GainTarget over levels[0 .. n) into targets[0 .. n), several levels at a time: each value is
// the one GainTarget gives. The 512-bit version runs where the processor has it.
void GainTargets(const double* levels, double* targets, int n, double threshold, double slope,
                 double knee) noexcept;
// The same with the vector width chosen: wide only where WideGainTargets() is true.
void GainTargets(const double* levels, double* targets, int n, double threshold, double slope, double knee,
                 bool wide) noexcept;
bool WideGainTargets() noexcept;
