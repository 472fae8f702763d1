/*
 * Tests preset files end to end. SavePresetXML writes the parameter document under a preset name,
 * and _LoadPresetXML, LoadPresetFileToRecord and LoadPresetXML2ParamArray read it back into the
 * parameters, a preset record or an array. The fixture's Load and Check differ only in the fifth
 * flag. The cases show that Check reports whether a file would load without changing any
 * parameter. Most tests start from SavedPresetText, edit the text, write it back, and check what
 * each reader accepts, refuses or leaves untouched.
 */
#include "StateTestSupport.h"

#include "support/DamagedStates.h"

#include <csignal>
#include <sys/resource.h>

using namespace state_test;

namespace {

class PresetFileTest : public PluginTest {
protected:
    std::string PathOf(const std::string& name) { return Plug().DataFolder() + "/" + name; }

    // All flags after the name are false and the last pointer is null, so no Data element is read.
    bool Load(const std::string& path, std::string* name = nullptr) {
        return Plug()._LoadPresetXML(Plug(), path, name, false, false, false, false, nullptr);
    }
    bool Check(const std::string& path, std::string* name = nullptr) {
        return Plug()._LoadPresetXML(Plug(), path, name, false, true, false, false, nullptr);
    }
    /// A preset file of the defaults with a few changes, saved by the plug-in.
    std::string SavedPresetText() {
        // The values are taken before the two changes and restored after saving. The returned text
        // therefore differs from the live state in Mix (40) and band 0's Freq (440), and a test
        // that loads it can see those two values change.
        const auto before = Values();
        Param(kMix).Set(40.0);
        Param(BandParam(0, kFilter_Freq)).Set(440.0);
        const std::string path = PathOf("saved.zrs");
        EXPECT_TRUE(Plug().SavePresetXML(Plug(), path, "Saved", false, false, nullptr));
        SetAll(before);
        return ReadFile(path);
    }
};

} // namespace

TEST_F(PresetFileTest, SaveThenLoadGivesBackEveryValue) {
    const auto saved = SetAllAwayFromDefaults();
    const std::string path = PathOf("All Values.zrs");
    ASSERT_TRUE(Plug().SavePresetXML(Plug(), path, "All Values", false, false, nullptr));

    // The file is the parameter document, as the state chunk carries it, under the preset's name.
    Plug().SetPresetName(0, "All Values");
    iplug::IByteChunk chunk;
    ASSERT_TRUE(Plug().SaveState(chunk));
    EXPECT_EQ(ReadFile(path), DocumentOf(chunk));

    ResetAllToDefaults();
    // A different slot name before loading shows that the load renames slot 0 from the file.
    Plug().SetPresetName(0, "before");
    host.ClearRecords();
    std::string name;
    ASSERT_TRUE(Load(path, &name));
    EXPECT_EQ(name, "All Values");
    EXPECT_EQ(Values(), saved); // every host parameter, presets' and editor's alike
    EXPECT_EQ(Plug().GetPresetName(0), "All Values");
    // Handlers ran, the host heard of every value, the slot holds the loaded state.
    EXPECT_EQ(Plug().Settings().mix.Get(), Param(kMix).Value());
    // The host records three edits for each of the 164 parameters.
    EXPECT_EQ(host.Edits().size(), 3u * 164u);
    EXPECT_GE(host.ParameterRefreshes(), 1);
    // Resetting and then restoring slot 0 shows that the load also stored its state in the slot,
    // not only in the parameters.
    ResetAllToDefaults();
    ASSERT_TRUE(Plug().RestorePreset(0));
    EXPECT_EQ(Values(), saved);
}

