// The editor messages' actions, driven through the controls that send them.
#include "support/VelqarTestAccess.h"
#include "VelqarEditorFixture.h"

#include "core/VelqarConfig.h"
#include "editor/AboutBox.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

using namespace velqar::test;
namespace fs = std::filesystem;

namespace {

struct EditorMessages : VelqarEditorFixture {
    // Band 1 Static, band 2 Off, band 3 Dynamic (the others Off).
    void ThreeBands() {
        // Active takes 0 for Off, 1 for Static and 2 for Dynamic. Band index 1 keeps its default
        // Off mode, but its frequency is still set so the tests can tell whether an Off band was
        // touched.
        SetPlain(BandParam(0, kFilter_Active), 1);
        SetPlain(BandParam(2, kFilter_Active), 2);
        SetPlain(BandParam(0, kFilter_Freq), 100);
        SetPlain(BandParam(1, kFilter_Freq), 100);
        SetPlain(BandParam(2, kFilter_Freq), 1000);
        // Clears the history so that the undo entries counted later come only from the action
        // under test.
        Plug().ClearHistory();
    }
};

} // namespace

// Each case sets the start value on bands 0 to 2, applies one drag or wheel step to a tool, and
// checks bands 0 and 2. For example, a frequency drag of dY 100 moves 100 to 1000, one decade;
// with S it moves one tenth of a decade, to 100·10^0.1 ≈ 125.9; with C it moves two decades, to
// 10000. A gain drag of dY -10 takes 2 to 3.5, so a negative dY raises the value.
TEST_F(EditorMessages, AllFilterDragToolsChangeEveryActiveBandWithoutUndoEntries) {
    struct Case {
        int tag, offset;
        const char* keys;
        bool wheel;
        float amount;           // dY for a drag, the wheel amount for the wheel
        double start, expected; // of the active bands
    };
    const Case cases[] = {
        {kCtrlTag_AllFreq, kFilter_Freq, "", false, 100, 100, 1000},
        {kCtrlTag_AllFreq, kFilter_Freq, "S", false, 100, 100, 100 * std::pow(10.0, 0.1)},
        {kCtrlTag_AllFreq, kFilter_Freq, "C", false, 100, 100, 10000},
        {kCtrlTag_AllFreq, kFilter_Freq, "", true, 1, 100, 100 * std::pow(10.0, 0.1)},
        {kCtrlTag_AllFreq, kFilter_Freq, "C", true, 1, 100, 100 * std::pow(10.0, 0.3)},
        {kCtrlTag_AllGain, kFilter_Gain, "", false, -10, 2, 3.5},
        {kCtrlTag_AllGain, kFilter_Gain, "", true, 1, 2, 3},
        {kCtrlTag_AllQ, kFilter_Q, "", true, 1, 1, 1.1},
        {kCtrlTag_AllQ, kFilter_Q, "C", false, 10, 1, 0.8},
        {kCtrlTag_AllThreshold, kFilter_Threshold, "S", false, 10, -20, -20.15},
        {kCtrlTag_AllRatio, kFilter_Ratio, "", false, -20, 2, 3},
        {kCtrlTag_AllRange, kFilter_MaxGR, "", true, -1, -9, -10},
        {kCtrlTag_AllAttack, kFilter_Attack, "", false, -1, 0, 1}, // up: 0 jumps to 1 ms
        {kCtrlTag_AllAttack, kFilter_Attack, "", true, 1, 0, 1},
        {kCtrlTag_AllAttack, kFilter_Attack, "", false, 5, 0, 0}, // down: stays 0
        {kCtrlTag_AllAttack, kFilter_Attack, "", false, 100, 20, 10},
        {kCtrlTag_AllRelease, kFilter_Release, "", true, 2, 50, 100},
    };
    ThreeBands();
    for (const Case& c : cases) {
        // The Off band gets the start value too, so the check at the end shows the tool left it
        // alone.
        for (int b = 0; b < 3; ++b) SetPlain(BandParam(b, c.offset), c.start);
        const double offBand = Value(BandParam(1, c.offset));
        // Cleared again for each case, so NumEntries counts only this case's drag or wheel step.
        Plug().ClearHistory();
        IControl* tool = Tool(c.tag);
        if (c.wheel)
            tool->OnMouseWheel(0, 0, Keys(c.keys), c.amount);
        else
            tool->OnMouseDrag(0, 0, 0, c.amount, Keys(c.keys));
        const std::string what =
            std::to_string(c.tag) + c.keys + (c.wheel ? " wheel " : " drag ") + std::to_string(c.amount);
        for (int b : {0, 2}) {
            const int idx = BandParam(b, c.offset);
            // The tolerance is 1e-9 relative to the expected value and never below 1e-9. For 10000
            // it is 1e-5.
            EXPECT_NEAR(Value(idx), c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected))) << what;
            // The band's settings field follows the parameter.
            const double field = c.offset == kFilter_Freq     ? Plug().Settings().bandFreq[b].Get()
                                 : c.offset == kFilter_Attack ? Plug().Settings().bandAttack[b].Get()
                                                              : Value(idx);
            EXPECT_EQ(field, Value(idx)) << what;
        }
        EXPECT_EQ(Value(BandParam(1, c.offset)), offBand) << what << ": an Off band keeps its value";
        // Drag and wheel tools leave no undo entries.
        EXPECT_EQ(Plug().NumEntries(), 0) << what;
    }
}

