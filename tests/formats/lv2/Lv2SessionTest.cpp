// Sessions through a lilv host, in every order hosts restore them: the host's ports before the
// plug-in's state, after it, without it, or the state without the ports, with and without a user
// default preset, and a session whose chunk disagrees with its ports. At every step the instance
// plays what its ports say (each parameter, and the latency that OS Mode sets), and a reopened
// session plays the values its host saved, to the host's own digits.

#include "formats/lv2/Lv2TestHost.h"
#include "core/VelqarParams.h"
#include "formats/lv2/VelqarLv2UserPreset.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>
#include <lv2/presets/presets.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace lv2_test;

namespace {

// Settings away from the defaults, by symbol; the numbers as a host that keeps six significant
// digits stores them.
const std::pair<const char*, float> kSession[] = {
    {"active_1", 2.0f},     {"freq_1", 1234.57f}, {"gain_1", 6.5f}, {"threshold_1", -31.4159f},
    {"attack_1", 12.3457f}, {"type_3", 2.0f},     {"os_mode", 1.0f}, {"mix", 80.0f}};

// What a user default preset holds (another OS Mode, another gain).
const std::pair<const char*, float> kDefaultPreset[] = {{"os_mode", 2.0f}, {"gain_1", -7.0f}, {"gain_2", 3.0f}};

std::string Digits(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

class Lv2Session : public ::testing::Test {
protected:
    Lv2Session() {
        // The user's LV2 folder (where the default preset goes) inside the test's own folder.
        if (const char* old = std::getenv("HOME")) oldHome = old;
        setenv("HOME", home.Root().c_str(), 1);
    }
    ~Lv2Session() override {
        if (oldHome)
            setenv("HOME", oldHome->c_str(), 1);
        else
            unsetenv("HOME");
    }

    void SetUp() override {
        // The latency each OS Mode sets, from instances of their own.
        for (int mode = 0; mode < 3; ++mode) {
            Instance host(world, Instance::Kind::Linked);
            host.Activate();
            host.Control("os_mode") = static_cast<float>(mode);
            host.Run(64);
            latencyOf[mode] = host.Control("latency");
        }
        ASSERT_EQ(latencyOf[0], 0.0f);
        ASSERT_GT(latencyOf[1], 0.0f);
        ASSERT_GT(latencyOf[2], latencyOf[1]);
    }

    // Every parameter plays what its port holds (clamped to its range), and the latency port reports
    // the latency of the OS Mode on its port.
    void ExpectShownIsPlayed(Instance& host, const char* step) {
        SCOPED_TRACE(step);
        Velqar& plug = host.Product();
        int differing = 0;
        for (int i = 0; i < plug.NParams(); ++i) {
            const iplug::IParam* param = plug.ParamAt(i);
            const auto shown = static_cast<float>(param->Constrain(host.Control(i)));
            const auto played = static_cast<float>(param->Value());
            if (shown != played && ++differing <= 5)
                ADD_FAILURE() << param->GetName() << ": the port holds " << host.Control(i) << ", the plug-in plays "
                              << played;
        }
        EXPECT_EQ(differing, 0);
        const int mode = static_cast<int>(host.Control("os_mode"));
        EXPECT_EQ(host.Control("latency"), latencyOf[mode]) << "OS Mode " << mode;
        EXPECT_EQ(static_cast<float>(plug.GetLatency()), latencyOf[mode]) << "OS Mode " << mode;
    }

    void SaveDefaultPreset() {
        Instance source(world, Instance::Kind::Linked);
        source.Activate();
        for (const auto& [symbol, value] : kDefaultPreset) source.Control(symbol) = value;
        source.Run(64);
        Velqar& plug = source.Product();
        ASSERT_TRUE(plug.SaveDefaultPresetXML(plug, plug.FormatFolder(), false, false, nullptr));
    }

    // A state through its text, as a session file holds it.
    LilvState* ThroughText(Instance& host, LilvState* state) {
        UridMap& map = host.Map();
        char* text = lilv_state_to_string(world.Get(), map.MapFeature(), map.UnmapFeature(), state,
                                          "urn:velqar:test-session", nullptr);
        lilv_state_free(state);
        if (text == nullptr) return nullptr;
        LilvState* reread = lilv_state_new_from_string(world.Get(), map.MapFeature(), text);
        lilv_free(text);
        return reread;
    }

    velqar_test::TempDataHome home;
    std::optional<std::string> oldHome;
    World world;
    float latencyOf[3] = {};
};

// A new instance plays what the host's controls show, from its first block: the defaults on its
// ports, not a user default preset.
TEST_F(Lv2Session, ANewInstancePlaysItsPortsWithOrWithoutADefaultPreset) {
    for (const bool withDefault : {false, true}) {
        SCOPED_TRACE(withDefault ? "with a default preset" : "without a default preset");
        if (withDefault) SaveDefaultPreset();
        Instance host(world, Instance::Kind::Linked);
        host.Activate();
        host.Run(64);
        ExpectShownIsPlayed(host, "first block");
        EXPECT_EQ(host.Control("latency"), 0.0f);
    }
}

// The user default preset is the first entry of the host's preset list, and choosing it sets the
// host's controls to its values, which the instance then plays.
TEST_F(Lv2Session, TheDefaultPresetIsAPresetInTheHostsList) {
    const std::filesystem::path bundle = home.Root() / ".lv2" / std::string(velqar::lv2::kUserDefaultBundle);
    {
        Instance plain(world, Instance::Kind::Linked);
    }
    EXPECT_FALSE(std::filesystem::exists(bundle)) << "no default preset, no bundle";
    SaveDefaultPreset();
    {
        Instance next(world, Instance::Kind::Linked); // a new instance hands it to the host's list
    }
    ASSERT_TRUE(std::filesystem::exists(bundle / "manifest.ttl"));

    // A host started afterwards finds it among the plug-in's presets, first by label.
    LilvNode* where = lilv_new_file_uri(world.Get(), nullptr, (bundle.string() + "/").c_str());
    lilv_world_load_bundle(world.Get(), where);
    lilv_node_free(where);
    LilvNodes* presets = lilv_plugin_get_related(world.Plugin(), world.Node(LV2_PRESETS__Preset));
    std::vector<std::string> labels;
    const LilvNode* userDefault = nullptr;
    const LilvNode* labelKey = world.Node("http://www.w3.org/2000/01/rdf-schema#label");
    LILV_FOREACH (nodes, it, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, it);
        lilv_world_load_resource(world.Get(), preset);
        LilvNode* label = lilv_world_get(world.Get(), preset, labelKey, nullptr);
        ASSERT_NE(label, nullptr);
        labels.emplace_back(lilv_node_as_string(label));
        if (labels.back() == velqar::lv2::kUserDefaultLabel) userDefault = preset;
        lilv_node_free(label);
    }
    EXPECT_EQ(labels.size(), 12u);
    ASSERT_NE(userDefault, nullptr);
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels.front(), velqar::lv2::kUserDefaultLabel);

