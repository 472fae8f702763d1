#include "core/dsp/BandProcessor.h"

#include "core/dsp/BranchFree.h"
#include "core/dsp/PeakHoldRun.h"
#include "core/dsp/SectionPair.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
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

using sectionpair::AtRest;
using sectionpair::Both;
using sectionpair::Pair;
using sectionpair::Steady;
using sectionpair::WithOffset;
using sectionpair::WithOffsetRecursive;

void BandProcessor::ProcessBlock(double* a, double* b, const double* detA, const double* detB, int n,
                                 int channelMode, bool isStatic, bool soloListen,
                                 bool detectorFilter) noexcept {
    if (n <= 0) return;
    if (channelMode == kAll && !soloListen) {
        if (mRunCut) {
            mCascade[0].ProcessPair(mCascade[1], a, b, n);
            mOutA = a[n - 1];
            mOutB = b[n - 1];
            return;
        }
        const bool singleStepDetectors = mDetector[0].mRunKind != BiquadSection::kLowPassHalfAngle &&
                                         mDetector[0].mRunKind != BiquadSection::kLowPass1HalfAngle &&
                                         mDetector[1].mRunKind != BiquadSection::kLowPassHalfAngle &&
                                         mDetector[1].mRunKind != BiquadSection::kLowPass1HalfAngle;
        if (!isStatic && singleStepDetectors) {
            ProcessDynamicBlock(a, b, detA, detB, n, detectorFilter);
            return;
        }
    }
    for (int i = 0; i < n; ++i) {
        const Output o = ProcessSample(a[i], b[i], detA ? detA[i] : a[i], detB ? detB[i] : b[i], channelMode,
                                       isStatic, soloListen, detectorFilter);
        a[i] = o.a;
        b[i] = o.b;
    }
}

