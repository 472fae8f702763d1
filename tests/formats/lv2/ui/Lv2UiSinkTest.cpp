// The LV2 UI between a small plug-in and a recording host, without a window: which features it needs,
// what it writes and touches for the plug-in's own changes, that the parameters follow the host's
// ports (in run()) and never its port events, and how it follows and takes sizes.

#include "platform/lv2/IPlugLV2.h"
#include "platform/lv2/IPlugLV2UI.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

enum { kFreq, kGain, kSoloA, kSoloB, kNumParams };

iplug::Config SmallConfig() {
    iplug::Config c;
    c.nParams = kNumParams;
    c.nPresets = 1;
    c.channelIOStr = "2-2";
    c.pluginName = c.productName = "Small";
    c.mfrName = "Test";
    c.plugHasUI = true;
    c.plugWidth = 400;
    c.plugHeight = 300;
    return c;
}

// An editor without a window: its timer runs the plug-in's idle tick, as the window's does; it records
// what it is shown and keeps a size within 200..800 x 150..600.
class FakeEditor final : public iplug::IEditorView {
public:
    explicit FakeEditor(iplug::IEditorDelegate& delegate) : mDelegate(delegate) {}
    void SetParameterValueFromDelegate(int idx, double normalized) override {
        shown.emplace_back(idx, normalized);
    }
    void SendControlValueFromDelegate(int, double) override {}
    void SendControlMsgFromDelegate(int, int, int, const void*) override {}
    void* OpenWindow(void* parent) override { return opens ? reinterpret_cast<void*>(0x5000) : nullptr; }
    void OnWindowTimer() override { mDelegate.OnIdleTick(); }
    void GetWindowSize(int& w, int& h) const override { w = width, h = height; }
    bool ConstrainWindowSize(int& w, int& h) const override {
        w = std::clamp(w, 200, 800);
        h = std::clamp(h, 150, 600);
        return true;
    }
    void OnHostResize(int w, int h) override { width = w, height = h; }
    void SetHostContentScale(float s) override { scale = s; }

    std::vector<std::pair<int, double>> shown;
    int width = 400, height = 300;
    float scale = 1.f;
    bool opens = true;

private:
    iplug::IEditorDelegate& mDelegate;
};

// Soloing one band un-solos the other and tells the host, as the product's exclusive solos do.
class SmallPlug final : public iplug::IPlugAPIBase {
public:
    SmallPlug() : IPlugAPIBase(SmallConfig()) {
        GetParam(kFreq)->InitDouble("Freq", 1000.0, 20.0, 20000.0, 0.0, "Hz", 0, "",
                                    iplug::IParam::ShapeExp{});
        GetParam(kGain)->InitDouble("Gain", 0.0, -24.0, 24.0, 0.0, "dB");
        GetParam(kSoloA)->InitBool("Solo A", false);
        GetParam(kSoloB)->InitBool("Solo B", false);
        SetEditorFactory([this]() -> std::unique_ptr<iplug::IEditorView> {
            auto editor = std::make_unique<FakeEditor>(*this);
            editor->opens = editorOpens;
            return editor;
        });
    }
    void OnParamChange(int idx, iplug::ParamChangeSource source, int) override {
        changes.emplace_back(idx, source);
        const int other = idx == kSoloA ? kSoloB : idx == kSoloB ? kSoloA : -1;
        if (other >= 0 && GetParam(idx)->Bool() && GetParam(other)->Bool()) {
            GetParam(other)->Set(0.0);
            InformHostOfParamChange(other, 0.0);
        }
    }
    FakeEditor* Editor() { return static_cast<FakeEditor*>(GetEditor()); }

    std::vector<std::pair<int, iplug::ParamChangeSource>> changes;
    bool editorOpens = true;
};

struct HostEvent {
    enum Kind { kWrite, kGrab, kRelease } kind;
    uint32_t port;
    float value = 0.f;
    bool operator==(const HostEvent& o) const { return kind == o.kind && port == o.port && value == o.value; }
};

