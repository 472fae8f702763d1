/*
 * Builds the plug-in's factory presets and turns named parameter values into preset state chunks.
 * Each named preset lists only the bands that differ from the shared defaults; PresetValues
 * expands it into one value per band parameter, and FillPresetFromNamedParams with
 * BuildRecordChunk serialises those values, with defaults filling any gaps. The records then go
 * either into the preset library's own list, which is built once per process and shared by every
 * instance, or into the first free host preset slots. Slot 0 always receives the Init record.
 */
#include "core/IXMLParameters.h"
#include "core/PresetNameText.h"
#include "core/StateChunk.h"
#include "core/Velqar.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

/// One band of a factory preset: Active, Type, Freq, Q, Gain, Threshold, Ratio, Attack, Release, Range.
/// The channel mode is always All.
struct BandSetting {
    int active;
    int type;
    double freq, q, gain, threshold, ratio, attack, release, range;
};

/// The bands' defaults, from which every factory preset starts.
constexpr std::array<BandSetting, kNumBands> kBaseBands = {{
    {0, 4, 50, 0.7, 0, 0, 2, 35, 80, -9},
    {0, 0, 150, 0.7, 0, 0, 2, 19, 40, -9},
    {0, 1, 300, 0.7, 0, 0, 2, 15, 30, -9},
    {0, 1, 800, 0.7, 0, 0, 2, 10, 20, -9},
    {0, 1, 1500, 0.7, 0, 0, 2, 7.5, 11, -9},
    {0, 1, 3000, 0.7, 0, 0, 2, 5, 7.5, -9},
    {0, 2, 5000, 0.7, 0, 0, 2, 2.4, 5, -9},
    {0, 8, 10000, 0.7, 0, 0, 2, 1, 2, -9},
}};

// Replaces one whole band of kBaseBands; the 1-based band is turned into an index by subtracting
// 1, so band 6 lands in bands[5].
struct BandChange {
    int band; ///< 1..8
    BandSetting setting;
};

// A preset names only the bands it changes; "De-ess" changes band 6 and leaves the other seven at
// kBaseBands.
struct FactoryPreset {
    const char* name;
    std::vector<BandChange> changes;
};

// A function-local static, built on the first call and returned unchanged afterwards; its order is
// the order the presets follow Init in.
const std::vector<FactoryPreset>& NamedFactoryPresets() {
    static const std::vector<FactoryPreset> presets = {
        {"Presence",
         {{1, {0, 0, 50, 0.7, 0, 0, 2, 35, 80, -9}},
          {2, {2, 1, 275, 1, 0, -15.6, 2, 11.1, 24.4, -3}},
          {3, {0, 1, 400, 0.7, 0, 0, 2, 10, 20, -9}},
          {4, {0, 1, 1000, 0.7, 0, 0, 2, 5, 11, -9}},
          {5, {2, 1, 2500, 1, 0, -15.2, 0.8, 2.5, 5.3, -3}},
          {6, {2, 2, 4500, 0.7, 0, -16.5, 2, 1, 2, -2}}}},
        {"1 Band Dyn", {{1, {2, 2, 50, 0.7, 0, -18.6, 2, 35, 80, -9}}}},
        {"3 Band Dyn",
         {{2, {2, 0, 150, 0.7, 0, 0, 2, 19, 40, -9}},
          {4, {2, 1, 1000, 0.232, 0, 0, 2, 10, 20, -9}},
          {7, {2, 2, 5500, 0.7, 0, 0, 2, 2.4, 5, -9}}}},
        {"4 Band Dyn",
         {{1, {2, 0, 50, 0.7, 0, 0, 2, 35, 80, -9}},
          {2, {2, 1, 150, 0.442, 0, 0, 2, 19, 40, -9}},
          {5, {2, 1, 1500, 0.403, 0, 0, 2, 7.5, 11, -9}},
          {7, {2, 2, 5000, 0.7, 0, 0, 2, 2.4, 5, -9}}}},
        {"5 Band Dyn",
         {{2, {2, 0, 50, 0.7, 0, 0, 2, 19, 40, -9}},
          {3, {2, 1, 130.019, 0.442, 0, 0, 2, 15, 30, -9}},
          {5, {2, 1, 881.088, 0.442, 0, 0, 2, 7.5, 11, -9}},
          {6, {2, 1, 5753.2, 0.367, 0, 0, 2, 5, 7.5, -9}},
          {7, {2, 2, 12048.502, 0.7, 0, 0, 2, 2.4, 5, -9}}}},
        {"De-ess", {{6, {2, 1, 3800, 0.7, 0, -21, 2.5, 5, 7.5, -6}}}},
        {"HF Control",
         {{2, {0, 0, 125.612, 0.7, 0, -21, 2, 19, 40, -8}},
          {7, {2, 2, 4500, 0.599, 1.15, 0, 2, 2.4, 5, -6}}}},
        {"LF Control", {{2, {2, 0, 110, 0.403, 5, -21, 2, 19, 40, -8}}}},
        {"Mid Control",
         {{2, {0, 0, 125.612, 0.7, 0, -21, 2, 19, 40, -8}},
          {4, {1, 1, 500, 0.01, 2.04, 0, 2, 10, 20, -9}},
          {5, {2, 1, 500, 0.152, 0, -27.7, 2, 7.5, 11, -3}}}},
        {"xxx",
         {{3, {2, 1, 450, 0.044, 0, -26.9, 2, 15, 30, -6}}, {4, {0, 1, 800, 0.7, 0, -0.1, 2, 10, 20, -9}}}},
    };
    return presets;
}

