// The LV2 plug-in in a lilv host: state through lilv's state functions (a damaged chunk refused,
// logged, and the state before it kept), the presets against the factory presets' recall, the
// latency port against OS Mode, the enable port, unconnected ports, and the plug-in's own edits
// through the UI's sink.

#include "formats/lv2/Lv2TestHost.h"
#include "core/PresetParamTable.h"
#include "core/VelqarParams.h"
#include "support/DamagedStates.h"
#include "support/TempDataHome.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>
#include <lv2/presets/presets.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

using namespace lv2_test;

namespace {

std::vector<float> ParamValues(Velqar& plug) {
    std::vector<float> values;
    for (int i = 0; i < plug.NParams(); ++i) values.push_back(static_cast<float>(plug.ParamAt(i)->Value()));
    return values;
}

void FillSine(std::vector<float>& buffer, double frequency, double amplitude, int& phase) {
    for (float& x : buffer) {
        x = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * phase / 48000.0));
        ++phase;
    }
}

class Lv2Host : public ::testing::Test {
protected:
    velqar_test::TempDataHome home;
    World world;
};

// A few settings away from the defaults, by symbol.
const std::pair<const char*, float> kSettings[] = {
    {"active_1", 2.0f}, {"freq_1", 1234.5f}, {"gain_1", 6.5f}, {"threshold_1", -31.0f},
    {"type_3", 2.0f},   {"os_mode", 1.0f},   {"mix", 80.0f},   {"gui_width", 1500.0f}};

TEST_F(Lv2Host, StateSavedAndRestoredThroughLilv) {
    Instance host(world, Instance::Kind::Linked);
    host.Activate();
    for (const auto& [symbol, value] : kSettings) host.Control(symbol) = value;
    host.Run(64);
    const std::vector<float> saved = ParamValues(host.Product());
    for (const auto& [symbol, value] : kSettings)
        EXPECT_EQ(saved[static_cast<std::size_t>(world.PortIndex(symbol))], value) << symbol;
    LilvState* state = host.SaveState();
    ASSERT_NE(state, nullptr);

    // Through a text and back, as a host's session file holds it.
    UridMap& map = host.Map();
    char* text = lilv_state_to_string(world.Get(), map.MapFeature(), map.UnmapFeature(), state,
                                      "urn:velqar:test-state", nullptr);
    ASSERT_NE(text, nullptr);
    LilvState* reread = lilv_state_new_from_string(world.Get(), map.MapFeature(), text);
    lilv_free(text);
    ASSERT_NE(reread, nullptr);

    // Another instance restores it; its ports take the state's values.
    Instance other(world, Instance::Kind::Linked);
    other.Activate();
    other.Run(64);
    other.RestoreState(reread);
    other.Run(64);
    EXPECT_EQ(ParamValues(other.Product()), saved);
    for (const auto& [symbol, value] : kSettings) EXPECT_EQ(other.Control(symbol), value) << symbol;
    EXPECT_TRUE(other.Log().Errors().empty());
    lilv_state_free(reread);
    lilv_state_free(state);
}

