// The LV2 UI in a host of the test's own: lilv finds the bundle and instantiates the plug-in, the UI
// descriptor comes from the same binary (dlopen, lv2ui_descriptor), and the UI gets a parent window
// on a private X server, instance-access, ui:resize, ui:touch and a write function that records.
// The host runs the plug-in a block at a time between the UI's idle calls, as hosts do. The user's
// gestures are X pointer events (xdotool) on the editor's window; every step waits for a condition
// with a generous limit.

#include "support/TestPaths.h"
#include "support/TempDataHome.h"
#include "support/XvfbDisplay.h"

#include "core/EditorIds.h"
#include "core/VelqarParams.h"
#include "platform/graphics/IControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IUIScript.h"
#include "platform/lv2/IPlugLV2.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#undef None // Xlib's macro would hide gtest's type of that name

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using iplug::igraphics::IGraphics;
using iplug::igraphics::IUIScript;
using velqar_test::XDoTool;
using velqar_test::XvfbDisplay;

namespace {

const std::string kBundle = std::string(velqar_test::BinaryDir()) + "/Velqar.lv2/";
constexpr const char* kPluginUri = "https://kelmora.com/plugins/velqar";
constexpr const char* kUiUri = "https://kelmora.com/plugins/velqar#ui";
constexpr int kFreq1 = BandParam(0, kFilter_Freq);
constexpr int kActive1 = BandParam(0, kFilter_Active);

// What the UI told the host, in order.
struct HostEvent {
    enum Kind { kWrite, kGrab, kRelease } kind;
    uint32_t port;
    float value = 0.f;
};

class UridMap {
public:
    LV2_URID Map(const char* uri) {
        auto [it, added] = mIds.emplace(uri, static_cast<LV2_URID>(mIds.size() + 1));
        return it->second;
    }
    static LV2_URID MapOf(LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<UridMap*>(handle)->Map(uri);
    }

private:
    std::map<std::string, LV2_URID> mIds;
};

class Lv2Ui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new XvfbDisplay; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(server->Ok()) << "Xvfb could not be started";
        ASSERT_TRUE(std::filesystem::exists(kBundle + "manifest.ttl")) << "the bundle is not built";
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        parent = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1500, 900, 0, 0, 0);
        XSelectInput(dpy, parent, StructureNotifyMask);
        XMapWindow(dpy, parent);
        for (XEvent ev;;) {
            XWindowEvent(dpy, parent, StructureNotifyMask, &ev);
            if (ev.type == MapNotify) break;
        }

        world = lilv_world_new();
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, kBundle.c_str());
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        LilvNode* uri = lilv_new_uri(world, kPluginUri);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        ASSERT_NE(plugin, nullptr) << "lilv does not find the plug-in";

        mapFeature = {&urids, &UridMap::MapOf};
        options = {{LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                    urids.Map(LV2_ATOM__Int), &maxBlock},
                   {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        pluginFeatures = {{LV2_URID__map, &mapFeature},
                          {LV2_OPTIONS__options, options.data()},
                          {LV2_BUF_SIZE__boundedBlockLength, nullptr}};
        std::vector<const LV2_Feature*> list;
        for (const LV2_Feature& f : pluginFeatures) list.push_back(&f);
        list.push_back(nullptr);
        instance = lilv_plugin_instantiate(plugin, 48000.0, list.data());
        ASSERT_NE(instance, nullptr);

        // Every port has a buffer; control inputs hold their defaults, as a host's do.
        const uint32_t nPorts = lilv_plugin_get_num_ports(plugin);
        controls.assign(nPorts, 0.f);
        audio.assign(nPorts, std::vector<float>(static_cast<std::size_t>(maxBlock), 0.f));
        std::vector<float> defaults(nPorts, NAN);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        LilvNode* audioClass = lilv_new_uri(world, LV2_CORE__AudioPort);
        for (uint32_t p = 0; p < nPorts; ++p) {
            const bool isAudio = lilv_port_is_a(plugin, lilv_plugin_get_port_by_index(plugin, p), audioClass);
            if (!std::isnan(defaults[p])) controls[p] = defaults[p];
            lilv_instance_connect_port(instance, p,
                                       isAudio ? audio[p].data() : static_cast<void*>(&controls[p]));
        }
        lilv_node_free(audioClass);
        lilv_instance_activate(instance);
        Run();

        // The UI's binary, as the plug-in's description names it.
        LilvUIs* uis = lilv_plugin_get_uis(plugin);
        LilvNode* uiUri = lilv_new_uri(world, kUiUri);
        const LilvUI* ui = lilv_uis_get_by_uri(uis, uiUri);
        lilv_node_free(uiUri);
        ASSERT_NE(ui, nullptr) << "the plug-in names no UI " << kUiUri;
        char* uiPath = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        uiBinary = uiPath;
        lilv_free(uiPath);
        lilv_uis_free(uis);
        module = dlopen(uiBinary.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto entry =
            reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(module, "lv2ui_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_STREQ(descriptor->URI, kUiUri);
        EXPECT_EQ(entry(1), nullptr);
    }

    void TearDown() override {
        CloseUi();
        if (instance) {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
        if (module) dlclose(module);
        if (world) lilv_world_free(world);
        if (dpy) {
            XDestroyWindow(dpy, parent);
            XCloseDisplay(dpy);
        }
    }

    // The UI's features: all of them, or without instance-access.
    bool OpenUi(bool instanceAccess = true) {
        resizeFeature = {this, &Lv2Ui::ResizeOf};
        touchFeature = {this, &Lv2Ui::TouchOf};
        uiFeatures = {{LV2_UI__parent, reinterpret_cast<void*>(parent)},
                      {LV2_UI__resize, &resizeFeature},
                      {LV2_UI__touch, &touchFeature},
                      {LV2_UI__idleInterface, nullptr},
                      {LV2_URID__map, &mapFeature}};
        if (instanceAccess)
            uiFeatures.push_back({LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(instance)});
        std::vector<const LV2_Feature*> list;
        for (const LV2_Feature& f : uiFeatures) list.push_back(&f);
        list.push_back(nullptr);
        widget = nullptr;
        uiHandle = descriptor->instantiate(descriptor, kPluginUri, kBundle.c_str(), &Lv2Ui::WriteOf, this,
                                           &widget, list.data());
        if (!uiHandle) return false;
        idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        EXPECT_NE(idle, nullptr);
        // A host tells a new UI every control input's value.
        for (uint32_t p = 0; p < static_cast<uint32_t>(kNumParams); ++p) PortEvent(p, controls[p]);
        return true;
    }

    void CloseUi() {
        if (uiHandle) descriptor->cleanup(uiHandle);
        uiHandle = nullptr;
    }

    void PortEvent(uint32_t port, float value) {
        descriptor->port_event(uiHandle, port, sizeof value, 0, &value);
    }
    void Idle() {
        if (idle) {
            EXPECT_EQ(idle->idle(uiHandle), 0);
        }
    }
    // One block of the host's, with its ports as they are.
    void Run() { lilv_instance_run(instance, 64); }
    // The host's turns: a block, then the writes it takes late, then the UI's idle call.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            Run();
            for (const HostEvent& e : pending) controls[e.port] = e.value;
            pending.clear();
            Idle();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    iplug::IPlugAPIBase& Plug() {
        return static_cast<iplug::IPlugLV2*>(lilv_instance_get_handle(instance))->Plug();
    }
    IGraphics* Editor() { return static_cast<IGraphics*>(Plug().GetEditor()); }
    float Value(int idx) { return static_cast<float>(Plug().GetParam(idx)->Value()); }
    // The value the editor's control for the parameter shows (normalised), or -1 without one.
    double Shown(int idx) {
        IGraphics* g = Editor();
        for (int i = 0; g && i < g->NControls(); ++i) {
            const iplug::igraphics::IControl* c = g->GetControl(i);
            if (c->GetParamIdx() == idx && !c->IsHidden()) return c->GetValue();
        }
        return -1.0;
    }
    std::vector<HostEvent> EventsOf(uint32_t port) const {
        std::vector<HostEvent> out;
        for (const HostEvent& e : events)
            if (e.port == port) out.push_back(e);
        return out;
    }
    bool Released(uint32_t port) const {
        const auto of = EventsOf(port);
        return !of.empty() && of.back().kind == HostEvent::kRelease;
    }
    // The host's port takes what the UI writes, at once or (lateHost) after its next block.
    void HostTakes(const HostEvent& e) {
        if (e.kind != HostEvent::kWrite) return;
        if (lateHost)
            pending.push_back(e);
        else
            controls[e.port] = e.value;
    }

    static void WriteOf(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                        const void* buffer) {
        auto* self = static_cast<Lv2Ui*>(controller);
        EXPECT_EQ(size, sizeof(float));
        EXPECT_EQ(protocol, 0u);
        float value = 0.f;
        std::memcpy(&value, buffer, sizeof value);
        self->events.push_back({HostEvent::kWrite, port, value});
        self->HostTakes(self->events.back());
    }
    static void TouchOf(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
        static_cast<Lv2Ui*>(handle)->events.push_back(
            {grabbed ? HostEvent::kGrab : HostEvent::kRelease, port});
    }
    static int ResizeOf(LV2UI_Feature_Handle handle, int width, int height) {
        static_cast<Lv2Ui*>(handle)->sizes.emplace_back(width, height);
        return 0;
    }

    static XvfbDisplay* server;
    velqar_test::TempDataHome home;
    Display* dpy = nullptr;
    Window parent = 0;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    UridMap urids;
    LV2_URID_Map mapFeature{};
    int32_t maxBlock = 512;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> pluginFeatures;
    std::vector<float> controls;
    std::vector<std::vector<float>> audio;
    std::string uiBinary;
    void* module = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Resize resizeFeature{};
    LV2UI_Touch touchFeature{};
    std::vector<LV2_Feature> uiFeatures;
    LV2UI_Handle uiHandle = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    std::vector<HostEvent> events;
    std::vector<HostEvent> pending;
    bool lateHost = false;
    std::vector<std::pair<int, int>> sizes;
};

XvfbDisplay* Lv2Ui::server = nullptr;

int ChildWindows(Display* dpy, Window w) {
    Window root = 0, parentOf = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parentOf, &children, &n)) return -1;
    if (children) XFree(children);
    return static_cast<int>(n);
}

TEST_F(Lv2Ui, OpensInTheHostsWindowAtItsSize) {
    ASSERT_TRUE(OpenUi());
    char* library = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), nullptr);
    EXPECT_EQ(uiBinary, library) << "one binary holds the plug-in and its UI";
    lilv_free(library);
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(ChildWindows(dpy, parent), 1);
    ASSERT_FALSE(sizes.empty()) << "the UI asks the host for its size";
    int w = 0, h = 0;
    Editor()->GetWindowSize(w, h);
    EXPECT_EQ(sizes.back(), std::make_pair(w, h));
    EXPECT_TRUE(events.empty()) << "opening tells the host nothing";
    EXPECT_EQ(descriptor->extension_data("urn:nothing"), nullptr);
}

