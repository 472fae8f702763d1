// What the format layers ask of the product: the gain reduction for the hosts' meters and the
// recall of a factory preset from a host's program list.

#include "core/GainReduction.h"
#include "core/StateChunk.h"
#include "core/Velqar.h"

#include <algorithm>
#include <cmath>

double GainReductionAnswerDb(bool bypassed, double linearGain) {
    constexpr double kFloorDb = -144.0;
    if (bypassed || std::isnan(linearGain)) return 0.0;
    const double magnitude = std::fabs(linearGain);
    if (magnitude >= 1.0) return 0.0;
    if (magnitude <= 0.0) return kFloorDb;
    return std::max(kFloorDb, std::log(magnitude) * 8.685889638065037);
}

double Velqar::DeepestDynamicBandGain() const {
    // With the filters bypassed no band acts on the signal.
    if (mSettings.filterBypass.Get() > 0) return 1.0;
    double deepest = 1.0;
    for (std::size_t b = 0; b < static_cast<std::size_t>(kNumBands); ++b) {
        if (mSettings.bandActive[b].Get() != 2) continue; // dynamic bands only
        deepest = std::min(deepest, std::fabs(mAudioBands[b].CurrentGain()));
    }
    return deepest;
}

double Velqar::BandCurrentGain(int band) const {
    if (band < 0 || band >= kNumBands) return 1.0;
    return mAudioBands[static_cast<std::size_t>(band)].CurrentGain();
}

double Velqar::GainReductionDb() const {
    return GainReductionAnswerDb(GetBypassed(), DeepestDynamicBandGain());
}

double Velqar::MainMeterDb(int meter) const {
    constexpr double kFloorDb = -144.0;
    if (meter < 0 || meter > 1) return kFloorDb;
    const LevelMeter& m = meter == 0 ? mMeter1 : mMeter2;
    const double level = m.Reading() * m.DisplayGain();
    if (!(level > 0.0) || !std::isfinite(level)) return kFloorDb;
    return std::max(kFloorDb, std::log(level) * 8.685889638065037);
}

double Velqar::BandReductionDb(int band) const {
    constexpr double kFloorDb = -144.0;
    if (band < 0 || band >= kNumBands || mSettings.filterBypass.Get() == 1 || GetBypassed()) return 0.0;
    const double magnitude = std::fabs(mAudioBands[static_cast<std::size_t>(band)].GainReductionMeter());
    return magnitude > 6.309e-8 ? std::log(magnitude) * 8.685889638065037 : kFloorDb;
}

std::vector<std::string> Velqar::FactoryPresetNames() const {
    std::vector<std::string> names;
    for (const auto& record : mPresetLibrary.factoryPresets) names.push_back(record->name);
    return names;
}

bool Velqar::RecallFactoryPreset(int index) {
    PresetLibrary& library = mPresetLibrary;
    if (index < 0 || static_cast<std::size_t>(index) >= library.factoryPresets.size() || NPresets() < 1)
        return false;
    CopyPresetToSlot(*library.factoryPresets[static_cast<std::size_t>(index)], 0);
    library.restrictToTable = true;
    const bool restored = RestorePreset(0);
    library.restrictToTable = false;
    // As after a recall from the editor's preset menu, the undo history starts afresh.
    ClearHistory();
    return restored;
}

int Velqar::RecalledFactoryPreset() const {
    const PresetLibrary& library = mPresetLibrary;
    const int index = library.slotFactoryPreset.load();
    const iplug::IPreset* slot = GetPreset(0);
    if (index < 0 || static_cast<std::size_t>(index) >= library.factoryPresets.size() || slot == nullptr ||
        GetCurrentPresetIdx() != 0)
        return -1;
    // A file loaded into the slot refills it without a copy of a record.
    return slot->mChunk == library.factoryPresets[static_cast<std::size_t>(index)]->chunk ? index : -1;
}

bool Velqar::HoldsFactoryPreset(int index) const {
    const PresetLibrary& library = mPresetLibrary;
    if (index < 0 || static_cast<std::size_t>(index) >= library.factoryPresets.size()) return false;
    return StateChunkMatchesCurrent(*this, library.factoryPresets[static_cast<std::size_t>(index)]->chunk, 0,
                                    library.paramTable);
}