std::ostream& operator<<(std::ostream& os, const HostEvent& e) {
    const char* kinds[] = {"write", "grab", "release"};
    return os << kinds[e.kind] << " " << e.port
              << (e.kind == HostEvent::kWrite ? " = " + std::to_string(e.value) : "");
}

HostEvent Write(uint32_t port, float value) {
    return {HostEvent::kWrite, port, value};
}
HostEvent Grab(uint32_t port) {
    return {HostEvent::kGrab, port};
}
HostEvent Release(uint32_t port) {
    return {HostEvent::kRelease, port};
}

// The features a host offers the UI.
struct Offer {
    bool parent = true, instanceAccess = true, resize = true, touch = true;
    float scale = 0.f; // ui:scaleFactor among the options (0: no options)
};

LV2_URID MapUri(LV2_URID_Map_Handle, const char* uri) {
    static std::vector<std::string> uris;
    const auto found = std::find(uris.begin(), uris.end(), uri);
    if (found != uris.end()) return static_cast<LV2_URID>(found - uris.begin() + 1);
    uris.emplace_back(uri);
    return static_cast<LV2_URID>(uris.size());
}

class Lv2UiSink : public ::testing::Test {
protected:
    void SetUp() override {
        auto plug = std::make_unique<SmallPlug>();
        small = plug.get();
        wrapper = std::make_unique<iplug::IPlugLV2>(std::move(plug), "urn:test:small", 0, 48000.0, nullptr);
        // The host's control ports, at the parameters' defaults; the audio ports stay unconnected.
        ports.assign(static_cast<std::size_t>(kNumParams), 0.f);
        for (int i = 0; i < kNumParams; ++i) {
            ports[static_cast<std::size_t>(i)] = static_cast<float>(small->GetParam(i)->GetDefault());
            iplug::IPlugLV2::ConnectPort(wrapper.get(), static_cast<uint32_t>(i), &ports[static_cast<std::size_t>(i)]);
        }
        wrapper->RunBlock(0);
        descriptor = iplug::IPlugLV2UI::MakeDescriptor("urn:test:small#ui");
        resize = {this, &Lv2UiSink::ResizeOf};
        touch = {this, &Lv2UiSink::TouchOf};
    }
    void TearDown() override {
        if (ui) descriptor.cleanup(ui);
    }

