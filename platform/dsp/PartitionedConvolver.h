#pragma once

#include "platform/dsp/ComplexFft.h"
#include "platform/dsp/RealFft.h"

#include <vector>

namespace r8b {

// Streaming convolution with a complex FIR in the frequency domain: the filter
// is cut into partitions of P taps, each block of P inputs is transformed once
// (overlap-save, transforms of 2P points) and multiplied with every partition
// through a delay line of spectra.
//
// Two kinds, after what the 2x steps need:
// - RealInput: the input is real, the output complex (the input's transform
//   costs half);
// - RealOutput: the input is complex and only the real part of the output is
//   wanted (the inverse transform costs half).
//
// Samples stream in blocks: write up to Room() inputs at Input*(), read the
// outputs at the same positions from Output*() (each the output of the input
// written P samples earlier, zeros at first: a fixed delay of P samples on top
// of the filter's), then Advance() past them.
class PartitionedConvolver {
public:
    enum class Kind { RealInput, RealOutput };

    // partition: a power of two, at least 8.
    PartitionedConvolver(const std::vector<double>& tapsRe, const std::vector<double>& tapsIm, int partition,
                         Kind kind);
    PartitionedConvolver(const PartitionedConvolver&) = delete;
    PartitionedConvolver& operator=(const PartitionedConvolver&) = delete;

    void Clear() noexcept;

    int Partition() const noexcept { return mPartition; }
    int Room() const noexcept { return mPartition - mFill; }
    double* InputRe() noexcept { return mInRe[static_cast<std::size_t>(mCurrent)].data() + mFill; }
    double* InputIm() noexcept {
        return mInIm[static_cast<std::size_t>(mCurrent)].data() + mFill;
    } // RealOutput only
    // RealInput: both parts; RealOutput: the real part only.
    const double* OutputRe() const noexcept { return mOutRe + mFill; }
    const double* OutputIm() const noexcept { return mOutIm + mFill; }
    void Advance(int n) noexcept {
        mFill += n;
        if (mFill == mPartition) {
            RunBlock();
            mFill = 0;
        }
    }

private:
    void RunBlock() noexcept;

    Kind mKind;
    ComplexFft mFft;
    RealFft mRealFft;
    int mPartition;
    int mCount; // number of partitions
    // Filter spectra (one partition after the other) and the ring of input
    // spectra (one slot after the other), each its 2P real parts followed by
    // its 2P imaginary parts; the newest spectrum is transformed into its slot.
    std::vector<double> mFilter;
    std::vector<double> mSpectra;
    int mNewest = 0;                        // slot of the newest input spectrum; older ones follow it
    std::vector<const double*> mAged;       // per partition p: the slot of the spectrum p blocks old
    std::vector<double> mInRe[2], mInIm[2]; // the previous block and the block being filled
    int mCurrent = 0;                       // which of the two is being filled
    std::vector<double> mSpecRe, mSpecIm;   // the sum of products, then the outputs in place
    std::vector<double> mOutReal;           // RealOutput: the block's outputs
    const double* mOutRe = nullptr;
    const double* mOutIm = nullptr;
    int mFill = 0;
    bool mWide = false; // the processor has 512-bit vectors
};

} // namespace r8b
