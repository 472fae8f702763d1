// The plug-in menu, the analyser options menu and the preset menu on a Velqar instance.
#include "support/VelqarTestAccess.h"
#include "VelqarEditorFixture.h"

#include "core/PresetParamTable.h"
#include "platform/graphics/IPlatformServices.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace velqar::test;
namespace fs = std::filesystem;

namespace {

// Each Open helper calls OnMouseDown on its menu control. Any choice queued on the script
// beforehand is applied during that call.
struct Menus : VelqarEditorFixture {
    void OpenInfo() { info->OnMouseDown(10, 10, IMouseMod(true)); }
    void OpenOptions() { options->OnMouseDown(1250, 90, IMouseMod(true)); }
    void OpenPresets() { selector->OnMouseDown(600, 15, IMouseMod(true)); }
    // The ticks of a submenu item's values.
    std::vector<bool> Ticks(IPopupMenu& menu, const std::string& item) {
        std::vector<bool> ticks;
        for (int i = 0; i < menu.NItems(); ++i)
            if (menu.GetItem(i)->GetText() == item && menu.GetItem(i)->GetSubmenu()) {
                IPopupMenu* sub = menu.GetItem(i)->GetSubmenu();
                for (int k = 0; k < sub->NItems(); ++k) ticks.push_back(sub->GetItem(k)->GetChecked());
            }
        return ticks;
    }
    // Looks at the first item with this text; a missing item reads as unticked.
    bool Ticked(IPopupMenu& menu, const std::string& item) {
        for (int i = 0; i < menu.NItems(); ++i)
            if (menu.GetItem(i)->GetText() == item) return menu.GetItem(i)->GetChecked();
        return false;
    }
};

// Returns n entries with only index on set; on must be below n.
std::vector<bool> Only(int n, int on) {
    std::vector<bool> v(static_cast<size_t>(n), false);
    v[static_cast<size_t>(on)] = true;
    return v;
}

} // namespace

TEST_F(Menus, PluginMenuItemsAndTooltipsToggleIsOneUndoableChange) {
    // Dismissing makes the menu show without choosing anything; menusShown.back() is the text of
    // the menu just shown.
    script.DismissMenu();
    OpenInfo();
    EXPECT_EQ(script.menusShown.back(),
              "|>> Plugin menu <<||About ...||Open manual ...|Changelog ...|Check for update ...||Open data "
              "folder ..."
              "||Tooltips||Reset GUI size||Reset GUI scale|Set min GUI scale||Fixed GUI Scale");
    EXPECT_TRUE(Ticked(info->GetMenu(), "Tooltips"));
    // Eleven scale choices, with the third ticked.
    EXPECT_EQ(Ticks(info->GetMenu(), "Fixed GUI Scale"), Only(11, 2)); // "100%"

    // Tooltips off: set once from the editor, so the undo entry holds the old value.
    Plug().ClearHistory();
    host.ClearRecords();
    // The queued choice is applied by the next OpenInfo.
    script.ChooseMenuItem({"Tooltips"});
    OpenInfo();
    EXPECT_EQ(Value(kToggleTooltips), 0);
    using E = velqar_test::TestHost::Edit;
    using K = velqar_test::TestHost::EditKind;
    // One begin, perform and end sequence, all at the new value 0.
    EXPECT_EQ(host.Edits(), (std::vector<E>{{K::Begin, kToggleTooltips, 0.0},
                                            {K::Perform, kToggleTooltips, 0.0},
                                            {K::End, kToggleTooltips, 0.0}}));
    EXPECT_FALSE(g->TooltipsEnabled());
    EXPECT_EQ(Plug().NumEntries(), 1);
    EXPECT_EQ(Plug().EntryAt(0).firstOld, 1.0);
    EXPECT_EQ(Plug().EntryAt(0).firstNew, 0.0);
    // Undo brings the value back to 1, and the link turns tooltips on again.
    Plug().Undo();
    EXPECT_EQ(Value(kToggleTooltips), 1);
    EXPECT_TRUE(g->TooltipsEnabled());
    EXPECT_EQ(info->GetValue(), 0.0);
}

TEST_F(Menus, FixedGuiScaleChoiceResizesAndIsTickedOnReopen) {
    // Cleared first, so finding it true later shows this choice set it.
    Internals(Plug()).mResizePending = false;
    script.ChooseMenuItem({"Fixed GUI Scale", "175%"});
    OpenInfo();
    // The sixth choice, 175%, gives index 5 and a GUI scale of 1.75.
    EXPECT_EQ(Plug().UiParamAt(kUiParam_FixedGuiScale)->Value(), 5);
    EXPECT_EQ(Value(kGuiScale), 1.75);
    EXPECT_EQ(Plug().Settings().guiScale.Get(), 1.75);
    EXPECT_TRUE(Internals(Plug()).mResizePending.load());
    script.DismissMenu();
    OpenInfo();
    EXPECT_EQ(Ticks(info->GetMenu(), "Fixed GUI Scale"), Only(11, 5));
}