TEST_F(PresetFileTest, AcceptedNamesMakersAndVersions) {
    const std::string text = SavedPresetText();
    struct Case {
        const char* what;
        std::string from, to;
        bool loads;
    };
    // Each case replaces text in the saved file (an empty 'from' keeps it as saved), and 'loads'
    // says whether Check and Load accept it. The plug-in name and maker compare case-sensitively,
    // and any version text passes. Only a missing PluginVersion element is refused.
    const Case cases[] = {
        {"own name", "", "", true},
        {"previous edition", "<PluginName>Velqar<", "<PluginName>Tormid<", true},
        {"other name", "<PluginName>Velqar<", "<PluginName>Other<", false},
        {"name in other case", "<PluginName>Velqar<", "<PluginName>velqar<", false},
        {"no name text", "<PluginName>Velqar</PluginName>", "<PluginName />", false},
        {"no name element", "<PluginName>Velqar</PluginName>", "", false},
        {"other maker", "<PluginVendor>Kelmora<", "<PluginVendor>Other<", false},
        {"maker in other case", "<PluginVendor>Kelmora<", "<PluginVendor>KELMORA<", false},
        {"any version", "<PluginVersion>v4.4.0<", "<PluginVersion>3.0 beta<", true},
        {"empty version", "<PluginVersion>v4.4.0</PluginVersion>", "<PluginVersion />", true},
        {"no version", "<PluginVersion>v4.4.0</PluginVersion>", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("case.zrs");
        WriteFile(path, c.from.empty() ? text : Replaced(text, c.from, c.to));
        // Resetting first puts Mix at its default 100, so a successful load shows as 40 and a
        // refused one leaves 100.
        ResetAllToDefaults();
        EXPECT_EQ(Check(path), c.loads);
        // Check leaves Mix at 100 whether or not it accepts the file.
        EXPECT_EQ(Param(kMix).Value(), 100.0);
        EXPECT_EQ(Load(path), c.loads);
        EXPECT_EQ(Param(kMix).Value(), c.loads ? 40.0 : 100.0);
    }
    EXPECT_TRUE(Plug().IsAcceptedPluginName(Plug(), "Tormid"));
    // Only the exact earlier name is accepted, not a longer one that starts with it.
    EXPECT_FALSE(Plug().IsAcceptedPluginName(Plug(), "Tormid2"));
    EXPECT_EQ(IXMLPreset::FindParamIndexByName(Plug(), "Mix"), kMix);
    // Parameter names match case-sensitively, and an unknown name gives -1.
    EXPECT_EQ(IXMLPreset::FindParamIndexByName(Plug(), "mix"), -1);
}

TEST_F(PresetFileTest, DamagedFilesChangeNothing) {
    const std::string text = SavedPresetText();
    // A directory with a preset file's name, used at the end to show that a directory is refused.
    std::filesystem::create_directories(PathOf("folder.zrs"));
    struct Case {
        const char* what;
        std::string contents; // written unless empty name below
        bool write;
    };
    // Each case must be refused by all four readers below with nothing changed; 'write' false
    // leaves no file at the path at all.
    const Case cases[] = {
        {"missing file", "", false},
        {"empty file", "", true},
        {"not XML", "\x01\x02\x03 not xml at all", true},
        {"cut short", text.substr(0, text.size() / 2), true},
        {"cut at the end", text.substr(0, text.size() - 5), true},
        {"wrong root", Replaced(Replaced(text, "<PresetXMLTree", "<Tree"), "</PresetXMLTree>", "</Tree>"),
         true},
        {"Preset without name", Replaced(text, "<Preset name=\"Saved\">", "<Preset>"), true},
        {"name not first", Replaced(text, "<Preset name=\"Saved\">", "<Preset x=\"1\" name=\"Saved\">"),
         true},
        {"no Preset", Replaced(Replaced(text, "<Preset name=\"Saved\">", "<Other>"), "</Preset>", "</Other>"),
         true},
        {"empty Parameter",
         text.substr(0, text.find("<Parameter>")) + "<Parameter /></Preset></PresetXMLTree>", true},
        {"non-Param element among them",
         Replaced(text, "<Param name=\"Hold\"", "<Knob />\n<Param name=\"Hold\""), true},
        {"a value that is no number", velqar_test::WithValue(text, "Mix", "abc"), true},
        {"a value with a unit after the number", velqar_test::WithValue(text, "Gain 4", "3 dB"), true},
        {"NaN", velqar_test::WithValue(text, "Freq 1", "nan"), true},
        {"an infinite value", velqar_test::WithValue(text, "Freq 1", "inf"), true},
        {"a Param without its value",
         Replaced(text, "<Param name=\"Mix\" val=\"40.000000\" />", "<Param name=\"Mix\" />"), true},
    };
    // These values are away from their defaults, so a load that fell back to defaults would show
    // in the comparison with 'before'.
    Param(kGuiScale).Set(2.0);
    Param(BandParam(3, kFilter_Gain)).Set(-7.0);
    Plug().SetPresetName(0, "kept");
    const auto before = Values();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("damaged.zrs");
        // Removing the file first keeps the "missing file" case from finding a file left by the
        // previous case.
        std::filesystem::remove(path);
        if (c.write) WriteFile(path, c.contents);
        host.ClearRecords();
        std::string name = "untouched";
        EXPECT_FALSE(Load(path, &name));
        EXPECT_FALSE(Check(path));
        EXPECT_FALSE(Plug().LoadDefaultPresetXML(Plug(), Plug().DataFolder(), false, false, nullptr));
        // The -1.0 sentinel in all 164 slots shows that a refused read writes no element of the
        // array.
        std::vector<double> array(164, -1.0);
        EXPECT_FALSE(Plug().LoadPresetXML2ParamArray(Plug(), path, array, nullptr, false));
        EXPECT_EQ(array, std::vector<double>(164, -1.0));
        EXPECT_EQ(name, "untouched");
        EXPECT_EQ(Values(), before);
        EXPECT_EQ(Plug().GetPresetName(0), "kept");
        EXPECT_TRUE(host.Edits().empty());
    }
    EXPECT_FALSE(Load(PathOf("folder.zrs")));
    EXPECT_EQ(Values(), before);
}

