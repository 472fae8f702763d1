// Gestures on the graph's band handles reach the VST3 host's component handler as the user's edits:
// beginEdit before a parameter's first performEdit, endEdit at the release, and one
// beginEdit/performEdit/endEdit for a wheel notch or a double-click, so that a host in touch or
// latch mode records them.

#include "VelqarVst3Instance.h"
#include "support/GraphGestures.h"

#include "platform/graphics/IGraphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vst3_test;
using iplug::igraphics::IGraphics;

namespace {

struct Vst3GraphGesture : ::testing::Test {
    VelqarVst3 v;
    Velqar* plug = v.plug;
    IGraphics* g = nullptr;

    void SetUp() override {
        plug->InstallEditorCallbacks();
        ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
        ASSERT_EQ(v.w->setupProcessing(setup), kResultOk);
        ASSERT_EQ(v.w->setActive(1), kResultOk);
        plug->OpenEditor(nullptr);
        g = dynamic_cast<IGraphics*>(plug->GetEditor());
        ASSERT_NE(g, nullptr);
    }
    void TearDown() override {
        plug->CloseEditor();
        v.w->setActive(0);
    }
    // Between two user actions the host's run loop runs and the editor has its idle tick.
    velqar_test::EditorGestures user{g, [this] {
                                         v.loop.Tick();
                                         plug->OnIdleTick();
                                     }};
};

TEST_F(Vst3GraphGesture, EveryParameterAGraphGestureMovesIsAnEditOfTheHost) {
    velqar_test::CheckGraphGesturesReachTheHost(
        *plug, *g, user,
        [&](int idx, double plain) {
            v.w->setParamNormalized(static_cast<ParamID>(idx), plug->GetParam(idx)->ToNormalized(plain));
        },
        {[&] { v.handler.Clear(); },
         [&] {
             std::vector<velqar_test::HostEdit> out;
             for (const Handler::Event& e : v.handler.Events()) {
                 if (e.what == "begin") out.push_back({'b', static_cast<int>(e.id), 0.0});
                 if (e.what == "perform") out.push_back({'v', static_cast<int>(e.id), e.value});
                 if (e.what == "end") out.push_back({'e', static_cast<int>(e.id), 0.0});
             }
             return out;
         },
         [&](int idx) { return plug->GetParam(idx)->GetNormalized(); }});
}

// A control's wheel notch is an edit of its own too (no press opens a gesture for it), while a run
// of notches stays one undo entry.
TEST_F(Vst3GraphGesture, AWheelNotchOnAKnobIsOneEditOfTheHost) {
    const int q = BandParam(2, kFilter_Q);
    plug->ClearHistory();
    v.handler.Clear();
    user.Wheel(q, 2);
    std::string kinds;
    for (const Handler::Event& e : v.handler.Events())
        if (e.id == static_cast<ParamID>(q)) kinds += e.what.front();
    EXPECT_EQ(kinds, "bpebpe");
    EXPECT_EQ(plug->NumEntries(), 1);
}

} // namespace
