/*
 * Turns a stereo pair of samples into a meter reading. First comes a per-mode measurement (peak,
 * windowed mean square, K-weighted loudness, VU or average filters, optionally delayed). Then come
 * attack, hold and release ballistics, the held reading and a clip hold. Process works sample by
 * sample through MeasureSample and ApplyBallistics. ProcessBlock and ProcessBlockPair work in
 * chunks of kChunk: MeasureChunk fills a level buffer, and Follower steps the ballistics in locals
 * and writes them back. A pending request in mResetRequested is taken before any measuring.
 */
#include "core/dsp/LevelMeter.h"

#include "core/dsp/PeakHoldRun.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

// One-pole coefficient that shrinks a distance by the factor `base` in `seconds` (0 s: immediate).
double TimeCoefficient(double base, double seconds, double fs) {
    // Zero seconds gives coefficient 0, so (envelope - x)·0 + x jumps straight to x. Otherwise
    // base^(-1/(seconds·fs)) per sample shrinks the distance by the factor base over the given
    // time: base 10, 0.3 s at 44100 Hz gives 10^(-1/13230), one tenth left after 13230 samples.
    if (seconds == 0.0) return 0.0;
    return std::pow(base, -1.0 / (seconds * fs));
}

// Loudness in LUFS of a mean square of the K-weighted channels, and the level it stands for.
double LoudnessOf(double mean) noexcept {
    // 4.342944819 is 10 / ln 10, so this is 10 log10(mean) - 0.691; a zero mean gives minus
    // infinity, which LevelOfLoudness maps back to 0.
    return 4.342944819 * std::log(mean) - 0.691;
}
double LevelOfLoudness(double lufs) noexcept {
    // exp(lufs · ln 10 / 20) is 10^(lufs/20): -20 LUFS gives 0.1.
    return std::exp(lufs / (20.0 / std::numbers::ln10));
}

// The meter's ballistics, on plain values: an instant or smoothed attack, an optional hold, then
// the release toward the level.
struct Ballistics {
    double attack, release;
    int holdLength;
    int counter;
    int state; // 0 rising, 1 holding, 2 releasing
    double envelope, maximum;

    // A level above the envelope is approached with the attack coefficient and restarts the cycle.
    // The first level not above it starts the hold count, and release begins on the sample where
    // the count passes holdLength. So holdLength 0 releases on that first sample, and holdLength 2
    // holds two samples and releases on the third.
    [[gnu::always_inline]] void Step(double x) noexcept {
        if (x > envelope) {
            envelope = (envelope - x) * attack + x;
            state = 0;
        } else {
            if (state == 0) {
                counter = 0;
                state = 1;
            }
            if (state == 1) {
                if (++counter > holdLength) {
                    state = 2;
                    envelope = (envelope - x) * release + x;
                }
            } else if (state == 2) {
                envelope = (envelope - x) * release + x;
            }
        }
        // The maximum only grows here; Reset sets it back to 0.
        maximum = std::max(maximum, envelope);
    }
};

// The channel handling of a select chosen once per block (Only: 0 both channels, 1 only A,
// 2 only B): zero the channel that is not measured, or measure the selected one on both sides.
template <int Only> [[gnu::always_inline]] inline void ZeroUnselected(double& x, double& y) noexcept {
    // Only is a template argument, so the choice costs nothing inside the sample loops; Only 0
    // leaves both channels as they are.
    if constexpr (Only == 1) y = 0.0;
    if constexpr (Only == 2) x = 0.0;
}
template <int Only> [[gnu::always_inline]] inline void CopySelected(double& x, double& y) noexcept {
    if constexpr (Only == 1) y = x;
    if constexpr (Only == 2) x = y;
}

// A² + B² (halved on request) of n samples, the channels copied (RMS) or zeroed first.
template <int Only, bool Copy>
void Squares(const double* a, const double* b, int n, bool halve, double* out) noexcept {
    // halve is the window's Halving flag; it turns the sum of the two squares into their mean.
    for (int i = 0; i < n; ++i) {
        double x = a[i], y = b[i];
        if constexpr (Copy)
            CopySelected<Only>(x, y);
        else
            ZeroUnselected<Only>(x, y);
        double v = x * x + y * y;
        if (halve) v *= 0.5;
        out[i] = v;
    }
}

