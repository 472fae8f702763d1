// A Velqar instance with an open recording editor that holds the controls the editor messages and
// menus look up (menu buttons, preset selector, tool buttons, undo and redo), a script for menus,
// prompts and boxes, recorded platform services, and a temporary data folder.
#pragma once

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "editor/BitmapControls.h"
#include "editor/EditorStyles.h"
#include "editor/MenuControls.h"
#include "editor/VelqarEditorMessages.h"
#include "editor/VelqarPresetLink.h"
#include "platform/graphics/IGraphicsRecorder.h"
#include "support/TempDataHome.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace velqar::test {

using namespace iplug::igraphics;
using namespace velqar::editor;

// Routes the plug-in's editor calls to the editor, and the editor messages to their actions.
class TestEditorLink : public IVelqarEditorLink {
public:
    // The context is copied, then its graphics pointer is set to g, so g must outlive this link.
    TestEditorLink(Velqar& plug, IGraphics& g, EditorMessageContext context)
        : mPlug(plug), mContext(context) {
        mContext.graphics = &g;
    }
    // Forwards to the plug-in as a delegate-originated value change.
    void PushParamValue(int paramIdx, double value, bool normalized) override {
        mPlug.SendParameterValueFromDelegate(paramIdx, value, normalized);
    }
    // Always reports -1.
    int CapturedParam() const override { return -1; }
    // Goes through the stored context's graphics, which g set in the constructor.
    void EnableTooltips(bool enable) override { mContext.graphics->EnableTooltips(enable); }
    // These four hooks do nothing here, so plug-in calls to them have no visible effect in these
    // tests.
    void ResetSpectrum() override {}
    void RefreshControlStates() override {}
    void ApplySpectrumSettings() override {}
    void SyncCurveSwitches(int) override {}
    // Every editor message goes to velqar::editor::HandleEditorMessage with the stored context, so
    // menu choices and button presses in the tests run that handler.
    void HandleEditorMessage(int msgId, ParamChangeWork& work) override {
        velqar::editor::HandleEditorMessage(mPlug, mContext, msgId, work);
    }

private:
    Velqar& mPlug;
    // Held by value, so it keeps the undoIdx and redoIdx values from the moment the link was made.
    EditorMessageContext mContext;
};

// Each test gets a temporary data folder, a host holding the plug-in, a script that answers menus
// and prompts, and an open editor. g, services and the control pointers are set by the editor
// factory and Layout, and they point into objects owned by the editor.
struct VelqarEditorFixture : ::testing::Test {
    velqar_test::TempDataHome home;
    velqar_test::TestHost host;
    IUIScript script;
    // A raw pointer, valid only while the editor is open; the editor factory sets it again on each
    // Open.
    IGraphicsRecorder* g = nullptr;
    RecordingPlatformServices* services = nullptr;
    std::unique_ptr<VelqarPresetLink> presets;
    IBInfoMenuQV* info = nullptr;
    IBOptionMenuQV* options = nullptr;
    IBPresetMenuQV* selector = nullptr;
    // Both stay -1 until Layout records them.
    int undoIdx = -1, redoIdx = -1;
    float scale = 1.f;
    // Read by the editor factory, so changing these before Open changes the editor size.
    int width = 1364, height = 734;

    Velqar& Plug() { return host.Plug(); }

    // The host has to be created and set up before the preset link and the editor use the plug-in.
    void SetUp() override {
        ASSERT_TRUE(host.Create());
        host.Setup(48000.0, 32);
        presets = std::make_unique<VelqarPresetLink>(Plug());
        Open();
    }
    // Closes the editor before the members are destroyed; after this, g, services and the control
    // pointers no longer point at live objects.
    void TearDown() override { Plug().CloseEditor(); }

    // Can be called again after CloseEditor, and the factory then sets g to the new editor.
    void Open() {
        Velqar& plug = Plug();
        // The raw pointer is taken before ownership passes to the plug-in.
        plug.SetEditorFactory([this, &plug]() -> std::unique_ptr<iplug::IEditorView> {
            auto graphics = std::make_unique<IGraphicsRecorder>(plug, width, height, scale);
            g = graphics.get();
            return graphics;
        });
        plug.SetEditorLayout([this](iplug::IEditorView&) { Layout(); });
        plug.OpenEditor(nullptr);
        // This has to come after OpenEditor: the link dereferences g and copies undoIdx and
        // redoIdx, and those are filled in by the factory and the Layout callback.
        plug.SetEditorLink(
            std::make_shared<TestEditorLink>(plug, *g, EditorMessageContext{g, undoIdx, redoIdx}));
    }