// ProcessDynamicBoth over a block with everything it moves held in locals: the detector pair,
// the gain computer, the meters, the smoother and the audio pair. The live display section and
// the shared read-outs are written once, at the end.
//
// The step runs in stages over runs of up to kStage samples, each stage a loop of its own:
// detector levels, target gains (log and exp), ballistics with meters and smoother, the holds,
// coefficients (square root and reciprocal), the audio pair. Only the ballistics and the filters
// carry state from sample to sample; the long operations of the other stages are independent
// from one sample to the next, so the processor overlaps them instead of waiting for each.
void BandProcessor::ProcessDynamicBlock(double* a, double* b, const double* detA, const double* detB, int n,
                                        bool detectorFilter) noexcept {
    mStaticSettled = false;
    constexpr int kStage = 64;

    // Detector pair.
    const BiquadSection& d0 = mDetector[0];
    const BiquadSection& d1 = mDetector[1];
    const Pair db0 = {d0.mB0, d1.mB0}, db1 = {d0.mB1, d1.mB1}, db2 = {d0.mB2, d1.mB2};
    const Pair da1 = {d0.mA1, d1.mA1}, da2 = {d0.mA2, d1.mA2};
    Pair dx1 = {d0.mX1, d1.mX1}, dx2 = {d0.mX2, d1.mX2}, dy1 = {d0.mY1, d1.mY1}, dy2 = {d0.mY2, d1.mY2};

    // Gain computer and meters.
    const double threshold = mThreshold, slope = mSlopeExponent, knee = mKneeFactor;
    const double attack = mAttackCoef, release = mReleaseCoef;
    const double rangeLimit = mRangeLimit, rangeLimitInverse = mRangeLimitInverse;
    const bool expanding = mRatio < 1.0;
    const double detectorRelease = mDetectorRelease, reductionRise = mReductionRise;
    double g = mGain;
    double detectorMax = mDetectorMax.Get();
    double detectorMeter = mDetectorMeter.Get();
    double gainPeak = mGainPeak.Get();
    double reductionMeter = mReductionMeter.Get();
    PeakHoldRun detectorHold(mDetectorHold);
    PeakHoldRun reductionHold(mReductionHold);
    GainSmoother::Run smoother(mSmoother);
    const double staticGain = mStaticGain;

    // Audio pair: channel A's working set for both.
    DynamicSection::Run run = mAudio[0].BeginRun();
    const DynamicSection::Run other = mAudio[1].StateRun();
    Pair x1 = {run.x1, other.x1}, x2 = {run.x2, other.x2}, y1 = {run.y1, other.y1}, y2 = {run.y2, other.y2};
    double key = 0.0; // the gain of the last sample, and its working set
    RunCoefficients c{};
    double level = 0.0;

    double levels[kStage], gains[kStage], meters[kStage], reductions[kStage];
    double cb0[kStage], cb1[kStage], cb2[kStage], ca1[kStage], ca2[kStage];

    for (int start = 0; start < n; start += kStage) {
        const int m = std::min(kStage, n - start);
        double* const pa = a + start;
        double* const pb = b + start;

        // Detector levels. On a steady input (silence) a detector at rest gives one level.
        const double* inA = detA ? detA + start : pa;
        const double* inB = detA ? detB + start : pb;
        bool detectorAtRest = false;
        if (detectorFilter && Steady(inA, m) && Steady(inB, m)) {
            const Pair xin = WithOffset(Pair{inA[0], inB[0]});
            const Pair y = WithOffsetRecursive(db0 * xin + db1 * dx1 + db2 * dx2 - da1 * dy1 - da2 * dy2);
            if (AtRest(xin, dx1, dx2, dy1, dy2, y)) {
                const double fa = std::fabs(y[0]), fb = std::fabs(y[1]);
                const double x = fa < fb ? fb : fa;
                for (int i = 0; i < m; ++i) levels[i] = x;
                detectorAtRest = true;
            }
        }
        for (int i = 0; i < m && !detectorAtRest; ++i) {
            Pair det = {inA[i], inB[i]};
            if (detectorFilter) {
                const Pair xin = WithOffset(det);
                Pair y = db0 * xin + db1 * dx1 + db2 * dx2 - da1 * dy1 - da2 * dy2;
                y = WithOffsetRecursive(y);
                dx2 = dx1;
                dx1 = xin;
                dy2 = dy1;
                dy1 = y;
                det = y;
            }
            const double fa = std::fabs(det[0]), fb = std::fabs(det[1]);
            levels[i] = fa < fb ? fb : fa;
        }
        level = levels[m - 1];

        // Target gains: (x / T)^(1/R - 1) above the threshold.
        for (int i = 0; i < m; ++i) {
            const double x = levels[i];
            gains[i] = x > threshold ? std::exp(std::log(x) * slope) * knee : 1.0;
        }

        // Ballistics, range, meters and the smoother, as RunGainComputer and the band step.
        for (int i = 0; i < m; ++i) {
            const double x = levels[i];
            const double target = gains[i];
            const double coef = branchfree::IfGreater(g, target, attack, release);
            const double moved = coef * (g - target) + target;
            if (rangeLimit > moved)
                g = rangeLimit;
            else
                g = std::min(rangeLimitInverse, moved);
            detectorMax = x > detectorMax ? x : detectorMax;
            detectorMeter =
                branchfree::IfGreater(x, detectorMeter, x, (detectorMeter - x) * detectorRelease + x);
            gainPeak = expanding ? std::max(gainPeak, g) : std::min(gainPeak, g);
            reductionMeter = branchfree::IfGreater(reductionMeter, g, g, reductionMeter * reductionRise);
            meters[i] = detectorMeter;
            reductions[i] = reductionMeter;
            gains[i] = smoother.Step(staticGain * g);
        }
        detectorHold.StepBlock(m, [&](int i) { return meters[i]; });
        reductionHold.StepBlock(m, [&](int i) { return reductions[i]; });

        key = gains[m - 1];
        if (Steady(gains, m)) {
            // One gain throughout (a settled band, silence): one working set.
            c = DynamicSection::Coefficients(run, std::sqrt(key));
            const Pair b0 = Both(c.b0), b1 = Both(c.b1), b2 = Both(c.b2), a1 = Both(c.a1), a2 = Both(c.a2);
            if (Steady(pa, m) && Steady(pb, m)) {
                // On a steady input a pair at rest gives one output throughout.
                const Pair xin = WithOffset(Pair{pa[0], pb[0]});
                const Pair y = b0 * xin + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                if (AtRest(xin, x1, x2, y1, y2, y)) {
                    for (int i = 0; i < m; ++i) {
                        pa[i] = y[0];
                        pb[i] = y[1];
                    }
                    continue;
                }
            }
            for (int i = 0; i < m; ++i) {
                const Pair xin = WithOffset(Pair{pa[i], pb[i]});
                const Pair y = b0 * xin + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = xin;
                y2 = y1;
                y1 = y;
                pa[i] = y[0];
                pb[i] = y[1];
            }
            continue;
        }

        // Coefficients for the smoothed gains, as ApplyGainPair derives them.
        DynamicSection::CoefficientsFor(run, gains, m, {cb0, cb1, cb2, ca1, ca2});
        c = {cb0[m - 1], cb1[m - 1], cb2[m - 1], ca1[m - 1], ca2[m - 1]};

        // The audio pair.
        for (int i = 0; i < m; ++i) {
            const Pair xin = WithOffset(Pair{pa[i], pb[i]});
            const Pair y = Both(cb0[i]) * xin + Both(cb1[i]) * x1 + Both(cb2[i]) * x2 - Both(ca1[i]) * y1 -
                           Both(ca2[i]) * y2;
            x2 = x1;
            x1 = xin;
            y2 = y1;
            y1 = y;
            pa[i] = y[0];
            pb[i] = y[1];
        }
    }

    mDetector[0].mX1 = dx1[0];
    mDetector[0].mX2 = dx2[0];
    mDetector[0].mY1 = dy1[0];
    mDetector[0].mY2 = dy2[0];
    mDetector[1].mX1 = dx1[1];
    mDetector[1].mX2 = dx2[1];
    mDetector[1].mY1 = dy1[1];
    mDetector[1].mY2 = dy2[1];

    mGain = g;
    mLastLevel.Set(level);
    mDetectorMax.Set(detectorMax);
    mDetectorMeter.Set(detectorMeter);
    mGainPeak.Set(gainPeak);
    mReductionMeter.Set(reductionMeter);
    detectorHold.Store();
    reductionHold.Store();
    mGainShared.Set(g);
    smoother.Finish(mSmoother);

    run.x1 = x1[0];
    run.x2 = x2[0];
    run.y1 = y1[0];
    run.y2 = y2[0];
    mAudio[0].EndRun(run, key, std::sqrt(key), c);
    mAudio[1].EndRunState(x1[1], x2[1], y1[1], y2[1]);

    if (mDisplayRead.load(std::memory_order_acquire) == 0) mLiveDisplay.ApplyGain(0.0, staticGain * g, false);
    mOutA = a[n - 1];
    mOutB = b[n - 1];
}
