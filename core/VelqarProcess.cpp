// The audio block: dry copy, input meters, the eight bands (directly or between the converters),
// mix, bypass crossfade, listen filter, loudness matching, analyser frames, output gain, output
// meters, delta monitoring and the editor's refresh flags.

#include "core/HostIdentification.h"
#include "core/Velqar.h"
#include "core/dsp/MainMeterFeed.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>

namespace {

constexpr double kDbToGain = 0.11512925464970228; // ln(10) / 20

// Analyser samples of a channel pair by "Analyzer Mode" (0 "All" and 3 "Mid" the mean, 1 "Left",
// 2 "Right", 4 "Side" half the difference), a run at a time with the mode chosen once.
template <int Mode> void RouteAnalyserRun(float* to, const double* l, const double* r, int n) noexcept {
    for (int i = 0; i < n; ++i) {
        if constexpr (Mode == 1)
            to[i] = static_cast<float>(l[i]);
        else if constexpr (Mode == 2)
            to[i] = static_cast<float>(r[i]);
        else if constexpr (Mode == 4)
            to[i] = static_cast<float>((l[i] - r[i]) * 0.5);
        else
            to[i] = static_cast<float>((l[i] + r[i]) * 0.5);
    }
}

void RouteAnalyserRun(int mode, float* to, const double* l, const double* r, int n) noexcept {
    switch (mode) {
    case 1:
        RouteAnalyserRun<1>(to, l, r, n);
        break;
    case 2:
        RouteAnalyserRun<2>(to, l, r, n);
        break;
    case 4:
        RouteAnalyserRun<4>(to, l, r, n);
        break;
    default:
        RouteAnalyserRun<0>(to, l, r, n);
        break;
    }
}

// The main meters over a block: the input, delayed by the latency first (when there is one), and,
// when given, the output in the same pass.
void FeedMainMeters(MainMeters& meters, std::array<DelayLine, 2>& delay, int meterMode, const double* inLeft,
                    const double* inRight, const double* outLeft, const double* outRight, int n) noexcept {
    auto feed = [&](const double* l, const double* r, int offset, int count) {
        if (outLeft)
            meters.FeedBlock(meterMode, l, r, outLeft + offset, outRight + offset, count);
        else
            meters.FeedInputBlock(meterMode, l, r, count);
    };
    if (delay[0].Length() == 0 && delay[1].Length() == 0) {
        feed(inLeft, inRight, 0, n);
        return;
    }
    constexpr int kPiece = 512; // samples per step on the stack
    double l[kPiece];
    double r[kPiece];
    for (int done = 0; done < n; done += kPiece) {
        const int count = std::min(kPiece, n - done);
        for (int i = 0; i < count; ++i) l[i] = delay[0].Process(inLeft[done + i]);
        for (int i = 0; i < count; ++i) r[i] = delay[1].Process(inRight[done + i]);
        feed(l, r, done, count);
    }
}

// Samples smaller than the smallest normal 32-bit float become silence. Hosts keep 64-bit output
// as floats too, and the tail of a decaying filter or converter passes through numbers that are
// subnormal as floats long before they are as doubles.
void SilenceBelowFloatRange(double* x, int n) noexcept {
    constexpr double kSmallestNormalFloat = static_cast<double>(FLT_MIN);
    for (int i = 0; i < n; ++i) x[i] = std::fabs(x[i]) < kSmallestNormalFloat ? 0.0 : x[i];
}

// Whether every sample is a finite number (x - x is 0 for those, NaN for infinities and NaN).
bool AllFinite(const double* x, int n) noexcept {
    double check = 0.0;
    for (int i = 0; i < n; ++i) check += x[i] - x[i];
    return check == 0.0;
}

// A copy in which samples that are not finite numbers are silence.
void CopyFinite(const double* from, double* to, int n) noexcept {
    for (int i = 0; i < n; ++i) to[i] = std::isfinite(from[i]) ? from[i] : 0.0;
}

// One band's settings for a block.
struct BandRun {
    BandProcessor* band;
    int channelMode;
    bool isStatic, soloListen, sideChain, detectorFilter;
};

struct BandLoopIo {
    const double *mainL, *mainR, *sideL, *sideR;
    double *outL, *outR;
};

// The band loop band-major: a band at a sample needs only the band before it at that sample and
// its own state, so each band runs over a stretch of samples before the next band takes the
// stretch, in band order. The block goes in pieces with their inputs copied first (the host may
// process in place); the samples that the settled bypass passes through split a piece into the
// stretches on which the bands run. Returns the crossfade state after the block.
double RunBandsBandMajor(const BandRun* runs, int nRuns, ListenFilter* listen, const BandLoopIo& io, int n,
                         bool bypass, double target, double c, double f, double mix, bool listening,
                         Velqar::BandLoopScratch& scratch) noexcept {
    constexpr int kPiece = Velqar::BandLoopScratch::kPiece;
    double* const l = scratch.left.data();
    double* const r = scratch.right.data();
    double* const sl = scratch.sideLeft.data();
    double* const sr = scratch.sideRight.data();
    double* const x = scratch.x.data();
    double* const y = scratch.y.data();
    double* const fade = scratch.fade.data();
    bool* const skip = scratch.skip.data();
    bool* const crossfading = scratch.crossfading.data();
    bool sideChain = false;
    for (int k = 0; k < nRuns; ++k) sideChain = sideChain || runs[k].sideChain;

    for (int done = 0; done < n;) {
        const int m = std::min(kPiece, n - done);
        for (int i = 0; i < m; ++i) {
            l[i] = io.mainL[done + i];
            r[i] = io.mainR[done + i];
        }
        if (sideChain) {
            for (int i = 0; i < m; ++i) {
                sl[i] = io.sideL[done + i];
                sr[i] = io.sideR[done + i];
            }
        }
        for (int i = 0; i < m; ++i) {
            f = (f - target) * c + target;
            fade[i] = f;
            crossfading[i] = f > 0.0001 && f < 0.9999;
            skip[i] = !crossfading[i] && bypass;
        }
        if (listening) {
            for (int i = 0; i < m; ++i) {
                if (skip[i]) continue;
                x[i] = listen[0].Process(l[i]);
                y[i] = listen[1].Process(r[i]);
            }
        } else {
            for (int i = 0; i < m; ++i) {
                x[i] = l[i];
                y[i] = r[i];
            }
            for (int from = 0; from < m;) {
                if (skip[from]) {
                    ++from;
                    continue;
                }
                int to = from + 1;
                while (to < m && !skip[to]) ++to;
                for (int k = 0; k < nRuns; ++k) {
                    const BandRun& run = runs[k];
                    run.band->ProcessBlock(x + from, y + from, run.sideChain ? sl + from : nullptr,
                                           run.sideChain ? sr + from : nullptr, to - from, run.channelMode,
                                           run.isStatic, run.soloListen, run.detectorFilter);
                }
                for (int i = from; i < to; ++i) {
                    x[i] = (1.0 - mix) * l[i] + mix * x[i];
                    y[i] = (1.0 - mix) * r[i] + mix * y[i];
                }
                from = to;
            }
        }
        for (int i = 0; i < m; ++i) {
            double xo = l[i], yo = r[i];
            if (!skip[i]) {
                xo = x[i];
                yo = y[i];
                if (crossfading[i]) {
                    xo = (1.0 - fade[i]) * xo + fade[i] * l[i];
                    yo = (1.0 - fade[i]) * yo + fade[i] * r[i];
                }
            }
            io.outL[done + i] = xo;
            io.outR[done + i] = yo;
        }
        done += m;
    }
    return f;
}
} // namespace

