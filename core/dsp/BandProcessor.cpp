#include "core/dsp/BandProcessor.h"

#include "core/dsp/BranchFree.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDbToGain = std::numbers::ln10 / 20.0;

struct TypeDesign {
    int detectorKind;   // detector and solo sections
    double dynamicMode; // dynamic sections
    int cutDirection;   // -1: not a cut
    int cutSlope;
};

constexpr TypeDesign kTypeDesigns[11] = {
    {BiquadSection::kMatchedLowPass, 0.0, -1, 0},  {BiquadSection::kMatchedBandPass, 1.0, -1, 0},
    {BiquadSection::kMatchedHighPass, 2.0, -1, 0}, {BiquadSection::kHighPass, 3.0, 0, 0},
    {BiquadSection::kHighPass, 4.0, 0, 1},         {BiquadSection::kHighPass, 4.0, 0, 3},
    {BiquadSection::kHighPass, 4.0, 0, 7},         {BiquadSection::kLowPass, 5.0, 1, 0},
    {BiquadSection::kLowPass, 6.0, 1, 1},          {BiquadSection::kLowPass, 6.0, 1, 3},
    {BiquadSection::kLowPass, 6.0, 1, 7},
};

} // namespace

BandProcessor::BandProcessor() {
    mDetectorHold.Clear();
    mReductionHold.Clear();
}

void BandProcessor::Prepare(double fs) {
    mSlopeExponent = 0.0;
    mKneeFactor = 1.0;
    mGain = 1.0;
    mGainShared.Set(1.0);
    mLastLevel.Set(0.0);
    mFs = fs;

    mReductionRise = std::pow(10.0, 1.0 / (0.6 * fs));
    mGainPeak.Set(1.0);
    mReductionMeter.Set(1.0);
    mDetectorAttack = 0.0;
    mDetectorRelease = std::pow(10.0, -1.0 / (0.6 * fs));
    mDetectorMeter.Set(0.0);
    mDetectorMax.Set(0.0);
    const int hold = static_cast<int>(3.0 * fs);
    mDetectorHold.SetTiming(0.0, 0.0, hold);
    mDetectorHold.SetInverted(false);
    mDetectorHold.Clear();
    mReductionHold.SetTiming(0.0, 0.0, hold);
    mReductionHold.SetInverted(true);
    mReductionHold.Clear();

    for (auto& s : mDetector) s.Reset();
    for (auto& s : mSolo) s.Reset();
    for (auto& s : mAudio) s.Prepare(fs);
    mLiveDisplay.Prepare(fs);
    mStaticDisplay.Prepare(fs);
    for (auto& c : mCascade) c.Reset();

    mDisplayRead.store(0, std::memory_order_release);
    mSmoother.Clear();
    mStaticSettled = false;
    mConfigured = false;
}