// The UI's description asks hosts for what the UI cannot do without, and names its idle interface.
TEST_F(Lv2Ui, DescriptionNamesWhatTheUiNeeds) {
    LilvNode* ui = lilv_new_uri(world, kUiUri);
    auto has = [&](const char* predicate, const char* object) {
        LilvNode* p = lilv_new_uri(world, predicate);
        LilvNode* o = lilv_new_uri(world, object);
        const bool found = lilv_world_ask(world, ui, p, o);
        lilv_node_free(o);
        lilv_node_free(p);
        return found;
    };
    EXPECT_TRUE(has(LV2_CORE__requiredFeature, LV2_INSTANCE_ACCESS_URI));
    EXPECT_TRUE(has(LV2_CORE__extensionData, LV2_UI__idleInterface));
    EXPECT_NE(descriptor->extension_data(LV2_UI__idleInterface), nullptr);
    lilv_node_free(ui);
}

TEST_F(Lv2Ui, NoUiWithoutInstanceAccess) {
    EXPECT_FALSE(OpenUi(false));
    EXPECT_EQ(widget, nullptr);
    EXPECT_EQ(Plug().GetEditor(), nullptr);
    EXPECT_EQ(ChildWindows(dpy, parent), 0);
    // The plug-in is untouched: a UI with instance-access opens afterwards.
    EXPECT_TRUE(OpenUi(true));
}