void Velqar::ProcessAudioBlock(double** inputs, double** outputs, int nFrames) {
    // A writer holding the engine (a reset, meter storage that grows) replaces storage the block
    // would use: the block outputs silence and leaves every part of the engine as it is.
    if (!mEngineGate.EnterBlock()) {
        mAudioWorkSeen |= kBlockLeftSilent;
        const int givenOut = outputs ? MaxNChannels(iplug::kOutput) : 0;
        for (int k = 0; k < givenOut; ++k)
            if (outputs[k]) std::fill(outputs[k], outputs[k] + std::max(nFrames, 0), 0.0);
        return;
    }
    mInsideBlock = true;
    struct LeaveBlock {
        Velqar& plug;
        ~LeaveBlock() {
            plug.mInsideBlock = false;
            plug.mEngineGate.LeaveBlock();
        }
    } leave{*this};
    if (mBlockThread.load(std::memory_order_relaxed) != std::this_thread::get_id())
        mBlockThread.store(std::this_thread::get_id());
    // What other threads asked of the engine since the last block, before any sample.
    if (mEngineWork.load(std::memory_order_relaxed) != 0) {
        const uint32_t work = mEngineWork.exchange(0);
        mAudioWorkSeen |= work;
        ApplyEngineWork(work);
    }

    if (GetHostCode() == kHostProTools && PendingLatency() != GetLatency()) SetLatency(PendingLatency());

    // Nothing has played since the reset, so there is nothing to fade from: the crossfade starts at
    // its target, and a bypass set after the reset (a host applying a state or its settings once
    // processing is set up) is dry from the first sample. Changes after this block fade.
    if (mAwaitingFirstBlock && nFrames > 0) {
        mBypassState = BypassRequested() ? 1.0 : 0.0;
        mAwaitingFirstBlock = false;
    }

    const int nIn = std::clamp(NInChansConnected(), 0, 4);
    const int nOut = std::clamp(NOutChansConnected(), 0, 2);
    const int givenIn = inputs ? MaxNChannels(iplug::kInput) : 0;
    const int givenOut = outputs ? MaxNChannels(iplug::kOutput) : 0;

    // Blocks longer than the block size set up run in pieces; channels the host did not hand
    // over read as silence and write into scratch.
    const int total = std::max(nFrames, 0);
    const int piece = mDryBuffer.Frames();
    int done = 0;
    do {
        const int n = std::min(piece, total - done);
        const double* in[4];
        double* out[2];
        for (int k = 0; k < 4; ++k) in[k] = k < givenIn && inputs[k] ? inputs[k] + done : mSilence.data();
        // Samples that are not finite numbers enter as silence: no filter, meter or converter
        // ever holds one.
        for (int k = 0; k < 4; ++k) {
            if (in[k] == mSilence.data() || AllFinite(in[k], n)) continue;
            CopyFinite(in[k], mFiniteInput.Channel(k), n);
            in[k] = mFiniteInput.Channel(k);
        }
        for (int k = 0; k < 2; ++k)
            out[k] = k < givenOut && outputs[k] ? outputs[k] + done : mOutputScratch.Channel(k);
        ProcessChunk(in, out, n, nIn, nOut);
        done += n;
    } while (done < total);
}

