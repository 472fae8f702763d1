#pragma once

#include "core/dsp/BiquadSection.h"
#include "core/dsp/CoefficientSet.h"
#include "core/dsp/SeqLock.h"

#include <cmath>
#include <numbers>

// A shelf, peak or pass section whose coefficients can be re-derived for any
// gain: the band's audio filter, and the sections the EQ display reads.
//
// Modes: 0 low shelf, 1 peaking, 2 high shelf, 3 and 4 high-pass, 5 and 6 low-pass.
//
// Three coefficient sets: the working set (the one the filter runs with,
// re-derived by ApplyGain and SetGainDb from the stored design angle), the
// static set (designed at the band gain) and the range set (designed at the
// band gain plus the signed range). All three can be read whole from other
// threads; the working set is kept there as the design values it is derived
// from, so that following a moving gain costs the audio thread one square
// root, and the reader derives the same coefficients from them.
class DynamicSection {
public:
    static constexpr double kDbToAmplitude = std::numbers::ln10 / 40.0;

    // Stores the rate and clears the state; the coefficients stay.
    void Prepare(double fs) noexcept;
    double SampleRate() const noexcept { return mFs; }

    // Designs the static and range sets. The frequency is limited to
    // 1 ... 20000 Hz and Q to at least 0.1. The working set and the state
    // are not touched.
    void Design(double mode, double freq, double q, double gainDb, double rangeDb) noexcept;

    // Re-derives the working set for the linear gain g (amplitude A = sqrt(g))
    // and, when run is set, filters one sample with it. Returns 0 when run is clear.
    [[gnu::always_inline]] double ApplyGain(double x, double g, bool run) noexcept {
        if (!(mKeyValid && g == mKeyGain)) {
            SetWorkingAmplitude(std::sqrt(g));
            mKeyGain = g;
            mKeyValid = true;
        }
        if (!run) return 0.0;
        UpdateWorkingSet();
        return Filter(x, mWork);
    }

    // Filters one sample with another section's working set and this
    // section's state. Returns 0 when run is clear.
    double ProcessWith(double x, DynamicSection& other, bool run) noexcept {
        if (!run) return 0.0;
        other.UpdateWorkingSet();
        return Filter(x, other.mWork);
    }

    // ApplyGain(a, g, true) on this section followed by ProcessWith(b, *this,
    // true) on the other: both channels with one look at the coefficients.
    [[gnu::always_inline]] void ApplyGainPair(double& a, DynamicSection& other, double& b,
                                              double g) noexcept {
        if (!(mKeyValid && g == mKeyGain)) {
            // Derived from the amplitude as computed rather than read back
            // after publishing it: the filter waits for these coefficients.
            const double A = std::sqrt(g);
            SetWorkingAmplitude(A);
            mKeyGain = g;
            mKeyValid = true;
            mWork = DeriveShape(mWorkShape, mWorkAlpha, mWorkCos, A);
            mWorkCurrent = true;
        } else {
            UpdateWorkingSet();
        }
        const CoefficientSet c = mWork;
        a = Filter(a, c);
        b = other.Filter(b, c);
    }

    // True when ApplyGain(x, g, true) would filter with the current working
    // set unchanged; FilterPairReady may then stand in for ApplyGainPair.
    bool ReadyFor(double g) const noexcept { return mKeyValid && g == mKeyGain && mWorkCurrent; }
    [[gnu::always_inline]] void FilterPairReady(double& a, DynamicSection& other, double& b) noexcept {
        const CoefficientSet c = mWork;
        a = Filter(a, c);
        b = other.Filter(b, c);
    }

    // Re-derives the working set for a gain in dB (gains of magnitude below
    // 0.1 dB, except 0, count as 0.1 dB with their sign); no sample is processed.
    void SetGainDb(double gainDb) noexcept;

    CoefficientSet WorkingSet() const noexcept;
    CoefficientSet StaticSet() const noexcept { return mStatic.Load(); }
    CoefficientSet RangeSet() const noexcept { return mRange.Load(); }

