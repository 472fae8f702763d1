#pragma once

#include "platform/dsp/HalfRateStages.h"

#include <memory>
#include <vector>

namespace r8b {

enum EDSPFilterPhaseResponse { fprLinearPhase = 0, fprMinPhase = 1 };

// Power-of-two sample-rate converter in double precision: a cascade of 2x
// polyphase FIR steps, linear phase, for the ratios 1/256 ... 256 (1 passes
// the signal through).
//
// The filter of the first step (next to the lower rate) has its stop band
// starting at the lower rate's Nyquist frequency and its pass band ending
// reqTransBand percent of that frequency below it; every further step only has
// to remove the images (or aliases) of that band and is a half-band filter.
// Every step stops reqAtten dB down: the first is an equal-ripple design whose
// pass band deviates at most 2e-6 from 1, the half-band steps are
// Kaiser-windowed sincs (the phase argument is accepted for compatibility; the
// response is always linear phase). A
// down-converter uses exactly the filters of the up-converter of the same
// ratio, in reverse order. Long filters run in the frequency domain in short
// blocks, which adds a fixed delay.
//
// Each converter is aligned: it withholds the first outputs for as long as
// its filters (and blocks) delay the signal, so that its output k lies at
// input time k / ratio. While it does so, process() returns fewer samples (at
// first none); from then on every call returns exactly l * ratio samples (for
// l a multiple of 1 / ratio when down-converting). Fed one sample at a time, a
// down-converter of ratio 1/k returns nothing for c calls, where c * 2 / k is
// the delay in samples of the lower rate that an up-and-down pair of ratio k
// adds to a signal.
//
// All memory is allocated by the constructor.
class CDSPResampler24_44k {
public:
    CDSPResampler24_44k(double srcSampleRate, double dstSampleRate, int maxInLen, double reqTransBand = 2.0,
                        double reqAtten = 136.32, EDSPFilterPhaseResponse reqPhase = fprLinearPhase);

    CDSPResampler24_44k(const CDSPResampler24_44k&) = delete;
    CDSPResampler24_44k& operator=(const CDSPResampler24_44k&) = delete;

    // Converts l samples from ip. op0 is set to the converter's own output
    // buffer, valid until the next call. Returns the number of output samples,
    // or -1 (nothing consumed) when l is negative or above the longest input
    // given at construction, or when the rates do not form a supported ratio.
    int process(const double* ip, int l, double*& op0) noexcept;

    // Back to the state after construction: empty filters, start-up again.
    void clear() noexcept;

    // Longest output of one call.
    int getMaxOutLen() const noexcept { return static_cast<int>(mOutput.size()); }
    int getMaxInLen() const noexcept { return mMaxInLen; }
    // log2 of the ratio (positive up, negative down), or 0 for pass-through.
    int getRatioLog2() const noexcept { return mRatioLog2; }
    bool isValid() const noexcept { return mValid; }
    // Number of taps of each 2x step, the step next to the lower rate first.
    std::vector<int> getStageLengths() const { return mStageLengths; }
    // Samples each step withholds at the start (at its higher rate), the step next to the lower rate first.
    std::vector<int> getStageDelays() const;

private:
    // Up: the step from the lower rate first; down: the step from the highest rate first.
    std::vector<std::unique_ptr<HalfRateStage>> mStages;
    std::vector<double> mScratchA;
    std::vector<double> mScratchB;
    std::vector<double> mOutput;
    std::vector<int> mStageLengths;
    int mMaxInLen = 1;
    int mRatioLog2 = 0;
    bool mValid = false;
};

} // namespace r8b
