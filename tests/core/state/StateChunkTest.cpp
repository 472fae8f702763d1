/*
 * Tests the plug-in's state chunk, a RIFF-style frame around an XML parameter document: the layout
 * against a golden document, save and load round trips, how document entries become parameter
 * values, preset-name limits, independence from the process locale, damaged input and comparison
 * with the live state. Each test gets a fresh plug-in from the PluginTest fixture, created by a
 * test host in a temporary data folder. Values() snapshots every parameter, so one vector
 * comparison shows whether a load changed anything. The frame is: "RIFF", outer size, version,
 * "ZRCM", "ZRCS", inner size, inner version, XML length, the XML, then one pad byte when the
 * length is odd.
 */
#include "StateTestSupport.h"

#include <clocale>
#include <cstring>
#include <locale.h>

using namespace state_test;

namespace {

// Reads the 32-bit field at pos through ReadU32. A failed read is recorded as a test failure and
// gives 0, so a short chunk shows up both as that failure and as a wrong value.
uint32_t U32At(const iplug::IByteChunk& chunk, int pos) {
    uint32_t v = 0;
    EXPECT_TRUE(ReadU32(chunk, pos, v));
    return v;
}

// Copies n raw bytes from pos. The caller must keep pos + n within the chunk, because nothing here
// checks the bounds.
std::string BytesAt(const iplug::IByteChunk& chunk, int pos, int n) {
    return std::string(reinterpret_cast<const char*>(chunk.GetData()) + pos, static_cast<size_t>(n));
}

// Fixture that adds one edited document to the shared plug-in fixture.
class StateChunkTest : public PluginTest {
protected:
    /// The default document with a few values changed, so that applying it is visible.
    std::string ChangedDocument() {
        // Replaced records a failure if the exact default line is missing, so these edits also pin
        // the golden text. The edits set Mix to 40, Freq 1 to 440 and GUI Scale to 2. Later tests
        // read those three values to see which parts of a load applied.
        std::string doc = DefaultDocument();
        doc = Replaced(doc, "<Param name=\"Mix\" val=\"100.000000\" />",
                       "<Param name=\"Mix\" val=\"40.000000\" />");
        doc = Replaced(doc, "<Param name=\"Freq 1\" val=\"50.000000\" />",
                       "<Param name=\"Freq 1\" val=\"440.000000\" />");
        doc = Replaced(doc, "<Param name=\"GUI Scale\" val=\"1.000000\" />",
                       "<Param name=\"GUI Scale\" val=\"2.000000\" />");
        return doc;
    }
};

} // namespace

