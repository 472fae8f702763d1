#pragma once

#include "core/dsp/CoefficientSet.h"
#include "core/dsp/SectionPair.h"
#include "core/dsp/SharedValue.h"

#include <cmath>

// One second-order recursive section with its catalogue of designs.
//
// Design kinds:
//   0 peaking EQ, 1 high-pass, 2 low-pass, 3 high shelf, 4 low shelf,
//   5 band-pass (constant skirt gain), 6 band-pass (0 dB peak), 7 notch, 8 all-pass,
//   9 peaking EQ with prescribed Nyquist gain, 10 its band-pass, 11 its band-stop,
//   12 low-pass at half the angle (runs twice per sample, zero-stuffed),
//   13 first-order high-pass, 14 first-order low-pass,
//   15 first-order low-pass at half the angle (runs twice per sample, held input),
//   16 pass-through, 17 matched peaking EQ, 18 matched high-pass, 19 matched low-pass,
//   20 matched band-pass, 21 gain only.
//
// The audio thread runs Step/Process. The raw coefficients and the display
// copy are also read by the EQ display, so they are kept whole for readers on
// other threads.
class BiquadSection {
public:
    enum Kind : int {
        kPeaking = 0,
        kHighPass = 1,
        kLowPass = 2,
        kHighShelf = 3,
        kLowShelf = 4,
        kBandPassSkirt = 5,
        kBandPassPeak = 6,
        kNotch = 7,
        kAllPass = 8,
        kPeakingNyquist = 9,
        kBandPassNyquist = 10,
        kBandStopNyquist = 11,
        kLowPassHalfAngle = 12,
        kHighPass1 = 13,
        kLowPass1 = 14,
        kLowPass1HalfAngle = 15,
        kPassThrough = 16,
        kMatchedPeaking = 17,
        kMatchedHighPass = 18,
        kMatchedLowPass = 19,
        kMatchedBandPass = 20,
        kGain = 21,
    };

    // Clears state, coefficients and display copy; kind 0.
    void Reset() noexcept;
    // Designs the section; the state and the display copy stay unchanged.
    void Design(int kind, double freq, double gainDb, double q, double fs) noexcept;
    // Takes another section's design (kind and coefficients), as Design with the same arguments
    // would leave it; the state and the display copy stay unchanged.
    void CopyDesign(const BiquadSection& from) noexcept {
        mKind.Set(from.mRunKind);
        mRunKind = from.mRunKind;
        mB0 = from.mB0;
        mB1 = from.mB1;
        mB2 = from.mB2;
        mA1 = from.mA1;
        mA2 = from.mA2;
        mRaw.Store(from.mRaw.Load());
    }

    // One step of the difference equation at the section's own rate.
    [[gnu::always_inline]] double Step(double x) noexcept {
        // The 1e-24 offsets change nothing at or above kOffsetFree: v + 1e-24
        // rounds back to v there. The common case skips both additions, which
        // shortens the path from input to output; the rare one adds them.
        double xin = x;
        if (!(std::fabs(x) >= kOffsetFree)) [[unlikely]]
            xin = AddOffset(x);
        double y = mB0 * xin + mB1 * mX1 + mB2 * mX2 - mA1 * mY1 - mA2 * mY2;
        if (!(std::fabs(y) >= kOffsetFree)) [[unlikely]]
            y = AddOffset(y);
        mX2 = mX1;
        mX1 = xin;
        mY2 = mY1;
        mY1 = y;
        return y;
    }

    // v + 1e-24 as a step of its own that the compiler jumps around rather
    // than computing it always and choosing (which would put the addition
    // back on the path): the empty statement keeps it from merging the two.
    [[gnu::always_inline]] static double AddOffset(double v) noexcept {
        double r = v + 1e-24;
        KeepApart(r);
        return r;
    }

    // One sample at the processing rate: the half-angle kinds step twice.
    [[gnu::always_inline]] double Process(double x) noexcept {
        if (mRunKind == kLowPassHalfAngle) {
            const double y = Step(x);
            Step(1e-24);
            return 2.0 * y;
        }
        if (mRunKind == kLowPass1HalfAngle) {
            Step(x);
            return Step(x);
        }
        return Step(x);
    }

    // Process on a[i] with section p and on b[i] with section q for each i < n, in place: the
    // same outputs and states, the two sections side by side.
    static void ProcessPair(BiquadSection& p, BiquadSection& q, double* a, double* b, int n) noexcept;

    int GetKind() const noexcept { return mKind.Get(); }
    CoefficientSet Raw() const noexcept { return mRaw.Load(); }
    CoefficientSet DisplayCopy() const noexcept { return mDisplay.Load(); }
    // Copies the raw coefficients into the display copy.
    void RefreshDisplayCopy() noexcept { mDisplay.Store(mRaw.Load()); }
    // Normalised coefficients (divided by a0): b0, b1, b2, a1, a2.
    CoefficientSet Normalised() const noexcept { return {mB0, mB1, mB2, 1.0, mA1, mA2}; }
    // The last input (with its offset) and output of Step: the newest state values.
    double LastInput() const noexcept { return mX1; }
    double LastOutput() const noexcept { return mY1; }

private:
    friend class BandProcessor; // the block form of the band step runs the detector pair

    static constexpr double kOffsetFree = sectionpair::kOffsetFree;

#if defined(__GNUC__) && defined(__SSE2__)
    [[gnu::always_inline]] static void KeepApart(double& v) noexcept {
        asm volatile("" : "+x"(v));
    }
#else
    static void KeepApart(double&) noexcept {}
#endif

    // State: the two previous inputs and outputs.
    double mX1 = 0.0, mX2 = 0.0;
    double mY1 = 0.0, mY2 = 0.0;
    // Normalised coefficients (a0/a0 is always 1).
    double mB0 = 0.0, mB1 = 0.0, mB2 = 0.0, mA1 = 0.0, mA2 = 0.0;
    int mRunKind = 0;
    SharedValue<int> mKind{0};
    SharedCoefficientSet mRaw;
    SharedCoefficientSet mDisplay;
};