TEST_F(Menus, PluginMenuOpensTheManualFolderAndPagesWithFileAddresses) {
    // Six choices are queued and used one per opening, in order. Only the manual, data folder and
    // changelog choices reach platform services; About and Check for update set pending flags
    // instead.
    for (const char* item : {"Open manual ...", "Open data folder ...", "Changelog ...", "About ...",
                             "Check for update ...", "Reset GUI size"})
        script.ChooseMenuItem({item});
    for (int i = 0; i < 6; ++i) OpenInfo();
    const std::string folder = Plug().DataFolder();
    ASSERT_EQ(services->calls.size(), 3u);
    // The blank in the file name is percent-encoded as %20.
    EXPECT_EQ(services->calls[0].a, "file://" + folder + "/Velqar%20manual.pdf");
    EXPECT_EQ(services->calls[1].a, "file://" + folder);
    EXPECT_EQ(services->calls[2].a, "https://www.example.com/products/velqar#Changelog");
    EXPECT_TRUE(Internals(Plug()).mAboutBoxPending.load());
    EXPECT_TRUE(Internals(Plug()).mUpdatePagePending.load());
}

TEST_F(Menus, AddressesOfFoldersWithBlanksAndNonAsciiAreEncoded) {
    // Closing and reopening gives a fresh g and services, with no calls recorded yet. Layout sets
    // info again.
    Plug().CloseEditor();
    info = nullptr;
    // A menu of its own on a folder with a blank, a percent sign and a non-ASCII letter.
    Open();
    // A copy of the fixture menu's config; only the data folder is changed.
    InfoMenuConfig cfg = info->GetConfig();
    // As the expected address shows, the blank becomes %20, the percent sign %25, and each of the
    // two bytes of the letter its own %XX.
    cfg.dataFolder = "/home/a b/%\xC3\xBC";
    // Attached without a tag, below the fixture's menu, and opened by a click inside it at (10,
    // 105).
    auto* own =
        g->Attach(std::make_unique<IBInfoMenuQV>(Plug(), 3, 100, g->LoadBitmap("pluginmenu.png", 2), cfg));
    script.ChooseMenuItem({"Open manual ..."});
    own->OnMouseDown(10, 105, IMouseMod(true));
    ASSERT_EQ(services->calls.size(), 1u);
    EXPECT_EQ(services->calls[0].a, "file:///home/a%20b/%25%C3%BC/Velqar%20manual.pdf");
}

TEST_F(Menus, AnalyserOptionsItemsTicksAndChoices) {
    // Set through host automation before the menu is built, so the ticks show these values.
    SetPlain(kShowMax, 1);
    SetPlain(kPreFilterSpectrum, 0);
    script.DismissMenu();
    OpenOptions();
    EXPECT_EQ(
        script.menusShown.back(),
        "|Pre Filter Spectrum|Sidechain Spectrum|Post Filter Spectrum|Delta In/Out Spectrum||Show Max"
        "|Spectrum Curve Type|Analyzer resolution|Spectrogram Mode Inplace||Show Analyzer Grid"
        "|Show Filter Response|Show Pre-Filter Curves|Show only selected curve|Show EQ Info||Show Spectrogram"
        "|Spectrogram Color Set|Spectrogram Color Inverted||EQ Cheat Sheet||Reset Analyzer View");
    EXPECT_TRUE(Ticked(options->GetMenu(), "Show Max"));
    EXPECT_FALSE(Ticked(options->GetMenu(), "Pre Filter Spectrum"));
    // The first of three choices is ticked.
    EXPECT_EQ(Ticks(options->GetMenu(), "Spectrogram Mode Inplace"), Only(3, 0));

    // History is cleared so the two choices below are the only entries.
    Plug().ClearHistory();
    script.ChooseMenuItem({"Show Max"});
    OpenOptions();
    EXPECT_EQ(Value(kShowMax), 0);
    EXPECT_EQ(Plug().Settings().showMax.Get(), 0);
    script.ChooseMenuItem({"Spectrogram Mode Inplace", "Heat map"});
    OpenOptions();
    EXPECT_EQ(Value(kSpectrogramModeInplace), 2);
    EXPECT_EQ(Plug().Settings().spectrogramModeInplace.Get(), 2);
    // Each choice is one undo entry that restores the old value.
    ASSERT_EQ(Plug().NumEntries(), 2);
    Plug().Undo();
    Plug().Undo();
    EXPECT_EQ(Value(kSpectrogramModeInplace), 0);
    EXPECT_EQ(Value(kShowMax), 1);
    // The same value again changes nothing.
    script.ChooseMenuItem({"Spectrogram Mode Inplace", "Off"});
    OpenOptions();
    EXPECT_EQ(Plug().Cursor(), 0);
}