TEST_F(PresetFileTest, MissingParamsTakeDefaultsForPresetParameters) {
    std::string text = SavedPresetText();
    // Drop a preset parameter ("Freq 1") and a parameter outside the preset table ("Mix").
    text = Replaced(text, "            <Param name=\"Freq 1\" val=\"440.000000\" />\n", "");
    text = Replaced(text, "            <Param name=\"Mix\" val=\"40.000000\" />\n", "");
    const std::string path = PathOf("partial.zrs");
    WriteFile(path, text);

    Param(BandParam(0, kFilter_Freq)).Set(1234.0);
    Param(kMix).Set(70.0);
    ASSERT_TRUE(Load(path));
    // A missing preset-table parameter takes its default, while a missing parameter outside the
    // table keeps its live value.
    EXPECT_EQ(Param(BandParam(0, kFilter_Freq)).Value(), 50.0); // the default
    EXPECT_EQ(Param(kMix).Value(), 70.0);                       // unchanged

    // As a record both take their defaults.
    Param(kMix).Set(70.0);
    PresetRecord record;
    Plug().LoadPresetFileToRecord(record, path, false);
    EXPECT_TRUE(record.used);
    EXPECT_EQ(record.name, "Saved");
    const std::string doc = DocumentOf(record.chunk);
    EXPECT_EQ(ValueInDocument(doc, "Freq 1"), 50.0);
    EXPECT_EQ(ValueInDocument(doc, "Mix"), 100.0);
    // LoadState consuming the whole chunk shows that the record holds a complete, readable state.
    EXPECT_EQ(Plug().LoadState(record.chunk, 0), record.chunk.Size());
}