// A chunk the plug-in's state does not fill exactly, or of another type, is refused whole.
TEST_F(Lv2Host, DamagedChunkIsRefusedLoggedAndTheStateKept) {
    Instance host(world, Instance::Kind::Linked);
    host.Activate();
    host.Control("gain_1") = 7.0f;
    host.Run(64);
    LilvState* state = host.SaveState();
    ASSERT_NE(state, nullptr);
    UridMap& map = host.Map();
    char* text = lilv_state_to_string(world.Get(), map.MapFeature(), map.UnmapFeature(), state,
                                      "urn:velqar:test-state", nullptr);
    ASSERT_NE(text, nullptr);
    std::string turtle = text;
    lilv_free(text);
    lilv_state_free(state);

    // The chunk's base64 text, cut by four characters (still base64: three bytes fewer).
    const std::string key = "<https://kelmora.com/plugins/velqar#chunk>";
    const std::size_t at = turtle.find(key);
    ASSERT_NE(at, std::string::npos) << turtle;
    const std::size_t close = turtle.find("\"\"\"^^", at);
    ASSERT_NE(close, std::string::npos) << turtle;
    std::string cut = turtle;
    cut.erase(close - 4, 4);

    host.Control("gain_1") = -2.0f;
    host.Run(64);
    const std::vector<float> before = ParamValues(host.Product());
    LilvState* damaged = lilv_state_new_from_string(world.Get(), map.MapFeature(), cut.c_str());
    ASSERT_NE(damaged, nullptr);
    host.Log().Clear();
    host.RestoreState(damaged, false);
    lilv_state_free(damaged);
    EXPECT_EQ(ParamValues(host.Product()), before);
    ASSERT_EQ(host.Log().Errors().size(), 1u);
    EXPECT_NE(host.Log().Errors()[0].find("refused"), std::string::npos) << host.Log().Errors()[0];

    // The same through the state interface directly: cut, padded, garbage and of another type.
    iplug::IByteChunk good;
    ASSERT_TRUE(host.Product().GetStateChunk(good));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* type;
    };
    const auto* data = static_cast<const std::uint8_t*>(good.GetData());
    std::vector<std::uint8_t> whole(data, data + good.Size());
    std::vector<Case> cases = {
        {"cut", std::vector<std::uint8_t>(whole.begin(), whole.end() - 1), LV2_ATOM__Chunk},
        {"padded", whole, LV2_ATOM__Chunk},
        {"garbage", std::vector<std::uint8_t>(64, 0xA5), LV2_ATOM__Chunk},
        {"another type", whole, LV2_ATOM__String},
    };
    cases[1].bytes.push_back(0);
    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(host.Get(), LV2_STATE__interface));
    ASSERT_NE(iface, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Retrieve {
            const Case* c;
            LV2_URID key, type;
        } r{&c, map.Urid(key.substr(1, key.size() - 2)), map.Urid(c.type)};
        auto retrieve = [](LV2_State_Handle handle, uint32_t k, size_t* size, uint32_t* type,
                           uint32_t* flags) -> const void* {
            auto* self = static_cast<Retrieve*>(handle);
            if (k != self->key) return nullptr;
            *size = self->c->bytes.size();
            *type = self->type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return self->c->bytes.data();
        };
        host.Log().Clear();
        EXPECT_NE(iface->restore(lilv_instance_get_handle(host.Get()), retrieve, &r, 0, host.Features()),
                  LV2_STATE_SUCCESS);
        EXPECT_EQ(host.Log().Errors().size(), 1u);
        EXPECT_EQ(ParamValues(host.Product()), before);
    }
}

// Every kind of damage a state can carry (cut or broken XML, another maker's or plug-in's document,
// values that are no finite number, out of range or past the end of a list) is refused whole with a
// failure status and one logged line that says what is wrong: the state saved afterwards is the state
// saved before, byte for byte.
TEST_F(Lv2Host, ADamagedStateIsRefusedWholeAndTheReasonLogged) {
    Instance host(world, Instance::Kind::Linked);
    host.Activate();
    host.Control("gain_1") = 7.0f;
    host.Run(64);
    iplug::IByteChunk good;
    ASSERT_TRUE(host.Product().GetStateChunk(good));
    host.Control("gain_1") = -2.0f;
    host.Run(64);
    iplug::IByteChunk before;
    ASSERT_TRUE(host.Product().GetStateChunk(before));
    const auto bytesOf = [](const iplug::IByteChunk& c) {
        return std::string(reinterpret_cast<const char*>(c.GetData()), static_cast<std::size_t>(c.Size()));
    };

    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(host.Get(), LV2_STATE__interface));
    ASSERT_NE(iface, nullptr);
    struct Retrieve {
        const std::string* bytes;
        LV2_URID key, type;
    };
    auto retrieve = [](LV2_State_Handle handle, uint32_t k, size_t* size, uint32_t* type,
                       uint32_t* flags) -> const void* {
        auto* self = static_cast<Retrieve*>(handle);
        if (k != self->key) return nullptr;
        *size = self->bytes->size();
        *type = self->type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return self->bytes->data();
    };
    UridMap& map = host.Map();
    const LV2_URID key = map.Urid("https://kelmora.com/plugins/velqar#chunk");
    const LV2_URID chunkType = map.Urid(LV2_ATOM__Chunk);
    for (const velqar_test::DamagedState& d : velqar_test::DamagedStatesOf(bytesOf(good))) {
        SCOPED_TRACE(d.what);
        ASSERT_FALSE(d.chunk.empty());
        Retrieve r{&d.chunk, key, chunkType};
        host.Log().Clear();
        EXPECT_EQ(iface->restore(lilv_instance_get_handle(host.Get()), retrieve, &r, 0, host.Features()),
                  LV2_STATE_ERR_UNKNOWN);
        ASSERT_EQ(host.Log().Errors().size(), 1u);
        const std::string& logged = host.Log().Errors()[0];
        EXPECT_NE(logged.find("damaged state was refused"), std::string::npos) << logged;
        EXPECT_NE(logged.find(d.reason), std::string::npos) << logged;
        iplug::IByteChunk after;
        ASSERT_TRUE(host.Product().GetStateChunk(after));
        EXPECT_EQ(bytesOf(after), bytesOf(before));
    }
    // The sound state itself is taken.
    const std::string sound = bytesOf(good);
    Retrieve r{&sound, key, chunkType};
    host.Log().Clear();
    EXPECT_EQ(iface->restore(lilv_instance_get_handle(host.Get()), retrieve, &r, 0, host.Features()),
              LV2_STATE_SUCCESS);
    EXPECT_TRUE(host.Log().Errors().empty());
    EXPECT_EQ(host.Product().ParamAt(BandParam(0, kFilter_Gain))->Value(), 7.0);
}

