// Gestures on the graph's band handles of the LV2 plug-in reach its UI's sink, the way to the host's
// write function and ui:touch: a touch before a parameter's first write and its release at the end of
// the drag, and one touch/write/release for a wheel notch or a double-click, so that a host in touch
// or latch mode records them.

#include "core/Velqar.h"
#include "formats/lv2/Lv2TestHost.h"
#include "platform/graphics/IGraphics.h"
#include "platform/lv2/IPlugLV2.h"
#include "support/GraphGestures.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lv2_test;

namespace {

struct RecordingSink final : iplug::Lv2HostSink {
    std::vector<velqar_test::HostEdit> edits;
    void WriteParam(int idx, float plain) override { edits.push_back({'v', idx, plain}); }
    void TouchParam(int idx, bool grabbed) override { edits.push_back({grabbed ? 'b' : 'e', idx, 0.0}); }
};

TEST(Lv2GraphGesture, EveryParameterAGraphGestureMovesIsAnEditOfTheHost) {
    velqar_test::TempDataHome home;
    World world;
    Instance host(world, Instance::Kind::Linked);
    host.Activate();
    auto* wrapper = static_cast<iplug::IPlugLV2*>(lilv_instance_get_handle(host.Get()));
    Velqar& plug = host.Product();
    plug.OpenEditor(nullptr);
    auto* g = dynamic_cast<iplug::igraphics::IGraphics*>(plug.GetEditor());
    ASSERT_NE(g, nullptr);
    RecordingSink sink;
    wrapper->SetHostSink(&sink);
    velqar_test::EditorGestures user{g, [&] {
                                         wrapper->DeliverPendingEdits();
                                         plug.OnIdleTick();
                                     }};

    velqar_test::CheckGraphGesturesReachTheHost(
        plug, *g, user,
        [&](int idx, double plain) {
            plug.SetParameterValueFromHost(idx, plug.GetParam(idx)->ToNormalized(plain));
        },
        {[&] { sink.edits.clear(); }, [&] { return sink.edits; },
         [&](int idx) { return static_cast<double>(static_cast<float>(plug.GetParam(idx)->Value())); }});
    wrapper->SetHostSink(nullptr);
    plug.CloseEditor();
}

} // namespace
