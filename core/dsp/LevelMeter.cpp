#include "core/dsp/LevelMeter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// One-pole coefficient that shrinks a distance by the factor `base` in `seconds` (0 s: immediate).
double TimeCoefficient(double base, double seconds, double fs) {
    if (seconds == 0.0) return 0.0;
    return std::pow(base, -1.0 / (seconds * fs));
}

} // namespace

LevelMeter::LevelMeter() {
    Configure(0.0, 0.3, 0.0, 0.3, 0.0, 44100.0, kCodeInstant, 0.0);
    mHeld.Clear();
}

void LevelMeter::SetMode(int type, double fs, int /*spare*/) {
    switch (type) {
    case kRms:
        Configure(0.6, 0.0, 0.0, 0.0, -3.0, fs, kCodeRms, 0.0);
        break;
    case kEbuMomentary:
        Configure(0.4, 0.0, 0.0, 0.0, 0.0, fs, kCodeLoudnessMomentary, 0.0);
        break;
    case kEbuShortTerm:
        Configure(3.0, 0.0, 0.0, 0.0, 0.0, fs, kCodeLoudnessShortTerm, 0.0);
        break;
    case kVu:
        Configure(0.27, 0.0, 0.0, 0.0, -18.0, fs, kCodeVu, 0.0);
        break;
    default:
        Configure(0.0, 0.0, 0.0, 0.3, 0.0, fs, kCodePeak, 0.0);
        break;
    }
    mHeld.SetTiming(0.0, 0.0, static_cast<int>(3.0 * fs));
    mHeld.Clear();
}

void LevelMeter::Configure(double windowSeconds, double attackSeconds, double holdSeconds,
                           double releaseSeconds, double offsetDb, double fs, int code, double delayMs) {
    mCode = code;
    mWindow.Setup(0.4, 0.75, fs, false);
    mAverage.Setup(0.3, 0.75, fs, false);
    mVu.Setup(0.23, 0.0, fs);
    mAttack = 0.0;
    mRelease = 0.0;
    mHoldLength = 0;

    switch (code) {
    case kCodeInstant:
    case kCodePeak:
        mAttack = TimeCoefficient(10.0, attackSeconds, fs);
        mRelease = TimeCoefficient(10.0, releaseSeconds, fs);
        if (code == kCodeInstant) mWindow.Setup(windowSeconds, 1.0, fs, false);
        break;
    case kCodeRms:
        mAttack = TimeCoefficient(10.0, attackSeconds, fs);
        mRelease = TimeCoefficient(10.0, releaseSeconds, fs);
        mWindow.Setup(windowSeconds, 1.0, fs, true);
        break;
    case kCodeLoudnessMomentary:
    case kCodeLoudnessShortTerm:
        // A new mean every 100 ms.
        mWindow.Setup(windowSeconds, 1.0 - 100.0 / (windowSeconds * 1000.0), fs, false);
        break;
    case kCodeVu:
        mVu.Setup(windowSeconds, 0.0, fs);
        break;
    case kCodeAverage:
        mAttack = TimeCoefficient(345.0, attackSeconds, fs);
        mRelease = TimeCoefficient(345.0, releaseSeconds, fs);
        mAverage.Setup(windowSeconds, 1.0, fs, false);
        break;
    case kCodeFastVu:
        mAttack = TimeCoefficient(345.0, attackSeconds, fs);
        mRelease = TimeCoefficient(345.0, releaseSeconds, fs);
        mFastVu.Setup(0.01, 0.0, fs);
        break;
    default:
        break;
    }

    mHoldLength = static_cast<int>(holdSeconds * fs);

    mStages[0].Design(KWeightingStage::kShelf, fs);
    mStages[1].Design(KWeightingStage::kHighPass, fs);
    mStages[2].Design(KWeightingStage::kShelf, fs);
    mStages[3].Design(KWeightingStage::kHighPass, fs);

    mDisplayGain.Set(-offsetDb > kFloorDb ? std::pow(10.0, -offsetDb / 20.0) : 0.0);
    mDisplayOffset.Set(-offsetDb);

    const int capacity = static_cast<int>(fs);
    for (DelayLine& d : mDelays) d.Allocate(capacity, static_cast<int>(delayMs / 1000.0 * fs));

    Reset();
}