TEST_F(Lv2Host, EachPresetGivesTheValuesOfItsRecall) {
    LilvNodes* presets = lilv_plugin_get_related(world.Plugin(), world.Node(LV2_PRESETS__Preset));
    int count = 0;
    LILV_FOREACH (nodes, it, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, it);
        Instance host(world, Instance::Kind::Linked);
        host.Activate();
        lilv_world_load_resource(world.Get(), preset);
        LilvState* state = lilv_state_new_from_world(world.Get(), host.Map().MapFeature(), preset);
        ASSERT_NE(state, nullptr);
        const std::string label = lilv_state_get_label(state);
        SCOPED_TRACE(label);
        host.RestoreState(state);
        host.Run(64);
        lilv_state_free(state);
        // Every value a float, as the hosts that take no other type need them.
        EXPECT_EQ(host.PortValueTypes().count("other"), 0u);
        EXPECT_EQ(host.PortValueTypes().at("float"), static_cast<int>(PresetParamRows().size()));

        // The reference: the same preset recalled as the editor's menu and the other formats do.
        velqar_test::TestHost reference(iplug::PluginFormat::VST3);
        ASSERT_TRUE(reference.Create());
        const std::vector<std::string> names = reference.Plug().FactoryPresetNames();
        const auto found = std::find(names.begin(), names.end(), label);
        ASSERT_NE(found, names.end());
        ASSERT_TRUE(reference.Plug().RecallFactoryPreset(static_cast<int>(found - names.begin())));
        EXPECT_EQ(ParamValues(host.Product()), ParamValues(reference.Plug()));
        ++count;
    }
    lilv_nodes_free(presets);
    EXPECT_EQ(count, 11);
}

TEST_F(Lv2Host, LatencyPortFollowsOsMode) {
    std::vector<int> latencies;
    for (const float osMode : {0.0f, 1.0f, 2.0f, 0.0f}) {
        SCOPED_TRACE(osMode);
        Instance host(world, Instance::Kind::Linked);
        host.Activate();
        host.Control("os_mode") = osMode;
        host.Run(64);
        const float port = host.Control("latency");
        // The reference: the plug-in's latency for the setting, as the other formats report it.
        velqar_test::TestHost reference(iplug::PluginFormat::VST3);
        ASSERT_TRUE(reference.Create());
        reference.SetHostName("velqar-host");
        reference.Setup(48000.0, Instance::kMaxBlock);
        const iplug::IParam* param = reference.Plug().ParamAt(kos_mode);
        reference.Automate(kos_mode, param->ToNormalized(osMode));
        EXPECT_EQ(port, static_cast<float>(reference.Plug().GetLatency()));
        EXPECT_EQ(port, static_cast<float>(host.Product().GetLatency()));
        latencies.push_back(static_cast<int>(port));
    }
    EXPECT_EQ(latencies[0], 0);
    EXPECT_GT(latencies[1], 0);
    EXPECT_GT(latencies[2], latencies[1]);
    EXPECT_EQ(latencies[3], 0);

    // And within one instance, as the host switches it.
    Instance host(world, Instance::Kind::Linked);
    host.Activate();
    for (int i = 0; i < 3; ++i) {
        host.Control("os_mode") = static_cast<float>(i);
        host.Run(64);
        EXPECT_EQ(static_cast<int>(host.Control("latency")), latencies[static_cast<std::size_t>(i)]);
    }
}

