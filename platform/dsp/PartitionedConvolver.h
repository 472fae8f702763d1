#pragma once

#include "platform/dsp/ComplexFft.h"

#include <vector>

namespace r8b {

// Streaming convolution of a complex signal with a complex FIR, in the
// frequency domain: the filter is cut into partitions of P taps, each block of
// P inputs is transformed once (FFT of 2P, overlap-save) and multiplied with
// every partition through a delay line of spectra.
//
// Push takes one sample and returns the output of the sample pushed P calls
// earlier (zeros at first): a fixed delay of P samples on top of the filter's.
class PartitionedConvolver {
public:
    PartitionedConvolver(const std::vector<double>& tapsRe, const std::vector<double>& tapsIm, int partition);
    PartitionedConvolver(const PartitionedConvolver&) = delete;
    PartitionedConvolver& operator=(const PartitionedConvolver&) = delete;

    void Clear() noexcept;

    void Push(double re, double im, double& outRe, double& outIm) noexcept {
        mInRe[static_cast<std::size_t>(mPartition + mFill)] = re;
        mInIm[static_cast<std::size_t>(mPartition + mFill)] = im;
        outRe = mOutRe[static_cast<std::size_t>(mPartition + mFill)];
        outIm = mOutIm[static_cast<std::size_t>(mPartition + mFill)];
        if (++mFill == mPartition) {
            RunBlock();
            mFill = 0;
        }
    }

    int Partition() const noexcept { return mPartition; }

private:
    void RunBlock() noexcept;

    ComplexFft mFft;
    int mPartition;
    int mCount;                                 // number of partitions
    std::vector<double> mFilterRe, mFilterIm;   // mCount spectra of 2P bins, scaled by 1/(2P)
    std::vector<double> mSpectraRe, mSpectraIm; // ring of mCount input spectra
    int mNewest = 0;
    std::vector<const double*> mPartRe, mPartIm; // the filter spectra
    std::vector<const double*> mSlotRe, mSlotIm; // the input spectra, newest first (per block)
    std::vector<double> mInRe, mInIm;            // previous block, then the block being filled
    std::vector<double> mOutRe, mOutIm;          // the last block's outputs in the upper half
    int mFill = 0;
};

} // namespace r8b