TEST_F(StateChunkTest, DefaultChunkHasTheLayoutAndTheGoldenDocument) {
    iplug::IByteChunk chunk;
    ASSERT_TRUE(Plug().SaveState(chunk));
    const std::string golden = DefaultDocument();
    // n is the XML length. Every offset after 32 depends on it, for example 32 + n for the pad
    // byte.
    const auto n = static_cast<int>(golden.size());

    EXPECT_EQ(BytesAt(chunk, 0, 4), "RIFF");
    EXPECT_EQ(U32At(chunk, 8), 1u);
    EXPECT_EQ(BytesAt(chunk, 12, 4), "ZRCM");
    EXPECT_EQ(BytesAt(chunk, 16, 4), "ZRCS");
    // The inner size counts the inner version and the length field (8 bytes) plus the document.
    // With n = 1001 it is 1009.
    EXPECT_EQ(U32At(chunk, 20), static_cast<uint32_t>(8 + n));
    EXPECT_EQ(U32At(chunk, 24), 1u);
    EXPECT_EQ(U32At(chunk, 28), static_cast<uint32_t>(n));
    EXPECT_EQ(BytesAt(chunk, 32, n), golden);
    // The default document's length is odd: one zero pad byte, counted in the outer size only.
    ASSERT_EQ(n % 2, 1);
    // With n = 1001 the chunk is 32 + 1001 + 1 = 1034 bytes, and the pad byte is the last one.
    EXPECT_EQ(chunk.Size(), 32 + n + 1);
    EXPECT_EQ(chunk.GetData()[32 + n], 0);
    // The outer size leaves out the "RIFF" tag and its own field but counts the pad byte. For 1034
    // bytes it is 1026, which is always even.
    EXPECT_EQ(U32At(chunk, 4), static_cast<uint32_t>(chunk.Size() - 8));
    EXPECT_EQ(U32At(chunk, 4) % 2, 0u);
    // Raw bytes of the fields, little-endian.
    const uint8_t expectedVersion[4] = {1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(chunk.GetData() + 8, expectedVersion, 4), 0);

    // What the golden text promises, checked on its own.
    EXPECT_EQ(golden.rfind("<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\">\n"
                           "    <PluginVendor>Kelmora</PluginVendor>\n"
                           "    <PluginName>Velqar</PluginName>\n"
                           "    <PluginVersion>v4.4.0</PluginVersion>\n"
                           "    <Preset name=\"Init\">\n        <Parameter>\n"
                           "            <Param name=\"GUI Scale\" val=\"1.000000\" />\n",
                           0),
              0u);
    size_t params = 0;
    // Each search restarts one byte past the previous hit, so every "<Param " is counted once. The
    // 164 equals the parameter count checked in the round-trip test.
    for (size_t pos = golden.find("<Param "); pos != std::string::npos; pos = golden.find("<Param ", pos + 1))
        ++params;
    EXPECT_EQ(params, 164u);
    // A parameter with this name exists only outside the saved document, so the default document
    // must not list it.
    EXPECT_EQ(golden.find("Fixed GUI Scale"), std::string::npos);
    EXPECT_NE(golden.find("<Param name=\"Freq 4\" val=\"800.000000\" />"), std::string::npos);
    EXPECT_NE(golden.find("<Param name=\"Range 8\" val=\"-9.000000\" />"), std::string::npos);

    // Restoring it takes the whole chunk and changes nothing.
    const auto before = Values();
    // LoadState returns the position after the chunk, pad byte included. Here that is the whole
    // chunk.
    EXPECT_EQ(Plug().LoadState(chunk, 0), chunk.Size());
    EXPECT_EQ(Values(), before);
}

TEST_F(StateChunkTest, PadBytesFollowTheSizes) {
    // The names differ in length by one byte or more, so the document length changes parity.
    // "Init" gives the odd golden length with a pad byte; "Init1" gives an even length without
    // one. The empty name checks that an empty attribute round-trips.
    for (const char* name : {"Init", "Init1", "x", ""}) {
        SCOPED_TRACE(name);
        Plug().SetPresetName(0, name);
        iplug::IByteChunk chunk;
        ASSERT_TRUE(Plug().SaveState(chunk));
        const uint32_t n = U32At(chunk, 28);
        EXPECT_EQ(U32At(chunk, 20), 8 + n);
        // The pad rule applied to the length read back: n + (n % 2) bytes follow offset 32.
        EXPECT_EQ(chunk.Size(), static_cast<int>(32 + n + (n % 2)));
        EXPECT_EQ(U32At(chunk, 4), static_cast<uint32_t>(chunk.Size() - 8));
        EXPECT_EQ(Plug().LoadState(chunk, 0), chunk.Size());
        // The returned position shows the pad byte was skipped; the restored name shows the
        // document was read.
        EXPECT_EQ(Plug().GetPresetName(0), name);
    }
}

