#include "core/Velqar.h"

#include <mutex>

double Velqar::BandDetectorMaximum(int band) const {
    return mAudioBands.at(static_cast<std::size_t>(band)).DetectorMaximum();
}

double Velqar::LoudnessMatchingGainDb() const {
    return mLoudnessMatcher.MatchingGainDb();
}

void Velqar::SetLoudnessFixedGainDb(double gainDb) {
    mLoudnessMatcher.SetFixedGainDb(gainDb);
}

void Velqar::RestartLoudnessMatch() {
    std::lock_guard<iplug::RecursiveLock> lock(mMainLock);
    mLoudnessMatcher.Setup(0, ComputeLatency(), mSampleRate, 12.0);
}

void Velqar::ResetMainMeters() {
    std::lock_guard<iplug::RecursiveLock> lock(mMainLock);
    for (LevelMeter* meter : {&mMeter1, &mMeter2}) {
        meter->Reset();
        meter->HeldReading().Clear();
    }
}

void Velqar::ResetBandPeaks() {
    std::lock_guard<iplug::RecursiveLock> lock(mMainLock);
    for (BandProcessor& band : mAudioBands) band.ResetState();
}