// The host's values reach the parameter through its ports at the next block, and the editor at its
// next idle tick; a port event alone moves nothing, and tells the host nothing back.
TEST_F(Lv2Ui, HostValuesReachTheParameterAndTheEditorThroughItsPorts) {
    ASSERT_TRUE(OpenUi());
    struct Change {
        int param;
        float value;
    };
    for (const Change& c : {Change{kFreq1, 1000.f}, Change{kActive1, 1.f}, Change{kMix, 50.f}}) {
        SCOPED_TRACE(c.param);
        const float before = Value(c.param);
        ASSERT_NE(before, c.value);
        PortEvent(static_cast<uint32_t>(c.param), c.value);
        EXPECT_EQ(Value(c.param), before) << "the UI does not set the parameter";
        controls[static_cast<std::size_t>(c.param)] = c.value;
        Run();
        EXPECT_EQ(Value(c.param), c.value) << "the block plays the port";
        const double normalized = Plug().GetParam(c.param)->GetNormalized();
        EXPECT_TRUE(PumpUntil([&] { return std::abs(Shown(c.param) - normalized) < 1e-9; }))
            << "the editor shows " << Shown(c.param) << ", not " << normalized;
    }
    for (int i = 0; i < 5; ++i) Idle();
    for (const HostEvent& e : events)
        ADD_FAILURE() << "a host change went back to the host: port " << e.port << " = " << e.value;
    // Values that are no number leave the parameter as it is.
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        controls[kFreq1] = bad;
        PortEvent(kFreq1, bad);
        Run();
        EXPECT_EQ(Value(kFreq1), 1000.f);
    }
}

