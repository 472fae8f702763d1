// Gestures on the graph's band handles and the editor's undo and redo in an instance that the AAX
// description's procedure makes: the plug-in tells its host side a gesture's begin before a
// parameter's first value and its end at the release, one begin/value/end for a wheel notch or a
// double-click, and one for every parameter an undo or redo moves, with the normalised value it now
// holds (the calls an AAX wrapper turns into the host's touch, value and release).

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "formats/aax/AAXDescription.h"
#include "platform/aax/IPlugAAX.h"
#include "platform/graphics/IGraphics.h"
#include "platform/plug/IPlugHost.h"
#include "support/GraphGestures.h"
#include "support/TempDataHome.h"
#include "support/UndoGestures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The host side of the instance: records the parameter calls, answers the rest.
struct RecordingHost final : iplug::IPlugHost {
    std::vector<velqar_test::HostEdit> edits;
    void LatencyChanged(int) override {}
    void BeginParamEdit(int idx) override { edits.push_back({'b', idx, 0.0}); }
    void PerformParamEdit(int idx, double normalized) override { edits.push_back({'v', idx, normalized}); }
    void EndParamEdit(int idx) override { edits.push_back({'e', idx, 0.0}); }
    void IOChanged() override {}
    void ParametersChanged() override {}
    bool EditorResizeRequested(int, int) override { return false; }
};

// An instance with its editor open (without a window: the test's pointer events drive it).
struct AAXEditorEdits : ::testing::Test {
    velqar_test::TempDataHome home;
    std::unique_ptr<iplug::aax::AAXObject> object{CreateAAXEffectParameters()};
    iplug::AAX_CIPlugParameters* params = nullptr;
    Velqar* plug = nullptr;
    iplug::igraphics::IGraphics* g = nullptr;
    RecordingHost host;
    velqar_test::EditorGestures user{g, [this] { plug->OnIdleTick(); }};

    void SetUp() override {
        params = dynamic_cast<iplug::AAX_CIPlugParameters*>(object.get());
        ASSERT_NE(params, nullptr);
        plug = dynamic_cast<Velqar*>(&params->Plug());
        ASSERT_NE(plug, nullptr);
        plug->SetHost(&host);
        plug->SetSampleRate(48000.0);
        plug->SetBlockSize(64);
        plug->ResetProcessor();
        plug->OpenEditor(nullptr);
        g = dynamic_cast<iplug::igraphics::IGraphics*>(plug->GetEditor());
        ASSERT_NE(g, nullptr);
    }
    void TearDown() override {
        if (plug == nullptr) return;
        plug->CloseEditor();
        plug->SetHost(nullptr);
    }
    void FromHost(int idx, double plain) {
        params->SetParameterNormalizedValue(idx, plug->GetParam(idx)->ToNormalized(plain));
    }
};

TEST_F(AAXEditorEdits, EveryParameterAGraphGestureMovesIsAnEditOfTheHost) {
    velqar_test::CheckGraphGesturesReachTheHost(
        *plug, *g, user, [&](int idx, double plain) { FromHost(idx, plain); },
        {[&] { host.edits.clear(); }, [&] { return host.edits; },
         [&](int idx) { return plug->GetParam(idx)->GetNormalized(); }});
}

TEST_F(AAXEditorEdits, EveryParameterAnUndoOrRedoMovesIsOneEditOfTheHost) {
    velqar_test::PrepareUndoGestureBands([&](int idx, double plain) { FromHost(idx, plain); });
    user.Act([] {});
    velqar_test::CheckEveryGestureUndoneAndRedoneThroughTheHost(
        *plug, user,
        {[&](int idx) { return plug->GetParam(idx)->Value(); }, [&] { host.edits.clear(); },
         [&] { user.Act([&] { plug->OnParamChange(kMsg_Undo, iplug::kUI, -1); }); },
         [&] { user.Act([&] { plug->OnParamChange(kMsg_Redo, iplug::kUI, -1); }); },
         [&](int idx, const char* step) {
             std::vector<velqar_test::HostEdit> calls;
             for (const velqar_test::HostEdit& e : host.edits)
                 if (e.param == idx) calls.push_back(e);
             const std::string name = plug->GetParam(idx)->GetName();
             ASSERT_EQ(calls.size(), 3u) << step << ": " << name;
             EXPECT_EQ(calls[0].kind, 'b') << step << ": " << name;
             EXPECT_EQ(calls[1].kind, 'v') << step << ": " << name;
             EXPECT_EQ(calls[1].value, plug->GetParam(idx)->GetNormalized()) << step << ": " << name;
             EXPECT_EQ(calls[2].kind, 'e') << step << ": " << name;
         }});
}

} // namespace