void LevelMeter::Reset() noexcept {
    mBallisticsState = 0;
    mHoldCounter = 0;
    mEnvelope = 0.0;
    mMaximum = 0.0;
    mReading.Set(0.0);
    for (KWeightingStage& s : mStages) s.Clear();
    mWindow.Clear();
    mAverage.Clear();
    mVu.Clear();
    mFastVu.Clear();
}

void LevelMeter::Process(double a, double b, int select) noexcept {
    if (mResetRequested.load(std::memory_order_relaxed) && mResetRequested.exchange(false)) {
        Reset();
        mHeld.Clear();
    }

    if (mDelays[0].Length() != 0) a = mDelays[0].Process(a);
    if (mDelays[1].Length() != 0) b = mDelays[1].Process(b);

    const bool onlyA = select == kLeft || select == kMid;
    const bool onlyB = select == kRight || select == kSide;
    // Zeroes the channel that is not measured.
    auto zeroUnselected = [&] {
        if (onlyA)
            b = 0.0;
        else if (onlyB)
            a = 0.0;
    };
    // Measures the selected channel on both sides.
    auto copySelected = [&] {
        if (onlyA)
            b = a;
        else if (onlyB)
            a = b;
    };

    double level = 0.0;
    switch (mCode) {
    case kCodeLoudnessMomentary:
    case kCodeLoudnessShortTerm: {
        zeroUnselected();
        a = mStages[1].Process(mStages[0].Process(a));
        b = mStages[3].Process(mStages[2].Process(b));
        zeroUnselected();
        mWindow.Process(a, b);
        const double loudness = 4.342944819 * std::log(mWindow.Mean()) - 0.691;
        mWindow.SetLoudnessDb(loudness);
        level = std::exp(loudness / (20.0 / std::numbers::ln10));
        break;
    }
    case kCodeInstant:
        zeroUnselected();
        mWindow.Process(a, b);
        level = std::sqrt(mWindow.Mean());
        break;
    case kCodeRms:
        copySelected();
        mWindow.Process(a, b);
        level = std::sqrt(mWindow.Mean());
        break;
    case kCodeVu:
        copySelected();
        mVu.Process(a, b);
        level = mVu.Level();
        break;
    case kCodeAverage:
        copySelected();
        mAverage.ProcessValue((std::fabs(a) + std::fabs(b)) / 2.0);
        level = mAverage.Mean() * (std::numbers::pi / 2.0);
        break;
    case kCodeFastVu:
        copySelected();
        mFastVu.Process(a, b);
        level = mFastVu.Level();
        break;
    default: // peak
        zeroUnselected();
        level = std::max(std::fabs(a), std::fabs(b));
        break;
    }
    ApplyBallistics(level);
}

void LevelMeter::ApplyBallistics(double x) noexcept {
    if (x > mEnvelope) {
        mEnvelope = (mEnvelope - x) * mAttack + x;
        mBallisticsState = 0;
    } else {
        if (mBallisticsState == 0) {
            mHoldCounter = 0;
            mBallisticsState = 1;
        }
        if (mBallisticsState == 1) {
            if (++mHoldCounter > mHoldLength) {
                mBallisticsState = 2;
                mEnvelope = (mEnvelope - x) * mRelease + x;
            }
        } else if (mBallisticsState == 2) {
            mEnvelope = (mEnvelope - x) * mRelease + x;
        }
    }
    mMaximum = std::max(mMaximum, mEnvelope);
    mReading.Set(mEnvelope);
}