// Two K-weighting stages with the same coefficients stepped together, one in each lane of a
// vector: the lanes see exactly the arithmetic of KWeightingStage::Process, in the same order.
using Lanes = double __attribute__((vector_size(16)));

// Only p's coefficients are loaded, into both lanes, so the pair matches two scalar stages only
// when their coefficients are equal bit for bit, which KWeighting::Fits checks. The two states
// live here from construction until Store.
class StagePair {
public:
    StagePair(const KWeightingStage& p, const KWeightingStage& q) noexcept
        : mB0(Both(p.B0())), mB1(Both(p.B1())), mB2(Both(p.B2())), mA1(Both(p.A1())), mA2(Both(p.A2())) {
        const KWeightingStage::State s = p.GetState();
        const KWeightingStage::State t = q.GetState();
        mX1 = Lanes{s.x1, t.x1};
        mX2 = Lanes{s.x2, t.x2};
        mY1 = Lanes{s.y1, t.y1};
        mY2 = Lanes{s.y2, t.y2};
    }

    [[gnu::always_inline]] Lanes Process(Lanes x) noexcept {
        // The same offsets as KWeightingStage::Process, added at the same points, keep each lane
        // equal to the scalar path.
        const Lanes tiny = {1e-25, 1e-25};
        x += tiny;
        const Lanes y = mB0 * x + mB1 * mX1 + mB2 * mX2 - mA1 * mY1 - mA2 * mY2 + tiny;
        mX2 = mX1;
        mX1 = x;
        mY2 = mY1;
        mY1 = y;
        return y;
    }

    // Until Store the stages' own states are stale; lane 0 goes back to p and lane 1 to q.
    void Store(KWeightingStage& p, KWeightingStage& q) const noexcept {
        p.SetState({mX1[0], mX2[0], mY1[0], mY2[0]});
        q.SetState({mX1[1], mX2[1], mY1[1], mY2[1]});
    }

private:
    static Lanes Both(double v) noexcept { return Lanes{v, v}; }

    const Lanes mB0, mB1, mB2, mA1, mA2;
    Lanes mX1, mX2, mY1, mY2;
};

// Both channels' K-weighting, channel A in lane 0 and B in lane 1 (stage 1 A and B share their
// coefficients, as do the two stages 2).
class KWeighting {
public:
    // Stage 1 of A and B (indices 0 and 2) form one pair and stage 2 (indices 1 and 3) the other;
    // their states are read now and written back only by Store.
    explicit KWeighting(std::array<KWeightingStage, 4>& st) noexcept
        : mStages(st), mFirst(st[0], st[2]), mSecond(st[1], st[3]) {}
    static bool Fits(const std::array<KWeightingStage, 4>& st) noexcept {
        return st[0].SameCoefficients(st[2]) && st[1].SameCoefficients(st[3]);
    }

    // One sample as WeightedSquare below.
    template <int Only>
    [[gnu::always_inline]] double WeightedSquare(double x, double y, bool halve) noexcept {
        // Zeroing again after the filters matters: the tiny offsets make a zero input come out
        // nonzero, and the unmeasured channel must add exactly nothing.
        ZeroUnselected<Only>(x, y);
        const Lanes out = mSecond.Process(mFirst.Process(Lanes{x, y}));
        x = out[0];
        y = out[1];
        ZeroUnselected<Only>(x, y);
        double v = x * x + y * y;
        if (halve) v *= 0.5;
        return v;
    }

    void Store() noexcept {
        mFirst.Store(mStages[0], mStages[2]);
        mSecond.Store(mStages[1], mStages[3]);
    }

private:
    std::array<KWeightingStage, 4>& mStages;
    StagePair mFirst;
    StagePair mSecond;
};

// One sample through both K-weighting stages of each channel: the square sum of the result.
template <int Only>
[[gnu::always_inline]] inline double WeightedSquare(std::array<KWeightingStage, 4>& st, double x, double y,
                                                    bool halve) noexcept {
    ZeroUnselected<Only>(x, y);
    x = st[1].Process(st[0].Process(x));
    y = st[3].Process(st[2].Process(y));
    ZeroUnselected<Only>(x, y);
    double v = x * x + y * y;
    if (halve) v *= 0.5;
    return v;
}

} // namespace

