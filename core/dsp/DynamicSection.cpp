/*
 * Out-of-line parts of the dynamic section. Design turns frequency, Q and gain into the stored
 * alpha and cos(w0) and publishes the static and range sets. AdoptDesign copies those values into
 * the working values the filter derives from. The publishing methods write those values to
 * mWorkPublished, and WorkingSet rebuilds the coefficients from it on other threads. The block
 * path derives one normalised set per gain and hands the final state back through EndRun.
 */
#include "core/dsp/DynamicSection.h"

#include "platform/dsp/CpuClones.h"

#include <algorithm>

namespace {

// NormalisedSecondOrderCoefficients over a run of gains: each sample's set is a function of its
// own gain alone, so the loop runs several samples at a time on the vector unit (square roots
// and reciprocals included), each lane with exactly the scalar arithmetic.
template <SecondOrderShape kShape>
[[gnu::always_inline]] inline void DeriveEach(double alpha, double cosW0, const double* __restrict gains, int n,
                                              double* __restrict b0, double* __restrict b1,
                                              double* __restrict b2, double* __restrict a1,
                                              double* __restrict a2) noexcept {
    // Each lane takes A = sqrt(gain); for example, a gain of 4 gives A = 2, about +12 dB.
    for (int i = 0; i < n; ++i) {
        const RunCoefficients c = NormalisedSecondOrderCoefficients(kShape, alpha, cosW0, std::sqrt(gains[i]));
        b0[i] = c.b0;
        b1[i] = c.b1;
        b2[i] = c.b2;
        a1[i] = c.a1;
        a2[i] = c.a2;
    }
}

VELQAR_R8B_CLONES
void DeriveRuns(int shape, double alpha, double cosW0, const double* gains, int n, double* b0, double* b1,
                double* b2, double* a1, double* a2) noexcept {
    // The shape arrives as an int in SecondOrderShape order. Any other value, such as the unity
    // shape, gets pass-through coefficients (b0 = 1, the rest 0), the same as DeriveRun gives.
    switch (shape) {
    case static_cast<int>(SecondOrderShape::kLowShelf):
        DeriveEach<SecondOrderShape::kLowShelf>(alpha, cosW0, gains, n, b0, b1, b2, a1, a2);
        break;
    case static_cast<int>(SecondOrderShape::kPeaking):
        DeriveEach<SecondOrderShape::kPeaking>(alpha, cosW0, gains, n, b0, b1, b2, a1, a2);
        break;
    case static_cast<int>(SecondOrderShape::kHighShelf):
        DeriveEach<SecondOrderShape::kHighShelf>(alpha, cosW0, gains, n, b0, b1, b2, a1, a2);
        break;
    case static_cast<int>(SecondOrderShape::kHighPass):
        DeriveEach<SecondOrderShape::kHighPass>(alpha, cosW0, gains, n, b0, b1, b2, a1, a2);
        break;
    case static_cast<int>(SecondOrderShape::kLowPass):
        DeriveEach<SecondOrderShape::kLowPass>(alpha, cosW0, gains, n, b0, b1, b2, a1, a2);
        break;
    default:
        for (int i = 0; i < n; ++i) {
            b0[i] = 1.0;
            b1[i] = b2[i] = a1[i] = a2[i] = 0.0;
        }
        break;
    }
}

} // namespace

void DynamicSection::CoefficientsFor(const Run& r, const double* gains, int n, const RunArrays& out) noexcept {
    DeriveRuns(r.shape, r.alpha, r.cosW0, gains, n, out.b0, out.b1, out.b2, out.a1, out.a2);
}

void DynamicSection::Prepare(double fs) noexcept {
    mFs = fs;
    mX1 = mX2 = mY1 = mY2 = 0.0;
}