/// The 89 values of a factory preset: "OS Mode" Off, then offsets 0..10 of every band.
std::vector<NamedParamValue> PresetValues(const FactoryPreset& preset) {
    // Starts each preset from a fresh copy of the defaults, so one preset's changes never carry
    // into the next.
    std::array<BandSetting, kNumBands> bands = kBaseBands;
    for (const BandChange& change : preset.changes)
        bands[static_cast<size_t>(change.band - 1)] = change.setting;
    std::vector<NamedParamValue> values;
    // One leading value plus 8 bands × 11 offsets gives the 89 entries; Source is written as 0 for
    // every band.
    values.push_back({kos_mode, 0});
    for (int b = 0; b < kNumBands; ++b) {
        const BandSetting& s = bands[static_cast<size_t>(b)];
        values.push_back({BandParam(b, kFilter_Active), static_cast<double>(s.active)});
        values.push_back({BandParam(b, kFilter_Type), static_cast<double>(s.type)});
        values.push_back({BandParam(b, kFilter_Source), 0});
        values.push_back({BandParam(b, kFilter_Freq), s.freq});
        values.push_back({BandParam(b, kFilter_Q), s.q});
        values.push_back({BandParam(b, kFilter_Gain), s.gain});
        values.push_back({BandParam(b, kFilter_Threshold), s.threshold});
        values.push_back({BandParam(b, kFilter_Ratio), s.ratio});
        values.push_back({BandParam(b, kFilter_Attack), s.attack});
        values.push_back({BandParam(b, kFilter_Release), s.release});
        values.push_back({BandParam(b, kFilter_MaxGR), s.range});
    }
    return values;
}

// The Init record is held by value, while the list holds shared pointers to const records, so
// every instance can point at the same records.
struct SharedFactoryRecords {
    PresetRecord init;
    std::vector<std::shared_ptr<const PresetRecord>> list;
};

/// Appends a state chunk of the values (one per host parameter; missing marks take the default).
void BuildRecordChunk(const iplug::IPluginBase& plugin, PresetRecord& record, std::vector<double> values) {
    record.chunk.Clear();
    const int start = AppendStateChunkHeader(record.chunk);
    for (int i = 0; i < plugin.NParams(); ++i) {
        double& value = values[static_cast<size_t>(i)];
        // An exact comparison against the marker: only entries that no caller set receive the
        // parameter's default.
        if (value == kMissingParamValue) value = plugin.GetParam(i)->GetDefault();
    }
    IXMLParameters::SerializePresetParams2XMLString(plugin, values, record.chunk, record.name);
    FinishStateChunk(record.chunk, start);
}

} // namespace

void Velqar::FillPresetFromNamedParams(PresetRecord& record, std::string_view name,
                                       std::span<const NamedParamValue> values) const {
    // Indexes outside 0..NParams-1 are dropped, and a repeated index keeps its last value. An
    // empty span therefore gives a record made entirely of defaults, which is how "Init" is built.
    record.used = true;
    record.SetName(name);
    std::vector<double> array(static_cast<size_t>(NParams()), kMissingParamValue);
    for (const NamedParamValue& v : values)
        if (v.index >= 0 && v.index < NParams()) array[static_cast<size_t>(v.index)] = v.value;
    BuildRecordChunk(*this, record, std::move(array));
}