TEST_F(Menus, PresetMenuItemsWithAndWithoutUserPresets) {
    script.DismissMenu();
    OpenPresets();
    std::string factory;
    for (const auto& r : Plug().Presets().factoryPresets) factory += r->name + ",";
    EXPECT_EQ(
        script.menusShown.back(),
        "|>> Preset menu <<||Load preset ...|Reset to default||Save preset ...|Save as default||Factory");
    // Counting separators as items, index 8 is Factory, just as index 2 is Load preset later on.
    // Its submenu has one item for each factory preset.
    ASSERT_EQ(selector->GetMenu().GetItem(8)->GetSubmenu()->NItems(),
              static_cast<int>(Plug().Presets().factoryPresets.size()));
    EXPECT_EQ(selector->GetMenu().GetItem(8)->GetSubmenu()->GetItem(1)->GetText(),
              Plug().Presets().factoryPresets[1]->name);

    // Saving a preset into the data folder is what makes the User submenu appear.
    ASSERT_TRUE(Plug().SavePresetXML(Plug(), (home.DataFolder() / "mine.zrs").string(), "Mine", false, false,
                                     nullptr));
    script.DismissMenu();
    OpenPresets();
    EXPECT_EQ(script.menusShown.back(),
              "|>> Preset menu <<||Load preset ...|Reset to default||Save preset ...|"
              "Save as default||Factory||User");
}

// Every parameter except kResetSpectrum goes to an end away from its default: the maximum when the
// default is the minimum, otherwise the minimum.
TEST_F(Menus, FactoryRecallChangesOnlyThePresetParametersAndResetToDefaultChangesAll) {
    Velqar& plug = Plug();
    // Every parameter away from its default.
    for (int i = 0; i < kNumParams; ++i) {
        const iplug::IParam* p = plug.GetParam(i);
        if (i == kResetSpectrum) continue;
        SetPlain(i, p->GetDefault() == p->GetMin() ? p->GetMax() : p->GetMin());
    }
    std::vector<double> before(kNumParams);
    for (int i = 0; i < kNumParams; ++i) before[i] = Value(i);
    // Makes sure there is at least one history entry, so the check that the recall clears it means
    // something.
    plug.RecordChange(kShowMax, -1);
    ASSERT_GT(plug.NumEntries(), 0);

    script.ChooseMenuItem({"Factory", "De-ess"});
    OpenPresets();
    int changed = 0;
    for (int i = 0; i < kNumParams; ++i) {
        // Only parameters in PresetParamTable may change; every other one must keep its value.
        if (PresetTableHasIndex(PresetParamTable, i))
            changed += Value(i) != before[i];
        else
            EXPECT_EQ(Value(i), before[i]) << plug.GetParam(i)->GetName();
    }
    EXPECT_GT(changed, 40);
    EXPECT_EQ(plug.NumEntries(), 0); // the recall clears the undo history
    const auto& factory = plug.Presets().factoryPresets;
    int deEss = -1;
    for (size_t i = 0; i < factory.size(); ++i)
        if (factory[i]->name == "De-ess") deEss = static_cast<int>(i);
    EXPECT_EQ(selector->GetCurrentIndex(), deEss);
    EXPECT_EQ(plug.GetPresetName(0), "De-ess");
    EXPECT_FALSE(plug.Presets().restrictToTable.load());

    // Unlike the factory recall, Reset to default sets every parameter to its default.
    script.ChooseMenuItem({"Reset to default"});
    OpenPresets();
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ(Value(i), plug.GetParam(i)->GetDefault()) << plug.GetParam(i)->GetName();
}

