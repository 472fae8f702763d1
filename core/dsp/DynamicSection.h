#pragma once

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
    double ApplyGain(double x, double g, bool run) noexcept {
        if (!(mKeyValid && g == mKeyGain)) {
            SetWorkingAmplitude(std::sqrt(g));
            mKeyGain = g;
            mKeyValid = true;
        }
        if (!run)
            return 0.0;
        UpdateWorkingSet();
        return Filter(x, mWork);
    }

    // Filters one sample with another section's working set and this
    // section's state. Returns 0 when run is clear.
    double ProcessWith(double x, DynamicSection& other, bool run) noexcept {
        if (!run)
            return 0.0;
        other.UpdateWorkingSet();
        return Filter(x, other.mWork);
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
    double LastOutput() const noexcept { return mLastOut; }

    // The cookbook design of a mode for a given alpha, cos(w0) and shelf amplitude A.
    static CoefficientSet Derive(double mode, double alpha, double cosW0, double A) noexcept;

private:
    double Filter(double x, const CoefficientSet& c) noexcept {
        const double xin = x + 1e-24;
        const double y = (c.b0 * xin + c.b1 * mX1 + c.b2 * mX2 - c.a1 * mY1 - c.a2 * mY2) / c.a0;
        mX2 = mX1;
        mX1 = xin;
        mY2 = mY1;
        mY1 = y;
        mLastOutOffset = y + 1e-24;
        mLastOut = y;
        return y;
    }

    void UpdateWorkingSet() noexcept {
        if (!mWorkCurrent) {
            mWork = Derive(mWorkMode, mWorkAlpha, mWorkCos, mWorkA);
            mWorkCurrent = true;
        }
    }

    void SetWorkingAmplitude(double A) noexcept;

    // State.
    double mX1 = 0.0, mX2 = 0.0, mLastOutOffset = 0.0, mY1 = 0.0, mY2 = 0.0, mLastOut = 0.0;
    double mFs = 44100.0;
    // Last design.
    double mAlpha = 0.0, mCos = 0.0, mMode = 0.0;
    double mFreq = 0.0, mQ = 0.0, mGainDb = 0.0;

    // Working set: the values it was derived from, and the coefficients.
    double mWorkAlpha = 0.0, mWorkCos = 0.0, mWorkMode = 0.0, mWorkA = 0.0;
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
