// The bundle's Turtle, read by lilv, against the parameter table: every parameter's port (index,
// symbol, name, range, default, unit, properties, scale points), the fixed ports, the meters, the UI
// and the plug-in's features; and the symbol rule itself.

#include "formats/lv2/Lv2TestHost.h"
#include "core/VelqarParams.h"
#include "support/ExportedSymbols.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <variant>

using namespace lv2_test;

namespace {

// Loads the built bundle with lilv and checks its Turtle description against a plug-in instance's
// parameters and against constants shared with the LV2 wrapper. The Lv2Turtle fixture holds a
// World for the queries and an instance created for the LV2 format; its parameters, labels and
// factory preset names supply the expected values, and its two helpers read one port property or
// one port value. Other tests need no world: they check the symbol rule of PortSymbol and
// ParameterSymbols, and the files and exported symbols in the bundle directory. Node text reads as
// an empty string where lilv gives no node, so a missing value compares as empty.
std::string NodeText(const LilvNode* node) {
    return node != nullptr ? lilv_node_as_string(node) : "";
}

/// The unit a parameter's label stands for (empty for none).
std::string ExpectedUnit(const iplug::IParam& param) {
    // Only these four labels map to a unit. Any other label, or none, expects the port to have no
    // unit value, which PortValue reads as empty.
    const std::map<std::string, std::string> units = {
        {"Hz", LV2_UNITS__hz}, {"dB", LV2_UNITS__db}, {"ms", LV2_UNITS__ms}, {"%", LV2_UNITS__pc}};
    const auto found = units.find(param.GetLabel());
    return found != units.end() ? found->second : "";
}

// Members are built in declaration order, so the data home exists before the world is loaded and
// the instance is created.
class Lv2Turtle : public ::testing::Test {
protected:
    velqar_test::TempDataHome home;
    World world;
    // Created for the LV2 format with no extra instance data; its parameters are the expected side
    // of every port check.
    std::unique_ptr<Velqar> plug = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::LV2, nullptr});

    // True when the port lists the given URI among its port properties.
    bool HasProperty(const LilvPort* port, const char* uri) {
        return lilv_port_has_property(world.Plugin(), port, world.Node(uri));
    }
    std::string PortValue(const LilvPort* port, const char* predicate) {
        LilvNodes* values = lilv_port_get_value(world.Plugin(), port, world.Node(predicate));
        // Only the first value is read; a port with no value, or a null list, gives the empty
        // string.
        std::string text = values != nullptr && lilv_nodes_size(values) > 0 ? NodeText(lilv_nodes_get_first(values)) : "";
        lilv_nodes_free(values);
        return text;
    }
};

// The cases show the rule. Letters become lower case, and each run of other characters becomes one
// underscore, with none at either end. A symbol that would start with a digit gets a leading
// underscore, and an empty name gives an empty symbol.
TEST(Lv2Symbols, FollowTheNameRule) {
    const std::pair<const char*, const char*> cases[] = {
        {"Threshold 1", "threshold_1"}, {"GUI Scale", "gui_scale"},   {"OS Mode", "os_mode"},
        {"  Max--GR  2 ", "max_gr_2"},  {"3 Band Dyn", "_3_band_dyn"}, {"ExtSC 1", "extsc_1"},
        {"Mix (%)", "mix"},             {"a.b/c", "a_b_c"},           {"", ""}};
    for (const auto& [name, symbol] : cases) EXPECT_EQ(velqar::lv2::PortSymbol(name), symbol) << name;
}

TEST(Lv2Symbols, ACollisionOrAnEmptySymbolFailsTheBuild) {
    // "Gain 1" and "gain-1" both map to gain_1; "Latency" gives latency, the symbol of a fixed
    // port; "--" leaves nothing.
    EXPECT_THROW(velqar::lv2::ParameterSymbols({"Gain 1", "gain-1"}), std::runtime_error);
    EXPECT_THROW(velqar::lv2::ParameterSymbols({"Latency"}), std::runtime_error);
    EXPECT_THROW(velqar::lv2::ParameterSymbols({"--"}), std::runtime_error);
    // Distinct names come back as their symbols, in input order.
    EXPECT_EQ(velqar::lv2::ParameterSymbols({"Gain 1", "Gain 2"}), (std::vector<std::string>{"gain_1", "gain_2"}));
}