// b % 3 gives the pattern Off, Static, Dynamic, Off, and so on. A plain press steps every band,
// Off ones included, to (mode + 1) % 3, with one undo entry per band.
TEST_F(EditorMessages, ToggleAllBandModesStepsEveryBandOrOnlyActiveOnesWithOneUndoEntryEach) {
    // Bands Off, Static, Dynamic, Off, ...
    for (int b = 0; b < kNumBands; ++b) SetPlain(BandParam(b, kFilter_Active), b % 3);
    Plug().ClearHistory();
    Press(Tool(kCtrlTag_ToggleAllModes), IMouseMod(true));
    for (int b = 0; b < kNumBands; ++b) {
        EXPECT_EQ(Value(BandParam(b, kFilter_Active)), (b % 3 + 1) % 3) << b;
        EXPECT_EQ(Plug().Settings().bandActive[b].Get(), (b % 3 + 1) % 3) << b;
    }
    EXPECT_EQ(Plug().NumEntries(), kNumBands);

    // Now Static, Dynamic, Off, ...: Shift swaps the active ones, Ctrl switches them Off.
    Plug().ClearHistory();
    Press(Tool(kCtrlTag_ToggleAllModes), Keys("S"));
    // After the first press, bands 0 to 7 hold 1,2,0,1,2,0,1,2. Shift swaps 1 and 2 and skips the
    // Off bands, so 6 bands change, giving 6 entries.
    const int swapped[] = {2, 1, 0, 2, 1, 0, 2, 1};
    for (int b = 0; b < kNumBands; ++b) EXPECT_EQ(Value(BandParam(b, kFilter_Active)), swapped[b]) << b;
    EXPECT_EQ(Plug().NumEntries(), 6);
    Plug().ClearHistory();
    // Ctrl switches the 6 active bands Off, again with one entry each.
    Press(Tool(kCtrlTag_ToggleAllModes), Keys("C"));
    for (int b = 0; b < kNumBands; ++b) EXPECT_EQ(Value(BandParam(b, kFilter_Active)), 0) << b;
    EXPECT_EQ(Plug().NumEntries(), 6);
    // Each change is undone on its own.
    Plug().Undo();
    EXPECT_EQ(Value(BandParam(7, kFilter_Active)), 1);
    EXPECT_EQ(Value(BandParam(6, kFilter_Active)), 0);
}