// Starts as the instant code with no window, 0.3 s attack and release at 44100 Hz, and an empty
// held reading.
LevelMeter::LevelMeter() {
    Configure(0.0, 0.3, 0.0, 0.3, 0.0, 44100.0, kCodeInstant, 0.0);
    mHeld.Clear();
}

// RMS averages over 0.6 s and shows 3 dB up. Momentary and short-term loudness average over 0.4 s
// and 3 s. VU uses a 0.27 s filter and shows 18 dB up. Any other type is peak with a 0.3 s
// release. No mode has an attack time, so rises are immediate.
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
    // On every mode change the held reading gets 3 s worth of samples as its third timing value
    // and is cleared.
    mHeld.SetTiming(0.0, 0.0, static_cast<int>(3.0 * fs));
    mHeld.Clear();
}

// Window length in samples of the windowed modes; VU, peak and any other type give 0.
int LevelMeter::WindowSamples(int type, double fs) noexcept {
    switch (type) {
    case kRms:
        return MeanSquareWindow::LengthFor(0.6, fs);
    case kEbuMomentary:
        return MeanSquareWindow::LengthFor(0.4, fs);
    case kEbuShortTerm:
        return MeanSquareWindow::LengthFor(3.0, fs);
    default:
        return 0;
    }
}

void LevelMeter::Configure(double windowSeconds, double attackSeconds, double holdSeconds,
                           double releaseSeconds, double offsetDb, double fs, int code, double delayMs) {
    mCode = code;
    // The windows' settings when the code does not use them; their storage only where it does.
    mWindow.Setup(0.4, 0.75, fs, false, false);
    mAverage.Setup(0.3, 0.75, fs, false, false);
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
    // The overlap is 1 - 100 ms / window: 0.4 s gives 0.75, and 3 s gives about 0.967.
    case kCodeLoudnessMomentary:
    case kCodeLoudnessShortTerm:
        // A new mean every 100 ms.
        mWindow.Setup(windowSeconds, 1.0 - 100.0 / (windowSeconds * 1000.0), fs, false);
        break;
    case kCodeVu:
        mVu.Setup(windowSeconds, 0.0, fs);
        break;
    case kCodeAverage:
        // Average and fast VU shrink the distance by a factor 345 over the attack and release
        // times, where the other codes use 10.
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

    // Truncated to whole samples: 0.5 s at 44100 Hz gives 22050.
    mHoldLength = static_cast<int>(holdSeconds * fs);

    // All four stages are designed whatever the code; equal designs for A and B let the paired
    // lane path be taken in MeasureChunk.
    mStages[0].Design(KWeightingStage::kShelf, fs);
    mStages[1].Design(KWeightingStage::kHighPass, fs);
    mStages[2].Design(KWeightingStage::kShelf, fs);
    mStages[3].Design(KWeightingStage::kHighPass, fs);

    // RMS's offset of -3 gives a gain of 10^(3/20) ≈ 1.413 and VU's -18 about 7.94; an offset that
    // is not above kFloorDb gives gain 0.
    mDisplayGain.Set(-offsetDb > kFloorDb ? std::pow(10.0, -offsetDb / 20.0) : 0.0);
    mDisplayOffset.Set(-offsetDb);

    // Delays of up to one second, each holding just the samples it delays.
    const int delay = std::clamp(static_cast<int>(delayMs / 1000.0 * fs), 0, std::max(1, static_cast<int>(fs)));
    for (DelayLine& d : mDelays) d.Prepare(delay);

    // The new design starts from silence; the held reading is cleared only where SetMode or the
    // constructor does it.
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

// The relaxed load lets the usual no-request case skip the exchange. The exchange clears the flag,
// so each request causes one reset, which also clears the held reading.
void LevelMeter::TakeResetRequest() noexcept {
    if (mResetRequested.load(std::memory_order_relaxed) && mResetRequested.exchange(false)) {
        Reset();
        mHeld.Clear();
    }
}

void LevelMeter::Process(double a, double b, int select) noexcept {
    TakeResetRequest();
    ApplyBallistics(MeasureSample(a, b, select));
}

double LevelMeter::MeasureSample(double a, double b, int select) noexcept {
    // A delay prepared with length 0 is skipped.
    if (mDelays[0].Length() != 0) a = mDelays[0].Process(a);
    if (mDelays[1].Length() != 0) b = mDelays[1].Process(b);

    // Left and Mid measure channel A only, Right and Side channel B only; any other select
    // measures both.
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
        // The channels are zeroed before and after weighting, for the same reason as in
        // KWeighting::WeightedSquare.
        zeroUnselected();
        a = mStages[1].Process(mStages[0].Process(a));
        b = mStages[3].Process(mStages[2].Process(b));
        zeroUnselected();
        mWindow.Process(a, b);
        // The window's mean of the weighted squares becomes loudness, kept in the window, and then
        // a linear level for the ballistics.
        const double loudness = LoudnessOf(mWindow.Mean());
        mWindow.SetLoudnessDb(loudness);
        level = LevelOfLoudness(loudness);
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
        // The mean absolute value is scaled by pi/2, so a full-scale sine on both channels (mean
        // absolute value 2/pi) reads 1.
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
        // Peak is the larger absolute sample of the measured channels.
        level = std::max(std::fabs(a), std::fabs(b));
        break;
    }
    return level;
}

