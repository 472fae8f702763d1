// The hand-over of engine work: other threads ask for it, the owner of the engine carries it out.
//
// The audio thread takes no lock. Changes reach it in two ways:
// - values: the parameter mirror (VelqarSettings) and the listen settings are atomics, read by the
//   block as they stand;
// - work on the engine (band designs, a new oversampling factor, meter and matcher set-ups, resets
//   of band meters): raised as bits in mEngineWork and carried out by the engine's owner, the audio
//   thread at the start of its next block, before any sample, so a change is heard from that block
//   on. None of it allocates: every storage it uses was sized by InitProcessing.
// - band designs: the thread that changes a band's settings designs the band itself, under the main
//   lock, and publishes the design in the band's exchange (StageBandDesigns, BandDesignExchange); the
//   engine's owner takes the newest one with one atomic exchange and copies it into the running band
//   (BandProcessor::Adopt), which computes nothing. Only settings changed on the audio thread itself
//   (host automation that arrives with the audio) are designed there.
// A thread that is not the audio thread carries the work out itself only when no other thread runs
// blocks (it ran the last block itself, or none has run since the reset), and then only when the
// engine gate shows no block running: the results are then there at once, as before, for a host
// that drives everything from one thread. Work that allocates (a reset, meter storage that grows)
// holds the engine exclusively: the writer waits for a running block to end, and a block that
// starts meanwhile outputs silence.

#include "core/Velqar.h"
#include "core/dsp/EqResponse.h"

#include <cmath>
#include <mutex>

void Velqar::RunEngineWork() {
    if (mEngineWork.load() == 0) return;
    if (iplug::IsAudioThread()) {
        // Inside a block the engine is this thread's already.
        if (mInsideBlock) {
            const uint32_t work = mEngineWork.exchange(0);
            mAudioWorkSeen |= work;
            ApplyEngineWork(work);
            return;
        }
        // Outside the block (automation before or between its pieces): the block gate keeps a
        // writer out meanwhile. When a writer holds the engine, the next block does the work.
        if (!mEngineGate.EnterBlock()) return;
        const uint32_t work = mEngineWork.exchange(0);
        mAudioWorkSeen |= work;
        ApplyEngineWork(work);
        mEngineGate.LeaveBlock();
        return;
    }
    const std::thread::id blockThread = mBlockThread.load();
    if (blockThread != std::thread::id{} && blockThread != std::this_thread::get_id()) return;
    std::lock_guard<iplug::RecursiveLock> lock(mMainLock);
    if (!mEngineGate.TryAcquire()) return;
    ApplyEngineWork(mEngineWork.exchange(0));
    mEngineGate.Release();
}

BandDesign::Settings Velqar::BandSettings(std::size_t b) const {
    const VelqarSettings& s = mSettings;
    return {s.bandThreshold[b], s.bandRatio[b], s.bandAttack[b], s.bandRelease[b], s.bandRange[b],
            s.bandType[b],      s.bandFreq[b],  s.bandQ[b],      s.bandGain[b]};
}

void Velqar::ConfigureAudioBand(std::size_t b) {
    const uint64_t number = mDesignNumber[b].fetch_add(1) + 1;
    const BandDesign::Settings s = BandSettings(b);
    mAudioBands[b].Configure(s.thresholdDb, s.ratio, s.attackMs, s.releaseMs, s.rangeDb, s.type, s.freq, s.q,
                             s.gainDb);
    mAdoptedNumber[b] = number;
}

void Velqar::StageBandDesigns(uint32_t bands) {
    bands &= kWorkAllBands;
    if (bands == 0) return;
    const double rate = OversamplingFactor(mSettings.osMode) * static_cast<double>(mSampleRate);
    if (iplug::IsAudioThread() || !std::isfinite(rate) || rate <= 0.0) {
        mBandsToDesignHere.fetch_or(bands);
        return;
    }
    std::lock_guard<iplug::RecursiveLock> lock(mMainLock);
    for (std::size_t b = 0; b < kNumBands; ++b) {
        if (!(bands & (1u << b))) continue;
        const uint64_t number = mDesignNumber[b].fetch_add(1) + 1;
        mWriterDesigns[b].Design(BandSettings(b), rate);
        mStagedDesigns[b].Publish(mWriterDesigns[b], number);
    }
}