// The tools act only on bands 0 and 2, the active ones from ThreeBands. Band 1 keeps its threshold
// of 0.
TEST_F(EditorMessages, ClickToolsSetThresholdsAndTimesOfActiveBands) {
    ThreeBands();
    // A detector that has seen nothing gives -144 dB, clamped to the threshold's minimum.
    Press(Tool(kCtrlTag_ThresholdFromPeak), IMouseMod(true));
    EXPECT_EQ(Value(BandParam(0, kFilter_Threshold)), -90.0);
    EXPECT_EQ(Value(BandParam(2, kFilter_Threshold)), -90.0);
    EXPECT_EQ(Value(BandParam(1, kFilter_Threshold)), 0.0);
    EXPECT_EQ(Plug().NumEntries(), 2);
    // Ctrl sets the threshold back to 0 instead of deriving it from the peak.
    Press(Tool(kCtrlTag_ThresholdFromPeak), Keys("C"));
    EXPECT_EQ(Value(BandParam(0, kFilter_Threshold)), 0.0);

    Plug().ClearHistory();
    Press(Tool(kCtrlTag_AttackFromFreq), IMouseMod(true));
    // The attack comes from the band's frequency and is lower for higher frequencies: about 4.69
    // at 1 kHz and 22 at 100 Hz.
    EXPECT_NEAR(Value(BandParam(2, kFilter_Attack)), 4.69, 0.005); // 1 kHz
    EXPECT_NEAR(Value(BandParam(0, kFilter_Attack)), 22.0, 0.05);  // 100 Hz
    EXPECT_EQ(Plug().NumEntries(), 2);
    Press(Tool(kCtrlTag_ReleaseFromFreq), IMouseMod(true));
    EXPECT_NEAR(Value(BandParam(2, kFilter_Release)), 9.94, 0.005);
    EXPECT_NEAR(Value(BandParam(0, kFilter_Release)), 49.4, 0.05);
    SetPlain(BandParam(0, kFilter_Freq), 50);
    SetPlain(BandParam(2, kFilter_Freq), 10000);
    Press(Tool(kCtrlTag_AttackFromFreq), IMouseMod(true));
    // At 50 Hz and 10 kHz the tool gives exactly 35 and 1, which is why the tolerance here is
    // 1e-9.
    EXPECT_NEAR(Value(BandParam(0, kFilter_Attack)), 35.0, 1e-9);
    EXPECT_NEAR(Value(BandParam(2, kFilter_Attack)), 1.0, 1e-9);
    SetPlain(BandParam(0, kFilter_Freq), 10);
    Press(Tool(kCtrlTag_ReleaseFromFreq), IMouseMod(true));
    EXPECT_NEAR(Value(BandParam(0, kFilter_Release)), 245.0, 0.5);
    // Ctrl sets the attack to its parameter default and, on the release tool below, the release to
    // 0.
    Press(Tool(kCtrlTag_AttackFromFreq), Keys("C"));
    EXPECT_EQ(Value(BandParam(0, kFilter_Attack)),
              Plug().GetParam(BandParam(0, kFilter_Attack))->GetDefault());
    Press(Tool(kCtrlTag_ReleaseFromFreq), Keys("C"));
    EXPECT_EQ(Value(BandParam(0, kFilter_Release)), 0.0);
}