    Instance host(world, Instance::Kind::Linked);
    host.Activate();
    host.Run(64);
    EXPECT_EQ(host.Control("os_mode"), 0.0f);
    LilvState* state = lilv_state_new_from_world(world.Get(), host.Map().MapFeature(), userDefault);
    ASSERT_NE(state, nullptr);
    host.RestoreState(state);
    lilv_state_free(state);
    host.Run(64);
    for (const auto& [symbol, value] : kDefaultPreset) EXPECT_EQ(host.Control(symbol), value) << symbol;
    ExpectShownIsPlayed(host, "the default preset chosen");
    lilv_nodes_free(presets);
}

TEST_F(Lv2Session, EveryRestoreOrderPlaysWhatThePortsSay) {
    enum class Order { PortsThenState, StateThenPorts, PortsOnly, StateOnly };
    struct Case {
        const char* name;
        Order order;
        bool runFirst;       // the host runs a block before it restores
        bool defaultPreset;  // a user default preset exists when the session reopens
        bool chunkDisagrees; // the chunk holds other values than the saved ports (a state saved while a
                             // default preset played under the ports' defaults)
    };
    const Case cases[] = {
        {"ports then state", Order::PortsThenState, false, false, false},
        {"ports then state, running", Order::PortsThenState, true, false, false},
        {"state then ports", Order::StateThenPorts, false, false, false},
        {"state then ports, running", Order::StateThenPorts, true, false, false},
        {"ports only", Order::PortsOnly, true, false, false},
        {"state without port writes", Order::StateOnly, false, false, false},
        {"state without port writes, running", Order::StateOnly, true, false, false},
        {"ports then state, default preset", Order::PortsThenState, false, true, false},
        {"state then ports, default preset", Order::StateThenPorts, true, true, false},
        {"state without port writes, default preset", Order::StateOnly, true, true, false},
        {"old chunk, ports then state", Order::PortsThenState, false, true, true},
        {"old chunk, state then ports", Order::StateThenPorts, true, true, true},
        {"old chunk, state without port writes", Order::StateOnly, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        velqar_test::TempDataHome caseHome;

        // The session: its ports as the host saved them, and the plug-in's chunk.
        Instance source(world, Instance::Kind::Linked);
        source.Activate();
        source.Run(64);
        for (const auto& [symbol, value] : kSession) source.Control(symbol) = value;
        source.Run(64);
        ExpectShownIsPlayed(source, "the session");
        const std::vector<float> saved(&source.Control(0), &source.Control(0) + source.Product().NParams());
        if (c.chunkDisagrees) {
            // The chunk of a build that played a default preset under the ports' defaults.
            Velqar& plug = source.Product();
            for (const auto& [symbol, value] : kDefaultPreset) {
                const int i = world.PortIndex(symbol);
                plug.SetParameterValueFromHost(i, plug.ParamAt(i)->ToNormalized(value));
            }
        }
        LilvState* state = ThroughText(source, source.SaveState());
        ASSERT_NE(state, nullptr);
        if (c.defaultPreset) SaveDefaultPreset();

        Instance host(world, Instance::Kind::Linked);
        host.Activate();
        const std::vector<float> fresh(&host.Control(0), &host.Control(0) + host.Product().NParams());
        if (c.runFirst) {
            host.Run(64);
            ExpectShownIsPlayed(host, "before the restore");
        }
        switch (c.order) {
        case Order::PortsThenState:
            host.SetPortsFrom(state);
            if (c.runFirst) {
                host.Run(64);
                ExpectShownIsPlayed(host, "the ports written");
            }
            host.RestoreState(state, false);
            break;
        case Order::StateThenPorts:
            host.RestoreState(state, false);
            host.SetPortsFrom(state);
            break;
        case Order::PortsOnly:
            host.SetPortsFrom(state);
            break;
        case Order::StateOnly:
            host.RestoreState(state, false);
            break;
        }
        EXPECT_TRUE(host.Log().Errors().empty());
        host.Run(64);
        ExpectShownIsPlayed(host, "reopened");
        host.Run(64);
        ExpectShownIsPlayed(host, "a block later");

        // What the host restored is what plays: the session's values, to the host's own digits, or,
        // without the ports, the values the host's controls still show.
        const std::vector<float>& expected = c.order == Order::StateOnly ? fresh : saved;
        Velqar& plug = host.Product();
        for (int i = 0; i < plug.NParams(); ++i)
            EXPECT_EQ(host.Control(i), expected[static_cast<std::size_t>(i)]) << plug.ParamAt(i)->GetName();
        if (c.order != Order::StateOnly) {
            for (const auto& [symbol, value] : kSession) {
                const auto played = static_cast<float>(plug.ParamAt(world.PortIndex(symbol))->Value());
                EXPECT_EQ(Digits(played), Digits(value)) << symbol;
                EXPECT_EQ(played, value) << symbol;
            }
        }
        lilv_state_free(state);
    }
}

// A port value that is no number changes nothing; one out of range plays the end of the range.
TEST_F(Lv2Session, BadPortValuesAreClampedOrIgnoredNeverPlayed) {
    Instance host(world, Instance::Kind::Linked);
    host.Activate();
    host.Control("gain_1") = 4.0f;
    host.Run(64);
    Velqar& plug = host.Product();
    const iplug::IParam* gain = plug.ParamAt(world.PortIndex("gain_1"));
    struct Case {
        float port;
        double played;
    };
    const Case cases[] = {
        {std::nanf(""), 4.0},
        {INFINITY, 4.0},
        {-INFINITY, 4.0},
        {1000.0f, gain->GetMax()},
        {-1000.0f, gain->GetMin()},
        {std::nanf(""), gain->GetMin()},
        {2.5f, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        host.Control("gain_1") = c.port;
        host.Run(64);
        EXPECT_EQ(gain->Value(), c.played);
        for (float x : host.Audio("out_l")) ASSERT_TRUE(std::isfinite(x));
    }
}

} // namespace
