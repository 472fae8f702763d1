// Gestures on the graph's band handles reach the VST3 host's component handler as the user's edits:
// beginEdit before a parameter's first performEdit, endEdit at the release, and one
// beginEdit/performEdit/endEdit for a wheel notch or a double-click, so that a host in touch or
// latch mode records them.
//
// The editor's undo and redo in the VST3 wrapper reach the host's component handler as an edit of
// every parameter they move, each one a gesture of its own (beginEdit, performEdit with the value
// the parameter now holds, endEdit), as an edit made on a control does: the host records it and
// keeps its own reading of the value.

#include "VelqarVst3Instance.h"
#include "support/GraphGestures.h"
#include "support/UndoGestures.h"
#include "core/EditorIds.h"
#include "core/VelqarParams.h"
#include "platform/graphics/IGraphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vst3_test;
using iplug::igraphics::IGraphics;

namespace {

struct UndoReachesHost : ::testing::Test {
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

    double Value(int idx) const { return plug->GetParam(idx)->Value(); }
    void FromHost(int idx, double plain) {
        v.w->setParamNormalized(static_cast<ParamID>(idx), plug->GetParam(idx)->ToNormalized(plain));
    }
    // Between two user actions the host's run loop runs and the editor has its idle tick.
    velqar_test::EditorGestures user{g, [this] {
                                         v.loop.Tick();
                                         plug->OnIdleTick();
                                     }};
    template <typename F> void Act(F&& event) { user.Act(std::forward<F>(event)); }
    void Undo() { Act([&] { plug->OnParamChange(kMsg_Undo, iplug::kUI, -1); }); }
    void Redo() { Act([&] { plug->OnParamChange(kMsg_Redo, iplug::kUI, -1); }); }

    // What the handler heard of one parameter since it was last cleared, as "begin", "perform", "end".
    std::vector<Handler::Event> EventsOf(int idx) {
        std::lock_guard<std::mutex> guard(v.handler.lock);
        std::vector<Handler::Event> out;
        for (const Handler::Event& e : v.handler.events)
            if (e.what != "restart" && e.id == static_cast<ParamID>(idx)) out.push_back(e);
        return out;
    }
    void ClearHandler() {
        std::lock_guard<std::mutex> guard(v.handler.lock);
        v.handler.events.clear();
        v.handler.performed.clear();
    }
    // The parameter was told to the host as one gesture with the value it holds.
    void ExpectOneGestureWithItsValue(int idx, const char* step) {
        const std::vector<Handler::Event> events = EventsOf(idx);
        const std::string name = plug->GetParam(idx)->GetName();
        ASSERT_EQ(events.size(), 3u) << step << ": " << name;
        EXPECT_EQ(events[0].what, "begin") << step << ": " << name;
        EXPECT_EQ(events[1].what, "perform") << step << ": " << name;
        EXPECT_EQ(events[1].value, plug->GetParam(idx)->GetNormalized()) << step << ": " << name;
        EXPECT_EQ(events[2].what, "end") << step << ": " << name;
    }
};

TEST_F(UndoReachesHost, EveryParameterAnUndoOrRedoMovesIsOneEditOfTheHost) {
    velqar_test::PrepareUndoGestureBands([&](int idx, double plain) { FromHost(idx, plain); });
    Act([] {});
    velqar_test::CheckEveryGestureUndoneAndRedoneThroughTheHost(
        *plug, user,
        {[&](int idx) { return Value(idx); }, [&] { ClearHandler(); }, [&] { Undo(); }, [&] { Redo(); },
         [&](int idx, const char* step) { ExpectOneGestureWithItsValue(idx, step); }});
}

TEST_F(UndoReachesHost, EveryParameterAGraphGestureMovesIsAnEditOfTheHost) {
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
TEST_F(UndoReachesHost, AWheelNotchOnAKnobIsOneEditOfTheHost) {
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