// The data folder gets two readable preset files (a.zrs and b.zrs.bak), a .txt preset, a .zrs file
// with broken XML and a folder named like a preset. The rescan is expected to list only the first
// two.
TEST_F(EditorMessages, RescanListsReadablePresetFilesInNameOrder) {
    const fs::path dir = home.DataFolder();
    Velqar& plug = Plug();
    const auto save = [&](const std::string& file, const std::string& name) {
        ASSERT_TRUE(plug.SavePresetXML(plug, (dir / file).string(), name, false, false, nullptr));
    };
    save("b.zrs.bak", "Bee");
    save("a.zrs", "Ay");
    save("c.txt", "Cee");
    std::ofstream(dir / "d.zrs") << "<PresetXMLTree><broken";
    fs::create_directories(dir / "e.zrs");
    // The press on the name area rescans first and then opens the menu. No menu item is queued, so
    // the menu is dismissed.
    selector->OnMouseDown(600, 15, IMouseMod(true)); // the name: rescan, then the menu (dismissed)
    ASSERT_EQ(plug.Presets().userPresets.size(), 2u);
    // The list is ordered by preset name, "Ay" before "Bee", and not by the order the files were
    // written in.
    EXPECT_EQ(plug.Presets().userPresets[0]->name, "Ay");
    EXPECT_EQ(plug.Presets().userPresets[1]->name, "Bee");
    EXPECT_NE(script.menusShown.back().find("|User"), std::string::npos);

    // A folder holding a single preset file is still read.
    for (const char* f : {"b.zrs.bak", "c.txt", "d.zrs", "e.zrs"}) fs::remove_all(dir / f);
    // Removes everything else the data folder holds, so a.zrs is the only entry left.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "a.zrs") fs::remove_all(entry.path());
    // Here the rescan is sent straight to OnParamChange as the scan message, without going through
    // the selector.
    plug.OnParamChange(kMsg_ScanUserPresets, iplug::kUI, -1);
    ASSERT_EQ(plug.Presets().userPresets.size(), 1u);
    EXPECT_EQ(plug.Presets().userPresets[0]->name, "Ay");

    // No preset files: no "User" submenu.
    fs::remove(dir / "a.zrs");
    selector->OnMouseDown(600, 15, IMouseMod(true));
    EXPECT_TRUE(plug.Presets().userPresets.empty());
    EXPECT_EQ(script.menusShown.back().find("|User"), std::string::npos);
}

