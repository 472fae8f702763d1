#pragma once

#include "platform/dsp/HalfRateStages.h"
#include "platform/dsp/PartitionedConvolver.h"

#include <vector>

namespace r8b {

// The 2x steps for long filters, computed in the frequency domain. The two
// polyphase branches e (even taps) and o (odd taps) travel together as one
// complex filter:
// - interpolating, the input x convolved with e + i·o gives the even outputs in
//   the real part and the odd outputs in the imaginary part;
// - decimating, the input pairs form u = a + i·b and the real part of u
//   convolved with e - i·o is e * a + o * b.
// The convolver's block delay of P samples at the lower rate is withheld at
// the start together with the filter delay, so the outputs are the same as
// those of the direct form, only 2P higher-rate samples later.

class BlockInterpolator2x final : public HalfRateStage {
public:
    BlockInterpolator2x(const std::vector<double>& taps, int partition);

    void Clear() noexcept override;
    int Process(const double* in, int n, double* out) noexcept override;
    int Delay() const noexcept override { return mDelay; }

private:
    PartitionedConvolver mConvolver;
    int mDelay = 0;
    int mSkip = 0;
};

class BlockDecimator2x final : public HalfRateStage {
public:
    BlockDecimator2x(const std::vector<double>& taps, int partition);

    void Clear() noexcept override;
    int Process(const double* in, int n, double* out) noexcept override;
    int Delay() const noexcept override { return mDelay; }

private:
    PartitionedConvolver mConvolver;
    int mDelay = 0;
    int mSkip = 0;
    bool mOddPhase = false; // filter delay odd: pairs are (v[2m], v[2m+1]), else (v[2m-1], v[2m])
    bool mHaveFirst = false;
    double mFirst = 0.0;
};

} // namespace r8b