void Velqar::ProcessChunk(const double* const* in, double* const* out, int n, int nIn, int nOut) {
    double* const* dry = mDryBuffer.Pointers();

    // Dry copy; channels the host did not give read as silence. Only the first two channels are
    // ever read without a connected input behind them (the side-chain channels 3 and 4 are
    // read only when connected), so only those are cleared.
    CopyChannelBuffers(in, dry, n, nIn, 0);
    ClearChannelBuffers(dry + nIn, n, std::max(0, 2 - nIn));

    // Input meters, delayed by the latency so that they line up with the output. The right
    // channel is the second main input only when the main input is stereo. The dry copy keeps
    // the input, so the input meters normally run together with the output meters at the end;
    // without a connected input, the first input pointer is metered now, before the bands may
    // write over it.
    const bool mainStereo = nIn >= 2 && nOut >= 2;
    const int meterMode = mSettings.mainMeterChannelMode;
    MainMeters meters{mMeter1, mMeter2, mClipHold1, mClipHold2};
    const bool inputMetersWithOutput = nIn >= 1;
    if (!inputMetersWithOutput)
        FeedMainMeters(meters, mInputMeterDelay, meterMode, in[0], mSilence.data(), nullptr, nullptr, n);

    // Bands, at the host rate or between the converters.
    if (mOversampler.Factor() <= 1) {
        ProcessBands(in, out, n, nIn, nOut);
    } else {
        const double* up[4] = {mSilence.data(), mSilence.data(), mSilence.data(), mSilence.data()};
        int upCount = 0;
        for (int k = 0; k < nIn; ++k) {
            upCount = mOversampler.UpConvert(k, in[k], n);
            if (upCount > 0) up[k] = mOversampler.UpOutput(k);
        }
        upCount = std::clamp(upCount, 0, mOversampler.MaxOversampledLength());
        double* oversampled[2] = {mOversampler.OutputBuffer(0), mOversampler.OutputBuffer(1)};
        ProcessBands(up, oversampled, upCount, nIn, nOut);
        int downCount = 0;
        for (int k = 0; k < nOut; ++k) downCount = mOversampler.DownConvert(k, upCount);
        if (downCount != n) {
            // Not a full block back (no connected output): silence.
            ClearChannelBuffers(out, n, 2);
        } else {
            for (int k = 0; k < nOut; ++k) CopyChannelBuffer(mOversampler.DownOutput(k), out[k], n, 0);
        }
    }

    // Loudness matching against the dry input.
    const bool mono = std::min(nIn, nOut) < 2;
    if (mLoudnessMatcher.CurrentMode() == LoudnessMatcher::kOff) {
        // Off, the matcher gives its fixed gain whatever the signal: once per block does.
        const double g = mLoudnessMatcher.Process(0.0, 0.0, 0.0, 0.0, true);
        if (g != 1.0) {
            for (int i = 0; i < n; ++i) out[0][i] *= g;
            if (!mono)
                for (int i = 0; i < n; ++i) out[1][i] *= g;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const double g = mLoudnessMatcher.Process(dry[0][i], mono ? 0.0 : dry[1][i], out[0][i],
                                                      mono ? 0.0 : out[1][i], true);
            out[0][i] *= g;
            if (!mono) out[1][i] *= g;
        }
    }

    FeedAnalyser(out, n, nIn, nOut, AnyBandUsesSideChain());

    // Output gain (none while listening).
    const double gainDb = mSettings.outputGain;
    double gain = gainDb > -144.0 ? std::exp(gainDb * kDbToGain) : 0.0;
    if (mListening.load(std::memory_order_relaxed)) gain = 1.0;
    if (gain != 1.0) {
        for (int i = 0; i < n; ++i) out[0][i] *= gain;
        if (nOut >= 2)
            for (int i = 0; i < n; ++i) out[1][i] *= gain;
    }

    const double* outRight = nOut >= 2 ? out[1] : mSilence.data();
    if (inputMetersWithOutput)
        FeedMainMeters(meters, mInputMeterDelay, meterMode, dry[0], mainStereo ? dry[1] : mSilence.data(),
                       out[0], outRight, n);
    else
        meters.FeedOutputBlock(meterMode, out[0], outRight, n);

    // Delta: what the processing removed or added, against the dry input delayed by the latency.
    // The dry copy keeps it right when the host processes in place.
    if (mSettings.monitorDelta > 0) {
        for (int i = 0; i < n; ++i) out[0][i] = mDeltaDelay[0].Process(dry[0][i]) - out[0][i];
        if (nOut >= 2)
            for (int i = 0; i < n; ++i) out[1][i] = mDeltaDelay[1].Process(dry[1][i]) - out[1][i];
    }

    // Whatever wrote the output last (bands, mix, bypass, loudness matching, output gain, delta),
    // nothing leaves too small for a float.
    SilenceBelowFloatRange(out[0], n);
    if (nOut >= 2) SilenceBelowFloatRange(out[1], n);

    UpdateRefreshTimers(n);
}

