/*
 * Tests the eleven factory presets: their order, the band rows each one stores, and what recalling
 * one changes. PluginTest supplies the plug-in. DocumentOf and ValueInDocument read a preset chunk
 * as a document whose values are looked up by parameter display name. A recall copies a record
 * into preset slot 0 and restores that slot. With restrictToTable set, only the parameters in the
 * preset table are applied; otherwise every value in the chunk is.
 */
#include "StateTestSupport.h"

using namespace state_test;

namespace {

class FactoryPresetTest : public PluginTest {
protected:
    // Finds a factory preset by name. On a miss it records a failure and returns the init record,
    // so callers still get a valid reference and the test can continue.
    const PresetRecord& Factory(const std::string& name) {
        for (const auto& record : Plug().Presets().factoryPresets)
            if (record->name == name) return *record;
        ADD_FAILURE() << "no factory preset " << name;
        return Plug().Presets().initRecord;
    }
    /// What the preset selector does: restrict, copy into slot 0, restore it, clear the flag.
    void Recall(const PresetRecord& record, bool restrict) {
        // The flag lives on the plug-in's preset state, so it is cleared afterwards to keep it
        // from restricting later restores.
        Plug().Presets().restrictToTable = restrict;
        Plug().CopyPresetToSlot(record, 0);
        EXPECT_TRUE(Plug().RestorePreset(0));
        Plug().Presets().restrictToTable = false;
    }
};

/// Active, Type, Freq, Q, Gain, Threshold, Ratio, Attack, Release, Range of one band.
using Row = std::array<double, 10>;

// Checks the ten values of one band, named by field and one-based band number, and checks that its
// ChMode is 0.
void ExpectBand(const std::string& doc, int band, const Row& row) {
    static const char* const names[] = {"Active",    "Type",  "Freq",   "Q",       "Gain",
                                        "Threshold", "Ratio", "Attack", "Release", "Range"};
    for (size_t k = 0; k < row.size(); ++k) {
        const std::string name = std::string(names[k]) + " " + std::to_string(band);
        EXPECT_EQ(ValueInDocument(doc, name), row[k]) << name;
    }
    EXPECT_EQ(ValueInDocument(doc, "ChMode " + std::to_string(band)), 0.0);
}

// The band rows of the default document; they match the per-band defaults in the parameter table.
const Row kBase[8] = {
    {0, 4, 50, 0.7, 0, 0, 2, 35, 80, -9},    {0, 0, 150, 0.7, 0, 0, 2, 19, 40, -9},
    {0, 1, 300, 0.7, 0, 0, 2, 15, 30, -9},   {0, 1, 800, 0.7, 0, 0, 2, 10, 20, -9},
    {0, 1, 1500, 0.7, 0, 0, 2, 7.5, 11, -9}, {0, 1, 3000, 0.7, 0, 0, 2, 5, 7.5, -9},
    {0, 2, 5000, 0.7, 0, 0, 2, 2.4, 5, -9},  {0, 8, 10000, 0.7, 0, 0, 2, 1, 2, -9},
};

} // namespace

TEST_F(FactoryPresetTest, ElevenPresetsInOrderAndInitInSlotZero) {
    const std::vector<std::string> expected = {"Init",       "Presence",    "1 Band Dyn", "3 Band Dyn",
                                               "4 Band Dyn", "5 Band Dyn",  "De-ess",     "HF Control",
                                               "LF Control", "Mid Control", "xxx"};
    EXPECT_EQ(Plug().GetPresetName(0), "Init");
    EXPECT_TRUE(Plug().GetPreset(0)->mInitialized);
    std::vector<std::string> names;
    for (const auto& record : Plug().Presets().factoryPresets) {
        names.push_back(record->name);
        EXPECT_TRUE(record->used);
        // LoadState returns the read position, which from start 0 must equal the chunk size, so
        // each chunk is consumed completely.
        EXPECT_EQ(Plug().LoadState(record->chunk, 0), record->chunk.Size()) << record->name;
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Plug().Presets().initRecord.name, "Init");
    // The count it returns, 11, matches the list above.
    EXPECT_EQ(Plug().MakeFactoryPresets(), 11);
}

TEST_F(FactoryPresetTest, RowsOfThePresetTable) {
    struct Change {
        const char* preset;
        int band;
        Row row;
    };
    // Bands here are numbered from 1, as in the document. A row may simply restate the base, as
    // "Presence" does for band 1.
    const Change changes[] = {
        {"De-ess", 6, {2, 1, 3800, 0.7, 0, -21, 2.5, 5, 7.5, -6}},
        {"Presence", 5, {2, 1, 2500, 1, 0, -15.2, 0.8, 2.5, 5.3, -3}},
        {"Presence", 1, {0, 0, 50, 0.7, 0, 0, 2, 35, 80, -9}},
        {"5 Band Dyn", 7, {2, 2, 12048.502, 0.7, 0, 0, 2, 2.4, 5, -9}},
        {"5 Band Dyn", 3, {2, 1, 130.019, 0.442, 0, 0, 2, 15, 30, -9}},
        {"Mid Control", 4, {1, 1, 500, 0.01, 2.04, 0, 2, 10, 20, -9}},
        {"HF Control", 7, {2, 2, 4500, 0.599, 1.15, 0, 2, 2.4, 5, -6}},
        {"xxx", 4, {0, 1, 800, 0.7, 0, -0.1, 2, 10, 20, -9}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.preset);
        ExpectBand(DocumentOf(Factory(c.preset).chunk), c.band, c.row);
    }
    // "De-ess" changes only band 6; the rest of every preset is the base rows and the defaults.
    const std::string deEss = DocumentOf(Factory("De-ess").chunk);
    for (int band = 1; band <= 8; ++band)
        if (band != 6) ExpectBand(deEss, band, kBase[band - 1]);
    EXPECT_EQ(ValueInDocument(deEss, "OS Mode"), 0.0);
    EXPECT_EQ(ValueInDocument(deEss, "GUI Scale"), 1.0);
    EXPECT_EQ(ValueInDocument(deEss, "Mix"), 100.0);
    EXPECT_NE(deEss.find("<Preset name=\"De-ess\">"), std::string::npos);
    // "Init" is the default document.
    EXPECT_EQ(DocumentOf(Factory("Init").chunk), DefaultDocument());
    // The init record holds the same default document as the "Init" factory preset.
    EXPECT_EQ(DocumentOf(Plug().Presets().initRecord.chunk), DefaultDocument());
}