TEST_F(StateChunkTest, SaveThenLoadReturnsEveryValue) {
    // The values are rounded to two decimals, so "%f" text gives them back exactly and exact
    // equality is a fair test.
    const auto saved = SetAllAwayFromDefaults();
    Plug().SetPresetName(0, "Saved");
    iplug::IByteChunk chunk;
    ASSERT_TRUE(Plug().SaveState(chunk));

    ResetAllToDefaults();
    Plug().SetPresetName(0, "other");
    // The reset must really differ from the saved state, or a load that did nothing would still
    // pass.
    ASSERT_NE(Values(), saved);
    EXPECT_EQ(Plug().LoadState(chunk, 0), chunk.Size());
    const auto loaded = Values();
    ASSERT_EQ(loaded.size(), 164u);
    for (size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(loaded[i], saved[i]) << Param(static_cast<int>(i)).GetName();
    EXPECT_EQ(Plug().GetPresetName(0), "Saved");
    // The change handler ran with the restored values: the mirrors follow.
    EXPECT_EQ(Plug().Settings().mix.Get(), Param(kMix).Value());
    EXPECT_EQ(Plug().Settings().bandFreq[3].Get(), Param(BandParam(3, kFilter_Freq)).Value());
}

// Solo is exclusive for edits only: a state saved with two bands soloed gives back both, whatever
// the solos were before the restore, and the next edit is exclusive again.
TEST_F(StateChunkTest, RestoreKeepsEverySoloTheStateHolds) {
    // Band indices count from zero; the messages print b + 1, so these are bands 2 and 7.
    const int solo2 = BandParam(1, kFilter_Solo);
    const int solo7 = BandParam(6, kFilter_Solo);
    Param(solo2).Set(1.0);
    Param(solo7).Set(1.0);
    iplug::IByteChunk chunk;
    ASSERT_TRUE(Plug().SaveState(chunk));

    // -1 starts with no solo. 1 and 6 are bands the state itself solos, and 4 is a band it leaves
    // off.
    for (int soloBefore : {-1, 1, 4, 6}) {
        SCOPED_TRACE(soloBefore);
        ResetAllToDefaults();
        Plug().OnParamReset(iplug::kReset);
        // Automate goes through the host edit path, where one solo switches the others off. The
        // load must override that edit.
        if (soloBefore >= 0) host.Automate(BandParam(soloBefore, kFilter_Solo), 1.0);
        ASSERT_EQ(Plug().LoadState(chunk, 0), chunk.Size());
        for (int b = 0; b < kNumBands; ++b) {
            const double expected = b == 1 || b == 6 ? 1.0 : 0.0;
            EXPECT_EQ(Param(BandParam(b, kFilter_Solo)).Value(), expected) << "band " << b + 1;
            // The parameter and its Settings mirror must agree on every band.
            EXPECT_EQ(Plug().Settings().bandSolo[static_cast<size_t>(b)].Get(), expected) << "band " << b + 1;
        }
        // Loading the same state again changes nothing.
        ASSERT_EQ(Plug().LoadState(chunk, 0), chunk.Size());
        EXPECT_EQ(Param(solo2).Value(), 1.0);
        EXPECT_EQ(Param(solo7).Value(), 1.0);
    }

    // After the restore, a host edit on band 4 is exclusive again and clears the two restored
    // solos.
    host.Automate(BandParam(3, kFilter_Solo), 1.0);
    for (int b = 0; b < kNumBands; ++b)
        EXPECT_EQ(Param(BandParam(b, kFilter_Solo)).Value(), b == 3 ? 1.0 : 0.0) << "band " << b + 1;
}

TEST_F(StateChunkTest, ChunkBehindOtherDataIsReadFromItsPosition) {
    iplug::IByteChunk chunk;
    // SaveState appends after the 8 bytes already there, so the saved chunk starts at offset 8.
    chunk.PutBytes("12345678", 8);
    ASSERT_TRUE(Plug().SaveState(chunk));
    const iplug::IByteChunk changed = ChunkAround(ChangedDocument());
    iplug::IByteChunk behind;
    behind.PutBytes("abcdefgh", 8);
    // The edited chunk sits at offset 8 of a larger buffer, between foreign bytes.
    behind.PutChunk(changed);
    behind.Put(int32_t{1}); // a wrapper's own data after the chunk
    // The read stops at the chunk's own end. The int32 after it is neither consumed nor read as
    // part of the document.
    EXPECT_EQ(Plug().LoadState(behind, 8), 8 + changed.Size());
    EXPECT_EQ(Param(kMix).Value(), 40.0);
    // The default state, read from offset 8 of the first buffer, brings Mix back to 100.
    EXPECT_EQ(Plug().LoadState(chunk, 8), chunk.Size());
    EXPECT_EQ(Param(kMix).Value(), 100.0);
}

TEST_F(StateChunkTest, ParamApplicationRules) {
    std::string doc = DefaultDocument();
    // The extra entries go just before the closing Parameter tag, after every default entry, so
    // they override the defaults listed earlier.
    const size_t end = doc.find("        </Parameter>");
    ASSERT_NE(end, std::string::npos);
    doc.insert(end, "            <Param name=\"Freq 1\" val=\"99999\" />\n"     // clamped to 20000
                    "            <Param name=\"Q 2\" val=\"-5\" />\n"           // clamped to 0.01
                    "            <Param name=\"Type 1\" val=\"2.6\" />\n"       // stepped: 3
                    "            <Param name=\"GUI Width\" val=\"1500.4\" />\n" // stepped: 1500
                    "            <Param name=\"No Such Param\" val=\"5\" />\n"  // ignored
                    "            <Param name=\"Mix\" val=\"10\" />\n"
                    "            <Param name=\"Mix\" val=\"20\" />\n"           // the last one wins
                    "            <Param name=\"Gain 3\" />\n"                   // no val: 0
                    "            <Param name=\"Threshold 3\" val=\"abc\" />\n"  // not a number: 0
                    "            <Param name=\"Ratio 3\" />\n"                  // 0, clamped to 0.5
                    "            <Param name=\"Attack 3\" val=\" 12.5ms\" />\n" // leading number
                    "            <Param name=\"Release 3\" val=\"nan\" />\n"    // not a number: 0
                    "            <Param name=\"\" val=\"7\" />\n"               // no name: skipped
                    "            <Param val=\"7\" />\n");
    // Band 3's values are made nonzero first, so a result of 0 proves the entry was applied and
    // was not merely left alone.
    Param(BandParam(2, kFilter_Gain)).Set(5.0);
    Param(BandParam(2, kFilter_Threshold)).Set(-30.0);
    Param(BandParam(2, kFilter_Release)).Set(300.0);
    const iplug::IByteChunk chunk = ChunkAround(doc);
    EXPECT_EQ(Plug().LoadState(chunk, 0), chunk.Size());
    EXPECT_EQ(Param(BandParam(0, kFilter_Freq)).Value(), 20000.0);
    EXPECT_EQ(Param(BandParam(1, kFilter_Q)).Value(), 0.01);
    EXPECT_EQ(Param(BandParam(0, kFilter_Type)).Value(), 3.0);
    EXPECT_EQ(Param(kGuiWidth).Value(), 1500.0);
    EXPECT_EQ(Param(kMix).Value(), 20.0);
    // The previous value is the default 100, not the earlier 10, so the duplicates end in one
    // change rather than two in a row.
    EXPECT_EQ(Param(kMix).PreviousValue(), 100.0);
    EXPECT_EQ(Param(BandParam(2, kFilter_Gain)).Value(), 0.0);
    EXPECT_EQ(Param(BandParam(2, kFilter_Threshold)).Value(), 0.0);
    EXPECT_EQ(Param(BandParam(2, kFilter_Ratio)).Value(), 0.5);
    EXPECT_EQ(Param(BandParam(2, kFilter_Attack)).Value(), 12.5);
    EXPECT_EQ(Param(BandParam(2, kFilter_Release)).Value(), 0.0);
    // The mirror follows the last Mix entry as well.
    EXPECT_EQ(Plug().Settings().mix.Get(), 20.0);
}

TEST_F(StateChunkTest, ParametersNotNamedKeepTheirValues) {
    const std::string doc = DefaultDocument();
    const size_t first = doc.find("            <Param ");
    const size_t end = doc.find("        </Parameter>");
    // Keeps the document's head and tail but replaces every Param entry with a single Mix entry.
    std::string onlyMix =
        doc.substr(0, first) + "            <Param name=\"Mix\" val=\"55\" />\n" + doc.substr(end);
    // Output Gain is not named in the document, so this edit must survive the load.
    Param(kOutputGain).Set(-6.0);
    const iplug::IByteChunk chunk = ChunkAround(onlyMix);
    EXPECT_EQ(Plug().LoadState(chunk, 0), chunk.Size());
    EXPECT_EQ(Param(kMix).Value(), 55.0);
    EXPECT_EQ(Param(kOutputGain).Value(), -6.0);
}

TEST_F(StateChunkTest, RestrictFlagLimitsTheRestoreToThePresetParameters) {
    const iplug::IByteChunk chunk = ChunkAround(ChangedDocument());
    // The flag is read during the load, so it must be set before LoadState and cleared before the
    // second load.
    Plug().Presets().restrictToTable = true;
    EXPECT_EQ(Plug().LoadState(chunk, 0), chunk.Size());
    Plug().Presets().restrictToTable = false;
    // Freq 1 changes while Mix and GUI Scale keep their defaults, so the restricted load applies
    // only some of the document's entries.
    EXPECT_EQ(Param(BandParam(0, kFilter_Freq)).Value(), 440.0);
    EXPECT_EQ(Param(kMix).Value(), 100.0);
    EXPECT_EQ(Param(kGuiScale).Value(), 1.0);

    // Without the flag, the same chunk applies every changed entry.
    EXPECT_EQ(Plug().LoadState(chunk, 0), chunk.Size());
    EXPECT_EQ(Param(kMix).Value(), 40.0);
    EXPECT_EQ(Param(kGuiScale).Value(), 2.0);
}

TEST_F(StateChunkTest, LongPresetNameIsCutAtACharacterBoundary) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const std::string ascii(300, 'a');
    // With 150 two-byte characters, a cut at 255 would split the 128th one, which occupies bytes
    // 254 and 255. The expected result is therefore 254 bytes.
    std::string umlauts; // "ä" is two bytes: 150 of them are 300 bytes
    for (int i = 0; i < 150; ++i) umlauts += "\xC3\xA4";
    const Case cases[] = {
        {ascii, ascii.substr(0, 255)},
        {umlauts, umlauts.substr(0, 254)},
        {"a" + umlauts, ("a" + umlauts).substr(0, 255)},
    };
    for (const Case& c : cases) {
        const iplug::IByteChunk chunk =
            ChunkAround(Replaced(DefaultDocument(), "name=\"Init\"", "name=\"" + c.name + "\""));
        // The name is limited only when read from a chunk; the chunk is still consumed in full.
        EXPECT_EQ(Plug().LoadState(chunk, 0), chunk.Size());
        EXPECT_EQ(Plug().GetPresetName(0), c.expected);
    }
}