void Velqar::UpdateRefreshTimers(int n) {
    if (!IsEditorOpen()) return;
    mRefreshCounter[0] += n;
    if (mRefreshCounter[0] >= mRefreshPeriod[0]) {
        mRefreshCounter[0] %= mRefreshPeriod[0];
        mMeterRefreshFlag.store(true, std::memory_order_release);
    }
    mRefreshCounter[1] += n;
    if (mRefreshCounter[1] >= mRefreshPeriod[1]) {
        mRefreshCounter[1] %= mRefreshPeriod[1];
        mIndicatorRefreshFlag.store(true, std::memory_order_release);
    }
}

bool Velqar::AnyBandUsesSideChain() const {
    return std::any_of(mSettings.bandExtSC.begin(), mSettings.bandExtSC.end(),
                       [](const SharedValue<int>& v) { return v.Get() > 1; });
}

Velqar::BandRouting Velqar::RouteBandChannels(bool sideChainInUse, int nIn, int nOut) {
    const bool monoOut = nOut == 1;
    if (!sideChainInUse) {
        if (nIn >= 2 && nIn <= 4 && nOut == 2) return {0, 1, 0, 1, monoOut};
        return {0, 0, 0, 0, monoOut};
    }
    if (nIn == 1 && nOut == 1) return {0, 0, 0, 0, monoOut};
    if (nIn == 2 && nOut == 1) return {0, 0, 1, 1, monoOut};
    if (nIn == 2 && nOut == 2) return {0, 1, 0, 1, monoOut};
    if (nIn == 3 && nOut == 1) return {0, 0, 1, 2, monoOut};
    if (nIn == 3 && nOut == 2) return {0, 1, 2, 2, monoOut};
    if (nIn == 4 && nOut == 2) return {0, 1, 2, 3, monoOut};
    return {0, 1, 0, 1, monoOut};
}