TEST(Lv2Bundle, HoldsItsFilesAndOneBinaryExportingBothDescriptors) {
    for (const char* file : {"manifest.ttl", "Velqar.ttl", "presets.ttl", "Velqar.so"})
        EXPECT_TRUE(std::filesystem::is_regular_file(kBundleDir + file)) << file;
    // The binary must export exactly the plug-in and UI descriptor entry points and nothing more.
    const auto symbols = velqar_test::ExportedSymbols(kBundleDir + "Velqar.so");
    ASSERT_TRUE(symbols.has_value()) << "nm could not read the binary";
    EXPECT_EQ(*symbols, (std::set<std::string>{"lv2_descriptor", "lv2ui_descriptor"}));
}

TEST_F(Lv2Turtle, EveryParameterIsItsPort) {
    ASSERT_EQ(plug->NParams(), kNumParams);
    const LilvPlugin* p = world.Plugin();
    // One port for each parameter, plus the eight fixed ports and the meter outputs.
    ASSERT_EQ(lilv_plugin_get_num_ports(p), static_cast<uint32_t>(kNumParams + 8 + velqar::lv2::kNumMeterPorts));
    std::set<std::string> symbols;
    for (int i = 0; i < kNumParams; ++i) {
        SCOPED_TRACE(i);
        const iplug::IParam& param = *plug->ParamAt(i);
        // Parameter i is port i, since the parameter ports come first.
        const LilvPort* port = lilv_plugin_get_port_by_index(p, static_cast<uint32_t>(i));
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(lilv_port_is_a(p, port, world.Node(LV2_CORE__ControlPort)));
        EXPECT_TRUE(lilv_port_is_a(p, port, world.Node(LV2_CORE__InputPort)));
        const std::string symbol = NodeText(lilv_port_get_symbol(p, port));
        EXPECT_EQ(symbol, velqar::lv2::PortSymbol(param.GetName()));
        // insert fails on a repeated symbol, so two parameters sharing one are caught.
        EXPECT_TRUE(symbols.insert(symbol).second) << symbol;
        LilvNode* name = lilv_port_get_name(p, port);
        EXPECT_EQ(NodeText(name), param.GetName());
        lilv_node_free(name);

        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(p, port, &def, &min, &max);
        ASSERT_TRUE(def && min && max);
        // Compared as float because lilv reads the Turtle number as float; a double that rounds to
        // a different float fails.
        EXPECT_EQ(lilv_node_as_float(def), static_cast<float>(param.GetDefault()));
        EXPECT_EQ(lilv_node_as_float(min), static_cast<float>(param.GetMin()));
        EXPECT_EQ(lilv_node_as_float(max), static_cast<float>(param.GetMax()));
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);

        EXPECT_EQ(PortValue(port, LV2_UNITS__unit), ExpectedUnit(param)) << param.GetLabel();
        // The controls on a curve: a logarithmic scale where every value is above zero, else a tenth
        // of a millisecond a step (10001 steps over 0..1000 ms), so that short times can be set in a host.
        const std::string kind = param.GetName().substr(0, param.GetName().find(' '));
        const bool logarithmic = kind == "Freq" || kind == "Q" || kind == "Ratio";
        const bool millisecondSteps = kind == "Attack" || kind == "Release";
        EXPECT_EQ(HasProperty(port, LV2_PORT_PROPS__logarithmic), logarithmic);
        if (logarithmic) {
            EXPECT_GT(param.GetMin(), 0.0);
        }
        // rangeSteps is compared as text, so it must read exactly 10001; ports without the
        // property read empty.
        EXPECT_EQ(PortValue(port, LV2_PORT_PROPS__rangeSteps), millisecondSteps ? "10001" : "");
        if (millisecondSteps) {
            EXPECT_EQ(param.GetMin(), 0.0);
            EXPECT_EQ(param.GetMax(), 1000.0);
        }
        // Parameters that cannot be automated carry notAutomatic, and no other parameter does.
        EXPECT_EQ(HasProperty(port, LV2_PORT_PROPS__notAutomatic), !param.GetCanAutomate());

        // A list: whole numbers, one scale point per text; a two-valued off/on list: a switch.
        const bool offOn = param.Type() == iplug::IParam::kTypeBool ||
                           (param.NDisplayTexts() == 2 && param.GetMin() == 0.0 && param.GetMax() == 1.0 &&
                            (param.GetDisplayTextAt(0).second == "off" || param.GetDisplayTextAt(0).second == "Off"));
        EXPECT_EQ(HasProperty(port, LV2_CORE__toggled), offOn);
        // Switches are never enumerations or integers, even when their parameter is an enum.
        EXPECT_EQ(HasProperty(port, LV2_CORE__enumeration), param.Type() == iplug::IParam::kTypeEnum && !offOn);
        EXPECT_EQ(HasProperty(port, LV2_CORE__integer),
                  !offOn && (param.Type() == iplug::IParam::kTypeEnum || param.Type() == iplug::IParam::kTypeInt));

        // Keyed by value, so the order of points in the Turtle does not matter; two points with
        // the same value keep the last label read.
        std::map<float, std::string> points;
        LilvScalePoints* scalePoints = lilv_port_get_scale_points(p, port);
        LILV_FOREACH (scale_points, it, scalePoints) {
            const LilvScalePoint* point = lilv_scale_points_get(scalePoints, it);
            points[lilv_node_as_float(lilv_scale_point_get_value(point))] =
                NodeText(lilv_scale_point_get_label(point));
        }
        lilv_scale_points_free(scalePoints);
        std::map<float, std::string> texts;
        // Display texts are keyed the same way, so a parameter without texts expects no scale
        // points.
        for (int t = 0; t < param.NDisplayTexts(); ++t)
            texts[static_cast<float>(param.GetDisplayTextAt(t).first)] = param.GetDisplayTextAt(t).second;
        EXPECT_EQ(points, texts);
        if (param.Type() == iplug::IParam::kTypeEnum) {
            // An enum needs a point for every whole value: for example, min 0 and max 3 need four.
            EXPECT_EQ(static_cast<int>(points.size()), static_cast<int>(param.GetMax() - param.GetMin()) + 1);
        }
    }
}