TEST_F(StateChunkTest, NumbersIgnoreTheProcessLocale) {
    const char* locpath = std::getenv("LOCPATH");
    const std::string folder = (home.Root() / "locales").string();
    std::filesystem::create_directories(folder);
    // Builds a German locale, which writes decimal commas, into the temporary folder. The test
    // skips only if localedef fails and no earlier build of the locale is there.
    const std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 && !std::filesystem::exists(folder + "/de_DE.UTF-8"))
        GTEST_SKIP() << "no comma locale available";
    // LOCPATH is pointed at the folder only for the setlocale call, then restored or removed, so
    // the rest of the process keeps its own setting.
    setenv("LOCPATH", folder.c_str(), 1);
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    if (locpath)
        setenv("LOCPATH", locpath, 1);
    else
        unsetenv("LOCPATH");
    if (!switched) GTEST_SKIP() << "comma locale not loadable";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%f", 0.5);
    // Shows that printf really writes commas now, so the checks below test something.
    EXPECT_STREQ(probe, "0,500000"); // the locale is really in force

    Param(BandParam(0, kFilter_Freq)).Set(1000.0);
    // 0.25 is exact in binary, so any difference would come from number text, not from rounding.
    Param(BandParam(0, kFilter_Q)).Set(0.25);
    iplug::IByteChunk chunk;
    ASSERT_TRUE(Plug().SaveState(chunk));
    const std::string doc = DocumentOf(chunk);
    EXPECT_NE(doc.find("<Param name=\"Freq 1\" val=\"1000.000000\" />"), std::string::npos);
    // No number in the saved text may use a decimal comma.
    EXPECT_EQ(doc.find(",0000"), std::string::npos);
    ResetAllToDefaults();
    EXPECT_EQ(Plug().LoadState(chunk, 0), chunk.Size());
    EXPECT_EQ(Param(BandParam(0, kFilter_Q)).Value(), 0.25);
    EXPECT_EQ(Param(BandParam(0, kFilter_Freq)).Value(), 1000.0);
    // Puts back the locale that was in force before the test.
    std::setlocale(LC_ALL, previous.c_str());
}