TEST_F(PresetFileTest, RecordKeepsValuesAsReadAndMarksMissingOnes) {
    std::string text = SavedPresetText();
    // 99 is past the gain range and 9.999e-8 is a tiny non-zero value. The record's document keeps
    // 99 as read and holds the tiny value as 0.
    text =
        Replaced(text, "<Param name=\"Gain 2\" val=\"0.000000\" />", "<Param name=\"Gain 2\" val=\"99\" />");
    text = Replaced(text, "<Param name=\"Output Gain\" val=\"0.000000\" />",
                    "<Param name=\"Output Gain\" val=\"9.999e-8\" />");
    const std::string path = PathOf("record.zrs");
    WriteFile(path, text);
    PresetRecord record;
    Plug().LoadPresetFileToRecord(record, path, false);
    const std::string doc = DocumentOf(record.chunk);
    EXPECT_EQ(ValueInDocument(doc, "Gain 2"), 99.0); // out of range, kept as read
    EXPECT_EQ(ValueInDocument(doc, "Output Gain"), 0.0);
    EXPECT_EQ(ValueInDocument(doc, "Mix"), 40.0);
    EXPECT_NE(doc.find("<Preset name=\"Saved\">"), std::string::npos);
    EXPECT_EQ(Plug().LoadState(record.chunk, 0), record.chunk.Size());
    // Restoring clamps the 99 read for "Gain 2" (band index 1) to 48.
    EXPECT_EQ(Param(BandParam(1, kFilter_Gain)).Value(), 48.0); // clamped on restore
}

TEST_F(PresetFileTest, NonAsciiNamesSurviveAndOldCodePageNamesAreRead) {
    // A name with multi-byte characters must appear byte for byte in the file, in the name read
    // back, and in slot 0.
    const std::string name = "B\xC3\xA4sse \xE2\x80\x93 warm \xE2\x82\xAC";
    const std::string path = PathOf(name + ".zrs");
    ASSERT_TRUE(Plug().SavePresetXML(Plug(), path, name, false, false, nullptr));
    EXPECT_NE(ReadFile(path).find("<Preset name=\"" + name + "\">"), std::string::npos);
    std::string read;
    ASSERT_TRUE(Load(path, &read));
    EXPECT_EQ(read, name);
    EXPECT_EQ(Plug().GetPresetName(0), name);

    // The same name in Windows-1252 bytes, as older files hold it.
    WriteFile(path, Replaced(ReadFile(path), name, "B\xE4sse \x96 warm \x80"));
    ASSERT_TRUE(Check(path, &read));
    EXPECT_EQ(read, name);
    PresetRecord record;
    Plug().LoadPresetFileToRecord(record, path, false);
    EXPECT_EQ(record.name, name);
}