void Velqar::ProcessBands(const double* const* in, double* const* out, int n, int nIn, int nOut) {
    const BandRouting route = RouteBandChannels(AnyBandUsesSideChain(), nIn, nOut);
    const double* mainL = in[route.mainL];
    const double* mainR = in[route.mainR];
    const double* sideL = in[route.sideL];
    const double* sideR = in[route.sideR];
    double* outL = out[0];
    double* outR = route.monoOutput ? out[0] : out[1];

    const VelqarSettings& s = mSettings;
    const bool bypass = BypassRequested();
    const double target = bypass ? 1.0 : 0.0;
    const double mix = s.mix / 100.0;
    const bool monitorDelta = s.monitorDelta != 0;
    const bool listening = mListening.load(std::memory_order_relaxed);

    // The band settings of this block.
    using Run = BandRun;
    std::array<Run, kNumBands> runs{};
    int nRuns = 0;
    const bool anySolo = std::any_of(s.bandSolo.begin(), s.bandSolo.end(),
                                     [](const SharedValue<int>& v) { return v.Get() != 0; });
    for (std::size_t b = 0; b < kNumBands; ++b) {
        const int active = s.bandActive[b];
        const int solo = s.bandSolo[b];
        if (active <= 0 || (anySolo && solo <= 0)) continue;
        const int extSC = s.bandExtSC[b];
        runs[static_cast<std::size_t>(nRuns++)] = {&mAudioBands[b], s.bandChannelMode[b],
                                                   active == 1,     solo > 0 && !monitorDelta,
                                                   extSC >= 2,      extSC == 0 || extSC == 2};
    }

    double f = mBypassState;
    const double c = mBypassCoefficient;
    if (nRuns == 0 && !listening && !bypass && mix == 1.0 && f == 0.0) {
        // Nothing runs and nothing fades: the loop below would give the input unchanged. Whole
        // channels are copied where the order of the copies cannot matter: with one output the
        // right input is what remains; otherwise a copy must not overwrite the other input first.
        if (outL == outR) {
            CopyChannelBuffer(mainR, outL, n, 0);
        } else if (outL != mainR || mainL == mainR) {
            CopyChannelBuffer(mainL, outL, n, 0);
            CopyChannelBuffer(mainR, outR, n, 0);
        } else if (outR != mainL) {
            CopyChannelBuffer(mainR, outR, n, 0);
            CopyChannelBuffer(mainL, outL, n, 0);
        } else {
            for (int i = 0; i < n; ++i) {
                const double l = mainL[i];
                const double r = mainR[i];
                outL[i] = l;
                outR[i] = r;
            }
        }
        return;
    }
    if (!mBandLoopSampleMajor) {
        const BandLoopIo io{mainL, mainR, sideL, sideR, outL, outR};
        mBypassState = RunBandsBandMajor(runs.data(), nRuns, mListenFilters.data(), io, n, bypass, target, c,
                                         f, mix, listening, mBandLoopScratch);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const double l = mainL[i];
        const double r = mainR[i];
        f = (f - target) * c + target;
        const bool crossfading = f > 0.0001 && f < 0.9999;
        if (!crossfading && bypass) {
            outL[i] = l;
            outR[i] = r;
            continue;
        }
        double x, y;
        if (listening) {
            x = mListenFilters[0].Process(l);
            y = mListenFilters[1].Process(r);
        } else {
            x = l;
            y = r;
            for (int k = 0; k < nRuns; ++k) {
                const Run& run = runs[static_cast<std::size_t>(k)];
                const double detL = run.sideChain ? sideL[i] : x;
                const double detR = run.sideChain ? sideR[i] : y;
                run.band->ProcessSample(x, y, detL, detR, run.channelMode, run.isStatic, run.soloListen,
                                        run.detectorFilter);
                x = run.band->OutputA();
                y = run.band->OutputB();
            }
            x = (1.0 - mix) * l + mix * x;
            y = (1.0 - mix) * r + mix * y;
        }
        if (crossfading) {
            x = (1.0 - f) * x + f * l;
            y = (1.0 - f) * y + f * r;
        }
        outL[i] = x;
        outR[i] = y;
    }
    mBypassState = f;
}