// --- damaged chunks ----------------------------------------------------------------------------

namespace {

void PatchU32(iplug::IByteChunk& chunk, int pos, uint32_t value) {
    WriteU32At(chunk, pos, value);
}

// A new chunk holding the first length bytes of chunk, used to simulate a frame cut short at every
// possible point.
iplug::IByteChunk Cut(const iplug::IByteChunk& chunk, int length) {
    iplug::IByteChunk cut;
    cut.PutBytes(chunk.GetData(), length);
    return cut;
}

} // namespace

TEST_F(StateChunkTest, DamagedChunksChangeNothing) {
    const std::string changed = ChangedDocument();
    const iplug::IByteChunk good = ChunkAround(changed);
    const int full = good.Size();
    // The end of the frame as its own outer size gives it. It is checked against the real size
    // further down.
    const int outerEnd = 8 + static_cast<int>(U32At(good, 4));

    struct Case {
        const char* what;
        iplug::IByteChunk chunk;
        // The position LoadState should return: the start (0) when nothing is recognised, a header
        // offset when reading stops at a header field, or -1 when the sizes cannot hold.
        int expected;
    };
    std::vector<Case> cases;
    // Each case edits its own copy of the good chunk, never the chunk itself.
    auto patched = [&](int pos, uint32_t value) {
        iplug::IByteChunk c = good;
        PatchU32(c, pos, value);
        return c;
    };
    auto withBytes = [&](int pos, const char* bytes) {
        iplug::IByteChunk c = good;
        std::memcpy(c.GetData() + pos, bytes, 4);
        return c;
    };
    cases.push_back({"empty", iplug::IByteChunk(), 0});
    cases.push_back({"wrong magic", withBytes(0, "RIFX"), 0});
    // A frame with the wrong outer version returns 12, the offset right after the version field.
    cases.push_back({"outer version 2", patched(8, 2), 12});
    cases.push_back({"first tag", withBytes(12, "ZRCX"), 12});
    cases.push_back({"second tag", withBytes(16, "ZRCX"), 16});
    // A bad inner size or inner version returns 28, the offset of the XML length field.
    cases.push_back({"inner size 0", patched(20, 0), 28});
    cases.push_back({"inner version 0", patched(24, 0), 28});
    // An outer size equal to the whole chunk claims 8 bytes more than there are.
    cases.push_back({"outer size past the data", patched(4, static_cast<uint32_t>(full)), -1});
    cases.push_back({"outer size huge", patched(4, 0xFFFFFFFFu), -1});
    cases.push_back({"outer size 0x7FFFFFFF", patched(4, 0x7FFFFFFFu), -1});
    // The inner part starts 12 bytes after the outer size field, so an inner size equal to the
    // outer size overruns it.
    cases.push_back({"inner size past the outer", patched(20, U32At(good, 4)), -1});
    cases.push_back({"inner size huge", patched(20, 0xFFFFFFF0u), -1});
    // Fewer than 8 bytes cannot hold the inner version and the XML length.
    cases.push_back({"inner size below 8", patched(20, 4), -1});
    cases.push_back({"XML length past the inner", patched(28, U32At(good, 20)), -1});
    cases.push_back({"XML length huge", patched(28, 0xFFFFFFFFu), -1});
    // Every cut of the good chunk maps to an expected result. Under 4 bytes gives 0; 4 to 11 gives
    // -1; 12 to 15 gives 12; 16 to 19 gives 16; any longer cut gives -1, because the sizes then
    // claim more bytes than are present.
    for (int length = 1; length < full; ++length) {
        int expected = -1;
        if (length < 4)
            expected = 0;
        else if (length < 12)
            expected = -1;
        else if (length < 16)
            expected = 12;
        else if (length < 20)
            expected = 16;
        cases.push_back({"cut", Cut(good, length), expected});
    }
    // Damaged documents inside a sound header: the chunk is passed over, nothing is applied.
    const std::pair<const char*, std::string> documents[] = {
        {"XML cut short", changed.substr(0, changed.size() / 2)},
        {"XML cut at the end", changed.substr(0, changed.size() - 3)},
        {"empty XML", ""},
        {"not XML", std::string("\x01\x02 binary \xFF", 11)},
        {"not a parameter document", "<?xml version=\"1.0\" ?>\n<Other><Preset name=\"x\" /></Other>\n"},
        {"root is a comment", "<!--PresetXMLTree-->" + changed.substr(changed.find("<PresetXMLTree"))},
        {"wrong maker", Replaced(changed, "<PluginVendor>Kelmora<", "<PluginVendor>kelmora<")},
        {"no maker text", Replaced(changed, "<PluginVendor>Kelmora</PluginVendor>", "<PluginVendor />")},
        {"wrong plug-in name", Replaced(changed, "<PluginName>Velqar<", "<PluginName>Velqar2<")},
        {"previous edition's name", Replaced(changed, "<PluginName>Velqar<", "<PluginName>Tormid<")},
        {"no version", Replaced(changed, "<PluginVersion>v4.4.0</PluginVersion>", "")},
        {"Preset without name", Replaced(changed, "<Preset name=\"Init\">", "<Preset>")},
        {"name not first", Replaced(changed, "<Preset name=\"Init\">", "<Preset id=\"1\" name=\"Init\">")},
        {"no Parameter",
         Replaced(Replaced(changed, "<Parameter>", "<Parameters>"), "</Parameter>", "</Parameters>")},
        {"Parameter without elements",
         changed.substr(0, changed.find("<Parameter>")) + "<Parameter></Parameter></Preset></PresetXMLTree>"},
        {"first child not an element", Replaced(changed, "<Parameter>", "<Parameter><!-- note -->")},
        {"non-Param element among them",
         Replaced(changed, "<Param name=\"Hold\"", "<Knob name=\"x\" val=\"1\" />\n<Param name=\"Hold\"")},
        {"root not closed", Replaced(changed, "</PresetXMLTree>", "")},
        {"UTF-8 text cut inside a character",
         Replaced(changed.substr(0, changed.find("</PresetXMLTree>")), "<?xml version=\"1.0\" ?>",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>") +
             "\xE2"},
    };
    for (const auto& [what, doc] : documents) {
        const iplug::IByteChunk c = ChunkAround(doc);
        // The frame around each of these documents is valid, so the whole chunk is passed over: 8
        // + outer size, with the pad rule applied once more.
        cases.push_back({what, c, 8 + static_cast<int>(U32At(c, 4)) + static_cast<int>(U32At(c, 4) % 2)});
    }
    // The good chunk ends exactly where its outer size says, with no trailing bytes.
    ASSERT_EQ(outerEnd, full);

    // Every case is checked against one snapshot of the values and the name, so damage that
    // changed even one value would fail.
    const auto before = Values();
    const std::string name = Plug().GetPresetName(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << ", " << c.chunk.Size() << " bytes");
        EXPECT_EQ(Plug().LoadState(c.chunk, 0), c.expected);
        EXPECT_EQ(Values(), before);
        EXPECT_EQ(Plug().GetPresetName(0), name);
    }
    // A negative start position is returned as it is.
    EXPECT_EQ(Plug().LoadState(good, -4), -4);
    // A start past the end is also returned unchanged and reads nothing.
    EXPECT_EQ(Plug().LoadState(good, full + 10), full + 10);
    EXPECT_EQ(Values(), before);
    // The sound chunk itself applies.
    EXPECT_EQ(Plug().LoadState(good, 0), full);
    EXPECT_EQ(Param(kMix).Value(), 40.0);
}