// The name is the last path component after either separator, with its final extension removed.
// "my.mix.zrs" keeps "my.mix", a dot in a folder name is ignored, and "c.d" loses its ".d" even
// though it is not zrs. A name that would end up empty, as in ".zrs", stays whole.
TEST(PresetSaveName, FromThePathWithEitherSeparator) {
    struct Case {
        std::string path, name;
    };
    const Case cases[] = {
        {"C:\\presets\\my.mix.zrs", "my.mix"},
        {"C:\\my.dir\\preset", "preset"},
        {"/home/u/my.dir/preset", "preset"},
        {"/home/u/Warm Bass.zrs", "Warm Bass"},
        {"/home/u/.zrs", ".zrs"},
        {"plain", "plain"},
        {"a\\b/c.d", "c"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PresetNameFromPath(c.path), c.name) << c.path;
    // Long names keep at most 259 bytes, never a split character.
    std::string longName;
    // Each é is two bytes, so 200 of them give 400 bytes. 258 is the longest even prefix within
    // 259, so the cut falls between characters.
    for (int i = 0; i < 200; ++i) longName += "\xC3\xA9"; // 400 bytes of é
    EXPECT_EQ(PresetNameFromPath("/x/" + longName + ".zrs"), longName.substr(0, 258));
}

TEST_F(EditorMessages, SaveMessageWritesTheChosenFileUnderItsName) {
    const std::string path = (home.DataFolder() / "my.mix.zrs").string();
    // Queues the menu choice and the file the save prompt will return, before the menu is built.
    script.ChooseMenuItem({"Save preset ..."});
    script.ChooseFile(path);
    info->GetUI(); // the selector opens its menu on a press of its name
    selector->BuildMenu();
    ASSERT_TRUE(fs::exists(path));
    std::string name;
    // Loads the saved file back to read the name stored in it. The name comes from the chosen path
    // without its extension.
    EXPECT_TRUE(Plug()._LoadPresetXML(Plug(), path, &name, false, true, false, false, nullptr));
    EXPECT_EQ(name, "my.mix");
    // The one file prompt records, in order, the mode, the start folder, the extension and the
    // suggested file name.
    ASSERT_EQ(script.filePromptsShown.size(), 1u);
    // The prompt starts with the current preset's name (the factory default "Init") in the data folder.
    EXPECT_EQ(script.filePromptsShown[0],
              (std::vector<std::string>{"save", Plug().DataFolder(), "zrs", Plug().GetPresetName(0) + ".zrs"}));
}

TEST_F(EditorMessages, WindowSizeIsStoredInDesignPixelsAndScaleChoicesResize) {
    Plug().CloseEditor();
    scale = 2.f;
    width = 1800, height = 900; // 3600 x 1800 device pixels
    Open();
    // Cleared so that the check below shows the store message itself asks for a resize.
    Internals(Plug()).mResizePending = false;
    Plug().OnParamChange(kMsg_StoreWindowSize, iplug::kUI, -1);
    // At scale 2, 3600 x 1800 device pixels are stored as 1800 x 900.
    EXPECT_EQ(Value(kGuiWidth), 1800);
    EXPECT_EQ(Value(kGuiHeight), 900);
    EXPECT_EQ(Plug().Settings().guiWidth.Get(), 1800);
    EXPECT_TRUE(Internals(Plug()).mResizePending.load());

    Plug().OnParamChange(kMsg_StoreWindowScale, iplug::kUI, -1);
    EXPECT_EQ(Value(kGuiScale), 2.0);
    Plug().OnParamChange(kMsg_ResetGuiSize, iplug::kUI, -1);
    EXPECT_EQ(Value(kGuiWidth), 1364);
    EXPECT_EQ(Value(kGuiHeight), 734);
    Plug().OnParamChange(kMsg_SetMinGuiScale, iplug::kUI, -1);
    EXPECT_EQ(Value(kGuiScale), 0.5);
    Plug().OnParamChange(kMsg_ResetGuiScale, iplug::kUI, -1);
    EXPECT_EQ(Value(kGuiScale), 1.0);

    const double factors[] = {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 2.75, 3.0};
    // Choices 0 to 10 map to 0.5 + 0.25·c, so choice 3 gives 1.25. Any choice outside that range
    // gives 1.0.
    for (int c = 0; c <= 10; ++c) EXPECT_EQ(ScaleChoiceToFactor(c), factors[c]) << c;
    EXPECT_EQ(ScaleChoiceToFactor(11), 1.0);
    EXPECT_EQ(ScaleChoiceToFactor(-1), 1.0);
}

// The "Fixed GUI Scale" message with a choice outside the eleven scales sets the default scale and
// resizes. The parameter itself never holds such a choice; declared wider here, it hands one to
// the message handler.
TEST_F(EditorMessages, FixedScaleChoiceOutsideTheScalesGivesTheDefaultScale) {
    iplug::IParam& choice = *Plug().UiParamAt(kUiParam_FixedGuiScale);
    // The range is widened to -3..14 so that Set can hold choices the normal range never gives.
    choice.InitInt("Fixed GUI Scale", 2, -3, 14);
    for (int c : {-3, -1, 11, 14}) {
        SCOPED_TRACE(c);
        // Starts each case from the minimum scale of 0.5, so the move to 1.0 shows and the resize
        // flag is freshly set.
        Plug().OnParamChange(kMsg_SetMinGuiScale, iplug::kUI, -1);
        ASSERT_EQ(Value(kGuiScale), 0.5);
        Internals(Plug()).mResizePending = false;
        choice.Set(c);
        ASSERT_EQ(choice.Value(), c);
        Plug().OnParamChange(kUiParam_FixedGuiScale, iplug::kUI, -1);
        EXPECT_EQ(Value(kGuiScale), 1.0);
        EXPECT_EQ(Plug().Settings().guiScale.Get(), 1.0);
        EXPECT_TRUE(Internals(Plug()).mResizePending.load());
    }
    // A choice inside the range still maps normally: choice 10 gives 3.0.
    choice.Set(10);
    Plug().OnParamChange(kUiParam_FixedGuiScale, iplug::kUI, -1);
    EXPECT_EQ(Value(kGuiScale), 3.0);
}

TEST_F(EditorMessages, ResetAnalyzerViewRestoresTheFiveDefaultsWithoutUndo) {
    const int indices[] = {kFScale, kFOffset, kGScale, kEQScale, kGOffset};
    for (int idx : indices) {
        const iplug::IParam* p = Plug().GetParam(idx);
        // Each parameter is moved to its maximum, or to its minimum when the default is the
        // maximum, so every one of them differs from its default.
        SetPlain(idx, p->GetDefault() == p->GetMax() ? p->GetMin() : p->GetMax());
    }
    Plug().ClearHistory();
    script.ChooseMenuItem({"Reset Analyzer View"});
    // The press opens the options menu, and the queued "Reset Analyzer View" item is chosen from
    // it.
    options->OnMouseDown(1250, 90, IMouseMod(true));
    for (int idx : indices) EXPECT_EQ(Value(idx), Plug().GetParam(idx)->GetDefault()) << idx;
    EXPECT_EQ(Plug().Settings().fScale.Get(), Plug().GetParam(kFScale)->GetDefault());
    // The reset adds no undo entry.
    EXPECT_EQ(Plug().NumEntries(), 0);
}

TEST_F(EditorMessages, UndoAndRedoButtonsWithShiftClearTheHistory) {
    SetPlain(kShowMax, 0);
    Plug().ClearHistory();
    script.ChooseMenuItem({"Show Max"});
    // Choosing Show Max switches it from 0 to 1 and adds one undo entry, which the buttons below
    // undo and redo.
    options->OnMouseDown(1250, 90, IMouseMod(true));
    EXPECT_EQ(Value(kShowMax), 1);
    Press(g->GetControl(undoIdx), IMouseMod(true));
    EXPECT_EQ(Value(kShowMax), 0);
    Press(g->GetControl(redoIdx), IMouseMod(true));
    EXPECT_EQ(Value(kShowMax), 1);
    // A Shift-click on undo clears the whole history without undoing anything, so Show Max stays
    // 1.
    Press(g->GetControl(undoIdx), Keys("S"));
    EXPECT_EQ(Plug().NumEntries(), 0);
    EXPECT_EQ(Value(kShowMax), 1);
}

TEST_F(EditorMessages, FreezeTakesTheMatchingGainAndSwitchesTheMatcherOff) {
    SetPlain(kVarnelLiteMode, 1);
    Plug().ClearHistory();
    // The freeze switches loudness matching off and copies the matcher's fixed gain into the gain
    // parameter: two changes, two undo entries.
    Plug().OnParamChange(kMsg_FreezeVarnelGain, iplug::kUI, -1);
    EXPECT_EQ(Value(kVarnelLiteMode), 0);
    EXPECT_EQ(Plug().Settings().varnelLiteMode.Get(), 0);
    EXPECT_EQ(Value(kVarnelLiteGain), Internals(Plug()).mLoudnessMatcher.FixedGainDb());
    EXPECT_EQ(Plug().NumEntries(), 2);
    SetPlain(kVarnelLiteGain, 3.0);
    // With matching already off, a freeze sets the gain to 0 and leaves the matcher's fixed gain
    // at 0, discarding the 3.0 set above.
    Plug().OnParamChange(kMsg_FreezeVarnelGain, iplug::kUI, -1);
    EXPECT_EQ(Value(kVarnelLiteGain), 0.0);
    EXPECT_EQ(Internals(Plug()).mLoudnessMatcher.FixedGainDb(), 0.0);
}

TEST_F(EditorMessages, AboutAndUpdateRequestsOnlyWhileTheEditorExists) {
    Plug().OnParamChange(kMsg_ShowAbout, iplug::kUI, -1);
    Plug().OnParamChange(kMsg_OpenUpdatePage, iplug::kUI, -1);
    EXPECT_TRUE(Internals(Plug()).mAboutBoxPending.load());
    EXPECT_TRUE(Internals(Plug()).mUpdatePagePending.load());
    Internals(Plug()).mAboutBoxPending = false;
    // Once the editor is closed, an About request no longer sets its pending flag.
    Plug().CloseEditor();
    Plug().OnParamChange(kMsg_ShowAbout, iplug::kUI, -1);
    EXPECT_FALSE(Internals(Plug()).mAboutBoxPending.load());
}

// ---- about box and update page ----------------------------------------------------------------------

TEST_F(EditorMessages, AboutTextDescribesTheBuildAndTheRunningInstance) {
    // 32 samples at 48000 Hz are about 0.667 ms, which the text shows as 0.7 ms.
    Plug().SetLatency(32);
    ShowAboutBox(Plug());
    ASSERT_EQ(script.messageBoxesShown.size(), 1u);
    EXPECT_EQ(script.messageBoxesShown[0].first, "About");
    const std::string& text = script.messageBoxesShown[0].second;
    // The build date follows the __DATE__ form "Mmm dd yyyy", with a space-padded day, and the
    // time follows the __TIME__ form hh:mm:ss.
    const std::regex pattern(
        "Manufacturer: Kelmora\nPlugin name: Velqar\nVersion: 4\\.4\\.0\n"
        "Build date: [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}\nBuild time: [0-9]{2}:[0-9]{2}:[0-9]{2}\n\n"
        "Format: VST3 x64 \\(INTEL, NANOVG, OPENGL\\)\nHost: Unknown\nChannels: 2-2 \\(4-2\\)\n"
        "Plugin delay: 32 smp \\(0\\.7 ms\\)\nSample Rate: 48000\\.00 Hz\nBlock Size: 32 smp\n\n"
        "Trademarks:\n\nVST/VST3: Steinberg Media Technologies GmbH\n\nAAX: Avid Technology Inc\\.\n\n"
        "AU: Apple Inc\\.\n\n");
    EXPECT_TRUE(std::regex_match(text, pattern)) << text;

    // Before the host has prepared processing: zeros, never NaN.
    Plug().SetSampleRate(0.0);
    Plug().SetLatency(0);
    const std::string before = BuildAboutText(Plug(), "Jan 12 2025", "11:17:32");
    EXPECT_NE(before.find("Plugin delay: 0 smp (0.0 ms)\nSample Rate: 0.00 Hz\n"), std::string::npos)
        << before;
    EXPECT_NE(before.find("Build date: Jan 12 2025\nBuild time: 11:17:32\n"), std::string::npos);
    Plug().SetSampleRate(48000.0);
    Plug().SetLatency(32);
    // Empty date and time strings must not lead to "nan" anywhere in the text.
    EXPECT_EQ(BuildAboutText(Plug(), "", "").find("nan"), std::string::npos);
}

TEST_F(EditorMessages, UpdatePageAsksTheVersionCheckWithProductAndVersion) {
    // The product name and the version fill the two %s slots of the template, in that order. A
    // product name ending in "nogpu" is sent without that ending.
    EXPECT_EQ(UpdatePageAddress("Velqar", "4.4.0", kVersionCheckAddress),
              "https://www.example.com/productversioncheck?product=Velqar&version=4.4.0");
    EXPECT_EQ(UpdatePageAddress("Velqarnogpu", "4.4.0", kVersionCheckAddress),
              "https://www.example.com/productversioncheck?product=Velqar&version=4.4.0");
    EXPECT_EQ(UpdatePageAddress("gpu", "1", "x?p=%s&v=%s"), "x?p=gpu&v=1");
    // Values are percent-encoded: & becomes %26 and a space becomes %20.
    EXPECT_EQ(UpdatePageAddress("A&B", "1 2", "x?p=%s&v=%s"), "x?p=A%26B&v=1%202");

    OpenUpdatePage(Plug(), kProductName, kVersionText, kVersionCheckAddress);
    // Opening the page makes exactly two calls: the URL is opened first, then mouse capture is
    // released.
    ASSERT_EQ(services->calls.size(), 2u);
    EXPECT_EQ(services->calls[0].what, "OpenURL");
    EXPECT_EQ(services->calls[0].a,
              "https://www.example.com/productversioncheck?product=Velqar&version=4.4.0");
    EXPECT_EQ(services->calls[1].what, "ReleaseMouseCapture");
}