void Velqar::UpdateAudioBand(std::size_t b, bool designHere, bool fresh) {
    BandProcessor& band = mAudioBands[b];
    if (!designHere) {
        const BandDesignExchange::Numbered& staged = mStagedDesigns[b].Newest();
        if (staged.number >= mAdoptedNumber[b] && band.Adopt(staged.design)) {
            mAdoptedNumber[b] = staged.number;
            return;
        }
        // The band holds a design newer than any staged (made here): the settings it has are
        // taken again, which designs nothing and starts the meters again as every design does.
        if (!fresh && staged.number < mAdoptedNumber[b] && band.Configured()) {
            band.Reconfigure();
            return;
        }
    }
    // Designed here: the handler ran on this thread, the band was just prepared for a rate no
    // design was staged for, or the newest staged design is for another rate (a factor switch
    // that has not reached the engine yet).
    ConfigureAudioBand(b);
}

void Velqar::ApplyEngineWork(uint32_t work) {
    if (work == 0) return;
    const VelqarSettings& s = mSettings;
    // Bands whose settings changed on the audio thread are designed here; the rest adopt the
    // designs the threads that changed them staged.
    const uint32_t designHere = mBandsToDesignHere.exchange(0);
    uint32_t bands = (work | designHere) & kWorkAllBands;
    if (work & kWorkFactor) {
        // The new factor first, so that the loudness matcher delays its input by the new latency.
        const int factor = OversamplingFactor(s.osMode);
        mOversampler.SetFactor(factor);
        const int latency = mOversampler.Latency();
        mCurrentLatency = latency;
        mLoudnessMatcher.Setup(s.varnelLiteMode, latency, mSampleRate, 12.0);
        ApplyLatencyToDelays(latency);
        // Every band again at the new rate, from the start.
        const double rate = factor * static_cast<double>(mSampleRate);
        for (std::size_t b = 0; b < kNumBands; ++b) {
            mAudioBands[b].Prepare(rate);
            UpdateAudioBand(b, (designHere & (1u << b)) != 0, true);
            mAudioBands[b].ResetState();
        }
        bands = 0;
    }
    if (work & kWorkBandStates)
        for (BandProcessor& band : mAudioBands) band.ResetState();
    for (std::size_t b = 0; b < kNumBands; ++b)
        if (bands & (1u << b)) UpdateAudioBand(b, (designHere & (1u << b)) != 0, false);
    if (work & kWorkLoudnessMode) mLoudnessMatcher.Setup(s.varnelLiteMode, mOversampler.Latency(), mSampleRate, 12.0);
    if (work & kWorkLoudnessRestart) mLoudnessMatcher.Setup(0, mOversampler.Latency(), mSampleRate, 12.0);
    if (work & kWorkListenFilters) {
        const double rate = OversamplingFactor(s.osMode) * static_cast<double>(mSampleRate);
        for (ListenFilter& filter : mListenFilters) filter.Design(mListenQ, mListenFrequency, mListenLevelDb, rate);
    }
    if (work & kWorkMainMeters) {
        for (LevelMeter* meter : {&mMeter1, &mMeter2}) {
            meter->Reset();
            meter->HeldReading().Clear();
        }
    }
    if (work & kWorkMeterMode) {
        // A mode whose window is longer than the storage waits for the storage, which the next step
        // off the audio thread prepares (PreparePendingMeterMode); until then the meters keep measuring.
        const int mode = s.mainMeterMode;
        const double fs = mSampleRate;
        if (mMeter1.Fits(mode, fs) && mMeter2.Fits(mode, fs)) {
            mMeterModePending.store(false, std::memory_order_release);
            mMeter1.SetMode(mode, fs, 100);
            mMeter2.SetMode(mode, fs, 100);
        } else {
            mMeterModePending.store(true, std::memory_order_release);
        }
    }
}

void Velqar::ConfigureDisplayBand(std::size_t b, bool prepare) {
    const VelqarSettings& s = mSettings;
    BandProcessor& band = mDisplayBands[b];
    const double rate = OversamplingFactor(s.osMode) * static_cast<double>(mSampleRate);
    // A band left at another rate (a factor switch on the audio thread) starts again at the new one.
    prepare = prepare || band.SampleRate() != rate;
    if (prepare) band.Prepare(rate);
    band.Configure(s.bandThreshold[b], s.bandRatio[b], s.bandAttack[b], s.bandRelease[b], s.bandRange[b],
                   s.bandType[b], s.bandFreq[b], s.bandQ[b], s.bandGain[b]);
    if (prepare) band.ResetState();
}

void Velqar::RefreshStaleDisplayBands() {
    if (mStaleDisplayBands.load() == 0 || iplug::IsAudioThread()) return;
    std::lock_guard<iplug::RecursiveLock> lock(mMainLock);
    const uint32_t stale = mStaleDisplayBands.exchange(0);
    for (std::size_t b = 0; b < kNumBands; ++b)
        if (stale & (1u << b)) ConfigureDisplayBand(b, false);
    if (stale != 0) BandPictureChanged();
}
