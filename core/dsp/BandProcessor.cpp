#include "core/dsp/BandProcessor.h"

#include "core/dsp/BranchFree.h"
#include "core/dsp/GainTargets.h"
#include "core/dsp/PeakHoldRun.h"
#include "core/dsp/SectionPair.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// The detector meter's step: up to the level at once, down with the release coefficient
// (in [0, 1]). Falling, (e - x) r + x lies at or above x; rising, at or below it: the larger of
// the two is the step's value.
[[gnu::always_inline]] inline double DetectorMeterStep(double e, double x, double release) noexcept {
    const double fall = (e - x) * release + x;
    return x > fall ? x : fall;
}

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
    mOwnDesign.Design({thresholdDb, ratio, attackMs, releaseMs, rangeDb, type, freq, q, gainDb}, mFs);
    Adopt(mOwnDesign);
}

void BandProcessor::Reconfigure() {
    if (!mConfigured) return;
    const BandDesign::Settings& s = mLastArgs;
    Configure(s.thresholdDb, s.ratio, s.attackMs, s.releaseMs, s.rangeDb, s.type, s.freq, s.q, s.gainDb);
}

bool BandProcessor::Adopt(const BandDesign& design) {
    if (!design.Valid() || std::bit_cast<std::uint64_t>(design.SampleRate()) != std::bit_cast<std::uint64_t>(mFs))
        return false;
    // Each part is taken only when the settings it depends on differ, bit for bit, from the last
    // Configure's: the band ends as a Configure that designs what changed leaves it.
    const BandDesign::Settings& args = design.Arguments();
    const BandDesign::Changes c = BandDesign::Compare(args, mLastArgs, mConfigured);
    const int type = args.type;

    mType.Set(type);
    mRunType = type;
    mRunCut = IsCutType(type);
    mStaticSettled = false;

    if (c.freq)
        mSmoother.SetCoefficients(design.smoothing, design.smoothing);
    else
        mSmoother.SetCoefficients(mSmoother.RiseCoefficient(), mSmoother.FallCoefficient());

    if (c.thresholdOrRatio) {
        mThreshold = design.threshold;
        mRatio = design.ratio;
        mSlopeExponent = design.slopeExponent;
        mKneeFactor = design.kneeFactor;
    }
    if (c.attack) mAttackCoef = design.attackCoefficient;
    if (c.release) mReleaseCoef = design.releaseCoefficient;
    if (c.range) {
        mRangeLimit = design.rangeLimit;
        mRangeLimitInverse = design.rangeLimitInverse;
    }

    ResetMeters();

    // The two channels' cascades, detector and solo sections share one design, and so do the
    // four dynamic sections.
    if (c.shape) {
        if (BandDesign::DesignOfType(type).cutDirection >= 0)
            for (SectionCascade& cascade : mCascade) cascade.CopyDesign(design.cascade);
        for (BiquadSection& s : mDetector) s.CopyDesign(design.detector);
        for (BiquadSection& s : mSolo) s.CopyDesign(design.detector);
    }
    if (c.dynamic) {
        for (DynamicSection& s : mAudio) s.CopyDesign(design.dynamic);
        mLiveDisplay.CopyDesign(design.dynamic);
        mStaticDisplay.CopyDesign(design.dynamic);
    }

    if (c.gain) {
        mGainDb = args.gainDb;
        mStaticGain = design.staticGain;
    }

    // The audio thread moves the live display section with the band's gain: it goes back to the
    // static design whatever changed. The static display section only changes with the design.
    mLiveDisplay.SetGainDb(args.gainDb);
    if (c.dynamic) mStaticDisplay.SetGainDb(args.gainDb);

    mLastArgs = args;
    mConfigured = true;
    return true;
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
    const double target = GainTarget(x, mThreshold, mSlopeExponent, mKneeFactor);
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
    const double eNew = DetectorMeterStep(e, ax, mDetectorRelease);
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

namespace {

// The block form of a working dynamic band on both channels: the state it moves, held in
// locals while a run of steps goes on.
struct DynamicRun {
    // Detector pair: coefficients and state.
    Pair db0, db1, db2, da1, da2;
    Pair dx1, dx2, dy1, dy2;
    // Gain computer, meters and smoother.
    double attack, release, rangeLimit, rangeLimitInverse, detectorRelease, reductionRise, staticGain;
    bool expanding;
    double g, detectorMax, detectorMeter, gainPeak, reductionMeter;
    GainSmoother::Run smoother;
    // Audio pair state (channel A's working set for both).
    Pair x1, x2, y1, y2;
};

// What the three kinds of step of one chunk read and write.
struct ChunkIo {
    // Audio pair: samples filtered in place with their working sets.
    double *audioA, *audioB;
    const double *cb0, *cb1, *cb2, *ca1, *ca2;
    // Gain computer: levels and target gains in, smoothed gains and meter values out.
    const double *levels, *targets;
    double *gains, *meters, *reductions;
    // Detector pair: inputs in, levels out.
    const double *detA, *detB;
    double* detected;
};

[[gnu::always_inline]] inline void AudioStep(DynamicRun& s, const ChunkIo& io, int i) noexcept {
    const Pair xin = WithOffset(Pair{io.audioA[i], io.audioB[i]});
    const Pair y = Both(io.cb0[i]) * xin + Both(io.cb1[i]) * s.x1 + Both(io.cb2[i]) * s.x2 -
                   Both(io.ca1[i]) * s.y1 - Both(io.ca2[i]) * s.y2;
    s.x2 = s.x1;
    s.x1 = xin;
    s.y2 = s.y1;
    s.y1 = y;
    io.audioA[i] = y[0];
    io.audioB[i] = y[1];
}

// Ballistics, range, meters and the smoother, as RunGainComputer and the band step.
[[gnu::always_inline]] inline void GainStep(DynamicRun& s, const ChunkIo& io, int i) noexcept {
    const double x = io.levels[i];
    const double target = io.targets[i];
    const double coef = branchfree::IfGreater(s.g, target, s.attack, s.release);
    const double moved = coef * (s.g - target) + target;
    double g;
    if (s.rangeLimit > moved)
        g = s.rangeLimit;
    else
        g = std::min(s.rangeLimitInverse, moved);
    s.g = g;
    s.detectorMax = x > s.detectorMax ? x : s.detectorMax;
    s.detectorMeter = DetectorMeterStep(s.detectorMeter, x, s.detectorRelease);
    s.gainPeak = s.expanding ? std::max(s.gainPeak, g) : std::min(s.gainPeak, g);
    s.reductionMeter = branchfree::IfGreater(s.reductionMeter, g, g, s.reductionMeter * s.reductionRise);
    io.meters[i] = s.detectorMeter;
    io.reductions[i] = s.reductionMeter;
    io.gains[i] = s.smoother.Step(s.staticGain * g);
}

[[gnu::always_inline]] inline void DetectorStep(DynamicRun& s, const ChunkIo& io, int i) noexcept {
    const Pair xin = WithOffset(Pair{io.detA[i], io.detB[i]});
    const Pair y = WithOffsetRecursive(s.db0 * xin + s.db1 * s.dx1 + s.db2 * s.dx2 - s.da1 * s.dy1 - s.da2 * s.dy2);
    s.dx2 = s.dx1;
    s.dx1 = xin;
    s.dy2 = s.dy1;
    s.dy1 = y;
    io.detected[i] = sectionpair::LargerMagnitude(y);
}

// Steps [from, to) of the kinds chosen, side by side: the three recursions (audio pair, gain
// ballistics, detector pair) are independent of one another within a run, so the processor
// overlaps their waits.
template <bool kAudio, bool kGain, bool kDetector>
[[gnu::noinline]] void Steps(DynamicRun& state, const ChunkIo& io, int from, int to) noexcept {
    DynamicRun s = state;
    for (int i = from; i < to; ++i) {
        if constexpr (kAudio) AudioStep(s, io, i);
        if constexpr (kGain) GainStep(s, io, i);
        if constexpr (kDetector) DetectorStep(s, io, i);
    }
    state = s;
}

// Each kind over its own count (0 for a kind that does not run), side by side as far as they go
// together.
void RunSteps(DynamicRun& s, const ChunkIo& io, int audio, int gain, int detector) noexcept {
    int together = std::max({audio, gain, detector});
    if (audio > 0) together = std::min(together, audio);
    if (gain > 0) together = std::min(together, gain);
    if (detector > 0) together = std::min(together, detector);
    const int kinds = (audio > 0 ? 4 : 0) | (gain > 0 ? 2 : 0) | (detector > 0 ? 1 : 0);
    switch (kinds) {
    case 7:
        Steps<true, true, true>(s, io, 0, together);
        break;
    case 6:
        Steps<true, true, false>(s, io, 0, together);
        break;
    case 5:
        Steps<true, false, true>(s, io, 0, together);
        break;
    case 3:
        Steps<false, true, true>(s, io, 0, together);
        break;
    default:
        together = 0;
        break;
    }
    if (audio > together) Steps<true, false, false>(s, io, together, audio);
    if (gain > together) Steps<false, true, false>(s, io, together, gain);
    if (detector > together) Steps<false, false, true>(s, io, together, detector);
}

} // namespace

// ProcessDynamicBoth over a block with everything it moves held in locals: the detector pair,
// the gain computer, the meters, the smoother and the audio pair. The live display section and
// the shared read-outs are written once, at the end.
//
// The block goes in chunks, and each chunk through six stages: detector levels, target gains
// (on the vector unit), ballistics with meters and smoother, the holds, working sets (on the
// vector unit), the audio pair. The three stages with a recursion wait on their own previous
// sample, so they run as a pipeline, each on another chunk: the audio pair of chunk t - 2, the
// ballistics of chunk t - 1 and the detector of chunk t step side by side in one loop; the
// vector stages of the chunks between follow it.
void BandProcessor::ProcessDynamicBlock(double* a, double* b, const double* detA, const double* detB, int n,
                                        bool detectorFilter) noexcept {
    mStaticSettled = false;
    constexpr int kChunk = 32;

    const BiquadSection& d0 = mDetector[0];
    const BiquadSection& d1 = mDetector[1];
    DynamicSection::Run run = mAudio[0].BeginRun();
    const DynamicSection::Run other = mAudio[1].StateRun();
    DynamicRun s{
        {d0.mB0, d1.mB0},
        {d0.mB1, d1.mB1},
        {d0.mB2, d1.mB2},
        {d0.mA1, d1.mA1},
        {d0.mA2, d1.mA2},
        {d0.mX1, d1.mX1},
        {d0.mX2, d1.mX2},
        {d0.mY1, d1.mY1},
        {d0.mY2, d1.mY2},
        mAttackCoef,
        mReleaseCoef,
        mRangeLimit,
        mRangeLimitInverse,
        mDetectorRelease,
        mReductionRise,
        mStaticGain,
        mRatio < 1.0,
        mGain,
        mDetectorMax.Get(),
        mDetectorMeter.Get(),
        mGainPeak.Get(),
        mReductionMeter.Get(),
        GainSmoother::Run(mSmoother),
        {run.x1, other.x1},
        {run.x2, other.x2},
        {run.y1, other.y1},
        {run.y2, other.y2},
    };
    const double threshold = mThreshold, slope = mSlopeExponent, knee = mKneeFactor;
    PeakHoldRun detectorHold(mDetectorHold);
    PeakHoldRun reductionHold(mReductionHold);
    double key = 0.0; // the gain of the last sample, and its working set
    RunCoefficients c{};

    // Levels of two chunks (the detector fills one while the ballistics read the other); one
    // chunk of each of the rest.
    double levels[2][kChunk], targets[kChunk], gains[kChunk], meters[kChunk], reductions[kChunk];
    double cb0[kChunk], cb1[kChunk], cb2[kChunk], ca1[kChunk], ca2[kChunk];

    const int chunks = (n + kChunk - 1) / kChunk;
    const auto length = [&](int t) { return t >= 0 && t < chunks ? std::min(kChunk, n - t * kChunk) : 0; };

    // Levels of chunk t that need no detector recursion: wideband levels, or a detector at rest
    // on a steady input (silence), which gives one level throughout. False when the recursion
    // must run.
    const auto levelsAtOnce = [&](int t) {
        const int m = length(t);
        const double* inA = (detA ? detA : a) + t * kChunk;
        const double* inB = (detA ? detB : b) + t * kChunk;
        double* out = levels[t & 1];
        if (!detectorFilter) {
            for (int i = 0; i < m; ++i) out[i] = sectionpair::LargerMagnitude(Pair{inA[i], inB[i]});
            return true;
        }
        if (!Steady(inA, m) || !Steady(inB, m)) return false;
        const Pair xin = WithOffset(Pair{inA[0], inB[0]});
        const Pair y = WithOffsetRecursive(s.db0 * xin + s.db1 * s.dx1 + s.db2 * s.dx2 - s.da1 * s.dy1 -
                                           s.da2 * s.dy2);
        if (!AtRest(xin, s.dx1, s.dx2, s.dy1, s.dy2, y)) return false;
        const double x = sectionpair::LargerMagnitude(y);
        for (int i = 0; i < m; ++i) out[i] = x;
        return true;
    };

    // Working sets of chunk t from its smoothed gains; true when the gain is one value
    // throughout (a settled band, silence), which gives one set.
    bool oneSet = false;
    const auto workingSets = [&](int t) {
        const int m = length(t);
        key = gains[m - 1];
        oneSet = Steady(gains, m);
        if (oneSet) {
            c = DynamicSection::Coefficients(run, std::sqrt(key));
            for (int i = 0; i < m; ++i) {
                cb0[i] = c.b0;
                cb1[i] = c.b1;
                cb2[i] = c.b2;
                ca1[i] = c.a1;
                ca2[i] = c.a2;
            }
        } else {
            DynamicSection::CoefficientsFor(run, gains, m, {cb0, cb1, cb2, ca1, ca2});
            c = {cb0[m - 1], cb1[m - 1], cb2[m - 1], ca1[m - 1], ca2[m - 1]};
        }
    };

    // Whether the audio pair can fill chunk t at once: one working set, a steady input and the
    // pair at rest give one output throughout.
    const auto audioAtOnce = [&](int t) {
        const int m = length(t);
        double* pa = a + t * kChunk;
        double* pb = b + t * kChunk;
        if (!oneSet || !Steady(pa, m) || !Steady(pb, m)) return false;
        const Pair xin = WithOffset(Pair{pa[0], pb[0]});
        const Pair y = Both(c.b0) * xin + Both(c.b1) * s.x1 + Both(c.b2) * s.x2 - Both(c.a1) * s.y1 -
                       Both(c.a2) * s.y2;
        if (!AtRest(xin, s.x1, s.x2, s.y1, s.y2, y)) return false;
        for (int i = 0; i < m; ++i) {
            pa[i] = y[0];
            pb[i] = y[1];
        }
        return true;
    };

    // Step t of the pipeline: the audio pair of chunk t - 2, the ballistics of chunk t - 1 and
    // the detector of chunk t side by side; then the target gains of chunk t and the holds and
    // working sets of chunk t - 1.
    for (int t = 0; t < chunks + 2; ++t) {
        const int audio = length(t - 2) > 0 && !audioAtOnce(t - 2) ? length(t - 2) : 0;
        const int gain = length(t - 1);
        const int detector = length(t) > 0 && !levelsAtOnce(t) ? length(t) : 0;
        const int at = audio > 0 ? (t - 2) * kChunk : 0;
        const int dt = detector > 0 ? t * kChunk : 0;
        const ChunkIo io{a + at,
                         b + at,
                         cb0,
                         cb1,
                         cb2,
                         ca1,
                         ca2,
                         levels[(t - 1) & 1],
                         targets,
                         gains,
                         meters,
                         reductions,
                         (detA ? detA : a) + dt,
                         (detA ? detB : b) + dt,
                         levels[t & 1]};
        RunSteps(s, io, audio, gain, detector);
        if (length(t) > 0) GainTargets(levels[t & 1], targets, length(t), threshold, slope, knee);
        if (gain > 0) {
            detectorHold.StepBlock(gain, [&](int i) { return meters[i]; });
            reductionHold.StepBlock(gain, [&](int i) { return reductions[i]; });
            workingSets(t - 1);
        }
    }
    const double level = levels[(chunks - 1) & 1][length(chunks - 1) - 1];

    mDetector[0].mX1 = s.dx1[0];
    mDetector[0].mX2 = s.dx2[0];
    mDetector[0].mY1 = s.dy1[0];
    mDetector[0].mY2 = s.dy2[0];
    mDetector[1].mX1 = s.dx1[1];
    mDetector[1].mX2 = s.dx2[1];
    mDetector[1].mY1 = s.dy1[1];
    mDetector[1].mY2 = s.dy2[1];

    mGain = s.g;
    mLastLevel.Set(level);
    mDetectorMax.Set(s.detectorMax);
    mDetectorMeter.Set(s.detectorMeter);
    mGainPeak.Set(s.gainPeak);
    mReductionMeter.Set(s.reductionMeter);
    detectorHold.Store();
    reductionHold.Store();
    mGainShared.Set(s.g);
    s.smoother.Finish(mSmoother);

    run.x1 = s.x1[0];
    run.x2 = s.x2[0];
    run.y1 = s.y1[0];
    run.y2 = s.y2[0];
    mAudio[0].EndRun(run, key, std::sqrt(key), c);
    mAudio[1].EndRunState(s.x1[1], s.x2[1], s.y1[1], s.y2[1]);

    if (mDisplayRead.load(std::memory_order_acquire) == 0)
        mLiveDisplay.ApplyGain(0.0, s.staticGain * s.g, false);
    mOutA = a[n - 1];
    mOutB = b[n - 1];
}
