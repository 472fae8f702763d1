/*
 * Readings and reset requests for the editor: each reset raises an engine work bit and calls
 * RunEngineWork, which applies it now if this thread may take the engine, otherwise at the next
 * block's start.
 */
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
    RequestEngineWork(kWorkLoudnessRestart);
    RunEngineWork();
}

void Velqar::ResetMainMeters() {
    RequestEngineWork(kWorkMainMeters);
    RunEngineWork();
}

void Velqar::ResetBandPeaks() {
    RequestEngineWork(kWorkBandStates);
    RunEngineWork();
}
