// A Velqar instance with the production editor link and a recording editor whose layout attaches
// plain controls at every index the layout records, plus a display stand-in with the spectrum tag.
#pragma once

#include "support/VelqarTestAccess.h"
#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "editor/EditorControlIndices.h"
#include "editor/VelqarEditorLink.h"
#include "platform/graphics/IControls.h"
#include "platform/graphics/IGraphicsRecorder.h"
#include "support/TempDataHome.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velqar::test {

using namespace iplug::igraphics;

// Records the first sample of every analyser frame it receives.
class FrameSink : public IControl {
public:
    FrameSink() : IControl(IRECT(92, 84, 1266, 428)) {}
    void Draw(IGraphics&) override {}
    // Keeps only messages with tag 0 whose size is exactly one SpectrumDataFrame. Any other
    // message is ignored, so a malformed frame is never read.
    void OnMsgFromDelegate(int msgTag, int dataSize, const void* data) override {
        if (msgTag != 0 || dataSize != static_cast<int>(sizeof(SpectrumDataFrame))) return;
        firstSamples.push_back(static_cast<const SpectrumDataFrame*>(data)->samples[0][0]);
    }
    // Holds one entry per accepted frame, in the order the frames arrived.
    std::vector<float> firstSamples;
};

// Each test gets a fresh plugin, its data folder and host. SetUp only installs the editor factory
// and layout, so tests call Open before using g, display, meterModeSelector or C.
struct EditorLinkFixture : ::testing::Test {
    velqar_test::TempDataHome home;
    velqar_test::TestHost host;
    // Set inside the editor factory, so it stays null until Open. It points into the recorder
    // whose unique_ptr the factory hands back to the plugin.
    IGraphicsRecorder* g = nullptr;
    FrameSink* display = nullptr;
    int meterModeSelector = -1;

    Velqar& Plug() { return host.Plug(); }
    EditorControlIndices& Ix() { return Plug().ControlIndices(); }
    // Looks controls up by the index that Add returned. It needs an open editor, because g is null
    // before that.
    IControl* C(int index) { return g->GetControl(index); }

    void SetUp() override {
        ASSERT_TRUE(host.Create());
        host.Setup(48000.0, 512);
        Plug().InstallEditorCallbacks();
        // The cast gives null unless the plugin's link is the production VelqarEditorLink, and the
        // ASSERT then ends SetUp.
        auto link = std::dynamic_pointer_cast<velqar::editor::VelqarEditorLink>(Plug().EditorLink());
        ASSERT_TRUE(link);
        // The factory tells the link the editor exists before it builds the recorder. The captured
        // shared_ptr keeps the link alive for as long as the factory is held.
        Plug().SetEditorFactory([this, link]() -> std::unique_ptr<iplug::IEditorView> {
            link->EditorCreated();
            auto r = std::make_unique<IGraphicsRecorder>(Plug(), 1364, 734, 1.f);
            g = r.get();
            return r;
        });
        // The view argument is ignored, and every layout call goes to Layout.
        Plug().SetEditorLayout([this](iplug::IEditorView&) { Layout(); });
    }
    void TearDown() override { Plug().CloseEditor(); }

    void Open() {
        Plug().OpenEditor(nullptr);
        // A failed ASSERT here returns only from Open, so the calling test keeps running after it.
        ASSERT_TRUE(g && Plug().IsEditorOpen());
    }
    void Tick() { Plug().OnIdleTick(); }

    /// A preset or state restore of one parameter (plain value), on the calling thread.
    void Restore(int idx, double plain) {
        Plug().GetParam(idx)->Set(plain);
        // kPresetRecall marks the change as a recall rather than a UI edit. The -1 is passed as
        // the sample offset.
        Plug().OnParamChange(idx, iplug::kPresetRecall, -1);
    }

    int Add(std::unique_ptr<IControl> c, int tag = kNoTag) {
        g->AttachControl(std::move(c), tag);
        // The new control's index is taken as the last one, because AttachControl appends it at
        // the end.
        return g->NControls() - 1;
    }
    int Panel() { return Add(std::make_unique<IPanelControl>(IRECT(0, 0, 10, 10), COLOR_BLACK)); }
    int Text() { return Add(std::make_unique<ITextControl>(IRECT(0, 0, 10, 10), "")); }

    void Layout() {
        // A second layout call finds controls already attached and returns, so nothing is attached
        // twice.
        if (g->NControls() > 0) return;
        g->AttachPopupMenuControl();
        EditorControlIndices& ix = Ix();
        // Clears the old indices before they are refilled, so none are left over from an earlier
        // layout.
        ix.Clear();
        ix.undoButton = Panel();
        ix.redoButton = Panel();
        for (int& i : ix.panels) i = Panel();
        for (int& i : ix.compactCurveSwitches) i = Panel();
        for (int& i : ix.largeCurveSwitches) i = Panel();
        for (int& i : ix.stripRun) i = Panel();
        // This runs after stripRun is filled. The frame and the eight gain and dynamics entries of
        // each of the 8 bands are looked up through StripControl rather than attached anew.
        for (int b = 0; b < 8; ++b) {
            ix.bandFrames[static_cast<size_t>(b)] = ix.StripControl(b, kStrip_Frame);
            for (int c : {kStrip_SideChain, kStrip_Gain, kStrip_Threshold, kStrip_Ratio, kStrip_Attack,
                          kStrip_Release, kStrip_Range, kStrip_ThresholdSlider})
                ix.gainAndDynamics[static_cast<size_t>(b)].push_back(ix.StripControl(b, c));
        }
        for (int m = 0; m < 2; ++m) {
            ix.MainMeter(m, kMainMeter_Bar) = Panel();
            ix.MainMeter(m, kMainMeter_PeakLine) = Panel();
            ix.MainMeter(m, kMainMeter_Readout) = Text();
            ix.MainMeter(m, kMainMeter_PeakLed) = Panel();
        }
        for (auto* list : {&ix.bandLevelMeters, &ix.bandLevelPeakLines, &ix.bandGrMeters, &ix.bandGrPeakLines})
            for (int& i : *list) i = Panel();
        for (int& i : ix.bandLevelReadouts) i = Text();
        for (int& i : ix.bandGrReadouts) i = Text();
        ix.compactCurveOverlay = Panel();
        ix.largeCurveOverlay = Panel();
        ix.bandAreaOverlay = Panel();
        ix.loudnessMatchLed = Panel();
        // A panel bound to kMainMeterMode, so changes to that parameter reach it by its parameter
        // index.
        meterModeSelector = Add(std::make_unique<IPanelControl>(IRECT(0, 0, 10, 10), COLOR_BLACK));
        g->GetControl(meterModeSelector)->SetParamIdx(kMainMeterMode);
        // Tagged kCtrlTag_Spectrum, so analyser frames sent to that tag land in
        // FrameSink::firstSamples.
        display = g->Attach(std::make_unique<FrameSink>(), kCtrlTag_Spectrum);
        // Marks the controls as built before the refresh, so RefreshControlStates runs over the
        // indices filled above.
        Internals(Plug()).mControlsBuilt = true;
        Plug().RefreshControlStates();
    }
};

} // namespace velqar::test