TEST_F(Lv2Turtle, FixedPortsAndMetersFollowTheParameters) {
    const LilvPlugin* p = world.Plugin();
    struct Fixed {
        int index;
        const char* symbol;
        const char* kind;
        bool input;
    };
    // The eight fixed ports sit at 164 to 171, between the parameter ports and the meters from 172
    // on.
    const Fixed fixed[] = {{164, "in_l", LV2_CORE__AudioPort, true},     {165, "in_r", LV2_CORE__AudioPort, true},
                           {166, "sc_l", LV2_CORE__AudioPort, true},     {167, "sc_r", LV2_CORE__AudioPort, true},
                           {168, "out_l", LV2_CORE__AudioPort, false},   {169, "out_r", LV2_CORE__AudioPort, false},
                           {170, "enable", LV2_CORE__ControlPort, true}, {171, "latency", LV2_CORE__ControlPort, false}};
    for (const Fixed& f : fixed) {
        SCOPED_TRACE(f.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_index(p, static_cast<uint32_t>(f.index));
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(NodeText(lilv_port_get_symbol(p, port)), f.symbol);
        EXPECT_TRUE(lilv_port_is_a(p, port, world.Node(f.kind)));
        EXPECT_TRUE(lilv_port_is_a(p, port, world.Node(f.input ? LV2_CORE__InputPort : LV2_CORE__OutputPort)));
        // Only the two side chain inputs carry isSideChain.
        EXPECT_EQ(HasProperty(port, LV2_CORE_PREFIX "isSideChain"), f.index == 166 || f.index == 167);
    }
    // Hosts find the enable port through the lv2:enabled designation on an input port, so it must
    // be the port the world finds by the symbol enable.
    EXPECT_EQ(world.PortIndex("enable"),
              static_cast<int>(lilv_port_get_index(
                  p, lilv_plugin_get_port_by_designation(p, world.Node(LV2_CORE__InputPort),
                                                         world.Node(LV2_CORE__enabled)))));
    EXPECT_TRUE(HasProperty(world.Port("enable"), LV2_CORE__toggled));
    EXPECT_TRUE(lilv_plugin_has_latency(p));
    // lilv reports the latency from port 171, the latency output.
    EXPECT_EQ(lilv_plugin_get_latency_port_index(p), 171u);
    EXPECT_TRUE(HasProperty(world.Port("latency"), LV2_CORE__integer));
    for (int m = 0; m < velqar::lv2::kNumMeterPorts; ++m) {
        const auto& meter = velqar::lv2::kMeterPorts[static_cast<std::size_t>(m)];
        // Meter m is port 172 + m, a dB output whose symbol comes from the shared meter table.
        const LilvPort* port = lilv_plugin_get_port_by_index(p, static_cast<uint32_t>(172 + m));
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(NodeText(lilv_port_get_symbol(p, port)), meter.symbol);
        EXPECT_TRUE(lilv_port_is_a(p, port, world.Node(LV2_CORE__OutputPort)));
        EXPECT_EQ(PortValue(port, LV2_UNITS__unit), LV2_UNITS__db);
    }
}

// What lv2_validate asks of a plug-in and what hosts show of it: a project with a licence and a
// maintainer, and a description (Ardour's generic window shows it).
TEST_F(Lv2Turtle, ThePluginIsAProjectWithALicenceAndADescription) {
    const LilvPlugin* p = world.Plugin();
    // Collects every object of the predicate on the plug-in as text, in the order lilv gives.
    const auto values = [&](const char* predicate) {
        std::vector<std::string> texts;
        LilvNodes* nodes = lilv_plugin_get_value(p, world.Node(predicate));
        LILV_FOREACH(nodes, it, nodes) texts.push_back(NodeText(lilv_nodes_get(nodes, it)));
        lilv_nodes_free(nodes);
        return texts;
    };
    const std::vector<std::string> types = values(LILV_NS_RDF "type");
    // doap:Project is one rdf:type among others, so only its presence is checked.
    EXPECT_NE(std::find(types.begin(), types.end(), LILV_NS_DOAP "Project"), types.end());
    // Exactly one licence, the shared licence URI.
    EXPECT_EQ(values(LILV_NS_DOAP "license"),
              std::vector<std::string>{std::string(velqar::lv2::kLicenseUri)});
    const std::vector<std::string> comment = values(LILV_NS_RDFS "comment");
    // There must be exactly one description, and it must contain the phrase.
    ASSERT_EQ(comment.size(), 1u);
    EXPECT_NE(comment[0].find("eight-band dynamic equaliser"), std::string::npos) << comment[0];
    // The author name lilv gives for the plug-in must match the expected maker string exactly.
    LilvNode* maker = lilv_plugin_get_author_name(p);
    EXPECT_EQ(NodeText(maker), "Kelmora");
    lilv_node_free(maker);
}

// The audio ports as hosts group them: main input, main output and the side chain, each a stereo pair
// with its left and right, the side chain that of the main input.
TEST_F(Lv2Turtle, AudioPortsAreStereoGroups) {
    const LilvPlugin* p = world.Plugin();
    const std::string groups = LV2_PORT_GROUPS_PREFIX;
    // Group URIs are the plug-in URI, a hash and the group symbol; for example, main_in gives the
    // plug-in URI followed by #main_in.
    const std::string group = std::string(kPluginUri) + "#";
    // Gives the first object for the subject and predicate, or an empty string when there is none.
    const auto one = [&](const LilvNode* subject, const std::string& predicate) {
        LilvNode* node = lilv_world_get(world.Get(), subject, world.Node(predicate), nullptr);
        std::string text = NodeText(node);
        lilv_node_free(node);
        return text;
    };
    // True when the world holds the triple "subject rdf:type type".
    const auto isA = [&](const std::string& subject, const std::string& type) {
        return lilv_world_ask(world.Get(), world.Node(subject), world.Node(LILV_NS_RDF "type"),
                              world.Node(type));
    };
    struct Port {
        const char* symbol;
        const char* group;
        const char* side;
    };
    const Port ports[] = {{"in_l", "main_in", "left"},      {"in_r", "main_in", "right"},
                          {"sc_l", "sidechain_in", "left"}, {"sc_r", "sidechain_in", "right"},
                          {"out_l", "main_out", "left"},    {"out_r", "main_out", "right"}};
    for (const Port& port : ports) {
        SCOPED_TRACE(port.symbol);
        const LilvPort* lilvPort = world.Port(port.symbol);
        ASSERT_NE(lilvPort, nullptr);
        EXPECT_EQ(PortValue(lilvPort, LV2_PORT_GROUPS__group), group + port.group);
        // Each audio port's designation is the port-groups left or right URI.
        EXPECT_EQ(PortValue(lilvPort, LV2_CORE__designation), groups + port.side);
    }
    struct Group {
        const char* symbol;
        const char* direction;
    };
    for (const Group& g : {Group{"main_in", "InputGroup"}, Group{"sidechain_in", "InputGroup"},
                           Group{"main_out", "OutputGroup"}}) {
        SCOPED_TRACE(g.symbol);
        EXPECT_TRUE(isA(group + g.symbol, groups + "StereoGroup"));
        EXPECT_TRUE(isA(group + g.symbol, groups + g.direction));
        EXPECT_EQ(one(world.Node(group + g.symbol), LV2_CORE__symbol), g.symbol);
        EXPECT_FALSE(one(world.Node(group + g.symbol), LILV_NS_RDFS "label").empty());
    }
    // Only the side chain group names the group it is the side chain of; main_in names none.
    EXPECT_EQ(one(world.Node(group + "sidechain_in"), LV2_PORT_GROUPS__sideChainOf), group + "main_in");
    EXPECT_EQ(one(world.Node(group + "main_in"), LV2_PORT_GROUPS__sideChainOf), "");
    // The plug-in names main_in and main_out as its main input and output groups.
    EXPECT_EQ(one(lilv_plugin_get_uri(p), LV2_PORT_GROUPS__mainInput), group + "main_in");
    EXPECT_EQ(one(lilv_plugin_get_uri(p), LV2_PORT_GROUPS__mainOutput), group + "main_out");
}

TEST_F(Lv2Turtle, UnitsReadWithoutTheVocabularysOwnBundle) {
    // The world holds the bundle alone: how a unit reads comes from the bundle itself.
    const LilvPlugin* p = world.Plugin();
    std::set<std::string> checked;
    // Every port is visited, parameter, fixed and meter ports alike.
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(p); ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(p, i);
        const std::string unit = PortValue(port, LV2_UNITS__unit);
        // Each distinct unit is checked once, and ports without a unit are skipped.
        if (unit.empty() || !checked.insert(unit).second) continue;
        // A fresh node for the unit's URI, freed at the end of the iteration.
        LilvNode* unitNode = lilv_new_uri(world.Get(), unit.c_str());
        LilvNode* render = lilv_world_get(world.Get(), unitNode, world.Node(LV2_UNITS__render), nullptr);
        LilvNode* symbol = lilv_world_get(world.Get(), unitNode, world.Node(LV2_UNITS__symbol), nullptr);
        EXPECT_NE(render, nullptr) << unit;
        ASSERT_NE(symbol, nullptr) << unit;
        const std::string shown = NodeText(symbol);
        // The render text is a printf-style format that must begin with %f and show the unit's
        // symbol.
        EXPECT_EQ(NodeText(render).find("%f"), 0u) << unit;
        // A % symbol must appear doubled, because a single % in the format would start a
        // conversion.
        EXPECT_NE(NodeText(render).find(shown == "%" ? "%%" : shown), std::string::npos) << unit;
        lilv_node_free(render);
        lilv_node_free(symbol);
        lilv_node_free(unitNode);
    }
    // frame is among the units even though ExpectedUnit never yields it and the meters read dB, so
    // it comes from one of the fixed ports.
    EXPECT_EQ(checked, (std::set<std::string>{LV2_UNITS__hz, LV2_UNITS__db, LV2_UNITS__ms, LV2_UNITS__pc,
                                              LV2_UNITS__frame}));
}