void Velqar::FeedAnalyser(const double* const* out, int n, int nIn, int nOut, bool sideChainInUse) {
    const VelqarSettings& s = mSettings;
    if (s.hold == 1 || GetRenderingOffline() || GetBypassed() || s.filterBypass > 0 || !EditorExists()) {
        mSpectrumQueue.DiscardAll();
        return;
    }
    const double* const* dry = mDryBuffer.Pointers();
    const bool stereoIn = nIn >= 2 && nIn <= 4 && nOut == 2;
    const double* a = dry[0];
    const double* b = stereoIn ? dry[1] : dry[0];
    const double* c = out[0];
    const double* d = nOut != 1 ? out[1] : out[0];
    // Channel 1: the dry side chain when a band listens to it, else the main input.
    const BandRouting route = RouteBandChannels(sideChainInUse, nIn, nOut);
    const double* sideL = sideChainInUse ? dry[route.sideL] : a;
    const double* sideR = sideChainInUse ? dry[route.sideR] : b;

    const int mode = s.analyzerMode;
    const double rate = mSampleRate;
    SpectrumDataFrame& frame = mSpectrumQueue.FillFrame();
    int count = mSpectrumQueue.FillCount();
    // A full frame is sent when another sample follows; the samples go in a run at a time.
    for (int i = 0; i < n;) {
        if (count >= SpectrumDataFrame::kSamples) {
            frame.Complete(rate);
            mSpectrumQueue.Push(frame); // dropped when the queue is full
            count = 0;
        }
        const int run = std::min(n - i, SpectrumDataFrame::kSamples - count);
        RouteAnalyserRun(mode, &frame.samples[0][count], a + i, b + i, run);
        RouteAnalyserRun(mode, &frame.samples[1][count], sideL + i, sideR + i, run);
        RouteAnalyserRun(mode, &frame.samples[2][count], c + i, d + i, run);
        count += run;
        i += run;
    }
    mSpectrumQueue.SetFillCount(count);
}