TEST_F(PresetFileTest, FailedSaveLeavesTheOldFileWhole) {
    const std::string path = PathOf("keep.zrs");
    ASSERT_TRUE(Plug().SavePresetXML(Plug(), path, "keep", false, false, nullptr));
    const std::string old = ReadFile(path);

    // A write that fails part-way: the file size limit stops it after 1000 bytes.
    Param(kMix).Set(10.0);
    // Lowering the soft RLIMIT_FSIZE to 1000 bytes makes writes past that size fail. Ignoring
    // SIGXFSZ keeps the process from being terminated by that signal, so the save sees an error
    // and returns false.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = Plug().SavePresetXML(Plug(), path, "changed", false, false, nullptr);
    // The limit and the signal handler are restored before any assertion, so a failed expectation
    // cannot leave later tests with the small limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(path), old);

    // A target that cannot be replaced, and a folder that does not exist.
    std::filesystem::create_directories(PathOf("a folder.zrs"));
    // Both a directory at the target path and a path through a missing folder make the save fail.
    EXPECT_FALSE(Plug().SavePresetXML(Plug(), PathOf("a folder.zrs"), "x", false, false, nullptr));
    EXPECT_FALSE(Plug().SavePresetXML(Plug(), PathOf("missing/x.zrs"), "x", false, false, nullptr));

    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(Plug().DataFolder()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    // With the limit gone, the same save succeeds and replaces the file.
    ASSERT_TRUE(Plug().SavePresetXML(Plug(), path, "changed", false, false, nullptr));
    EXPECT_NE(ReadFile(path), old);
}

TEST_F(PresetFileTest, DataElementOnlyWhenAskedFor) {
    const std::string path = PathOf("data.zrs");
    const std::string data = "free text";
    // The sixth flag, when true, writes the given data as a Data element directly after
    // PluginVersion.
    ASSERT_TRUE(Plug().SavePresetXML(Plug(), path, "d", false, true, &data));
    const std::string text = ReadFile(path);
    EXPECT_NE(
        text.find(
            "    <PluginVersion>v4.4.0</PluginVersion>\n    <Data>free text</Data>\n    <Preset name=\"d\">"),
        std::string::npos);
    std::string out;
    // The last flag, when true with a non-null out pointer, reads the Data element's text back.
    ASSERT_TRUE(Plug()._LoadPresetXML(Plug(), path, nullptr, false, true, false, true, &out));
    EXPECT_EQ(out, data);
    // With the flag false, no Data element is written even though a data pointer is given.
    ASSERT_TRUE(Plug().SavePresetXML(Plug(), path, "d", false, false, &data));
    EXPECT_EQ(ReadFile(path).find("<Data>"), std::string::npos);
}

TEST(DefaultPreset, IsLoadedAtConstructionIntoTheParametersAndSlot) {
    // TempDataHome gives both hosts one isolated data location, so the default preset written by
    // the first host is found by the second.
    velqar_test::TempDataHome home;
    {
        velqar_test::TestHost host;
        ASSERT_TRUE(host.Create());
        Velqar& plug = host.Plug();
        plug.GetParam(kGuiWidth)->Set(2000);
        plug.GetParam(kGuiHeight)->Set(1000);
        plug.GetParam(BandParam(2, kFilter_Freq))->Set(777.0);
        // The default preset is saved into the format folder as default.zrs under the name "Init".
        ASSERT_TRUE(plug.SaveDefaultPresetXML(plug, plug.FormatFolder(), false, false, nullptr));
        EXPECT_TRUE(std::filesystem::exists(plug.FormatFolder() + "/default.zrs"));
        EXPECT_NE(ReadFile(plug.FormatFolder() + "/default.zrs").find("<Preset name=\"Init\">"),
                  std::string::npos);
    }
    // A fresh host, created after the first one is destroyed, reads default.zrs while the plug-in
    // is constructed.
    velqar_test::TestHost host;
    ASSERT_TRUE(host.Create());
    Velqar& plug = host.Plug();
    EXPECT_EQ(plug.GetParam(kGuiWidth)->Value(), 2000.0);
    // The settings hold the loaded GUI size, which shows that the parameter handlers ran during
    // construction.
    EXPECT_EQ(plug.Settings().guiWidth.Get(), 2000);
    EXPECT_EQ(plug.Settings().guiHeight.Get(), 1000);
    EXPECT_EQ(plug.GetParam(BandParam(2, kFilter_Freq))->Value(), 777.0);
    EXPECT_EQ(plug.GetPresetName(0), "Init");
    // The slot holds the loaded state.
    plug.GetParam(BandParam(2, kFilter_Freq))->Set(100.0);
    ASSERT_TRUE(plug.RestorePreset(0));
    EXPECT_EQ(plug.GetParam(BandParam(2, kFilter_Freq))->Value(), 777.0);

    // Another format has no default preset: the defaults stay.
    velqar_test::TestHost other(iplug::PluginFormat::VST2);
    ASSERT_TRUE(other.Create());
    EXPECT_EQ(other.Plug().GetParam(kGuiWidth)->Value(), 1364.0);
}
