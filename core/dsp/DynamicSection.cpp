#include "core/dsp/DynamicSection.h"

#include <algorithm>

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

    const double w0 = 2.0 * std::numbers::pi * freq / mFs;
    mAlpha = std::sin(w0) / (2.0 * q);
    mCos = std::cos(w0);
    mMode = mode;

    mStatic.Store(Derive(mode, mAlpha, mCos, std::pow(10.0, gainDb / 40.0)));
    mRange.Store(Derive(mode, mAlpha, mCos, std::pow(10.0, (gainDb + rangeDb) / 40.0)));

    // The working set keeps its coefficients until the next re-derivation,
    // which will use this design.
    mDesignChanged = true;
    mKeyValid = false;
}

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
    mKeyValid = false;
}

void DynamicSection::EndRun(const Run& r, double g, double A, const RunCoefficients& c) noexcept {
    mX1 = r.x1;
    mX2 = r.x2;
    mY1 = r.y1;
    mY2 = r.y2;
    mWorkA = A;
    mRun = c;
    mWorkCurrent = true;
    mKeyGain = g;
    mKeyValid = true;
    PublishWorking();
}

void DynamicSection::SetGainDb(double gainDb) noexcept {
    if (gainDb != 0.0 && std::fabs(gainDb) < 0.1) gainDb = gainDb < 0.0 ? -0.1 : 0.1;
    SetWorkingAmplitude(std::exp(gainDb * kDbToAmplitude));
    mKeyValid = false;
    UpdateWorkingSet();
}

CoefficientSet DynamicSection::WorkingSet() const noexcept {
    const auto v = mWorkPublished.Load();
    if (v[4] == 0.0) return {};
    const double A = v[4] == kPublishedGain ? std::sqrt(v[5]) : v[3];
    return Derive(v[2], v[0], v[1], A);
}