// Holds one chunk's ballistics state and both holds in locals. It is built after the chunk is
// measured and stored once the chunk is done; until Store the meter's own fields are stale.
class LevelMeter::Follower {
public:
    Follower(LevelMeter& meter, PeakHold& clip) noexcept
        : mMeter(meter), mBallistics{meter.mAttack,      meter.mRelease,         meter.mHoldLength,
                                     meter.mHoldCounter, meter.mBallisticsState, meter.mEnvelope,
                                     meter.mMaximum},
          mGain(meter.mDisplayGain.Get()), mHeld(meter.mHeld), mClip(clip) {}

    // The ballistics on one level; returns the displayed level (reading × display gain).
    [[gnu::always_inline]] double Step(double level) noexcept {
        // The display gain is read once per chunk; the reading stored later is the envelope
        // without it.
        mBallistics.Step(level);
        return mBallistics.envelope * mGain;
    }
    // The held reading and the clip hold over the displayed levels of n steps.
    void Hold(const double* shown, int n) noexcept {
        mHeld.StepBlock(n, [shown](int i) { return shown[i]; });
        // The clip hold sees 1 wherever the displayed level exceeds 1 and 0 elsewhere.
        mClip.StepBlock(n, [shown](int i) { return shown[i] > 1.0 ? 1.0 : 0.0; });
    }

    void Store() noexcept {
        mMeter.mHoldCounter = mBallistics.counter;
        mMeter.mBallisticsState = mBallistics.state;
        mMeter.mEnvelope = mBallistics.envelope;
        mMeter.mMaximum = mBallistics.maximum;
        mMeter.mReading.Set(mBallistics.envelope);
        mHeld.Store();
        mClip.Store();
    }

private:
    LevelMeter& mMeter;
    Ballistics mBallistics;
    const double mGain;
    PeakHoldRun mHeld;
    PeakHoldRun mClip;
};

void LevelMeter::ProcessBlock(const double* a, const double* b, int n, int select, PeakHold& clip) noexcept {
    // An empty block returns before a pending reset is taken.
    if (n <= 0) return;
    TakeResetRequest();
    double level[kChunk];
    for (int done = 0; done < n; done += kChunk) {
        const int m = std::min(kChunk, n - done);
        // The chunk is measured first. Then the ballistics turn each level into its displayed
        // value in place, before the holds read the buffer.
        MeasureChunk(a + done, b + done, m, select, level);
        Follower follow(*this, clip);
        for (int i = 0; i < m; ++i) level[i] = follow.Step(level[i]);
        follow.Hold(level, m);
        follow.Store();
    }
}