    LV2UI_Handle Open(Offer offer = {}) {
        features.clear();
        if (offer.parent) features.push_back({LV2_UI__parent, reinterpret_cast<void*>(0x1234)});
        if (offer.instanceAccess) features.push_back({LV2_INSTANCE_ACCESS_URI, wrapper.get()});
        if (offer.resize) features.push_back({LV2_UI__resize, &resize});
        if (offer.touch) features.push_back({LV2_UI__touch, &touch});
        features.push_back({LV2_UI__idleInterface, nullptr});
        scale = offer.scale;
        if (scale > 0.f) {
            options = {{LV2_OPTIONS_INSTANCE, 0, MapUri(nullptr, LV2_UI__scaleFactor), sizeof(float),
                        MapUri(nullptr, LV2_ATOM__Float), &scale},
                       {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
            features.push_back({LV2_URID__map, &map});
            features.push_back({LV2_OPTIONS__options, options.data()});
        }
        std::vector<const LV2_Feature*> list;
        for (const LV2_Feature& f : features) list.push_back(&f);
        list.push_back(nullptr);
        widget = nullptr;
        ui = descriptor.instantiate(&descriptor, "urn:test:small", "/bundle/", &Lv2UiSink::WriteOf, this,
                                    &widget, list.data());
        return ui;
    }
    // The host's turn: a block (no frames) with the ports as they are.
    void Run() { wrapper->RunBlock(0); }
    // The host takes the writes it was told of (the port holds the last one).
    void HostTakesWrites() {
        for (const HostEvent& e : events)
            if (e.kind == HostEvent::kWrite) ports[e.port] = e.value;
    }
    // A host tells a new UI every control input's value.
    void TellAll() {
        for (int i = 0; i < kNumParams; ++i) PortEvent(i, static_cast<float>(small->GetParam(i)->Value()));
    }
    void PortEvent(int port, float value) {
        descriptor.port_event(ui, static_cast<uint32_t>(port), sizeof value, 0, &value);
    }
    void Idle() {
        auto* idle =
            static_cast<const LV2UI_Idle_Interface*>(descriptor.extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idle, nullptr);
        EXPECT_EQ(idle->idle(ui), 0);
    }
    // A gesture in the editor on a parameter, through the same calls the editor's controls make.
    void EditorGesture(int idx, std::initializer_list<double> normalized) {
        small->BeginInformHostOfParamChangeFromUI(idx);
        for (double v : normalized) small->SendParameterValueFromUI(idx, v);
        small->EndInformHostOfParamChangeFromUI(idx);
    }
    float Plain(int idx, double normalized) {
        return static_cast<float>(small->GetParam(idx)->FromNormalized(normalized));
    }

    static void WriteOf(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                        const void* buffer) {
        auto* self = static_cast<Lv2UiSink*>(controller);
        EXPECT_EQ(size, sizeof(float));
        EXPECT_EQ(protocol, 0u);
        EXPECT_FALSE(self->inHostCall) << "a write from inside the host's own call";
        float value = 0.f;
        std::memcpy(&value, buffer, sizeof value);
        self->events.push_back(Write(port, value));
        if (self->echoAtOnce) self->descriptor.port_event(self->ui, port, sizeof value, 0, &value);
    }
    static void TouchOf(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
        static_cast<Lv2UiSink*>(handle)->events.push_back(grabbed ? Grab(port) : Release(port));
    }
    static int ResizeOf(LV2UI_Feature_Handle handle, int width, int height) {
        static_cast<Lv2UiSink*>(handle)->sizes.emplace_back(width, height);
        return 0;
    }

    SmallPlug* small = nullptr;
    std::unique_ptr<iplug::IPlugLV2> wrapper;
    LV2UI_Descriptor descriptor{};
    LV2UI_Resize resize{};
    LV2UI_Touch touch{};
    LV2_URID_Map map{nullptr, &MapUri};
    float scale = 0.f;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;
    std::vector<HostEvent> events;
    std::vector<std::pair<int, int>> sizes;
    std::vector<float> ports;
    bool inHostCall = false;
    bool echoAtOnce = false; // the host sends every write back from inside the write
};

TEST_F(Lv2UiSink, OpensOnlyWithWhatItNeeds) {
    struct Case {
        const char* what;
        Offer offer;
        bool editorOpens;
        bool opens;
    };
    const Case cases[] = {
        {"everything", {}, true, true},
        {"no resize, no touch", {true, true, false, false}, true, true},
        {"no parent window", {false, true, true, true}, true, false},
        {"no instance-access", {true, false, true, true}, true, false},
        {"a window that does not open", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        small->editorOpens = c.editorOpens;
        EXPECT_EQ(Open(c.offer) != nullptr, c.opens);
        EXPECT_EQ(widget, c.opens ? reinterpret_cast<void*>(0x5000) : nullptr);
        EXPECT_EQ(small->GetEditor() != nullptr, c.opens) << "a UI that does not open leaves no editor";
        if (ui) descriptor.cleanup(ui);
        ui = nullptr;
        EXPECT_EQ(small->GetEditor(), nullptr);
    }
    EXPECT_TRUE(events.empty());
    small->editorOpens = true;
    // One editor per plug-in: a second UI is refused while the first is open.
    ASSERT_NE(Open(), nullptr);
    LV2UI_Handle first = ui;
    EXPECT_EQ(Open(), nullptr);
    ui = first;
}

TEST_F(Lv2UiSink, EditorGesturesReachTheHostInPlainUnits) {
    ASSERT_NE(Open(), nullptr);
    TellAll();
    EditorGesture(kFreq, {0.5, 0.75});
    EditorGesture(kGain, {0.25});
    // Undo and redo put recorded plain values back; a value set outside a gesture is one of its own.
    small->SetPlainValueFromUIWithoutHandler(kGain, 3.0);
    EXPECT_EQ(events, (std::vector<HostEvent>{Grab(kFreq), Write(kFreq, Plain(kFreq, 0.5)),
                                              Write(kFreq, Plain(kFreq, 0.75)), Release(kFreq), Grab(kGain),
                                              Write(kGain, -12.f), Release(kGain), Grab(kGain),
                                              Write(kGain, 3.f), Release(kGain)}));
}

TEST_F(Lv2UiSink, WithoutTouchOnlyTheValuesGo) {
    ASSERT_NE(Open({true, true, true, false}), nullptr);
    TellAll();
    EditorGesture(kGain, {0.25, 1.0});
    EXPECT_EQ(events, (std::vector<HostEvent>{Write(kGain, -12.f), Write(kGain, 24.f)}));
}

TEST_F(Lv2UiSink, ValuesThePortsHoldAreNotWrittenAgain) {
    ASSERT_NE(Open(), nullptr);
    TellAll();
    // A recall that reports every parameter, each in a gesture of its own: only the changed one goes.
    small->GetParam(kGain)->Set(6.0);
    for (int i = 0; i < kNumParams; ++i) {
        small->BeginInformHostOfParamChange(i);
        small->InformHostOfParamChange(i, small->GetParam(i)->GetNormalized());
        small->EndInformHostOfParamChange(i);
    }
    std::vector<HostEvent> writes;
    for (const HostEvent& e : events)
        if (e.kind == HostEvent::kWrite) writes.push_back(e);
    EXPECT_EQ(writes, (std::vector<HostEvent>{Write(kGain, 6.f)}));
    // Within a gesture that has written, a value like the port's goes too: it undoes one on its way.
    events.clear();
    EditorGesture(kFreq, {0.5, small->GetParam(kFreq)->ToNormalized(1000.0)});
    EXPECT_EQ(events, (std::vector<HostEvent>{Grab(kFreq), Write(kFreq, Plain(kFreq, 0.5)), Write(kFreq, 1000.f),
                                              Release(kFreq)}));
}

TEST_F(Lv2UiSink, PortEventsLeaveTheParametersToTheNextBlock) {
    ASSERT_NE(Open(), nullptr);
    TellAll();
    small->changes.clear();
    small->Editor()->shown.clear();
    // The UI only hears of it: the parameter is the port's once the instance runs.
    PortEvent(kGain, 12.f);
    EXPECT_EQ(small->GetParam(kGain)->Value(), 0.0);
    EXPECT_TRUE(small->changes.empty());
    ports[kGain] = 12.f;
    Run();
    EXPECT_EQ(small->GetParam(kGain)->Value(), 12.0);
    ASSERT_EQ(small->changes.size(), 1u);
    EXPECT_EQ(small->changes[0], std::make_pair(static_cast<int>(kGain), iplug::kHost));
    Idle();
    const auto& shown = small->Editor()->shown;
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::make_pair(static_cast<int>(kGain), 0.75)), shown.end());
    // Values the host cannot hold, an unknown port, another format: nothing happens.
    PortEvent(kGain, NAN);
    PortEvent(kNumParams + 3, 1.f);
    float wrongSize[2] = {1.f, 1.f};
    descriptor.port_event(ui, kGain, sizeof wrongSize, 0, wrongSize);
    descriptor.port_event(ui, kGain, sizeof(float), 77, wrongSize);
    Run();
    EXPECT_EQ(small->changes.size(), 1u);
    EXPECT_EQ(small->GetParam(kGain)->Value(), 12.0);
    EXPECT_TRUE(events.empty()) << "the host's change does not go back to it";
}

// The host takes the editor's writes a turn late and runs the instance in between: the stale values on
// its port, and their echoes, move nothing back while the user drags, nor after.
TEST_F(Lv2UiSink, StalePortsAndEchoesMoveNothingBack) {
    ASSERT_NE(Open(), nullptr);
    TellAll();
    small->BeginInformHostOfParamChangeFromUI(kGain);
    std::vector<float> written;
    for (double v : {0.25, 0.5, 0.75}) {
        small->SendParameterValueFromUI(kGain, v);
        Run(); // the port still holds the value before
        EXPECT_EQ(small->GetParam(kGain)->Value(), Plain(kGain, v));
        HostTakesWrites();
        PortEvent(kGain, ports[kGain]);
    }
    // One write on its way when the gesture ends: the port holds the one before.
    small->SendParameterValueFromUI(kGain, 1.0);
    ports[kGain] = 12.f;
    Run();
    small->EndInformHostOfParamChangeFromUI(kGain);
    HostTakesWrites();
    Run();
    Idle();
    EXPECT_EQ(small->GetParam(kGain)->Value(), 24.0);
    EXPECT_EQ(events, (std::vector<HostEvent>{Grab(kGain), Write(kGain, -12.f), Write(kGain, 0.f),
                                              Write(kGain, 12.f), Write(kGain, 24.f), Release(kGain)}));
    // Afterwards the host's own change moves the parameter again.
    ports[kGain] = 0.f;
    Run();
    EXPECT_EQ(small->GetParam(kGain)->Value(), 0.0);
}

TEST_F(Lv2UiSink, EchoesFromInsideTheWriteMoveNothingBack) {
    ASSERT_NE(Open(), nullptr);
    TellAll();
    echoAtOnce = true;
    small->changes.clear();
    EditorGesture(kGain, {0.25, 0.5});
    EXPECT_EQ(small->GetParam(kGain)->Value(), 0.0);
    EXPECT_EQ(events,
              (std::vector<HostEvent>{Grab(kGain), Write(kGain, -12.f), Write(kGain, 0.f), Release(kGain)}));
    for (const auto& [idx, source] : small->changes) EXPECT_NE(source, iplug::kHost) << idx;
}

// A control the user holds follows the user's hand whatever its port says; once let go, the host's
// next change of the port counts again (a write on its way does not put the value before it back).
TEST_F(Lv2UiSink, AHeldControlFollowsTheUserThenItsPort) {
    ASSERT_NE(Open(), nullptr);
    TellAll();
    small->BeginInformHostOfParamChangeFromUI(kGain);
    small->SendParameterValueFromUI(kGain, 0.75);
    ports[kGain] = -6.f; // the host's automation, which should have yielded
    PortEvent(kGain, -6.f);
    Run();
    EXPECT_EQ(small->GetParam(kGain)->Value(), 12.0);
    small->EndInformHostOfParamChangeFromUI(kGain);
    EXPECT_EQ(events, (std::vector<HostEvent>{Grab(kGain), Write(kGain, 12.f), Release(kGain)}));
    Run();
    EXPECT_EQ(small->GetParam(kGain)->Value(), 12.0);
    ports[kGain] = -3.f;
    Run();
    EXPECT_EQ(small->GetParam(kGain)->Value(), -3.0);
    // A host that took the user's value leaves it; its port's change still reaches the handler as
    // the host's (which finds nothing to change), as automation that sends a value back does in the
    // other formats.
    EditorGesture(kGain, {0.25});
    HostTakesWrites();
    small->changes.clear();
    Run();
    EXPECT_EQ(small->GetParam(kGain)->Value(), -12.0);
    EXPECT_EQ(small->changes, (std::vector<std::pair<int, iplug::ParamChangeSource>>{{kGain, iplug::kHost}}));
}

// An edit the plug-in makes in run() (the exclusive solo) goes to the host at the UI's next idle call.
TEST_F(Lv2UiSink, EditsARunCausesWaitForTheIdleCall) {
    ASSERT_NE(Open(), nullptr);
    TellAll();
    ports[kSoloB] = 1.f;
    Run();
    ports[kSoloA] = 1.f; // un-solos B, which the host must hear of
    Run();
    EXPECT_EQ(small->GetParam(kSoloB)->Value(), 0.0);
    EXPECT_TRUE(events.empty());
    Idle();
    EXPECT_EQ(events, (std::vector<HostEvent>{Write(kSoloB, 0.f)}));
    // Until the host writes it, the port's stale value moves nothing back.
    Run();
    EXPECT_EQ(small->GetParam(kSoloB)->Value(), 0.0);
    EXPECT_EQ(small->GetParam(kSoloA)->Value(), 1.0);
}

TEST_F(Lv2UiSink, EditsFromAnotherThreadGoOutAtTheIdleCall) {
    ASSERT_NE(Open(), nullptr);
    TellAll();
    std::thread([&] { small->InformHostOfParamChange(kGain, 0.25); }).join();
    EXPECT_TRUE(events.empty());
    Idle();
    EXPECT_EQ(events, (std::vector<HostEvent>{Write(kGain, -12.f)}));
}

TEST_F(Lv2UiSink, SizesFollowTheEditorAndTheHost) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{400, 300}})) << "the opening size";
    small->Editor()->OnHostResize(500, 350); // the editor's corner resizer
    Idle();
    Idle();
    EXPECT_EQ(sizes.back(), std::make_pair(500, 350));
    EXPECT_EQ(sizes.size(), 2u);
    // The host's own resize: the editor takes the nearest size it can, which the host then hears of.
    auto* hostResize = static_cast<const LV2UI_Resize*>(descriptor.extension_data(LV2_UI__resize));
    ASSERT_NE(hostResize, nullptr);
    EXPECT_EQ(hostResize->ui_resize(ui, 640, 480), 0);
    Idle();
    EXPECT_EQ(sizes.size(), 2u) << "a size the host gave is not told back";
    EXPECT_EQ(hostResize->ui_resize(ui, 2000, 100), 0);
    EXPECT_EQ(small->Editor()->width, 800);
    EXPECT_EQ(small->Editor()->height, 150);
    Idle();
    EXPECT_EQ(sizes.back(), std::make_pair(800, 150));
    EXPECT_NE(hostResize->ui_resize(ui, 0, 100), 0);
    EXPECT_EQ(descriptor.extension_data("urn:nothing"), nullptr);
}

TEST_F(Lv2UiSink, TheHostsScaleFactorReachesTheEditor) {
    Offer offer;
    offer.scale = 2.f;
    ASSERT_NE(Open(offer), nullptr);
    EXPECT_EQ(small->Editor()->scale, 2.f);
    descriptor.cleanup(ui);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(small->Editor()->scale, 1.f) << "without options the editor keeps its own scale";
}

TEST_F(Lv2UiSink, AfterCleanupNothingReachesTheHost) {
    ASSERT_NE(Open(), nullptr);
    TellAll();
    descriptor.cleanup(ui);
    ui = nullptr;
    EXPECT_EQ(small->GetEditor(), nullptr);
    EditorGesture(kGain, {0.25});
    wrapper->DeliverPendingEdits();
    EXPECT_TRUE(events.empty());
    // A change no host heard of is not played past the next block: the port's value is.
    Run();
    EXPECT_EQ(small->GetParam(kGain)->Value(), 0.0);
    // A new UI opens on the same plug-in.
    ASSERT_NE(Open(), nullptr);
    EditorGesture(kGain, {0.75});
    EXPECT_EQ(events, (std::vector<HostEvent>{Grab(kGain), Write(kGain, 12.f), Release(kGain)}));
}

} // namespace
