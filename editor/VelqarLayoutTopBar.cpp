// The editor layout's top bar and analyser controls: preset selector, plug-in menu, update button,
// oversampling and analyser mode selectors, undo and redo, the analyser speed selector, the four large
// buttons and the analyser options menu.
#include "editor/VelqarLayout.h"

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "core/VelqarConfig.h"
#include "editor/BitmapControls.h"
#include "editor/EditorStyles.h"
#include "editor/MenuControls.h"
#include "editor/VelqarPresetLink.h"

#include <cstdio>

namespace velqar::editor {

using namespace iplug::igraphics;

namespace {

// The analyser options menu: parameter toggles (kind 0, id -1 a separator), submenus of a parameter's
// values (kind 1) and one message (kind 2).
struct OptionRow {
    // Only the final message row carries its own text; for toggles and submenus FillMenu takes the
    // label from the parameter's name when GetParam finds the parameter.
    const char* text;
    // A parameter index for kinds 0 and 1 and a message number for kind 2; -1 together with kind 0
    // makes a separator.
    int id;
    // FillMenu also handles kinds 3 and 4 (file prompts), which this table does not use.
    int kind;
};

// The order here is the menu's order, separators included, since AddAnalyzerOptionsButton hands
// the rows over one by one and IBOptionMenuQV::FillMenu builds the menu by walking them.
constexpr OptionRow kAnalyzerOptions[] = {
    {"", kPreFilterSpectrum, 0},
    {"", kSidechainSpectrum, 0},
    {"", kPostFilterSpectrum, 0},
    {"", kDeltaSpectrum, 0},
    {"", -1, 0},
    {"", kShowMax, 0},
    {"", kSpectrumCurveType, 1},
    {"", kAnalyzerResolution, 1},
    {"", kSpectrogramModeInplace, 1},
    {"", -1, 0},
    {"", kShowAnalyzerGrid, 0},
    {"", kShowFilterResponse, 0},
    {"", kShowPreFilterCurves, 0},
    {"", kShowOnlySelectedCurve, 0},
    {"", kShowEQInfo, 0},
    {"", -1, 0},
    {"", kShowSpectrogram, 0},
    {"", kSpectrogramColorSet, 1},
    {"", kSpectrogramColorInverted, 0},
    {"", -1, 0},
    {"", kEQCheatSheet, 1},
    {"", -1, 0},
    {"Reset Analyzer View", kMsg_ResetAnalyzerView, 2},
};
// Counts the rows, so adding or removing a row fails to compile until this number changes with it.
static_assert(std::size(kAnalyzerOptions) == 23);

// The preset selector's view of the plug-in, made on first use; it lives as long as the plug-in.
IPresetSelectorLink& PresetSelectorLinkOf(Velqar& plugin) {
    auto& slot = plugin.PresetSelectorLinkSlot();
    // The link is made only while the slot is empty; every later call returns the same one.
    if (!slot) slot = std::make_shared<VelqarPresetLink>(plugin);
    return *slot;
}

} // namespace

// The preset menu's messages are fixed here; IBPresetMenuQV::HandleMenuChoice sends each one only
// when its number is above -1.
void LayoutBuilder::AddPresetSelector() {
    PresetMenuMessages messages;
    messages.load = kMsg_LoadPresetFile;
    messages.save = kMsg_SavePresetFile;
    messages.saveDefault = kMsg_SaveDefaultPreset;
    messages.rescan = kMsg_ScanUserPresets;
    // With -1, "Reset to default" still recalls the init preset but sends no reset message of its
    // own.
    messages.resetDefault = -1;
    // Sent after loading a file, after a reset, and after recalling a factory preset or a user
    // preset from the table, so each of these ends with the undo-history message.
    messages.afterRecall = kMsg_ClearUndoHistory;
    // PresetSelectorLinkOf supplies the shared link, creating it here if nothing has made it yet.
    const int index = Attach(std::make_unique<IBPresetMenuQV>(
                                 PresetSelectorLinkOf(mPlugin), IRECT(508, 6, 752, 30),
                                 IRECT(508, 6, 692, 30), IRECT(512, 6, 670, 30), kPresetNameText, 700, 6,
                                 Bitmap("button_previous.png", 2), 728, 6, Bitmap("button_next.png", 2),
                                 messages, mPlugin.DataFolder(), "zrs", "zrs", 20, true, false),
                             kCtrlTag_PresetMenu);
    Move(index, Anchor::None);
    Tooltip(index, "Preset menu");
}

void LayoutBuilder::AddPluginMenuButton() {
    InfoMenuConfig config;
    config.msgAbout = kMsg_ShowAbout;
    config.msgCheckUpdate = kMsg_OpenUpdatePage;
    config.msgResetGuiSize = kMsg_ResetGuiSize;
    config.msgResetGuiScale = kMsg_ResetGuiScale;
    config.msgSetMinGuiScale = kMsg_SetMinGuiScale;
    config.paramTooltips = kToggleTooltips;
    // With -1, FillMenu leaves out the automatic-update item.
    config.paramAutoUpdate = -1;
    config.paramSubmenu = -1;
    config.dataFolder = mPlugin.DataFolder();
    // snprintf cuts the address to 1023 bytes if it is longer; with site "S" and product "P" it
    // reads "S/products/P#Changelog".
    char address[1024];
    const std::string site(kMakerWebAddress);
    std::snprintf(address, sizeof address, "%s/products/%s#Changelog", site.c_str(), kProductWebName);
    config.changelogAddress = address;
    // Raw pointers to the editor-only parameters, in UiParams order; this order decides which
    // submenu sends which message.
    for (const auto& param : mPlugin.UiParams()) config.editorOnlyParams.push_back(param.get());
    // HandleMenuChoice pairs the i-th editor-only submenu with message firstEditorOnlyIdx + i.
    config.firstEditorOnlyIdx = mPlugin.FirstUiParamIdx();
    const int index =
        Attach(std::make_unique<IBInfoMenuQV>(mPlugin, 3, 7, Bitmap("pluginmenu.png", 2), std::move(config)),
               kCtrlTag_InfoMenu);
    Move(index, Anchor::None);
    Tooltip(index, "Plugin info and options");
}

void LayoutBuilder::AddUpdateButton() {
    const int index = Attach(std::make_unique<IBUpdateControlQV>(
        1347, 7, Bitmap("iconupdateavailable.png", 2), kMsg_OpenUpdatePage));
    // Unlike the other top-bar controls, it gets no tooltip and its index is kept in mIndices; it
    // sends kMsg_OpenUpdatePage, the same message as the plug-in menu's update item.
    mIndices.updateButton = index;
    // Anchored right, like the analyser options button, while the other moved top-bar controls use
    // Anchor::None.
    Move(index, Anchor::Right);
}

void LayoutBuilder::AddTopSelectors() {
    int index = Attach(std::make_unique<IBPopupMenuQV>(125, 50, kos_mode, Bitmap("selector_os.png", 3), false,
                                                       nullptr, false, false));
    Move(index, Anchor::None);
    Tooltip(index, "Oversampling");

    index = Attach(std::make_unique<IBPopupMenuQV>(510, 44, kAnalyzerMode, Bitmap("filter_source.png", 5),
                                                   true, nullptr, false, false));
    Move(index, Anchor::None);
    Tooltip(index, "Analyzer mode");
}

void LayoutBuilder::AddUndoRedoButtons() {
    int index = Attach(std::make_unique<IBClickButtonControlQV>(371, 6, kMsg_Undo,
                                                                Bitmap("button_undo.png", 2), false, false));
    // The undo and redo indices are kept in mIndices, and neither button is passed to Move.
    mIndices.undoButton = index;
    Tooltip(index, "Undo");

    index = Attach(std::make_unique<IBClickButtonControlQV>(399, 6, kMsg_Redo, Bitmap("button_redo.png", 2),
                                                            false, false));
    mIndices.redoButton = index;
    Tooltip(index, "Redo");
}

void LayoutBuilder::AddAnalyzerSpeedSelector() {
    const int index = Attach(std::make_unique<IBPopupMenuQV>(
        16, 68, kAnalyzerUpdateSpeed, Bitmap("selector_analyzerspeed.png", 6), false, nullptr, false, false));
    Move(index, Anchor::None);
    Tooltip(index, "Spectrum analyzer update speed");
}

void LayoutBuilder::AddLargeButtons() {
    int index =
        Attach(std::make_unique<IBSwitchControlQV>(582, 39, kHold, Bitmap("Freeze.png", 2), true, false));
    Move(index, Anchor::None);
    Tooltip(index, "Spectrum analyzer freeze");

    index = Attach(
        std::make_unique<IBSwitchControlQV>(678, 39, kFilterBypass, Bitmap("bypass.png", 2), true, false));
    Move(index, Anchor::None);
    Tooltip(index, "Bypass filter");

    index = Attach(std::make_unique<IBPushControlQV>(630, 39, kResetSpectrum, Bitmap("Reset.png", 2)));
    Move(index, Anchor::None);
    Tooltip(index, "Spectrum analyzer reset");

    index = Attach(
        std::make_unique<IBSwitchControlQV>(726, 39, kMonitorDelta, Bitmap("monitor.png", 2), true, false));
    Move(index, Anchor::None);
    Tooltip(index, "Toggle delta monitor mode");
}

void LayoutBuilder::AddAnalyzerOptionsButton() {
    auto button = std::make_unique<IBOptionMenuQV>(mPlugin, 1248, 87, Bitmap("setup_button.png", 2), nullptr);
    // The raw pointer is taken before the unique_ptr is moved into Attach, because the rows are
    // added through it afterwards.
    IBOptionMenuQV* options = button.get();
    const int index = Attach(std::move(button), kCtrlTag_AnalyzerOptions);
    Move(index, Anchor::Right);
    Tooltip(index, "Analyzer options menu");
    // Rows are added after attaching; FillMenu walks the entries again on each fill, so the menu
    // shows them in table order.
    for (const OptionRow& row : kAnalyzerOptions) options->AddEntry(row.text, row.id, row.kind);
}

} // namespace velqar::editor
