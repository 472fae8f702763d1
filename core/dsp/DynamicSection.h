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
// from (the shelf amplitude A, or the linear gain whose square root A is), and
// the reader derives the same coefficients from them.
//
// The filter runs with the working set divided by a0, derived with one
// reciprocal: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 with the divided values.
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
    // Takes the design of another section prepared for the same rate, as Design with the same
    // arguments would leave this one. The working set and the state are not touched.
    void CopyDesign(const DynamicSection& from) noexcept;

    // Re-derives the working set for the linear gain g (amplitude A = sqrt(g))
    // and, when run is set, filters one sample with it. Returns 0 when run is
    // clear; the working set is then only published for readers, who take the
    // square root themselves.
    [[gnu::always_inline]] double ApplyGain(double x, double g, bool run) noexcept {
        if (!run) {
            PublishGain(g);
            return 0.0;
        }
        if (!(mKeyValid && g == mKeyGain)) {
            SetWorkingAmplitude(std::sqrt(g));
            mKeyGain = g;
            mKeyValid = true;
        }
        UpdateWorkingSet();
        return Filter(x, mRun);
    }

    // Filters one sample with another section's working set and this
    // section's state. Returns 0 when run is clear.
    double ProcessWith(double x, DynamicSection& other, bool run) noexcept {
        if (!run) return 0.0;
        other.UpdateWorkingSet();
        return Filter(x, other.mRun);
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
            mRun = DeriveRun(mWorkShape, mWorkAlpha, mWorkCos, A);
            mWorkCurrent = true;
        } else {
            UpdateWorkingSet();
        }
        const RunCoefficients c = mRun;
        a = Filter(a, c);
        b = other.Filter(b, c);
    }

    // True when ApplyGain(x, g, true) would filter with the current working
    // set unchanged; FilterPairReady may then stand in for ApplyGainPair.
    bool ReadyFor(double g) const noexcept { return mKeyValid && g == mKeyGain && mWorkCurrent; }
    [[gnu::always_inline]] void FilterPairReady(double& a, DynamicSection& other, double& b) noexcept {
        const RunCoefficients c = mRun;
        a = Filter(a, c);
        b = other.Filter(b, c);
    }

    // Re-derives the working set for a gain in dB (gains of magnitude below
    // 0.1 dB, except 0, count as 0.1 dB with their sign); no sample is processed.
    void SetGainDb(double gainDb) noexcept;

    CoefficientSet WorkingSet() const noexcept;
    CoefficientSet StaticSet() const noexcept { return mStatic.Load(); }
    CoefficientSet RangeSet() const noexcept { return mRange.Load(); }
    // The working set as the filter runs it (divided by a0); audio thread only.
    RunCoefficients RunSet() noexcept {
        UpdateWorkingSet();
        return mRun;
    }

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

    // A run over a block on the audio thread, with the state and the design in
    // locals: Begin adopts a pending design and hands out what the run needs,
    // Coefficients derives the working set for an amplitude exactly as
    // ApplyGain does, and End takes back the state and the last working set
    // (for the gain g, A = sqrt(g)) as though ApplyGain had run every sample.
    struct Run {
        int shape;
        double alpha, cosW0;
        double x1, x2, y1, y2; // this section's state
    };
    Run BeginRun() noexcept {
        if (mDesignChanged || !mWorkSet) AdoptDesign();
        return {mWorkShape, mWorkAlpha, mWorkCos, mX1, mX2, mY1, mY2};
    }
    // Only the state, for a section that runs with another's working set.
    Run StateRun() const noexcept { return {mWorkShape, mWorkAlpha, mWorkCos, mX1, mX2, mY1, mY2}; }
    [[gnu::always_inline]] static RunCoefficients Coefficients(const Run& r, double A) noexcept {
        return DeriveRun(static_cast<Shape>(r.shape), r.alpha, r.cosW0, A);
    }
    // The working sets for a run of gains, each as Coefficients(r, sqrt(g)) gives it: those of
    // gains[i] go to b0[i], b1[i], b2[i], a1[i], a2[i].
    struct RunArrays {
        double *b0, *b1, *b2, *a1, *a2;
    };
    static void CoefficientsFor(const Run& r, const double* gains, int n, const RunArrays& out) noexcept;
    void EndRun(const Run& r, double g, double A, const RunCoefficients& c) noexcept;
    // Only the state back (a section that runs with another's working set).
    void EndRunState(double x1, double x2, double y1, double y2) noexcept {
        mX1 = x1;
        mX2 = x2;
        mY1 = y1;
        mY2 = y2;
    }

    // From this magnitude up, x + 1e-24 rounds back to x.
    static constexpr double kOffsetFree = sectionpair::kOffsetFree;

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
    static RunCoefficients DeriveRun(Shape shape, double alpha, double cosW0, double A) noexcept;

    [[gnu::always_inline]] double Filter(double x, const RunCoefficients& c) noexcept {
        // x + 1e-24 rounds back to x from kOffsetFree up: the common case
        // leaves the addition out of the path from input to output.
        double xin = x;
        if (!(std::fabs(x) >= kOffsetFree)) [[unlikely]]
            xin = BiquadSection::AddOffset(x);
        const double y = c.b0 * xin + c.b1 * mX1 + c.b2 * mX2 - c.a1 * mY1 - c.a2 * mY2;
        mX2 = mX1;
        mX1 = xin;
        mY2 = mY1;
        mY1 = y;
        return y;
    }

    [[gnu::always_inline]] void UpdateWorkingSet() noexcept {
        if (!mWorkCurrent) {
            mRun = DeriveRun(mWorkShape, mWorkAlpha, mWorkCos, mWorkA);
            mWorkCurrent = true;
        }
    }

    [[gnu::always_inline]] void SetWorkingAmplitude(double A) noexcept {
        if (mDesignChanged || !mWorkSet) [[unlikely]] {
            AdoptDesign();
            mWorkA = A;
            PublishWorking();
        } else {
            mWorkA = A;
            mWorkPublished.StoreTwo(3, A, 4, kPublishedAmplitude);
        }
        mWorkCurrent = false;
    }
    void AdoptDesign() noexcept;
    void PublishWorking() noexcept;
    void PublishGain(double g) noexcept;

    // State: the two previous inputs (with their offset) and outputs.
    double mX1 = 0.0, mX2 = 0.0, mY1 = 0.0, mY2 = 0.0;
    double mFs = 44100.0;
    // Last design.
    double mAlpha = 0.0, mCos = 0.0, mMode = 0.0;
    double mFreq = 0.0, mQ = 0.0, mGainDb = 0.0;

    // Working set: the values it was derived from, and the coefficients.
    double mWorkAlpha = 0.0, mWorkCos = 0.0, mWorkMode = 0.0, mWorkA = 0.0;
    Shape mWorkShape = kLowShelf;
    bool mWorkSet = false;      // the working values have been taken from a design
    bool mWorkCurrent = false;  // mRun matches the values above
    bool mDesignChanged = true; // the working values lag behind the design
    bool mKeyValid = false;     // mKeyGain is the gain the working values were derived for
    double mKeyGain = 0.0;
    RunCoefficients mRun{};

    // Published for readers: alpha, cos w0, mode, A, what A is (0 none yet,
    // kPublishedAmplitude A itself, kPublishedGain the square root of the
    // gain in the last value), the gain.
    static constexpr double kPublishedAmplitude = 1.0;
    static constexpr double kPublishedGain = 2.0;
    SeqLockedValues<6> mWorkPublished;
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

[[gnu::always_inline]] inline RunCoefficients DynamicSection::DeriveRun(Shape shape, double alpha,
                                                                        double cosW0, double A) noexcept {
    if (shape >= kLowShelf && shape < kUnity)
        return NormalisedSecondOrderCoefficients(static_cast<SecondOrderShape>(shape), alpha, cosW0, A);
    RunCoefficients c;
    c.b0 = 1.0;
    return c;
}