void LevelMeter::ProcessBlockPair(LevelMeter& first, const double* a1, const double* b1, int select1,
                                  PeakHold& clip1, LevelMeter& second, const double* a2, const double* b2,
                                  int select2, PeakHold& clip2, int n) noexcept {
    if (n <= 0) return;
    // Interleaving needs two separate meters with four separate holds; otherwise the two take
    // turns sample by sample.
    const PeakHold* holds[4] = {&first.mHeld, &clip1, &second.mHeld, &clip2};
    // Both meters must differ and no two of the four holds may be the same object. Otherwise each
    // sample runs through the first meter and then the second as one-sample blocks, so shared
    // state sees the updates in order.
    bool separate = &first != &second;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) separate = separate && holds[i] != holds[j];
    if (!separate) {
        for (int i = 0; i < n; ++i) {
            first.ProcessBlock(a1 + i, b1 + i, 1, select1, clip1);
            second.ProcessBlock(a2 + i, b2 + i, 1, select2, clip2);
        }
        return;
    }
    first.TakeResetRequest();
    second.TakeResetRequest();
    // Only the combinations (0,0) and (1,2) get a paired measurement; the others measure each
    // meter on its own.
    const int only1 = OnlyOf(select1);
    const int only2 = OnlyOf(select2);
    double level1[kChunk];
    double level2[kChunk];
    for (int done = 0; done < n; done += kChunk) {
        const int m = std::min(kChunk, n - done);
        if (only1 == 0 && only2 == 0)
            MeasureChunkPair<0, 0>(first, a1 + done, b1 + done, second, a2 + done, b2 + done, m, select1,
                                   select2, level1, level2);
        else if (only1 == 1 && only2 == 2)
            MeasureChunkPair<1, 2>(first, a1 + done, b1 + done, second, a2 + done, b2 + done, m, select1,
                                   select2, level1, level2);
        else {
            first.MeasureChunk(a1 + done, b1 + done, m, select1, level1);
            second.MeasureChunk(a2 + done, b2 + done, m, select2, level2);
        }
        Follower follow1(first, clip1);
        Follower follow2(second, clip2);
        // Two independent recursions side by side.
        for (int i = 0; i < m; ++i) {
            level1[i] = follow1.Step(level1[i]);
            level2[i] = follow2.Step(level2[i]);
        }
        follow1.Hold(level1, m);
        follow2.Hold(level2, m);
        follow1.Store();
        follow2.Store();
    }
}

void LevelMeter::MeasureChunk(const double* a, const double* b, int n, int select, double* level) noexcept {
    const int only = OnlyOf(select);
    if (only == 1)
        MeasureChunk<1>(a, b, n, select, level);
    else if (only == 2)
        MeasureChunk<2>(a, b, n, select, level);
    else
        MeasureChunk<0>(a, b, n, select, level);
}

template <int Only>
void LevelMeter::MeasureChunk(const double* a, const double* b, int n, int select, double* level) noexcept {
    // Any input delay sends the chunk to the per-sample default path, where MeasureSample runs the
    // delays.
    const int code = (mDelays[0].Length() != 0 || mDelays[1].Length() != 0) ? -1 : mCode;
    switch (code) {
    case kCodePeak:
        for (int i = 0; i < n; ++i) {
            double x = a[i], y = b[i];
            ZeroUnselected<Only>(x, y);
            level[i] = std::max(std::fabs(x), std::fabs(y));
        }
        break;
    case kCodeInstant:
        // Instant squares the zeroed channels, halves them where the window halves, averages them
        // in place and takes the square root.
        Squares<Only, false>(a, b, n, mWindow.Halving(), level);
        mWindow.ProcessValues(level, level, n);
        for (int i = 0; i < n; ++i) level[i] = std::sqrt(level[i]);
        break;
    case kCodeRms:
        // RMS does the same with the selected channel copied to both sides.
        Squares<Only, true>(a, b, n, mWindow.Halving(), level);
        mWindow.ProcessValues(level, level, n);
        for (int i = 0; i < n; ++i) level[i] = std::sqrt(level[i]);
        break;
    case kCodeLoudnessMomentary:
    case kCodeLoudnessShortTerm: {
        // The stage states stay in registers for the chunk.
        const bool halve = mWindow.Halving();
        // Equal coefficients let A and B share vector lanes; otherwise the four stages are copied
        // to locals and written back.
        if (KWeighting::Fits(mStages)) {
            KWeighting weighting(mStages);
            for (int i = 0; i < n; ++i) level[i] = weighting.WeightedSquare<Only>(a[i], b[i], halve);
            weighting.Store();
        } else {
            std::array<KWeightingStage, 4> st = mStages;
            for (int i = 0; i < n; ++i) level[i] = WeightedSquare<Only>(st, a[i], b[i], halve);
            mStages = st;
        }
        mWindow.ProcessValues(level, level, n);
        LoudnessLevels(level, n);
        break;
    }
    case kCodeVu: {
        // The VU filter runs on a local copy that is written back after the loop.
        VuFilter vu = mVu;
        for (int i = 0; i < n; ++i) {
            double x = a[i], y = b[i];
            CopySelected<Only>(x, y);
            vu.Process(x, y);
            level[i] = vu.Level();
        }
        mVu = vu;
        break;
    }
    // Average and fast VU also come here, as do all codes when a delay is set.
    default: // input delays, the codes no mode selects
        for (int i = 0; i < n; ++i) level[i] = MeasureSample(a[i], b[i], select);
        break;
    }
}