TEST_F(Lv2Host, EnablePortIsTheHostBypass) {
    Instance host(world, Instance::Kind::Linked);
    host.Activate();
    host.Control("active_1") = 1.0f; // static
    host.Control("type_1") = 1.0f;   // peak
    host.Control("freq_1") = 1000.0f;
    host.Control("gain_1") = 12.0f;
    int phase = 0;
    auto level = [&] {
        double sum = 0.0;
        for (int b = 0; b < 40; ++b) {
            FillSine(host.Audio("in_l"), 1000.0, 0.25, phase);
            host.Audio("in_r") = host.Audio("in_l");
            host.Run(Instance::kMaxBlock);
            if (b >= 30)
                for (float x : host.Audio("out_l")) sum += static_cast<double>(x) * x;
        }
        return std::sqrt(sum / (10.0 * Instance::kMaxBlock));
    };
    const double processed = level();
    EXPECT_FALSE(host.Product().GetBypassed());
    host.Control("enable") = 0.0f;
    const double bypassed = level();
    EXPECT_TRUE(host.Product().GetBypassed());
    EXPECT_NEAR(bypassed, 0.25 / std::sqrt(2.0), 1e-3);
    EXPECT_GT(std::fabs(processed - bypassed), 0.01);
    host.Control("enable") = 1.0f;
    EXPECT_NEAR(level(), processed, 1e-3);
    EXPECT_FALSE(host.Product().GetBypassed());
}