void BandProcessor::Configure(double thresholdDb, double ratio, double attackMs, double releaseMs,
                              double rangeDb, int type, double freq, double q, double gainDb) {
    // Each design below is a function of some of the arguments and the rate alone: it is made again
    // only when one of those arguments differs, bit for bit, from the last Configure's.
    const ConfigureArgs args{thresholdDb, ratio, attackMs, releaseMs, rangeDb, type, freq, q, gainDb};
    const ConfigureArgs& last = mLastArgs;
    const bool known = mConfigured;
    const auto changed = [&](double ConfigureArgs::*field) {
        return !known || std::bit_cast<std::uint64_t>(args.*field) != std::bit_cast<std::uint64_t>(last.*field);
    };
    const bool typeChanged = !known || type != last.type;
    const bool shapeChanged = typeChanged || changed(&ConfigureArgs::freq) || changed(&ConfigureArgs::q);

    mType.Set(type);
    mRunType = type;
    mRunCut = IsCutType(type);
    mStaticSettled = false;

    const double fs = mFs;
    if (changed(&ConfigureArgs::freq)) {
        const double smooth = std::pow(10.0, -freq / fs);
        mSmoother.SetCoefficients(smooth, smooth);
    } else {
        mSmoother.SetCoefficients(mSmoother.RiseCoefficient(), mSmoother.FallCoefficient());
    }

    if (changed(&ConfigureArgs::thresholdDb) || changed(&ConfigureArgs::ratio)) {
        mThreshold = std::pow(10.0, thresholdDb / 20.0);
        mRatio = ratio;
        mSlopeExponent = 1.0 / ratio - 1.0;
        mKneeFactor = 1.0 * std::pow(mThreshold, 1.0 - 1.0 / ratio);
    }
    if (changed(&ConfigureArgs::attackMs))
        mAttackCoef = attackMs == 0.0 ? 0.0 : std::exp(-1.0 / (attackMs / 1000.0 * fs));
    if (changed(&ConfigureArgs::releaseMs))
        mReleaseCoef = releaseMs == 0.0 ? 0.0 : std::exp(-1.0 / (releaseMs / 1000.0 * fs));
    if (changed(&ConfigureArgs::rangeDb)) {
        mRangeLimit = std::pow(10.0, rangeDb / 20.0);
        mRangeLimitInverse = 1.0 / mRangeLimit;
    }

    ResetMeters();

    // A design frequency at or above half the processing rate would make the
    // filters unstable (low host rates without oversampling).
    const double f = std::min(freq, 0.499 * fs);

    const bool knownType = type >= 0 && type <= 10;
    const TypeDesign& d = kTypeDesigns[knownType ? type : 0];
    // The two channels' cascades, detector and solo sections share one design.
    if (shapeChanged) {
        if (knownType && d.cutDirection >= 0) {
            mCascade[0].DesignCut(d.cutDirection, f, 0.0, q, fs, d.cutSlope);
            mCascade[1].CopyDesign(mCascade[0]);
        }
        mDetector[0].Design(knownType ? d.detectorKind : -1, f, 0.0, q, fs);
        mDetector[1].CopyDesign(mDetector[0]);
        for (auto& s : mSolo) s.CopyDesign(mDetector[0]);
    }

    // The four dynamic sections share one design too.
    const double signedRange = ratio < 1.0 ? -rangeDb : rangeDb;
    const double lastSignedRange = last.ratio < 1.0 ? -last.rangeDb : last.rangeDb;
    const bool dynamicChanged = shapeChanged || changed(&ConfigureArgs::gainDb) ||
                                std::bit_cast<std::uint64_t>(signedRange) !=
                                    std::bit_cast<std::uint64_t>(lastSignedRange);
    if (dynamicChanged) {
        mAudio[0].Design(knownType ? d.dynamicMode : -1.0, f, q, gainDb, signedRange);
        mAudio[1].CopyDesign(mAudio[0]);
        mLiveDisplay.CopyDesign(mAudio[0]);
        mStaticDisplay.CopyDesign(mAudio[0]);
    }

    if (changed(&ConfigureArgs::gainDb)) {
        mGainDb = gainDb;
        mStaticGain = std::exp(gainDb * kDbToGain);
    }

    // The audio thread moves the live display section with the band's gain: it goes back to the
    // static design whatever changed. The static display section only changes with the design.
    mLiveDisplay.SetGainDb(gainDb);
    if (dynamicChanged) mStaticDisplay.SetGainDb(gainDb);

    mLastArgs = args;
    mConfigured = true;
}

void BandProcessor::ResetMeters() noexcept {
    mGainPeak.Set(1.0);
    mReductionMeter.Set(1.0);
    mDetectorMeter.Set(0.0);
    mDetectorMax.Set(0.0);
    mDetectorHold.Clear();
    mReductionHold.Clear();
}

void BandProcessor::ResetState() noexcept {
    ResetMeters();
}

void BandProcessor::ComputeGain(double x, bool bypass) noexcept {
    RunGainComputer(x, bypass);
}

// Inlined into the band step: it sits on the path from the detector to the filter.
[[gnu::always_inline]] inline double BandProcessor::RunGainComputer(double x, bool bypass) noexcept {
    mLastLevel.Set(x);

    // Above the threshold or not follows the programme; the level crosses it
    // far less often than the comparisons below flip, so this one jumps.
    const double target = x > mThreshold ? std::exp(std::log(x) * mSlopeExponent) * mKneeFactor : 1.0;
    // Attack or release and the meters below flip with the waveform of a
    // working band: chosen without jumps.
    const double coef = branchfree::IfGreater(mGain, target, mAttackCoef, mReleaseCoef);
    const double moved = coef * (mGain - target) + target;
    double g;
    if (bypass)
        g = 1.0;
    else if (mRangeLimit > moved)
        g = mRangeLimit; // the range holds the gain: stays so for stretches, a jump predicts well
    else
        g = std::min(mRangeLimitInverse, moved);
    mGain = g;

    const double ax = std::fabs(x);
    if (ax > mDetectorMax.Get()) mDetectorMax.Set(ax);
    const double e = mDetectorMeter.Get();
    const double eNew = branchfree::IfGreater(ax, e, ax, (e - ax) * mDetectorRelease + ax);
    mDetectorMeter.Set(eNew);

    const double p = mGainPeak.Get();
    const double pNew = mRatio < 1.0 ? std::max(p, g) : std::min(p, g);
    if (pNew != p) mGainPeak.Set(pNew);
    const double m = mReductionMeter.Get();
    const double mNew = branchfree::IfGreater(m, g, g, m * mReductionRise);
    mReductionMeter.Set(mNew);

    mDetectorHold.Process(eNew);
    mReductionHold.Process(mNew);

    mGainShared.Set(g);
    return g;
}

