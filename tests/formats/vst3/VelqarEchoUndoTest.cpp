// The editor's undo history in the VST3 wrapper with hosts that send every edit straight back: one
// that sets the value again from inside performEdit, one that does so rounded to single precision
// (as Ardour does), and one that sends it at its next call (into process and through
// setParamNormalized). Every gesture on the production editor
// records the value from before the user's change, and undo and redo restore exactly.

#include "VelqarVst3Instance.h"
#include "support/EditorGestures.h"
#include "core/EditorIds.h"
#include "core/VelqarParams.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IUIScript.h"
#include "spectrum/IVSpectrumControlExt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace vst3_test;
using iplug::igraphics::IControl;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;

namespace {

enum class Echo { AtOnce, AtOnceInSinglePrecision, AtTheNextCall };

// A component handler that sends every performed edit back to the plug-in: at once from inside
// performEdit (exactly, or as a float), or at the host's next call (Deliver).
class EchoingHandler final : public IComponentHandler {
public:
    VST3_TEST_UNKNOWN(IComponentHandler)
    Echo mode = Echo::AtOnce;
    iplug::IPlugVST3* w = nullptr;
    std::vector<std::pair<ParamID, double>> waiting;
    int echoes = 0;

    tresult beginEdit(ParamID) override { return kResultOk; }
    tresult endEdit(ParamID) override { return kResultOk; }
    tresult restartComponent(int32) override { return kResultOk; }
    tresult performEdit(ParamID id, ParamValue v) override {
        if (mode == Echo::AtOnce || mode == Echo::AtOnceInSinglePrecision) {
            ++echoes;
            w->setParamNormalized(id, mode == Echo::AtOnce ? v : static_cast<float>(v));
        } else {
            waiting.emplace_back(id, v);
        }
        return kResultOk;
    }
    // The host's next call: the edits go into a block as its parameter changes, and the controller
    // hears them again.
    void Deliver() {
        if (waiting.empty()) return;
        Changes changes;
        for (const auto& [id, v] : waiting) changes.Add(id, 0, v);
        Buffers<float> b({2, 2}, 2, 64);
        ProcessData d = b.Data(64, &changes);
        w->process(d);
        for (const auto& [id, v] : waiting) w->setParamNormalized(id, v);
        echoes += static_cast<int>(waiting.size());
        waiting.clear();
    }
};

IMouseMod Left(bool shift = false) {
    return velqar_test::EditorGestures::Left(shift);
}

struct EchoUndo : ::testing::TestWithParam<Echo> {
    velqar_test::TempDataHome home;
    Velqar* plug = nullptr;
    std::unique_ptr<iplug::IPlugVST3, void (*)(iplug::IPlugVST3*)> w{nullptr,
                                                                     [](iplug::IPlugVST3* p) { p->release(); }};
    // With the editor open the host offers its run loop: what the plug-in noted inside the host's calls
    // reaches it from the loop's timer, on its user-interface thread (the test's).
    RunLoop loop;
    HostApp app{"Ardour", &loop};
    EchoingHandler host;
    IGraphics* g = nullptr;
    iplug::igraphics::IUIScript script;

    void SetUp() override {
        auto instance = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
        plug = instance.get();
        plug->InstallEditorCallbacks();
        w = velqar::vst3::WrapForVst3(std::move(instance));
        ASSERT_EQ(w->initialize(&app), kResultOk);
        host.w = w.get();
        host.mode = GetParam();
        w->setComponentHandler(&host);
        ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
        ASSERT_EQ(w->setupProcessing(setup), kResultOk);
        ASSERT_EQ(w->setActive(1), kResultOk);
        plug->OpenEditor(nullptr);
        g = dynamic_cast<IGraphics*>(plug->GetEditor());
        ASSERT_NE(g, nullptr);
        g->SetScript(&script);
        plug->ClearHistory();
    }
    void TearDown() override {
        plug->CloseEditor();
        w->setActive(0);
        w->terminate();
    }

