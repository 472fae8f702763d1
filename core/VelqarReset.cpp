// Processing reset, the rebuild of every processing object, and the plug-in latency.

#include "core/HostIdentification.h"
#include "core/Velqar.h"
#include "core/dsp/EqResponse.h"
#include "core/dsp/MainMeterFeed.h"

#include <algorithm>
#include <cmath>
#include <mutex>

void Velqar::ResetProcessing() {
    bool rebuilt = false;
    {
        // Storage is replaced: no block may run meanwhile (one that starts outputs silence).
        EngineExclusive engine(*this);
        const double sampleRate = GetSampleRate();
        // A rate that is not a finite positive number cannot set anything up.
        if (!std::isfinite(sampleRate) || sampleRate <= 0.0) return;
        const int blockSize = GetBlockSize();
        const double stored = mSampleRate;
        if (sampleRate != stored || std::isnan(stored) || blockSize != mBlockSize) {
            mSampleRate = sampleRate;
            mBlockSize = blockSize;
            InitProcessing();
            rebuilt = true;
        }
        mNumInputs = MaxNChannels(iplug::kInput);
        mNumOutputs = MaxNChannels(iplug::kOutput);
        // Processing starts afresh: the first block takes the bypass as it stands then, whether
        // it was set before this reset or after it. The blocks may come from another thread now.
        mAwaitingFirstBlock = true;
        mBlockThread.store(std::thread::id{});
    }
    if (!rebuilt) return;
    // The editor is reached outside the main lock: the editor side may take it itself.
    ApplySpectrumSettings();
    SetPendingLatency(mCurrentLatency);
    if (PendingLatency() != GetLatency()) ReportLatency(PendingLatency());
}

void Velqar::InitProcessing() {
    EngineExclusive engine(*this);
    // Everything is set up afresh from the settings: work asked for before is done by this.
    mEngineWork.store(0);
    mStaleDisplayBands.store(0);
    const double fs = mSampleRate;
    const int n = mBlockSize;
    const int frames = std::max(n, 1);

    mDryBuffer.Allocate(frames, 4);
    mOutputScratch.Allocate(frames, 2);
    mFiniteInput.Allocate(frames, 4);
    mSilence.assign(static_cast<std::size_t>(Oversampler::kHighestFactor * frames), 0.0);

    mMeterRefreshFlag.store(false, std::memory_order_release);
    mIndicatorRefreshFlag.store(false, std::memory_order_release);
    mRefreshCounter = {0, 0};
    // At least one sample, so that the counters always wrap.
    const int period = std::max(1, static_cast<int>(mRefreshIntervalMs * 0.001 * fs));
    mRefreshPeriod = {period, period};

    const int factor = OversamplingFactor(mSettings.osMode);
    const double processingRate = factor * fs;
    const VelqarSettings& s = mSettings;
    mBandsToDesignHere.store(0);
    for (int b = 0; b < kNumBands; ++b) {
        const auto k = static_cast<std::size_t>(b);
        mAudioBands[k].Prepare(processingRate);
        ConfigureAudioBand(k);
        mDisplayBands[k].Prepare(processingRate);
        mDisplayBands[k].Configure(s.bandThreshold[k], s.bandRatio[k], s.bandAttack[k], s.bandRelease[k],
                                   s.bandRange[k], s.bandType[k], s.bandFreq[k], s.bandQ[k], s.bandGain[k]);
    }
    BandPictureChanged();
    for (ListenFilter& filter : mListenFilters)
        filter.Design(mListenQ, mListenFrequency, mListenLevelDb, processingRate);

    mMeter1.SetMode(s.mainMeterMode, fs, 100);
    mMeter2.SetMode(s.mainMeterMode, fs, 100);
    mMeterModePending.store(false, std::memory_order_release);
    for (PeakHold* clip : {&mClipHold1, &mClipHold2}) {
        clip->Clear();
        clip->SetInverted(false);
        MainMeters::SetupClipHold(*clip, fs);
    }

    mLoudnessMatcher.Setup(s.varnelLiteMode, 0, fs, 12.0);

    mBypassState = 0.0;
    mAwaitingFirstBlock = true;
    mBypassCoefficient = std::pow(10.0, -1.0 / (processingRate * 0.05));

    mOversampler.Build(factor, 4, fs, n, 4, 2, 2);
    for (int slot = 0; slot < 3; ++slot)
        mFactorLatency[static_cast<std::size_t>(slot)] = mOversampler.LatencyOf(1 << slot);

    // Storage for the longest latency of any factor at this rate, so that an "OS Mode" or
    // "Varnel Lite Mode" change never allocates.
    const int longest = std::min(kDelayCapacity, std::max({mOversampler.LatencyOf(1), mOversampler.LatencyOf(2),
                                                            mOversampler.LatencyOf(4), 1}));
    for (auto* lines : {&mInputMeterDelay, &mDeltaDelay})
        for (DelayLine& line : *lines) line.Reserve(longest);
    mLoudnessMatcher.ReserveDelay(longest);

    mCurrentLatency = ComputeLatency();
    ApplyLatencyToDelays(mCurrentLatency);
}