    double Mode() const noexcept { return mMode; }
    double Frequency() const noexcept { return mFreq; }
    double Q() const noexcept { return mQ; }
    double GainDb() const noexcept { return mGainDb; }
    // The last output of the filter (the newest output state).
    double LastOutput() const noexcept { return mY1; }

    // The cookbook design of a mode for a given alpha, cos(w0) and shelf amplitude A.
    static CoefficientSet Derive(double mode, double alpha, double cosW0, double A) noexcept {
        return DeriveShape(ShapeOf(mode), alpha, cosW0, A);
    }

private:
    enum Shape : int { kLowShelf, kPeaking, kHighShelf, kHighPass, kLowPass, kUnity };
    static Shape ShapeOf(double mode) noexcept {
        if (mode == 0.0) return kLowShelf;
        if (mode == 1.0) return kPeaking;
        if (mode == 2.0) return kHighShelf;
        if (mode == 3.0 || mode == 4.0) return kHighPass;
        if (mode == 5.0 || mode == 6.0) return kLowPass;
        return kUnity;
    }
    static CoefficientSet DeriveShape(Shape shape, double alpha, double cosW0, double A) noexcept;

    [[gnu::always_inline]] double Filter(double x, const CoefficientSet& c) noexcept {
        // x + 1e-24 rounds back to x from kOffsetFree up: the common case
        // leaves the addition out of the path from input to output.
        double xin = x;
        if (!(std::fabs(x) >= kOffsetFree)) [[unlikely]]
            xin = BiquadSection::AddOffset(x);
        const double y = (c.b0 * xin + c.b1 * mX1 + c.b2 * mX2 - c.a1 * mY1 - c.a2 * mY2) / c.a0;
        mX2 = mX1;
        mX1 = xin;
        mY2 = mY1;
        mY1 = y;
        return y;
    }
    // Half the spacing of doubles just below 2^-24 is 2^-78, above 1e-24.
    static constexpr double kOffsetFree = 0x1p-24;

    [[gnu::always_inline]] void UpdateWorkingSet() noexcept {
        if (!mWorkCurrent) {
            mWork = DeriveShape(mWorkShape, mWorkAlpha, mWorkCos, mWorkA);
            mWorkCurrent = true;
        }
    }

    [[gnu::always_inline]] void SetWorkingAmplitude(double A) noexcept {
        if (mDesignChanged || !mWorkSet) [[unlikely]] {
            PublishDesign(A);
        } else {
            mWorkA = A;
            mWorkPublished.StoreOne(3, A);
        }
        mWorkCurrent = false;
    }
    void PublishDesign(double A) noexcept;

    // State: the two previous inputs (with their offset) and outputs.
    double mX1 = 0.0, mX2 = 0.0, mY1 = 0.0, mY2 = 0.0;
    double mFs = 44100.0;
    // Last design.
    double mAlpha = 0.0, mCos = 0.0, mMode = 0.0;
    double mFreq = 0.0, mQ = 0.0, mGainDb = 0.0;

    // Working set: the values it was derived from, and the coefficients.
    double mWorkAlpha = 0.0, mWorkCos = 0.0, mWorkMode = 0.0, mWorkA = 0.0;
    Shape mWorkShape = kLowShelf;
    bool mWorkSet = false;      // the working set has been derived at least once
    bool mWorkCurrent = false;  // mWork matches the values above
    bool mDesignChanged = true; // the published values lag behind the design
    bool mKeyValid = false;     // mKeyGain is the gain the working values were derived for
    double mKeyGain = 0.0;
    CoefficientSet mWork{};

    // Published for readers: alpha, cos w0, mode, A, derived flag.
    SeqLockedValues<5> mWorkPublished;
    SharedCoefficientSet mStatic;
    SharedCoefficientSet mRange;
};

[[gnu::always_inline]] inline CoefficientSet DynamicSection::DeriveShape(Shape shape, double alpha,
                                                                         double cosW0, double A) noexcept {
    if (shape >= kLowShelf && shape < kUnity)
        return SecondOrderCoefficients(static_cast<SecondOrderShape>(shape), alpha, cosW0, A);
    // no such mode: pass the signal unchanged
    CoefficientSet c;
    c.b0 = 1.0;
    c.a0 = 1.0;
    return c;
}