    double Value(int idx) const { return plug->GetParam(idx)->Value(); }
    // The host sets a value (automation before the user's edit).
    void FromHost(int idx, double plain) {
        w->setParamNormalized(static_cast<ParamID>(idx), plug->GetParam(idx)->ToNormalized(plain));
    }
    // Each pointer event is one user action: the host's run loop, its next call and an idle tick of
    // the editor come between them.
    velqar_test::EditorGestures user{g, [this] {
                                         loop.Tick();
                                         host.Deliver();
                                         plug->OnIdleTick();
                                     }};
    IControl& ControlOf(int idx) { return user.ControlOf(idx); }
    template <typename F> void Act(F&& event) { user.Act(std::forward<F>(event)); }
    void Drag(int idx, std::initializer_list<float> steps) { user.Drag(idx, steps); }
    void Wheel(int idx, int notches) { user.Wheel(idx, notches); }
    void Click(int idx) { user.Click(idx); }
    // The editor's undo and redo buttons.
    void Undo() { Act([&] { plug->OnParamChange(kMsg_Undo, iplug::kUI, -1); }); }
    void Redo() { Act([&] { plug->OnParamChange(kMsg_Redo, iplug::kUI, -1); }); }
};

// One user gesture: what it does, the parameters it changes, and how many entries it records. A
// gesture that records one entry per parameter lists them in the order of their entries.
struct Gesture {
    const char* name;
    std::function<void(EchoUndo&)> prepare; // host settings before it (may be null)
    std::function<void(EchoUndo&)> act;
    std::vector<int> params;
    int entries;
};

TEST_P(EchoUndo, EveryGestureUndoesToTheValueBeforeIt) {
    const int band = 2;
    const auto P = [band](int offset) { return BandParam(band, offset); };
    const std::vector<Gesture> gestures = {
        {"knob drag", [&](EchoUndo& t) { t.FromHost(P(kFilter_Active), 1); },
         [&](EchoUndo& t) { t.Drag(P(kFilter_Gain), {-10.f, -10.f, -10.f, -10.f, -10.f}); }, {P(kFilter_Gain)}, 1},
        // The drag switches its band on: one entry for the gain, then the band's Active entry, so the
        // first undo switches the band Off again and keeps the gain.
        {"knob drag on a band that is Off",
         [&](EchoUndo& t) {
             t.FromHost(P(kFilter_Active), 0);
             t.FromHost(P(kFilter_Gain), -2.5);
         },
         [&](EchoUndo& t) { t.Drag(P(kFilter_Gain), {-1.f, -1.f, -3.f, -10.f}); },
         {P(kFilter_Gain), P(kFilter_Active)}, 2},
        {"wheel run", nullptr, [&](EchoUndo& t) { t.Wheel(P(kFilter_Q), 3); }, {P(kFilter_Q)}, 1},
        {"band mode click", nullptr, [&](EchoUndo& t) { t.Click(P(kFilter_Active)); }, {P(kFilter_Active)}, 1},
        {"type menu", nullptr,
         [&](EchoUndo& t) {
             t.script.ChooseMenuItem({"HighShelf"});
             t.Click(P(kFilter_Type));
         },
         {P(kFilter_Type)}, 1},
        {"analyser options menu", nullptr,
         [&](EchoUndo& t) {
             const std::string curve = t.plug->GetParam(kShowAnalyzerGrid)->GetName();
             t.script.ChooseMenuItem({curve});
             t.Act([&] {
                 IControl* menu = t.g->GetControlWithTag(kCtrlTag_AnalyzerOptions);
                 t.g->OnMouseDown(menu->GetRECT().MW(), menu->GetRECT().MH(), Left());
                 t.g->OnMouseUp(menu->GetRECT().MW(), menu->GetRECT().MH(), IMouseMod());
             });
         },
         {kShowAnalyzerGrid}, 1},
    };
    for (const Gesture& gesture : gestures) {
        SCOPED_TRACE(gesture.name);
        if (gesture.prepare) gesture.prepare(*this);
        Act([] {});
        plug->ClearHistory();
        std::vector<double> before;
        for (int idx : gesture.params) before.push_back(Value(idx));
        gesture.act(*this);
        std::vector<double> after;
        for (int idx : gesture.params) after.push_back(Value(idx));
        ASSERT_NE(after, before) << "the gesture changed nothing";
        EXPECT_EQ(plug->NumEntries(), gesture.entries);
        EXPECT_GT(host.echoes, 0);
        const bool entryPerParam = static_cast<std::size_t>(gesture.entries) == gesture.params.size() &&
                                   plug->NumEntries() == gesture.entries;
        if (entryPerParam) {
            for (int i = 0; i < gesture.entries; ++i)
                EXPECT_EQ(plug->EntryAt(i).firstIndex, gesture.params[static_cast<std::size_t>(i)]) << "entry " << i;
        }
        for (int i = 0; i < gesture.entries; ++i) {
            Undo();
            if (!entryPerParam) continue;
            // Each undo takes back the newest entry left: its parameter and the later ones hold their
            // values from before the gesture, the earlier ones the gesture's.
            const int undoneFrom = gesture.entries - 1 - i;
            for (int k = 0; k < gesture.entries; ++k) {
                const auto kk = static_cast<std::size_t>(k);
                EXPECT_EQ(Value(gesture.params[kk]), k >= undoneFrom ? before[kk] : after[kk])
                    << "undo " << i + 1 << ": " << plug->GetParam(gesture.params[kk])->GetName();
            }
        }
        for (std::size_t k = 0; k < gesture.params.size(); ++k)
            EXPECT_EQ(Value(gesture.params[k]), before[k]) << "undo: " << plug->GetParam(gesture.params[k])->GetName();
        for (int i = 0; i < gesture.entries; ++i) Redo();
        for (std::size_t k = 0; k < gesture.params.size(); ++k)
            EXPECT_EQ(Value(gesture.params[k]), after[k]) << "redo: " << plug->GetParam(gesture.params[k])->GetName();
        EXPECT_EQ(plug->NumEntries(), gesture.entries) << "undo and redo record nothing";
    }
}

// A band handle dragged on the graph: gain and frequency in one entry. The first step moves only
// sideways after the host has changed the gain, so the gain the entry starts from is the one in
// place, not one an earlier change replaced.
TEST_P(EchoUndo, ABandHandleDragIsOnePairEntry) {
    iplug::igraphics::IVSpectrumControlExt* d = plug->SpectrumControl();
    ASSERT_NE(d, nullptr);
    const int band = 3;
    const int gain = BandParam(band, kFilter_Gain), freq = BandParam(band, kFilter_Freq);
    FromHost(BandParam(band, kFilter_Type), 1); // Peak EQ
    FromHost(BandParam(band, kFilter_Active), 1);
    FromHost(gain, 4.5);
    FromHost(freq, 1200.0);
    Act([] {});
    plug->ClearHistory();
    FromHost(gain, -2.25);
    Act([] {});
    const double gainBefore = Value(gain), freqBefore = Value(freq);

    const float x = 600, y = 250;
    plug->BandHandleRects()[static_cast<std::size_t>(band)] = {x - 9, y - 9, x + 9, y + 9};
    const float dx = 0.1f * d->PlotRect().W() / d->FrequencyAxisView().viewSpan; // 0.1 decade
    const float dy = -3.f / d->EqAxisView().viewSpan * d->PlotRect().H();       // 3 dB up
    Act([&] { d->OnMouseOver(x, y, IMouseMod()); });
    Act([&] { d->OnMouseDown(x, y, Left()); });
    Act([&] { d->OnMouseDrag(x + dx, y, dx, 0.f, Left()); });
    Act([&] { d->OnMouseDrag(x + dx, y + dy, 0.f, dy, Left()); });
    Act([&] { d->OnMouseUp(x + dx, y + dy, IMouseMod()); });
    const double gainAfter = Value(gain), freqAfter = Value(freq);
    ASSERT_NE(gainAfter, gainBefore);
    ASSERT_NE(freqAfter, freqBefore);
    ASSERT_EQ(plug->NumEntries(), 1);
    EXPECT_EQ(plug->EntryAt(0).firstIndex, gain);
    EXPECT_EQ(plug->EntryAt(0).secondIndex, freq);

    Undo();
    EXPECT_EQ(Value(gain), gainBefore);
    EXPECT_EQ(Value(freq), freqBefore);
    Redo();
    EXPECT_EQ(Value(gain), gainAfter);
    EXPECT_EQ(Value(freq), freqAfter);
}

// Two drags of one knob are two entries; undoing both walks back to the start.
TEST_P(EchoUndo, TwoDragsAreTwoEntries) {
    const int gain = BandParam(5, kFilter_Gain);
    FromHost(BandParam(5, kFilter_Active), 1);
    Act([] {});
    plug->ClearHistory();
    const double start = Value(gain);
    Drag(gain, {-15.f, -15.f});
    const double middle = Value(gain);
    Drag(gain, {-20.f});
    const double end = Value(gain);
    ASSERT_NE(start, middle);
    ASSERT_NE(middle, end);
    ASSERT_EQ(plug->NumEntries(), 2);
    Undo();
    EXPECT_EQ(Value(gain), middle);
    Undo();
    EXPECT_EQ(Value(gain), start);
    Redo();
    Redo();
    EXPECT_EQ(Value(gain), end);
}

INSTANTIATE_TEST_SUITE_P(Hosts, EchoUndo,
                         ::testing::Values(Echo::AtOnce, Echo::AtOnceInSinglePrecision, Echo::AtTheNextCall),
                         [](const ::testing::TestParamInfo<Echo>& info) {
                             switch (info.param) {
                             case Echo::AtOnce: return std::string("EchoAtOnce");
                             case Echo::AtOnceInSinglePrecision: return std::string("EchoAtOnceAsFloat");
                             default: return std::string("EchoAtTheNextCall");
                             }
                         });

} // namespace
