// Gestures on the graph's band handles of an instance that the AAX description's procedure makes: the
// plug-in tells its host side a gesture's begin before a parameter's first value and its end at the
// release, and one begin/value/end for a wheel notch or a double-click (the calls an AAX wrapper turns
// into the host's touch, value and release).

#include "core/Velqar.h"
#include "formats/aax/AAXDescription.h"
#include "platform/aax/IPlugAAX.h"
#include "platform/graphics/IGraphics.h"
#include "platform/plug/IPlugHost.h"
#include "support/GraphGestures.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <memory>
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

TEST(AAXGraphGesture, EveryParameterAGraphGestureMovesIsAnEditOfTheHost) {
    velqar_test::TempDataHome home;
    std::unique_ptr<iplug::aax::AAXObject> object(CreateAAXEffectParameters());
    auto* params = dynamic_cast<iplug::AAX_CIPlugParameters*>(object.get());
    ASSERT_NE(params, nullptr);
    auto* plug = dynamic_cast<Velqar*>(&params->Plug());
    ASSERT_NE(plug, nullptr);
    RecordingHost host;
    plug->SetHost(&host);
    plug->SetSampleRate(48000.0);
    plug->SetBlockSize(64);
    plug->ResetProcessor();
    plug->OpenEditor(nullptr);
    auto* g = dynamic_cast<iplug::igraphics::IGraphics*>(plug->GetEditor());
    ASSERT_NE(g, nullptr);
    velqar_test::EditorGestures user{g, [&] { plug->OnIdleTick(); }};

    velqar_test::CheckGraphGesturesReachTheHost(
        *plug, *g, user,
        [&](int idx, double plain) {
            params->SetParameterNormalizedValue(idx, plug->GetParam(idx)->ToNormalized(plain));
        },
        {[&] { host.edits.clear(); }, [&] { return host.edits; },
         [&](int idx) { return plug->GetParam(idx)->GetNormalized(); }});
    plug->CloseEditor();
    plug->SetHost(nullptr);
}

} // namespace