TEST_F(Lv2Ui, DragReachesTheHostInPlainUnitsWithinOneGestureThroughItsEchoes) {
    ASSERT_TRUE(OpenUi());
    // The host's ports take each write a block late: the blocks between see the stale values.
    lateHost = true;
    const float before = Value(kFreq1);
    const std::string w = std::to_string(parent);
    // Band 1's frequency knob, design rectangle (70, 532, 130, 554); the editor opens at scale 1.
    ASSERT_TRUE(XDoTool({"mousemove", "--window", w, "100", "543", "mousedown", "1"}));
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf(kFreq1).empty(); })) << "no gesture began";
    // The host sends each write back at its next turn, one step late, as hosts with a timer of their own do.
    std::size_t echoed = 0;
    for (int y : {533, 523, 513, 503}) {
        ASSERT_TRUE(XDoTool({"mousemove", "--window", w, "100", std::to_string(y)}));
        const std::size_t seen = events.size();
        ASSERT_TRUE(PumpUntil([&] { return events.size() > seen; })) << "the drag wrote nothing";
        for (; echoed + 1 < events.size(); ++echoed)
            if (events[echoed].kind == HostEvent::kWrite)
                PortEvent(events[echoed].port, events[echoed].value);
    }
    ASSERT_TRUE(XDoTool({"mouseup", "1"}));
    ASSERT_TRUE(PumpUntil([&] { return Released(kFreq1); })) << "the gesture did not end";
    for (; echoed < events.size(); ++echoed)
        if (events[echoed].kind == HostEvent::kWrite) PortEvent(events[echoed].port, events[echoed].value);
    PumpUntil([&] { return pending.empty(); });
    for (int i = 0; i < 5; ++i) {
        Run();
        Idle();
    }

    const std::vector<HostEvent> freq = EventsOf(kFreq1);
    ASSERT_GE(freq.size(), 3u);
    EXPECT_EQ(freq.front().kind, HostEvent::kGrab);
    EXPECT_EQ(freq.back().kind, HostEvent::kRelease);
    int grabs = 0;
    for (std::size_t i = 1; i + 1 < freq.size(); ++i) {
        EXPECT_EQ(freq[i].kind, HostEvent::kWrite) << "one gesture, no touch inside it";
        grabs += freq[i].kind != HostEvent::kWrite;
    }
    EXPECT_EQ(grabs, 0);
    const float after = Value(kFreq1);
    EXPECT_GT(after, before) << "an upward drag raises the frequency";
    EXPECT_GT(after, 1.f) << "values go in Hz, not normalised";
    EXPECT_EQ(freq[freq.size() - 2].value, after) << "the last write is the knob's value";
    EXPECT_EQ(controls[kFreq1], after);
    // Every port the editor changed holds the plug-in's value; the echoes moved nothing back.
    for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(controls[static_cast<std::size_t>(i)], Value(i)) << i;
}