TEST_F(Menus, CancelledLoadPromptLoadsNothingAndAChosenFileIsLoaded) {
    Velqar& plug = Plug();
    const std::string path = (home.DataFolder() / "loud.zrs").string();
    SetPlain(BandParam(0, kFilter_Gain), 12.0);
    ASSERT_TRUE(plug.SavePresetXML(plug, path, "Loud", false, false, nullptr));
    SetPlain(BandParam(0, kFilter_Gain), -3.0);
    // Adds a history entry so the check on the cleared history after a cancelled load has
    // something to clear.
    plug.RecordChange(BandParam(0, kFilter_Gain), -1);

    script.ChooseMenuItem({"Load preset ..."});
    script.CancelFilePrompt();
    OpenPresets();
    EXPECT_EQ(Value(BandParam(0, kFilter_Gain)), -3.0);
    EXPECT_TRUE(selector->FilePath().empty());
    EXPECT_EQ(plug.NumEntries(), 0); // the after-load message still clears the history
    ASSERT_EQ(script.filePromptsShown.size(), 1u);
    // The prompt opens in the data folder with the zrs extension.
    EXPECT_EQ(script.filePromptsShown[0], (std::vector<std::string>{"open", plug.DataFolder(), "zrs", ""}));

    script.ChooseMenuItem({"Load preset ..."});
    script.ChooseFile(path);
    OpenPresets();
    EXPECT_EQ(Value(BandParam(0, kFilter_Gain)), 12.0);
    EXPECT_EQ(plug.Settings().bandGain[0].Get(), 12.0);
}

TEST_F(Menus, LoadPromptThroughZenityUsesTheChosenPath) {
    Velqar& plug = Plug();
    const std::string path = (home.DataFolder() / "My preset.zrs").string();
    SetPlain(BandParam(0, kFilter_Gain), 7.5);
    ASSERT_TRUE(plug.SavePresetXML(plug, path, "My preset", false, false, nullptr));
    SetPlain(BandParam(0, kFilter_Gain), 0.0);

    // A fake zenity that records its arguments and answers with the preset's path.
    const fs::path bin = home.Root() / "bin";
    fs::create_directories(bin);
    const fs::path args = home.Root() / "args.txt";
    {
        // The fake zenity writes each of its arguments to args.txt, one per line, then prints the
        // preset path as the chosen file.
        std::ofstream f(bin / "zenity");
        f << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << args.string() << "'\n"
          << "printf '%s\\n' '" << path << "'\n";
    }
    chmod((bin / "zenity").c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // PATH holds only the fake's folder, so the file prompt finds this zenity. It is restored
    // right after the choice.
    setenv("PATH", bin.c_str(), 1);

    // Real desktop services and no script, so the load prompt runs the program found on PATH.
    g->SetPlatformServices(std::make_unique<DesktopPlatformServices>());
    g->SetScript(nullptr);
    // HandleMenuChoice needs a built menu, and index 2 is Load preset.
    selector->BuildMenu();                               // no menu on screen: dismissed, but built
    selector->HandleMenuChoice(&selector->GetMenu(), 2); // "Load preset ..."
    setenv("PATH", oldPath.c_str(), 1);

    EXPECT_EQ(selector->GetMenu().GetItem(2)->GetText(), "Load preset ...");
    EXPECT_EQ(selector->FilePath(), path);
    EXPECT_EQ(Value(BandParam(0, kFilter_Gain)), 7.5);
    std::ifstream in(args);
    std::vector<std::string> got;
    for (std::string line; std::getline(in, line);) got.push_back(line);
    // The exact arguments the desktop services pass to zenity for an open prompt in the data
    // folder.
    EXPECT_EQ(got,
              (std::vector<std::string>{"--file-selection", "--title=Open file",
                                        "--filename=" + plug.DataFolder() + "/", "--file-filter=*.zrs"}));
}

// Names shorter than n stay as they are. Longer ones keep a head and a tail around " ... ",
// totalling n characters. With n = 20, "Exactly twenty chars" keeps 8 + 7 characters; with n = 10,
// the Japanese name keeps 3 + 2. Characters are counted, not bytes.
TEST(PresetName, ShorteningCountsCharactersNotBytes) {
    struct Case {
        std::string name;
        int n;
        std::string shown;
    };
    const Case cases[] = {
        {"Nineteen characters", 20, "Nineteen characters"},            // 19: unchanged
        {"Twenty characters!!", 20, "Twenty characters!!"},            // still 19
        {"Exactly twenty chars", 20, "Exactly  ... y chars"},          // 20: 9th to 13th replaced
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012", 20, "ABCDEFGH ... WXYZ012"}, // 29
        {"Überbässe ÄÖÜ ßäöü éèê", 20, "Überbäss ... äöü éèê"},
        {"日本語のプリセット名前です長い名前", 10, "日本語 ... 名前"},
        {"ééééé", 7, "ééééé"},
    };
    for (const Case& c : cases) EXPECT_EQ(velqar::editor::ShortenPresetName(c.name, c.n), c.shown) << c.name;
}