TEST_F(Lv2Turtle, PluginUiAndPresetsAreDescribed) {
    const LilvPlugin* p = world.Plugin();
    // The plug-in declares itself hard real-time capable.
    EXPECT_TRUE(lilv_plugin_has_feature(p, world.Node(LV2_CORE__hardRTCapable)));
    LilvNodes* required = lilv_plugin_get_required_features(p);
    EXPECT_EQ(lilv_nodes_size(required), 0u) << "hosts that give no features must load it";
    lilv_nodes_free(required);
    // The plug-in offers the state interface as extension data.
    EXPECT_TRUE(lilv_plugin_has_extension_data(p, world.Node(LV2_STATE__interface)));
    EXPECT_EQ(NodeText(lilv_plugin_get_uri(p)), kPluginUri);

    LilvUIs* uis = lilv_plugin_get_uis(p);
    // Exactly one UI is described, and the rest reads it from the start of the list.
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_EQ(NodeText(lilv_ui_get_uri(ui)), std::string(velqar::lv2::kUiUri));
    EXPECT_TRUE(lilv_ui_is_a(ui, world.Node(LV2_UI__X11UI)));
    // The UI lives in the same shared library as the plug-in, the one binary exporting both
    // descriptors.
    EXPECT_EQ(NodeText(lilv_ui_get_binary_uri(ui)), NodeText(lilv_plugin_get_library_uri(p)));
    LilvNodes* uiRequired = lilv_world_find_nodes(world.Get(), lilv_ui_get_uri(ui),
                                                  world.Node(LV2_CORE__requiredFeature), nullptr);
    std::set<std::string> uiNeeds;
    LILV_FOREACH (nodes, it, uiRequired) uiNeeds.insert(NodeText(lilv_nodes_get(uiRequired, it)));
    lilv_nodes_free(uiRequired);
    // It opens only inside the host's window, on the plug-in it reaches, with its timers on the host's idle calls.
    EXPECT_EQ(uiNeeds, (std::set<std::string>{"http://lv2plug.in/ns/ext/instance-access", LV2_UI__parent,
                                               LV2_UI__idleInterface}));
    LilvNodes* uiExtensions = lilv_world_find_nodes(world.Get(), lilv_ui_get_uri(ui),
                                                    world.Node(LV2_CORE__extensionData), nullptr);
    std::set<std::string> extensions;
    LILV_FOREACH (nodes, it, uiExtensions) extensions.insert(NodeText(lilv_nodes_get(uiExtensions, it)));
    lilv_nodes_free(uiExtensions);
    // The UI provides the idle and resize interfaces as extension data, and nothing else.
    EXPECT_EQ(extensions, (std::set<std::string>{LV2_UI__idleInterface, LV2_UI__resize}));
    lilv_uis_free(uis);

    // Presets are the resources related to the plug-in with type pset:Preset.
    LilvNodes* presets = lilv_plugin_get_related(p, world.Node(LV2_PRESETS__Preset));
    std::set<std::string> labels;
    LILV_FOREACH (nodes, it, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, it);
        // Loads the data that describes the preset, so its label can be found in the world.
        lilv_world_load_resource(world.Get(), preset);
        LilvNodes* label = lilv_world_find_nodes(world.Get(), preset, world.Node(LILV_NS_RDFS "label"), nullptr);
        // A preset without a label adds nothing to the set.
        if (label != nullptr && lilv_nodes_size(label) > 0) labels.insert(NodeText(lilv_nodes_get_first(label)));
        lilv_nodes_free(label);
    }
    lilv_nodes_free(presets);
    const std::vector<std::string> names = plug->FactoryPresetNames();
    // Compared as sets, so neither order nor repeated names count.
    EXPECT_EQ(labels, std::set<std::string>(names.begin(), names.end()));
}

} // namespace