TEST_F(Lv2Ui, PresetRecallFromTheMenuWritesEveryChangedPort) {
    ASSERT_TRUE(OpenUi());
    ASSERT_NE(Editor(), nullptr);
    std::vector<float> before;
    for (int i = 0; i < kNumParams; ++i) before.push_back(Value(i));
    IUIScript script;
    script.ChooseMenuItem({"Factory", "De-ess"});
    Editor()->SetScript(&script);
    // The preset selector's name, design rectangle (508, 6, 692, 30), opens the preset menu.
    ASSERT_TRUE(XDoTool({"mousemove", "--window", std::to_string(parent), "600", "18", "click", "1"}));
    ASSERT_TRUE(PumpUntil([&] { return script.Empty(); })) << "the preset menu did not open";
    for (int i = 0; i < 5; ++i) Idle();
    Editor()->SetScript(nullptr);

    std::set<int> changed;
    for (int i = 0; i < kNumParams; ++i)
        if (Value(i) != before[static_cast<std::size_t>(i)]) changed.insert(i);
    // The factory record puts band 6's frequency at 3800 Hz.
    EXPECT_EQ(Value(BandParam(5, kFilter_Freq)), 3800.f) << "the preset was not recalled";
    ASSERT_FALSE(changed.empty());
    std::set<int> written;
    for (const HostEvent& e : events)
        if (e.kind == HostEvent::kWrite) written.insert(static_cast<int>(e.port));
    EXPECT_EQ(written, changed) << "every changed port is written, and no other";
    for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(controls[static_cast<std::size_t>(i)], Value(i)) << i;
}

// The editor's undo and redo reach the host's ports: each parameter they move is written through the
// UI's write function with the value it now holds, inside a touch of its own (grab, write, release).
TEST_F(Lv2Ui, UndoAndRedoWriteEveryPortTheyMoveWithinATouch) {
    ASSERT_TRUE(OpenUi());
    const std::string w = std::to_string(parent);
    struct Gesture {
        const char* name;
        std::vector<std::vector<std::string>> pointer; // xdotool commands
        int param;
    };
    // Band 1's frequency knob, design rectangle (70, 532, 130, 554), dragged up; band 1's mode switch,
    // design rectangle (68, 456, 100, 488), clicked. The editor opens at scale 1.
    const std::vector<Gesture> gestures = {
        {"knob drag",
         {{"mousemove", "--window", w, "100", "543", "mousedown", "1"},
          {"mousemove", "--window", w, "100", "523"},
          {"mousemove", "--window", w, "100", "503", "mouseup", "1"}},
         kFreq1},
        {"band mode click", {{"mousemove", "--window", w, "84", "472", "click", "1"}}, kActive1},
    };
    // Band 1 is on: the drag moves only its frequency (one entry).
    controls[kActive1] = 1.f;
    PortEvent(kActive1, 1.f);
    ASSERT_TRUE(PumpUntil([&] { return Shown(kActive1) == Plug().GetParam(kActive1)->GetNormalized(); }));
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        const auto port = static_cast<uint32_t>(g.param);
        const float before = Value(g.param);
        events.clear();
        for (const auto& command : g.pointer) ASSERT_TRUE(XDoTool(command));
        ASSERT_TRUE(PumpUntil([&] { return Released(port) && Value(g.param) != before; }))
            << "the gesture did not reach the host";
        const float after = Value(g.param);
        // The host sends the last write back, as hosts do.
        PortEvent(port, controls[port]);
        for (const auto& [step, expected] : {std::pair{"undo", before}, std::pair{"redo", after}}) {
            events.clear();
            Plug().OnParamChange(std::string(step) == "undo" ? kMsg_Undo : kMsg_Redo, iplug::kUI, -1);
            const auto written = [&] {
                for (const HostEvent& e : EventsOf(port))
                    if (e.kind == HostEvent::kWrite) return true;
                return false;
            };
            ASSERT_TRUE(PumpUntil(written)) << step << " wrote nothing to the port";
            for (int i = 0; i < 3; ++i) Idle();
            EXPECT_EQ(Value(g.param), expected) << step;
            const std::vector<HostEvent> told = EventsOf(port);
            ASSERT_EQ(told.size(), 3u) << step;
            EXPECT_EQ(told[0].kind, HostEvent::kGrab) << step;
            EXPECT_EQ(told[1].kind, HostEvent::kWrite) << step;
            EXPECT_EQ(told[1].value, expected) << step << ": the value goes in plain units";
            EXPECT_EQ(told[2].kind, HostEvent::kRelease) << step;
            EXPECT_EQ(controls[port], expected) << step;
        }
    }
}

TEST_F(Lv2Ui, CleanupWithTheEditorOpenThenThePlugin) {
    ASSERT_TRUE(OpenUi());
    PortEvent(kFreq1, 2000.f);
    for (int i = 0; i < 3; ++i) Idle();
    CloseUi();
    EXPECT_EQ(Plug().GetEditor(), nullptr);
    XSync(dpy, False);
    EXPECT_EQ(ChildWindows(dpy, parent), 0);
    lilv_instance_free(instance);
    instance = nullptr;
}

} // namespace