template <int Only1, int Only2>
void LevelMeter::MeasureChunkPair(LevelMeter& p, const double* a1, const double* b1, LevelMeter& q,
                                  const double* a2, const double* b2, int n, int select1, int select2,
                                  double* level1, double* level2) noexcept {
    // The VU filters of the two meters run side by side (each waits on its own output every sample);
    // the other modes as for one meter.
    const bool delays = p.mDelays[0].Length() != 0 || p.mDelays[1].Length() != 0 ||
                        q.mDelays[0].Length() != 0 || q.mDelays[1].Length() != 0;
    // Pairing applies only to VU: both meters must use it and neither may delay; otherwise each
    // meter measures alone with its own Only.
    const int code = delays || p.mCode != q.mCode ? -1 : p.mCode;
    switch (code) {
    case kCodeVu: {
        VuFilter vu1 = p.mVu;
        VuFilter vu2 = q.mVu;
        for (int i = 0; i < n; ++i) {
            double x1 = a1[i], y1 = b1[i];
            double x2 = a2[i], y2 = b2[i];
            CopySelected<Only1>(x1, y1);
            CopySelected<Only2>(x2, y2);
            vu1.Process(x1, y1);
            vu2.Process(x2, y2);
            level1[i] = vu1.Level();
            level2[i] = vu2.Level();
        }
        p.mVu = vu1;
        q.mVu = vu2;
        break;
    }
    default:
        p.MeasureChunk<Only1>(a1, b1, n, select1, level1);
        q.MeasureChunk<Only2>(a2, b2, n, select2, level2);
        break;
    }
}

void LevelMeter::LoudnessLevels(double* level, int n) noexcept {
    // The mean changes only every 100 ms (every sample until the window has filled once): the
    // loudness of an unchanged mean is the same, so it is worked out only when the mean changes.
    double mean = level[0];
    // The first mean seeds the cache; every chunk here has at least one sample.
    double loudness = LoudnessOf(mean);
    double shown = LevelOfLoudness(loudness);
    for (int i = 0; i < n; ++i) {
        // Means are compared bit for bit, so the loudness is worked out again only when the
        // window's result changes. E.g. a 3 s window at 48 kHz stepping every 100 ms recomputes
        // about once per 4800 samples.
        if (std::bit_cast<std::uint64_t>(level[i]) != std::bit_cast<std::uint64_t>(mean)) {
            mean = level[i];
            loudness = LoudnessOf(mean);
            shown = LevelOfLoudness(loudness);
        }
        level[i] = shown;
    }
    // The window keeps the chunk's last loudness, as MeasureSample leaves it after each sample.
    mWindow.SetLoudnessDb(loudness);
}

void LevelMeter::ApplyBallistics(double x) noexcept {
    // Runs the same Ballistics step as Follower on one level, and writes the state and the
    // unscaled reading straight back.
    Ballistics bal{mAttack, mRelease, mHoldLength, mHoldCounter, mBallisticsState, mEnvelope, mMaximum};
    bal.Step(x);
    mHoldCounter = bal.counter;
    mBallisticsState = bal.state;
    mEnvelope = bal.envelope;
    mMaximum = bal.maximum;
    mReading.Set(bal.envelope);
}
