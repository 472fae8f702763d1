#pragma once

// Per-bin kernels of the spectrum analyser, built for the baseline instruction set and AVX2.

namespace velqar::numeric {

// out[k] = max(floor, gain * |z_k|) for the count complex values z of interleaved (re, im, ...).
void MagnitudesWithFloor(const float* interleaved, int count, float gain, float floor, float* out);

// One-pole smoothing of every bin towards x: y = x + (y - x) * (attack when x > y, else release),
// computed in double and stored no lower than floor (so that bins settling on silence never reach
// subnormal numbers); held = max(held, x).
void SmoothAndHold(float* smoothed, float* held, const float* x, int count, float attack, float release,
                   float floor);

} // namespace velqar::numeric
