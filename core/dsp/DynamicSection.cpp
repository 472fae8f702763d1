#include "core/dsp/DynamicSection.h"

#include <algorithm>

void DynamicSection::Prepare(double fs) noexcept {
    mFs = fs;
    mX1 = mX2 = mLastOutOffset = mY1 = mY2 = mLastOut = 0.0;
}

CoefficientSet DynamicSection::Derive(double mode, double alpha, double cosW0, double A) noexcept {
    CoefficientSet c;
    if (mode == 0.0 || mode == 2.0) {
        const double sa = 2.0 * std::sqrt(A) * alpha;
        if (mode == 0.0) { // low shelf
            c.b0 = A * ((A + 1.0) - (A - 1.0) * cosW0 + sa);
            c.b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW0);
            c.b2 = A * ((A + 1.0) - (A - 1.0) * cosW0 - sa);
            c.a0 = (A + 1.0) + (A - 1.0) * cosW0 + sa;
            c.a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW0);
            c.a2 = (A + 1.0) + (A - 1.0) * cosW0 - sa;
        } else { // high shelf
            c.b0 = A * ((A + 1.0) + (A - 1.0) * cosW0 + sa);
            c.b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW0);
            c.b2 = A * ((A + 1.0) + (A - 1.0) * cosW0 - sa);
            c.a0 = (A + 1.0) - (A - 1.0) * cosW0 + sa;
            c.a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW0);
            c.a2 = (A + 1.0) - (A - 1.0) * cosW0 - sa;
        }
    } else if (mode == 1.0) { // peaking
        c.b0 = 1.0 + alpha * A;
        c.b1 = -2.0 * cosW0;
        c.b2 = 1.0 - alpha * A;
        c.a0 = 1.0 + alpha / A;
        c.a1 = -2.0 * cosW0;
        c.a2 = 1.0 - alpha / A;
    } else if (mode == 3.0 || mode == 4.0) { // high-pass
        c.b0 = (1.0 + cosW0) / 2.0;
        c.b1 = -(1.0 + cosW0);
        c.b2 = c.b0;
        c.a0 = 1.0 + alpha;
        c.a1 = -2.0 * cosW0;
        c.a2 = 1.0 - alpha;
    } else if (mode == 5.0 || mode == 6.0) { // low-pass
        c.b0 = (1.0 - cosW0) / 2.0;
        c.b1 = 1.0 - cosW0;
        c.b2 = c.b0;
        c.a0 = 1.0 + alpha;
        c.a1 = -2.0 * cosW0;
        c.a2 = 1.0 - alpha;
    } else { // no such mode: pass the signal unchanged
        c.b0 = 1.0;
        c.a0 = 1.0;
    }
    return c;
}

void DynamicSection::Design(double mode, double freq, double q, double gainDb, double rangeDb) noexcept {
    freq = std::clamp(freq, 1.0, 20000.0);
    if (q <= 0.1)
        q = 0.1;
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

void DynamicSection::SetWorkingAmplitude(double A) noexcept {
    if (mDesignChanged || !mWorkSet) {
        mWorkAlpha = mAlpha;
        mWorkCos = mCos;
        mWorkMode = mMode;
        mWorkA = A;
        mWorkPublished.Store({mWorkAlpha, mWorkCos, mWorkMode, mWorkA, 1.0});
        mDesignChanged = false;
        mWorkSet = true;
    } else {
        mWorkA = A;
        mWorkPublished.StoreOne(3, A);
    }
    mWorkCurrent = false;
}

void DynamicSection::SetGainDb(double gainDb) noexcept {
    if (gainDb != 0.0 && std::fabs(gainDb) < 0.1)
        gainDb = gainDb < 0.0 ? -0.1 : 0.1;
    SetWorkingAmplitude(std::exp(gainDb * kDbToAmplitude));
    mKeyValid = false;
    UpdateWorkingSet();
}

CoefficientSet DynamicSection::WorkingSet() const noexcept {
    const auto v = mWorkPublished.Load();
    if (v[4] == 0.0)
        return {};
    return Derive(v[2], v[0], v[1], v[3]);
}