TEST_F(StateChunkTest, AnyPresetNameSurvivesSaveAndLoad) {
    // The names hold XML special characters, a tab and incomplete or complete character references
    // such as "&#x41;". Each must come back exactly as given.
    const std::string names[] = {"a&#xq", "&#x41;", "x & y < z > \"q\" 'r'", "tab\there", "&#",
                                 "&#x",   "end&"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Plug().SetPresetName(0, name);
        iplug::IByteChunk chunk;
        ASSERT_TRUE(Plug().SaveState(chunk));
        Plug().SetPresetName(0, "other");
        EXPECT_EQ(Plug().LoadState(chunk, 0), chunk.Size());
        EXPECT_EQ(Plug().GetPresetName(0), name);

        const std::string path = Plug().DataFolder() + "/names.zrs";
        // The name also round-trips through a preset file written to the data folder and read
        // back.
        ASSERT_TRUE(Plug().SavePresetXML(Plug(), path, name, false, false, nullptr));
        std::string read;
        EXPECT_TRUE(Plug()._LoadPresetXML(Plug(), path, &read, false, true, false, false, nullptr));
        EXPECT_EQ(read, name);
    }
}

TEST_F(StateChunkTest, ChunkComparedWithTheCurrentState) {
    iplug::IByteChunk chunk;
    chunk.PutBytes("head", 4);
    ASSERT_TRUE(Plug().SaveState(chunk));
    // The chunk starts after four bytes of other data, so the comparison is given that offset.
    EXPECT_TRUE(StateChunkMatchesCurrent(Plug(), chunk, 4));
    Plug().SetPresetName(0, "renamed");
    // The preset name is left out of the comparison; only parameter values count.
    EXPECT_TRUE(StateChunkMatchesCurrent(Plug(), chunk, 4)); // the name does not count
    Param(kMix).Set(99.0);
    EXPECT_FALSE(StateChunkMatchesCurrent(Plug(), chunk, 4));
    Param(kMix).Set(100.0);
    EXPECT_TRUE(StateChunkMatchesCurrent(Plug(), chunk, 4));

    // Values that the parameter would constrain to its current value match; a missing one does not.
    const std::string doc = DocumentOf(chunk, 4);
    EXPECT_TRUE(StateChunkMatchesCurrent(
        Plug(), ChunkAround(Replaced(doc, "name=\"Mix\" val=\"100.000000\"", "name=\"Mix\" val=\"150\"")),
        0));
    EXPECT_FALSE(StateChunkMatchesCurrent(
        Plug(), ChunkAround(Replaced(doc, "<Param name=\"Mix\" val=\"100.000000\" />", "")), 0));
    EXPECT_FALSE(StateChunkMatchesCurrent(Plug(), ChunkAround(doc.substr(0, 100)), 0));
    EXPECT_FALSE(StateChunkMatchesCurrent(Plug(), iplug::IByteChunk(), 0));
    // At offset 0 the comparison reads the four "head" bytes instead of the frame, so it must
    // fail.
    EXPECT_FALSE(StateChunkMatchesCurrent(Plug(), chunk, 0));
}