void DynamicSection::Design(double mode, double freq, double q, double gainDb, double rangeDb) noexcept {
    freq = std::clamp(freq, 1.0, 20000.0);
    if (q <= 0.1) q = 0.1;
    mFreq = freq;
    mQ = q;
    mGainDb = gainDb;

    // For 1000 Hz at 48000 Hz with q 0.707: w0 ≈ 0.1309, sin ≈ 0.1305, alpha ≈ 0.0923.
    const double w0 = 2.0 * std::numbers::pi * freq / mFs;
    mAlpha = std::sin(w0) / (2.0 * q);
    mCos = std::cos(w0);
    mMode = mode;

    // A is 10^(dB/40). For a gain of 6 dB and a range of -12 dB, the range set uses -6 dB, so A ≈
    // 0.708.
    mStatic.Store(Derive(mode, mAlpha, mCos, std::pow(10.0, gainDb / 40.0)));
    mRange.Store(Derive(mode, mAlpha, mCos, std::pow(10.0, (gainDb + rangeDb) / 40.0)));

    // The working set keeps its coefficients until the next re-derivation,
    // which will use this design.
    mDesignChanged = true;
    // The cached key gain was derived under the old design, so the same gain must still be
    // re-derived.
    mKeyValid = false;
}

// Only derived values are copied, not mFs, so both sections must share a rate.
void DynamicSection::CopyDesign(const DynamicSection& from) noexcept {
    mFreq = from.mFreq;
    mQ = from.mQ;
    mGainDb = from.mGainDb;
    mAlpha = from.mAlpha;
    mCos = from.mCos;
    mMode = from.mMode;
    mStatic.Store(from.mStatic.Load());
    mRange.Store(from.mRange.Load());
    mDesignChanged = true;
    mKeyValid = false;
}

// mWorkA is left for the caller to set. mRun is marked stale so the next use re-derives it.
void DynamicSection::AdoptDesign() noexcept {
    mWorkAlpha = mAlpha;
    mWorkCos = mCos;
    mWorkMode = mMode;
    mWorkShape = ShapeOf(mMode);
    mDesignChanged = false;
    mWorkSet = true;
    mWorkCurrent = false;
}

void DynamicSection::PublishWorking() noexcept {
    mWorkPublished.Store({mWorkAlpha, mWorkCos, mWorkMode, mWorkA, kPublishedAmplitude, 0.0});
}

void DynamicSection::PublishGain(double g) noexcept {
    // Readers take A = sqrt(g) themselves; the next run derives its own.
    if (mDesignChanged || !mWorkSet) [[unlikely]] {
        AdoptDesign();
        mWorkPublished.Store({mWorkAlpha, mWorkCos, mWorkMode, 0.0, kPublishedGain, g});
    } else {
        mWorkPublished.StoreTwo(4, kPublishedGain, 5, g);
    }
    // mWorkA was not set for g, so the next ApplyGain must set the amplitude.
    mKeyValid = false;
}

void DynamicSection::EndRun(const Run& r, double g, double A, const RunCoefficients& c) noexcept {
    mX1 = r.x1;
    mX2 = r.x2;
    mY1 = r.y1;
    mY2 = r.y2;
    mWorkA = A;
    mRun = c;
    // mRun now matches g, so ApplyGain with the same g skips the re-derivation.
    mWorkCurrent = true;
    mKeyGain = g;
    mKeyValid = true;
    PublishWorking();
}

void DynamicSection::SetGainDb(double gainDb) noexcept {
    // For example, 0.05 becomes 0.1 and -0.03 becomes -0.1. exp(dB · ln10/40) equals 10^(dB/40),
    // so 6 dB gives A ≈ 1.413.
    if (gainDb != 0.0 && std::fabs(gainDb) < 0.1) gainDb = gainDb < 0.0 ? -0.1 : 0.1;
    SetWorkingAmplitude(std::exp(gainDb * kDbToAmplitude));
    mKeyValid = false;
    UpdateWorkingSet();
}

CoefficientSet DynamicSection::WorkingSet() const noexcept {
    const auto v = mWorkPublished.Load();
    // Tag 0 means nothing has been published yet, which yields an all-zero set.
    if (v[4] == 0.0) return {};
    // This matches ApplyGain; for example, g = 0.25 gives A = 0.5.
    const double A = v[4] == kPublishedGain ? std::sqrt(v[5]) : v[3];
    return Derive(v[2], v[0], v[1], A);
}
