// Gestures on the graph's band handles reach the VST2 host as the user's edits:
// audioMasterBeginEdit before a parameter's first audioMasterAutomate, audioMasterEndEdit at the
// release, and one begin/automate/end for a wheel notch or a double-click, so that a host in touch or
// latch mode records them.

#include "Vst2TestHost.h"
#include "support/GraphGestures.h"

#include "core/Velqar.h"
#include "platform/graphics/IGraphics.h"

#include <gtest/gtest.h>

using namespace vst2_test;
using iplug::igraphics::IGraphics;

namespace {

struct Vst2GraphGesture : ::testing::Test {
    velqar_test::TempDataHome home;
    FakeHost host;
    Effect e{&FakeHost::Callback};
    Velqar* plug = nullptr;
    IGraphics* g = nullptr;

    void SetUp() override {
        ASSERT_NE(e.Record(), nullptr);
        plug = &e.Plug();
        e.Start(48000.0f, 64);
        plug->OpenEditor(nullptr);
        g = dynamic_cast<IGraphics*>(plug->GetEditor());
        ASSERT_NE(g, nullptr);
    }
    void TearDown() override {
        plug->CloseEditor();
        e.Call(effMainsChanged, 0, 0);
    }
    // Between two user actions what the plug-in's message thread has to send goes out, and the editor
    // has its idle tick.
    velqar_test::EditorGestures user{g, [this] {
                                         ASSERT_TRUE(NoticesDelivered());
                                         plug->OnIdleTick();
                                     }};
};

TEST_F(Vst2GraphGesture, EveryParameterAGraphGestureMovesIsAnEditOfTheHost) {
    velqar_test::CheckGraphGesturesReachTheHost(
        *plug, *g, user,
        [&](int idx, double plain) {
            e.SetParameter(idx, static_cast<float>(plug->GetParam(idx)->ToNormalized(plain)));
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