// With the library's own list, each call appends a new record. Otherwise the record is copied into
// the first slot not yet initialised, and when every slot is taken the call does nothing.
void Velqar::MakePresetFromNamedParams(std::string_view name, std::span<const NamedParamValue> values) {
    if (mPresetLibrary.ownList) {
        auto record = std::make_unique<PresetRecord>();
        FillPresetFromNamedParams(*record, name, values);
        mPresetLibrary.factoryPresets.push_back(std::move(record));
        return;
    }
    for (int i = 0; i < NPresets(); ++i) {
        if (GetPreset(i)->mInitialized) continue;
        PresetRecord record;
        FillPresetFromNamedParams(record, name, values);
        CopyPresetToSlot(record, i);
        return;
    }
}

// Returns 1 + 10 = 11: Init plus the ten named presets.
int Velqar::MakeFactoryPresets() {
    if (mPresetLibrary.ownList) {
        // Every instance declares the same defaults, so the records are the same for all: the first
        // instance builds them, later ones share them.
        static const SharedFactoryRecords shared = [this] {
            SharedFactoryRecords records;
            FillPresetFromNamedParams(records.init, "Init", {});
            mPresetLibrary.factoryPresets.clear();
            MakePresetFromNamedParams("Init", {});
            for (const FactoryPreset& preset : NamedFactoryPresets())
                MakePresetFromNamedParams(preset.name, PresetValues(preset));
            records.list = std::move(mPresetLibrary.factoryPresets);
            return records;
        }();
        // The Init record's chunk is copied rather than shared, so this instance's initRecord owns
        // its own bytes.
        mPresetLibrary.initRecord.used = shared.init.used;
        mPresetLibrary.initRecord.name = shared.init.name;
        mPresetLibrary.initRecord.chunk.Clear();
        mPresetLibrary.initRecord.chunk.PutChunk(shared.init.chunk);
        mPresetLibrary.factoryPresets = shared.list;
        // initRecord is not an element of factoryPresets, so the address search in
        // CopyPresetToSlot stores -1 for slot 0 here.
        CopyPresetToSlot(mPresetLibrary.initRecord, 0);
        return 1 + static_cast<int>(NamedFactoryPresets().size());
    }
    // Without the own list, the slots fill in call order, so Init takes the first free slot and
    // the named presets follow.
    FillPresetFromNamedParams(mPresetLibrary.initRecord, "Init", {});
    MakePresetFromNamedParams("Init", {});
    for (const FactoryPreset& preset : NamedFactoryPresets())
        MakePresetFromNamedParams(preset.name, PresetValues(preset));
    return 1 + static_cast<int>(NamedFactoryPresets().size());
}

void Velqar::CopyPresetToSlot(const PresetRecord& record, int slot) {
    iplug::IPreset* preset = GetPreset(slot);
    if (!preset) return;
    // Only slot 0 records which list entry it holds, found by address rather than by name; any
    // record outside the list gives -1.
    if (slot == 0) {
        const auto& list = mPresetLibrary.factoryPresets;
        const auto found =
            std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &record; });
        const int index = found == list.end() ? -1 : static_cast<int>(found - list.begin());
        mPresetLibrary.slotFactoryPreset.store(index);
    }
    preset->mChunk.Clear();
    preset->mChunk.PutChunk(record.chunk);
    preset->mInitialized = true;
    // Shortens the name to IPreset::kMaxNameLength with CutAtCharacterBoundary before it is handed
    // to the host.
    SetPresetName(slot, CutAtCharacterBoundary(record.name, iplug::IPreset::kMaxNameLength));
}

// restrictToTable is passed straight to the loader. Parameters the file does not supply keep the
// missing mark and become defaults in BuildRecordChunk.
void Velqar::LoadPresetFileToRecord(PresetRecord& record, const std::string& path, bool restrictToTable) {
    record.used = true;
    std::vector<double> values(static_cast<size_t>(NParams()), kMissingParamValue);
    std::string storedName;
    // The caller has checked the file; a file that fails now gives a record of the defaults.
    LoadPresetXML2ParamArray(*this, path, values, &storedName, restrictToTable);
    record.SetName(PresetNameFromFile(storedName));
    BuildRecordChunk(*this, record, std::move(values));
}