// The full step of a dynamic shelf or peak band in the All mode without solo
// listening, as one short straight path: this is the step that runs the gain
// computer on every sample, so its length is the band's latency.
BandProcessor::Output BandProcessor::ProcessDynamicBoth(double inA, double inB, double detA, double detB,
                                                        bool detectorFilter) noexcept {
    mStaticSettled = false;
    if (detectorFilter) {
        detA = mDetector[0].Process(detA);
        detB = mDetector[1].Process(detB);
    }
    const double level = std::max(std::fabs(detA), std::fabs(detB));
    // The gain as computed, not read back from its field (the meters' shared
    // stores in between would make the compiler reload it).
    const double g = RunGainComputer(level, false);
    const double h = mSmoother.Process(mStaticGain * g);
    mAudio[0].ApplyGainPair(inA, mAudio[1], inB, h);
    if (mDisplayRead.load(std::memory_order_acquire) == 0)
        mLiveDisplay.ApplyGain(0.0, mStaticGain * g, false);
    mOutA = inA;
    mOutB = inB;
    return {inA, inB};
}

BandProcessor::Output BandProcessor::ProcessSampleFull(double inA, double inB, double detA, double detB,
                                                       int channelMode, bool isStatic, bool soloListen,
                                                       bool detectorFilter) noexcept {
    mStaticSettled = false;
    const bool cut = IsCutType(mRunType);
    const bool bandStatic = cut || isStatic;
    const bool midSide = channelMode == kMid || channelMode == kSide;
    const bool onlyA = channelMode == kLeft || channelMode == kMid;
    const bool onlyB = channelMode == kRight || channelMode == kSide;

    double a, b, da, db;
    if (midSide) {
        a = (inA + inB) / 2.0;
        b = (inA - inB) / 2.0;
        da = (detA + detB) / 2.0;
        db = (detA - detB) / 2.0;
    } else {
        a = inA;
        b = inB;
        da = detA;
        db = detB;
    }

    if (bandStatic) {
        if (cut) {
            if (onlyA)
                a = mCascade[0].Process(a);
            else if (onlyB)
                b = mCascade[1].Process(b);
            else {
                a = mCascade[0].Process(a);
                b = mCascade[1].Process(b);
            }
        } else if (onlyA) {
            a = mAudio[0].ApplyGain(a, mStaticGain, true);
        } else if (onlyB) {
            b = mAudio[0].ApplyGain(b, mStaticGain, true);
        } else {
            const double h = mSmoother.Process(mStaticGain);
            mAudio[0].ApplyGainPair(a, mAudio[1], b, h);
            mStaticSettled = mSmoother.SettledAt(mStaticGain) && mAudio[0].ReadyFor(h);
        }
    } else {
        double level;
        if (onlyA) {
            if (detectorFilter) da = mDetector[0].Process(da);
            level = std::fabs(da);
        } else if (onlyB) {
            if (detectorFilter) db = mDetector[1].Process(db);
            level = std::fabs(db);
        } else {
            if (detectorFilter) {
                da = mDetector[0].Process(da);
                db = mDetector[1].Process(db);
            }
            level = std::max(std::fabs(da), std::fabs(db));
        }
        const double g = RunGainComputer(level, false);
        const double h = mSmoother.Process(mStaticGain * g);
        if (onlyA) {
            a = mAudio[0].ApplyGain(a, h, true);
        } else if (onlyB) {
            b = mAudio[0].ApplyGain(b, h, true);
        } else {
            mAudio[0].ApplyGainPair(a, mAudio[1], b, h);
        }
    }

    double outA, outB;
    if (midSide) {
        outA = a + b;
        outB = a - b;
    } else {
        outA = a;
        outB = b;
    }

    if (!bandStatic && mDisplayRead.load(std::memory_order_acquire) == 0)
        mLiveDisplay.ApplyGain(0.0, mStaticGain * mGain, false);

    if (soloListen) {
        outA = mSolo[0].Process(outA);
        outB = mSolo[1].Process(outB);
    }
    mOutA = outA;
    mOutB = outB;
    return {outA, outB};
}