void Velqar::ApplyMainMeterMode() {
    if (!iplug::IsAudioThread()) {
        std::lock_guard<iplug::RecursiveLock> lock(mMainLock);
        const int mode = mSettings.mainMeterMode;
        const double fs = mSampleRate;
        if (!(mMeter1.Fits(mode, fs) && mMeter2.Fits(mode, fs))) {
            // The window storage grows: no block may run meanwhile.
            EngineExclusive engine(*this);
            mEngineWork.fetch_and(~static_cast<uint32_t>(kWorkMeterMode));
            mMeterModePending.store(false, std::memory_order_release);
            mMeter1.SetMode(mode, fs, 100);
            mMeter2.SetMode(mode, fs, 100);
            return;
        }
    }
    // Storage that fits: the engine's owner switches (ApplyEngineWork), the audio thread included.
    RequestEngineWork(kWorkMeterMode);
    RunEngineWork();
}

void Velqar::PreparePendingMeterMode() {
    if (!mMeterModePending.load(std::memory_order_acquire) || iplug::IsAudioThread()) return;
    ApplyMainMeterMode();
}

void Velqar::ApplyLatencyToDelays(int latency) {
    const int length = std::min(kDelayCapacity, std::max(latency, 0));
    for (auto* lines : {&mInputMeterDelay, &mDeltaDelay})
        for (DelayLine& line : *lines)
            if (line.Length() != length) line.SetLength(length);
}

int Velqar::ComputeLatency() const {
    const int factor = OversamplingFactor(mSettings.osMode);
    return mFactorLatency[factor >= 4 ? 2 : factor >= 2 ? 1 : 0];
}

void Velqar::ReportLatency(int samples) {
    if (GetHostCode() == kHostUninit) return;
    SetLatency(samples);
}

void Velqar::DesignListenFilters() {
    RequestEngineWork(kWorkListenFilters);
    RunEngineWork();
}

double Velqar::ComputeDisplayResponse(Velqar* plugin, int command, double freq, int channelKey, int band) {
    if (!plugin) return 0.0;
    plugin->RefreshStaleDisplayBands();
    const VelqarSettings& s = plugin->mSettings;
    EqResponseSource source{plugin->mAudioBands, plugin->mDisplayBands};
    source.sampleRate = plugin->mSampleRate;
    source.osMode = s.osMode;
    for (std::size_t b = 0; b < kNumBands; ++b) {
        source.active[b] = s.bandActive[b];
        source.type[b] = s.bandType[b];
        source.channel[b] = s.bandChannelMode[b];
        source.solo[b] = s.bandSolo[b];
    }
    return EvaluateEqResponse(source, command, freq, channelKey, band);
}
