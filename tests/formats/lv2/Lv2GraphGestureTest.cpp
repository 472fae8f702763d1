// Gestures on the graph's band handles and the editor's undo and redo in the LV2 plug-in reach its
// UI's sink, the way to the host's write function and ui:touch. On the graph: a touch before a
// parameter's first write and its release at the end of the drag, and one touch/write/release for a
// wheel notch or a double-click, so that a host in touch or latch mode records them. An undo or redo:
// a touch, a write of the plain value the parameter now holds and a release for every parameter it
// moves, as an edit made on a control does.

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "formats/lv2/Lv2TestHost.h"
#include "platform/graphics/IGraphics.h"
#include "platform/lv2/IPlugLV2.h"
#include "support/GraphGestures.h"
#include "support/TempDataHome.h"
#include "support/UndoGestures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lv2_test;

namespace {

struct RecordingSink final : iplug::Lv2HostSink {
    std::vector<velqar_test::HostEdit> edits;
    void WriteParam(int idx, float plain) override { edits.push_back({'v', idx, plain}); }
    void TouchParam(int idx, bool grabbed) override { edits.push_back({grabbed ? 'b' : 'e', idx, 0.0}); }
};

// An instance with its editor open (without a window: the test's pointer events drive it) and the
// recording sink installed as the UI installs it.
struct Lv2EditorEdits : ::testing::Test {
    velqar_test::TempDataHome home;
    World world;
    Instance host{world, Instance::Kind::Linked};
    iplug::IPlugLV2* wrapper = nullptr;
    Velqar* plug = nullptr;
    iplug::igraphics::IGraphics* g = nullptr;
    RecordingSink sink;
    velqar_test::EditorGestures user{g, [this] {
                                         wrapper->DeliverPendingEdits();
                                         plug->OnIdleTick();
                                     }};

    void SetUp() override {
        host.Activate();
        wrapper = static_cast<iplug::IPlugLV2*>(lilv_instance_get_handle(host.Get()));
        plug = &host.Product();
        plug->OpenEditor(nullptr);
        g = dynamic_cast<iplug::igraphics::IGraphics*>(plug->GetEditor());
        ASSERT_NE(g, nullptr);
        wrapper->SetHostSink(&sink);
    }
    void TearDown() override {
        wrapper->SetHostSink(nullptr);
        plug->CloseEditor();
    }
    void FromHost(int idx, double plain) {
        plug->SetParameterValueFromHost(idx, plug->GetParam(idx)->ToNormalized(plain));
    }
};

TEST_F(Lv2EditorEdits, EveryParameterAGraphGestureMovesIsAnEditOfTheHost) {
    velqar_test::CheckGraphGesturesReachTheHost(
        *plug, *g, user, [&](int idx, double plain) { FromHost(idx, plain); },
        {[&] { sink.edits.clear(); }, [&] { return sink.edits; },
         [&](int idx) { return static_cast<double>(static_cast<float>(plug->GetParam(idx)->Value())); }});
}

TEST_F(Lv2EditorEdits, EveryParameterAnUndoOrRedoMovesIsOneEditOfTheHost) {
    velqar_test::PrepareUndoGestureBands([&](int idx, double plain) { FromHost(idx, plain); });
    user.Act([] {});
    velqar_test::CheckEveryGestureUndoneAndRedoneThroughTheHost(
        *plug, user,
        {[&](int idx) { return plug->GetParam(idx)->Value(); }, [&] { sink.edits.clear(); },
         [&] { user.Act([&] { plug->OnParamChange(kMsg_Undo, iplug::kUI, -1); }); },
         [&] { user.Act([&] { plug->OnParamChange(kMsg_Redo, iplug::kUI, -1); }); },
         [&](int idx, const char* step) {
             std::vector<velqar_test::HostEdit> calls;
             for (const velqar_test::HostEdit& e : sink.edits)
                 if (e.param == idx) calls.push_back(e);
             const std::string name = plug->GetParam(idx)->GetName();
             ASSERT_EQ(calls.size(), 3u) << step << ": " << name;
             EXPECT_EQ(calls[0].kind, 'b') << step << ": " << name;
             EXPECT_EQ(calls[1].kind, 'v') << step << ": " << name;
             EXPECT_EQ(calls[1].value, static_cast<float>(plug->GetParam(idx)->Value())) << step << ": " << name;
             EXPECT_EQ(calls[2].kind, 'e') << step << ": " << name;
         }});
}

} // namespace