TEST_F(FactoryPresetTest, RecallChangesOnlyThePresetParameters) {
    // Values are set both inside the De-ess table (band 6 Source and Freq of band 1, OS Mode) and
    // outside it (GUI Scale, Mix, band 6 Solo), so the recall shows which ones it touches.
    Param(kGuiScale).Set(2.0);
    Param(kMix).Set(50.0);
    Param(kos_mode).Set(2.0);
    Param(BandParam(5, kFilter_Solo)).Set(1.0);
    Param(BandParam(5, kFilter_Source)).Set(3.0);
    Param(BandParam(0, kFilter_Freq)).Set(999.0);

    Recall(Factory("De-ess"), true);
    EXPECT_EQ(Plug().GetPresetName(0), "De-ess");
    const Row deEss = {2, 1, 3800, 0.7, 0, -21, 2.5, 5, 7.5, -6};
    const int offsets[] = {kFilter_Active,    kFilter_Type,  kFilter_Freq,   kFilter_Q,       kFilter_Gain,
                           kFilter_Threshold, kFilter_Ratio, kFilter_Attack, kFilter_Release, kFilter_MaxGR};
    // BandParam counts bands from 0, so 5 is the document's band 6.
    for (size_t k = 0; k < 10; ++k) EXPECT_EQ(Param(BandParam(5, offsets[k])).Value(), deEss[k]) << k;
    // Source, band 1 Freq and OS Mode are in the table, so they take the preset's values of 0, 50
    // and 0, even though band 1's row is only the base row.
    EXPECT_EQ(Param(BandParam(5, kFilter_Source)).Value(), 0.0);
    EXPECT_EQ(Param(BandParam(0, kFilter_Freq)).Value(), 50.0);
    EXPECT_EQ(Param(kos_mode).Value(), 0.0);
    // Outside the preset: unchanged.
    EXPECT_EQ(Param(kGuiScale).Value(), 2.0);
    EXPECT_EQ(Param(kMix).Value(), 50.0);
    EXPECT_EQ(Param(BandParam(5, kFilter_Solo)).Value(), 1.0);
    // The mirrors follow the recalled values.
    EXPECT_EQ(Plug().Settings().bandFreq[5].Get(), 3800.0);

    // The same chunk restored without the flag applies every value in it.
    Recall(Factory("De-ess"), false);
    // Now GUI Scale, Mix and Solo return to the chunk's 1.0, 100 and 0.
    EXPECT_EQ(Param(kGuiScale).Value(), 1.0);
    EXPECT_EQ(Param(kMix).Value(), 100.0);
    EXPECT_EQ(Param(BandParam(5, kFilter_Solo)).Value(), 0.0);
}

TEST_F(FactoryPresetTest, CopyingRecordsIntoSlots) {
    // A record with an empty chunk still marks the slot initialised and carries its name.
    PresetRecord empty;
    empty.used = true;
    empty.SetName("Nothing");
    Plug().CopyPresetToSlot(empty, 0);
    EXPECT_EQ(Plug().GetPreset(0)->mChunk.Size(), 0);
    EXPECT_TRUE(Plug().GetPreset(0)->mInitialized);
    EXPECT_EQ(Plug().GetPresetName(0), "Nothing");

    PresetRecord longName;
    longName.name = std::string(300, 'n'); // set directly, past the record's own limit
    Plug().CopyPresetToSlot(longName, 0);
    // The copied name is cut to 255 characters.
    EXPECT_EQ(Plug().GetPresetName(0), std::string(255, 'n'));

    Plug().CopyPresetToSlot(empty, 1); // no such slot: nothing happens
    // A negative slot is ignored as well.
    Plug().CopyPresetToSlot(empty, -1);

    PresetRecord record;
    // For the duplicate kMix entries the later one, 20, ends up in the chunk; the entries with
    // index -1 and 500 still leave a chunk that loads completely.
    const NamedParamValue values[] = {{kMix, 10.0}, {kMix, 20.0}, {-1, 5.0}, {500, 5.0}};
    Plug().FillPresetFromNamedParams(record, "pairs", values);
    EXPECT_EQ(ValueInDocument(DocumentOf(record.chunk), "Mix"), 20.0);
    EXPECT_EQ(Plug().LoadState(record.chunk, 0), record.chunk.Size());
}