// Hosts show a meter output on the range it declares: a reading outside it is held at its end (a silent
// main meter reads its floor, not the plug-in's -144 dB), one within it is the plug-in's own.
TEST_F(Lv2Host, MeterOutputsStayWithinTheirDeclaredRanges) {
    const uint32_t nPorts = lilv_plugin_get_num_ports(world.Plugin());
    std::vector<float> minimum(nPorts), maximum(nPorts), defaults(nPorts);
    lilv_plugin_get_port_ranges_float(world.Plugin(), minimum.data(), maximum.data(), defaults.data());
    const int first = world.PortIndex("main_meter_1");
    ASSERT_EQ(first, world.PortIndex("latency") + 1);
    struct Case {
        const char* name;
        double amplitude;           // of the sine at both inputs
        const char* mainMeterReads; // "floor", "within" or "top"
    };
    const Case cases[] = {
        {"silence", 0.0, "floor"},
        {"-12 dBFS", 0.25, "within"},
        {"+26 dBFS", 20.0, "top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instance host(world, Instance::Kind::Linked);
        host.Activate();
        host.Control("active_1") = 2.0f; // a dynamic band, so that its gain-reduction meter moves
        host.Control("threshold_1") = -40.0f;
        int phase = 0;
        for (int b = 0; b < 40; ++b) {
            FillSine(host.Audio("in_l"), 1000.0, c.amplitude, phase);
            host.Audio("in_r") = host.Audio("in_l");
            host.Run(Instance::kMaxBlock);
        }
        for (int m = 0; m < velqar::lv2::kNumMeterPorts; ++m) {
            const auto index = static_cast<std::size_t>(first + m);
            const float value = host.Control(first + m);
            SCOPED_TRACE(m);
            EXPECT_GE(value, minimum[index]);
            EXPECT_LE(value, maximum[index]);
        }
        for (int m = 0; m < 2; ++m) {
            SCOPED_TRACE(m);
            const auto index = static_cast<std::size_t>(first + m);
            const double own = host.Product().MainMeterDb(m);
            const float value = host.Control(first + m);
            if (std::string(c.mainMeterReads) == "floor") {
                EXPECT_LT(own, -60.0);
                EXPECT_EQ(value, minimum[index]);
                EXPECT_EQ(value, -60.0f);
            } else if (std::string(c.mainMeterReads) == "top") {
                EXPECT_GT(own, 12.0);
                EXPECT_EQ(value, maximum[index]);
                EXPECT_EQ(value, 12.0f);
            } else {
                EXPECT_GT(own, -30.0);
                EXPECT_LT(own, 0.0);
                EXPECT_EQ(value, static_cast<float>(own));
            }
        }
    }
}

// Hosts that know only audio and control ports leave the others, and may leave any, unconnected.
TEST_F(Lv2Host, UnconnectedPortsAreSilenceAndNothingBreaks) {
    Instance host(world, Instance::Kind::Linked);
    for (const char* symbol : {"sc_l", "sc_r", "enable", "latency", "main_meter_1", "gain_reduction_8", "in_r",
                               "out_r", "gain_1"})
        host.Disconnect(world.PortIndex(symbol));
    host.Activate();
    int phase = 0;
    FillSine(host.Audio("in_l"), 440.0, 0.5, phase);
    host.Control("extsc_1") = 1.0f;
    host.Control("active_1") = 2.0f;
    host.Run(Instance::kMaxBlock);
    host.Run(0);
    host.Run(1);
    for (float x : host.Audio("out_l")) ASSERT_TRUE(std::isfinite(x));
}

TEST_F(Lv2Host, NonFiniteInputAndControlsAreTakenAsTheOtherFormatsTakeThem) {
    Instance host(world, Instance::Kind::Linked);
    host.Activate();
    host.Control("gain_1") = std::nanf("");
    host.Control("freq_1") = INFINITY;
    host.Run(64);
    EXPECT_EQ(host.Product().ParamAt(BandParam(0, kFilter_Gain))->Value(),
              host.Product().ParamAt(BandParam(0, kFilter_Gain))->GetDefault());
    EXPECT_EQ(host.Product().ParamAt(BandParam(0, kFilter_Freq))->Value(),
              host.Product().ParamAt(BandParam(0, kFilter_Freq))->GetDefault());
    std::fill(host.Audio("in_l").begin(), host.Audio("in_l").end(), std::nanf(""));
    std::fill(host.Audio("in_r").begin(), host.Audio("in_r").end(), 1e-40f);
    host.RunBlocks(4);
    for (float x : host.Audio("out_l")) EXPECT_TRUE(std::isfinite(x));
    for (float x : host.Audio("out_r")) EXPECT_TRUE(std::isfinite(x));
}

TEST_F(Lv2Host, TheBundlesBinaryRunsAndKeepsItsState) {
    Instance binary(world, Instance::Kind::Binary);
    binary.Activate();
    binary.Control("active_1") = 1.0f;
    binary.Control("gain_1") = 9.0f;
    int phase = 0;
    FillSine(binary.Audio("in_l"), 1000.0, 0.25, phase);
    binary.Run(Instance::kMaxBlock);
    LilvState* state = binary.SaveState();
    ASSERT_NE(state, nullptr);
    // The linked plug-in takes the binary's state: the same chunk.
    Instance linked(world, Instance::Kind::Linked);
    linked.Activate();
    linked.RestoreState(state);
    linked.Run(64);
    lilv_state_free(state);
    EXPECT_EQ(linked.Product().ParamAt(BandParam(0, kFilter_Gain))->Value(), 9.0);
    EXPECT_EQ(linked.Product().ParamAt(BandParam(0, kFilter_Active))->Value(), 1.0);
    EXPECT_TRUE(linked.Log().Errors().empty());
}

// run() applies what the host changed on its ports, nothing else: an edit of the plug-in's own that
// went to the host through the UI and that the host has not written back yet stays, and the host's
// next change of that port wins. Without a UI to tell the host, the next block plays the port.
TEST_F(Lv2Host, RunAppliesOnlyWhatTheHostChanged) {
    struct Sink : iplug::Lv2HostSink {
        int writes = 0;
        void WriteParam(int, float) override { ++writes; }
        void TouchParam(int, bool) override {}
    } sink;
    Instance host(world, Instance::Kind::Linked);
    host.Activate();
    host.Run(64); // the first block plays every port
    auto* wrapper = static_cast<iplug::IPlugLV2*>(lilv_instance_get_handle(host.Get()));
    wrapper->SetHostSink(&sink);
    Velqar& plug = host.Product();
    const int gain = BandParam(0, kFilter_Gain);
    const int freq = BandParam(0, kFilter_Freq);
    plug.SendParameterValueFromUI(gain, plug.ParamAt(gain)->ToNormalized(5.0));
    host.Control("freq_1") = 2000.0f;
    host.Run(64);
    EXPECT_EQ(plug.ParamAt(gain)->Value(), 5.0);
    EXPECT_EQ(plug.ParamAt(freq)->Value(), 2000.0);
    EXPECT_EQ(sink.writes, 1);
    host.Control("gain_1") = -1.0f;
    host.Run(64);
    EXPECT_EQ(plug.ParamAt(gain)->Value(), -1.0);
    EXPECT_EQ(plug.ParamAt(freq)->Value(), 2000.0);

    wrapper->SetHostSink(nullptr);
    plug.SendParameterValueFromUI(gain, plug.ParamAt(gain)->ToNormalized(5.0));
    host.Run(64);
    EXPECT_EQ(plug.ParamAt(gain)->Value(), -1.0);
    EXPECT_EQ(plug.ParamAt(freq)->Value(), 2000.0);
}

// The plug-in's own edits reach the UI's sink on its thread; edits made elsewhere wait for its idle.
TEST_F(Lv2Host, OwnEditsGoToTheSink) {
    struct Sink : iplug::Lv2HostSink {
        std::vector<std::pair<int, float>> writes;
        std::vector<std::pair<int, bool>> touches;
        void WriteParam(int paramIdx, float plainValue) override { writes.emplace_back(paramIdx, plainValue); }
        void TouchParam(int paramIdx, bool grabbed) override { touches.emplace_back(paramIdx, grabbed); }
    };
    Instance host(world, Instance::Kind::Linked);
    host.Activate();
    auto* wrapper = static_cast<iplug::IPlugLV2*>(lilv_instance_get_handle(host.Get()));
    Velqar& plug = host.Product();
    const int gain = BandParam(0, kFilter_Gain);
    const iplug::IParam* param = plug.ParamAt(gain);

    // Without a sink there is no one to tell.
    plug.BeginInformHostOfParamChangeFromUI(gain);
    plug.SendParameterValueFromUI(gain, param->ToNormalized(3.0));
    plug.EndInformHostOfParamChangeFromUI(gain);

    Sink sink;
    wrapper->SetHostSink(&sink);
    plug.BeginInformHostOfParamChangeFromUI(gain);
    plug.SendParameterValueFromUI(gain, param->ToNormalized(5.0));
    plug.EndInformHostOfParamChangeFromUI(gain);
    EXPECT_EQ(sink.writes, (std::vector<std::pair<int, float>>{{gain, 5.0f}}));
    EXPECT_EQ(sink.touches, (std::vector<std::pair<int, bool>>{{gain, true}, {gain, false}}));

    // From another thread: noted, and handed over by the UI's idle call.
    sink.writes.clear();
    std::thread other([&] { plug.InformHostOfParamChange(gain, param->ToNormalized(-4.0)); });
    other.join();
    EXPECT_TRUE(sink.writes.empty());
    wrapper->DeliverPendingEdits();
    EXPECT_EQ(sink.writes, (std::vector<std::pair<int, float>>{{gain, -4.0f}}));

    // A host change that changes another parameter (the exclusive solo) in run(): the other one goes
    // to the host at the UI's next idle call, not from the audio thread.
    sink.writes.clear();
    host.Control("solo_2") = 1.0f;
    host.Run(64);
    host.Control("solo_1") = 1.0f;
    host.Run(64);
    EXPECT_TRUE(sink.writes.empty());
    EXPECT_EQ(plug.ParamAt(BandParam(1, kFilter_Solo))->Value(), 0.0);
    wrapper->DeliverPendingEdits();
    EXPECT_EQ(sink.writes, (std::vector<std::pair<int, float>>{{BandParam(1, kFilter_Solo), 0.0f}}));
    wrapper->SetHostSink(nullptr);
}

} // namespace