    void Layout() {
        Velqar& plug = Plug();
        UseEmbeddedResources(*g);
        LoadEditorFonts(*g);
        // With the script set, menus and file prompts are answered by its queued choices instead
        // of appearing on screen.
        g->SetScript(&script);
        // The pointer is kept before ownership moves into g, so tests can read the recorded calls.
        auto rec = std::make_unique<RecordingPlatformServices>();
        services = rec.get();
        g->SetPlatformServices(std::move(rec));
        const auto bmp = [&](const char* name, int n) { return g->LoadBitmap(name, n); };

        PresetMenuMessages m;
        // The comma operators chain the assignments. Each id is a message the preset menu sends to
        // the editor link.
        m.load = kMsg_LoadPresetFile, m.save = kMsg_SavePresetFile, m.saveDefault = kMsg_SaveDefaultPreset,
        m.rescan = kMsg_ScanUserPresets, m.afterRecall = kMsg_ClearUndoHistory;
        // Tagged and pointed at the plug-in's data folder and the "zrs" extension; the menu tests
        // expect file prompts to open in that folder.
        selector =
            g->Attach(std::make_unique<IBPresetMenuQV>(
                          *presets, IRECT(508, 6, 752, 30), IRECT(508, 6, 692, 30), IRECT(512, 6, 670, 30),
                          kPresetNameText, 700, 6, bmp("button_previous.png", 2), 728, 6,
                          bmp("button_next.png", 2), m, plug.DataFolder(), "zrs", "zrs", 20, true, false),
                      kCtrlTag_PresetMenu);

        InfoMenuConfig cfg;
        cfg.msgAbout = kMsg_ShowAbout, cfg.msgCheckUpdate = kMsg_OpenUpdatePage;
        cfg.msgResetGuiSize = kMsg_ResetGuiSize, cfg.msgResetGuiScale = kMsg_ResetGuiScale;
        cfg.msgSetMinGuiScale = kMsg_SetMinGuiScale;
        cfg.paramTooltips = kToggleTooltips;
        cfg.dataFolder = plug.DataFolder();
        cfg.changelogAddress = "https://www.example.com/products/velqar#Changelog";
        // The Fixed GUI Scale parameter is handed to the menu as an editor-only parameter.
        cfg.editorOnlyParams = {plug.UiParamAt(kUiParam_FixedGuiScale)};
        cfg.firstEditorOnlyIdx = kUiParam_FixedGuiScale;
        info = g->Attach(std::make_unique<IBInfoMenuQV>(plug, 3, 7, bmp("pluginmenu.png", 2), cfg),
                         kCtrlTag_InfoMenu);

        options =
            g->Attach(std::make_unique<IBOptionMenuQV>(plug, 1248, 87, bmp("setup_button.png", 2), nullptr),
                      kCtrlTag_AnalyzerOptions);
        // Each pair goes to AddEntry with an empty label. The options menu test checks the item
        // order these produce.
        const int entries[][2] = {{126, 0}, {127, 0}, {128, 0}, {129, 0}, {-1, 0},  {142, 0},
                                  {140, 1}, {163, 1}, {145, 1}, {-1, 0},  {130, 0}, {161, 0},
                                  {131, 0}, {141, 0}, {149, 0}, {-1, 0},  {150, 0}, {151, 1},
                                  {152, 0}, {-1, 0},  {133, 1}, {-1, 0}};
        for (const auto& e : entries) options->AddEntry("", e[0], e[1]);
        // The only entry given its own label, and the only one with 2 as its third argument.
        options->AddEntry("Reset Analyzer View", kMsg_ResetAnalyzerView, 2);

        // The tool buttons: the four click tools and the eight drag tools, by tag.
        for (int tag = kCtrlTag_ToggleAllModes; tag <= kCtrlTag_AllRange; ++tag) {
            // The message is found by offset, so tags and messages must be declared in the same
            // order. The third tool tag gets kMsg_ToggleAllBandModes + 2.
            const int msg = kMsg_ToggleAllBandModes + (tag - kCtrlTag_ToggleAllModes);
            // x depends on the numeric tag value. Press sends its clicks to (0, 0) directly, so
            // this position is not used for hit testing.
            const float x = 100.f + 40.f * static_cast<float>(tag);
            // These four tags become click buttons; every other tag in the range becomes a drag
            // button.
            const bool click = tag == kCtrlTag_ToggleAllModes || tag == kCtrlTag_ThresholdFromPeak ||
                               tag == kCtrlTag_AttackFromFreq || tag == kCtrlTag_ReleaseFromFreq;
            if (click)
                g->Attach(std::make_unique<IBClickButtonControlQV>(
                              static_cast<int>(x), 600, msg, bmp("knob_threshold_set.png", 2), true, false),
                          tag);
            else
                g->Attach(std::make_unique<IBDragButtonControlQV>(static_cast<int>(x), 600, msg,
                                                                  bmp("knob_threshold_change.png", 2)),
                          tag);
        }
        // Read before Attach, so it holds the control count at the moment the undo button is
        // attached.
        undoIdx = g->NControls();
        g->Attach(std::make_unique<IBClickButtonControlQV>(371, 6, kMsg_Undo, bmp("button_undo.png", 2),
                                                           false, false));
        redoIdx = g->NControls();
        g->Attach(std::make_unique<IBClickButtonControlQV>(399, 6, kMsg_Redo, bmp("button_redo.png", 2),
                                                           false, false));
    }

    // Host automation with a plain value (the handler runs with the source "Host").
    void SetPlain(int idx, double value) { host.Automate(idx, Plug().GetParam(idx)->ToNormalized(value)); }
    // The plain value of the parameter, as set by host automation or by an edit.
    double Value(int idx) { return Plug().GetParam(idx)->Value(); }
    IControl* Tool(int tag) { return g->GetControlWithTag(tag); }
    // Presses a button with the modifiers, as the pointer would.
    void Press(IControl* c, const IMouseMod& mod) {
        // The press carries the modifiers, but the release is always sent with none.
        c->OnMouseDown(0, 0, mod);
        c->OnMouseUp(0, 0, IMouseMod());
    }
};

// Builds IMouseMod(true) and sets S, C or A for each matching letter; other letters are ignored.
// For example, "SC" sets S and C, and "" sets none.
inline IMouseMod Keys(const char* keys) {
    IMouseMod m(true);
    for (const char* k = keys; *k; ++k) {
        if (*k == 'S') m.S = true;
        if (*k == 'C') m.C = true;
        if (*k == 'A') m.A = true;
    }
    return m;
}

} // namespace velqar::test
