// Gestures on the graph's band handles reach the VST2 host as the user's edits:
// audioMasterBeginEdit before a parameter's first audioMasterAutomate, audioMasterEndEdit at the
// release, and one begin/automate/end for a wheel notch or a double-click, so that a host in touch or
// latch mode records them.
//
// The editor's undo and redo in the VST2 wrapper reach the host as an edit of every parameter they
// move, each one a gesture of its own (audioMasterBeginEdit, audioMasterAutomate with the value the
// parameter now holds, audioMasterEndEdit), as an edit made on a control does.

#include "Vst2TestHost.h"
#include "support/GraphGestures.h"
#include "support/UndoGestures.h"

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "platform/graphics/IGraphics.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace vst2_test;
using iplug::igraphics::IGraphics;

namespace {

struct Vst2UndoReachesHost : ::testing::Test {
    velqar_test::TempDataHome home;
    FakeHost host;
    Effect e{&FakeHost::Callback};
    Velqar* plug = nullptr;
    IGraphics* g = nullptr;

    void SetUp() override {
        ASSERT_NE(e.Record(), nullptr);
        plug = &e.Plug();
        e.Start(48000.0f, 64);
        // The editor without a window of its own: the test's pointer events drive it.
        plug->OpenEditor(nullptr);
        g = dynamic_cast<IGraphics*>(plug->GetEditor());
        ASSERT_NE(g, nullptr);
    }
    void TearDown() override {
        plug->CloseEditor();
        e.Call(effMainsChanged, 0, 0);
    }

    double Value(int idx) const { return plug->GetParam(idx)->Value(); }
    void FromHost(int idx, double plain) {
        e.SetParameter(idx, static_cast<float>(plug->GetParam(idx)->ToNormalized(plain)));
    }
    // Between two user actions what the plug-in's message thread has to send goes out, and the editor
    // has its idle tick.
    velqar_test::EditorGestures user{g, [this] {
                                         ASSERT_TRUE(NoticesDelivered());
                                         plug->OnIdleTick();
                                     }};
    template <typename F> void Act(F&& event) { user.Act(std::forward<F>(event)); }
    void Undo() { Act([&] { plug->OnParamChange(kMsg_Undo, iplug::kUI, -1); }); }
    void Redo() { Act([&] { plug->OnParamChange(kMsg_Redo, iplug::kUI, -1); }); }

    // The parameter was told to the host as one gesture with the value it holds.
    void ExpectOneGestureWithItsValue(int idx, const char* step) {
        std::vector<HostCall> calls;
        for (const HostCall& c : host.Calls())
            if ((c.opcode == audioMasterBeginEdit || c.opcode == audioMasterAutomate ||
                 c.opcode == audioMasterEndEdit) &&
                c.index == idx)
                calls.push_back(c);
        const std::string name = plug->GetParam(idx)->GetName();
        ASSERT_EQ(calls.size(), 3u) << step << ": " << name;
        EXPECT_EQ(calls[0].opcode, audioMasterBeginEdit) << step << ": " << name;
        EXPECT_EQ(calls[1].opcode, audioMasterAutomate) << step << ": " << name;
        EXPECT_EQ(calls[1].opt, static_cast<float>(plug->GetParam(idx)->GetNormalized())) << step << ": " << name;
        EXPECT_EQ(calls[2].opcode, audioMasterEndEdit) << step << ": " << name;
    }
};

TEST_F(Vst2UndoReachesHost, EveryParameterAnUndoOrRedoMovesIsOneEditOfTheHost) {
    velqar_test::PrepareUndoGestureBands([&](int idx, double plain) { FromHost(idx, plain); });
    Act([] {});
    velqar_test::CheckEveryGestureUndoneAndRedoneThroughTheHost(
        *plug, user,
        {[&](int idx) { return Value(idx); }, [&] { host.Clear(); }, [&] { Undo(); }, [&] { Redo(); },
         [&](int idx, const char* step) { ExpectOneGestureWithItsValue(idx, step); }});
}

TEST_F(Vst2UndoReachesHost, EveryParameterAGraphGestureMovesIsAnEditOfTheHost) {
    velqar_test::CheckGraphGesturesReachTheHost(
        *plug, *g, user,
        [&](int idx, double plain) {
            FromHost(idx, plain);
        },
        {[&] { host.Clear(); },
         [&] {
             std::vector<velqar_test::HostEdit> out;
             for (const HostCall& c : host.Calls()) {
                 if (c.opcode == audioMasterBeginEdit) out.push_back({'b', c.index, 0.0});
                 if (c.opcode == audioMasterAutomate) out.push_back({'v', c.index, c.opt});
                 if (c.opcode == audioMasterEndEdit) out.push_back({'e', c.index, 0.0});
             }
             return out;
         },
         [&](int idx) {
             return static_cast<double>(static_cast<float>(plug->GetParam(idx)->GetNormalized()));
         }});
}

} // namespace
