// velqar-lv2-ttl: writes the LV2 bundle's description (manifest.ttl, Velqar.ttl, presets.ttl) from
// the parameter table and the factory presets of a plug-in it creates in-process, so that the
// bundle describes exactly what the binary holds.
//
//   velqar-lv2-ttl <bundle folder>
//
// Fails (exit 1, nothing written) when two ports would share a symbol.

#include "core/PresetParamTable.h"
#include "core/Velqar.h"
#include "formats/lv2/VelqarLv2Info.h"
#include "platform/lv2/IPlugLV2.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

namespace {

namespace lv2 = velqar::lv2;

// Every generated file starts with this full prefix set, so each of the three files parses on its
// own.
constexpr const char* kPrefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                                  "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                                  "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                                  "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                                  "@prefix idpy: <http://harrisonconsoles.com/lv2/inlinedisplay#> .\n"
                                  "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
                                  "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                                  "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
                                  "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                  "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                                  "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                                  "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

/// The shortest text that reads back as the same number.
std::string Number(double value) {
    // to_chars with no precision writes the shortest text that round-trips, and 64 characters hold
    // any double. Negative zero is then turned into "0", while 2.0 becomes "2".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    return text == "-0" ? "0" : text;
}

/// A port value as a decimal literal ("2.0", never "2"): hosts read decimals as single-precision
/// floats, the type of a control port, where some of them skip an integer.
std::string PortValue(float value) {
    // The float is widened to double before formatting. A value such as 0.1f therefore comes out
    // as "0.10000000149011612", which still reads back as the same float.
    std::string text = Number(value);
    // Text that has no point and no exponent gets ".0" appended, so "2" becomes "2.0" and "-3"
    // becomes "-3.0". Text such as "1e+21" is left as it is.
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

/// A Turtle string literal.
std::string Quoted(std::string_view text) {
    // Only the double quote and the backslash are escaped, each with a leading backslash. Every
    // other character is copied unchanged.
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// Wraps the text in angle brackets without escaping anything. The reserve covers the two brackets.
std::string Uri(std::string_view uri) {
    std::string out;
    out.reserve(uri.size() + 2);
    out += '<';
    out += uri;
    out += '>';
    return out;
}

/// The LV2 unit of a parameter: by its label, else by its unit code; empty for none.
std::string UnitOf(const iplug::IParam& param) {
    // The label decides first. A known label maps directly, and any other non-empty label gives no
    // unit even when the unit code has one, so a parameter labelled "st" gets none. Only an empty
    // label falls back to the unit code.
    const std::string& label = param.GetLabel();
    if (label == "Hz") return "units:hz";
    if (label == "kHz") return "units:khz";
    if (label == "dB") return "units:db";
    if (label == "ms") return "units:ms";
    if (label == "s") return "units:s";
    if (label == "%") return "units:pc";
    if (!label.empty()) return {};
    switch (param.Unit()) {
    case iplug::IParam::kUnitFrequency:
        return "units:hz";
    case iplug::IParam::kUnitDB:
        return "units:db";
    case iplug::IParam::kUnitPercentage:
        return "units:pc";
    default:
        return {};
    }
}

// A bool always counts as on/off. Any other type needs a range of exactly 0 to 1 and exactly two
// display texts, for 0 and then 1, that read "off" and "on" in any ASCII case. "Off"/"ON"
// qualifies, but the same texts in the reverse order do not.
bool IsOffOnPair(const iplug::IParam& param) {
    if (param.Type() == iplug::IParam::kTypeBool) return true;
    if (param.GetMin() != 0.0 || param.GetMax() != 1.0 || param.NDisplayTexts() != 2) return false;
    auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    const auto& first = param.GetDisplayTextAt(0);
    const auto& second = param.GetDisplayTextAt(1);
    return first.first == 0.0 && second.first == 1.0 && lower(first.second) == "off" && lower(second.second) == "on";
}

// Writes one control input port as a blank node ending at "]". The caller adds the separator that
// follows it.
void WriteParameterPort(std::ostream& out, const iplug::IParam& param, int index, const std::string& symbol) {
    out << "    [\n        a lv2:InputPort, lv2:ControlPort ;\n";
    out << "        lv2:index " << index << " ;\n";
    out << "        lv2:symbol " << Quoted(symbol) << " ;\n";
    out << "        lv2:name " << Quoted(param.GetName()) << " ;\n";
    out << "        lv2:default " << Number(param.GetDefault()) << " ;\n";
    out << "        lv2:minimum " << Number(param.GetMin()) << " ;\n";
    out << "        lv2:maximum " << Number(param.GetMax()) << " ;\n";
    std::vector<std::string> properties;
    const bool whole = param.Type() == iplug::IParam::kTypeInt || param.Type() == iplug::IParam::kTypeEnum ||
                       param.Type() == iplug::IParam::kTypeBool;
    // The toggle takes precedence. A bool, or an on/off enum, gets lv2:toggled but not lv2:integer
    // or lv2:enumeration.
    if (IsOffOnPair(param)) {
        properties.push_back("lv2:toggled");
    } else if (whole) {
        properties.push_back("lv2:integer");
        if (param.Type() == iplug::IParam::kTypeEnum) properties.push_back("lv2:enumeration");
    }
    // A control whose curve is not linear is given fine steps at its short end in hosts that map the
    // port's range on their own: a logarithmic scale where the range is all above zero; else the
    // parameter's own step as the host's step (pprop:rangeSteps), so that a wheel click is not a
    // fixed share of the whole range (Ardour's coarse step is ten of them). The port's values stay
    // the parameter's plain values, so that stored sessions keep theirs.
    int rangeSteps = 0;
    // Whole-numbered and linear parameters get neither property. For a range of -24 to 24 with
    // step 0.1, lround(480) + 1 gives 481 range steps, while a range starting above zero gets
    // pprop:logarithmic and no step count.
    if (!std::holds_alternative<iplug::IParam::ShapeLinear>(param.GetShape()) && !whole) {
        if (param.GetMin() > 0.0)
            properties.push_back("pprop:logarithmic");
        else if (param.GetStep() > 0.0)
            rangeSteps =
                static_cast<int>(std::lround((param.GetMax() - param.GetMin()) / param.GetStep())) + 1;
    }
    if (!param.GetCanAutomate()) properties.push_back("pprop:notAutomatic");
    // All properties go into one comma-joined statement, which is omitted when there are none.
    if (!properties.empty()) {
        out << "        lv2:portProperty ";
        for (std::size_t i = 0; i < properties.size(); ++i) out << (i ? ", " : "") << properties[i];
        out << " ;\n";
    }
    // A step count of 1 or less, from a range of zero width, is not written.
    if (rangeSteps > 1) out << "        pprop:rangeSteps " << rangeSteps << " ;\n";
    if (const std::string unit = UnitOf(param); !unit.empty()) out << "        units:unit " << unit << " ;\n";
    // Each display text becomes a scale point carrying its own value.
    for (int i = 0; i < param.NDisplayTexts(); ++i) {
        const auto& [value, text] = param.GetDisplayTextAt(i);
        out << "        lv2:scalePoint [ rdfs:label " << Quoted(text) << " ; rdf:value " << Number(value)
            << " ] ;\n";
    }
    out << "    ]";
}

/// One of the audio port groups: each a stereo pair, the side chain the main input's.
struct AudioGroup {
    std::string_view symbol;
    std::string_view label;
    bool input;
};
// The groups are told apart by address, so the side-chain checks below only recognise this object
// and not a copy of it.
constexpr AudioGroup kMainInput{"main_in", "Main Input", true};
constexpr AudioGroup kSideChainInput{"sidechain_in", "Side-Chain Input", true};
constexpr AudioGroup kMainOutput{"main_out", "Main Output", false};

// The group URI is the plug-in URI with the group symbol as its fragment.
std::string GroupUri(const AudioGroup& group) {
    return Uri(std::string(lv2::kPluginUri) + "#" + std::string(group.symbol));
}

void WriteAudioPort(std::ostream& out, const iplug::Lv2PortLayout& layout, lv2::FixedPortOffset offset,
                    const AudioGroup& group, bool left) {
    // The offset both selects the fixed port's symbol and name and is added to nParams. The fixed
    // ports therefore follow every parameter port in index order.
    const lv2::FixedPort& port = lv2::kFixedPorts[static_cast<std::size_t>(offset)];
    out << "    [\n        a lv2:AudioPort, " << (group.input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n";
    out << "        lv2:index " << layout.nParams + offset << " ;\n";
    out << "        lv2:symbol " << Quoted(port.symbol) << " ;\n";
    out << "        lv2:name " << Quoted(port.name) << " ;\n";
    out << "        pg:group " << GroupUri(group) << " ;\n";
    out << "        lv2:designation " << (left ? "pg:left" : "pg:right");
    if (&group == &kSideChainInput) out << " ;\n        lv2:portProperty lv2:isSideChain";
    out << "\n    ]";
}

void WriteAudioGroup(std::ostream& out, const AudioGroup& group) {
    out << GroupUri(group) << "\n    a " << (group.input ? "pg:InputGroup" : "pg:OutputGroup")
        << ", pg:StereoGroup ;\n";
    out << "    lv2:symbol " << Quoted(group.symbol) << " ;\n";
    out << "    rdfs:label " << Quoted(group.label);
    if (&group == &kSideChainInput) out << " ;\n    pg:sideChainOf " << GroupUri(kMainInput);
    out << " .\n\n";
}

std::string PluginTurtle(Velqar& plug, const std::vector<std::string>& symbols) {
    // Checks that the wrapper's layout places the audio, enable, latency and meter ports at the
    // offsets this writer uses. A mismatch throws before anything is built, and main then writes
    // no file.
    const iplug::Lv2PortLayout layout{plug.NParams(), lv2::kNumMeterPorts};
    // kLatency must be the last entry of kFixedPorts.
    static_assert(lv2::kFixedPorts.size() == lv2::kLatency + 1);
    if (layout.InputLeft() != layout.nParams + lv2::kInputLeft ||
        layout.Enable() != layout.nParams + lv2::kEnable ||
        layout.Latency() != layout.nParams + lv2::kLatency || layout.FirstMeter() != layout.nParams + 8)
        throw std::runtime_error("the fixed ports are not where the wrapper has them");
    std::ostringstream out;
    out << kPrefixes;
    // The three port groups are declared before the plug-in that refers to them.
    for (const AudioGroup* group : {&kMainInput, &kSideChainInput, &kMainOutput})
        WriteAudioGroup(out, *group);
    // The inline display's terms have no vocabulary installed with LV2: their classes are stated here,
    // so that validators know them for a feature and an interface.
    out << "idpy:queue_draw a lv2:Feature .\nidpy:in_gui a lv2:Feature .\nidpy:interface a lv2:ExtensionData .\n\n";
    out << Uri(lv2::kPluginUri) << "\n    a lv2:Plugin, lv2:EQPlugin, doap:Project ;\n";
    out << "    doap:name " << Quoted(plug.GetPluginName()) << " ;\n";
    out << "    rdfs:comment " << Quoted(lv2::kDescription) << " ;\n";
    out << "    doap:license " << Uri(lv2::kLicenseUri) << " ;\n";
    out << "    doap:maintainer [\n        a foaf:Organization ;\n        foaf:name "
        << Quoted(plug.GetMfrName()) << "\n    ] ;\n";
    out << "    pg:mainInput " << GroupUri(kMainInput) << " ;\n";
    out << "    pg:mainOutput " << GroupUri(kMainOutput) << " ;\n";
    const int version = plug.GetPluginVersion();
    // Bits 8 to 15 of the version become the minor version and bits 0 to 7 the micro version. For
    // 0x010203 that gives 2 and 3, and the higher bits are not written.
    out << "    lv2:minorVersion " << ((version >> 8) & 0xFF) << " ;\n";
    out << "    lv2:microVersion " << (version & 0xFF) << " ;\n";
    out << "    lv2:optionalFeature lv2:hardRTCapable, urid:map, log:log, opts:options ;\n";
    // The EQ curve in the host's own window (Ardour's mixer strip and generic window): features and
    // an interface that a host without them never asks for.
    out << "    lv2:optionalFeature idpy:queue_draw, idpy:in_gui ;\n";
    out << "    opts:supportedOption bufsz:maxBlockLength, bufsz:nominalBlockLength ;\n";
    out << "    lv2:extensionData state:interface, idpy:interface ;\n";
    out << "    ui:ui " << Uri(lv2::kUiUri) << " ;\n";
    out << "    lv2:port\n";
    // Port index i is parameter index i. The symbol list must hold an entry for each of the
    // NParams parameters.
    for (int i = 0; i < plug.NParams(); ++i) {
        WriteParameterPort(out, *plug.ParamAt(i), i, symbols[static_cast<std::size_t>(i)]);
        out << ",\n";
    }
    WriteAudioPort(out, layout, lv2::kInputLeft, kMainInput, true);
    out << ",\n";
    WriteAudioPort(out, layout, lv2::kInputRight, kMainInput, false);
    out << ",\n";
    WriteAudioPort(out, layout, lv2::kSideChainLeft, kSideChainInput, true);
    out << ",\n";
    WriteAudioPort(out, layout, lv2::kSideChainRight, kSideChainInput, false);
    out << ",\n";
    WriteAudioPort(out, layout, lv2::kOutputLeft, kMainOutput, true);
    out << ",\n";
    WriteAudioPort(out, layout, lv2::kOutputRight, kMainOutput, false);
    out << ",\n";
    // The enable and latency ports have fixed properties, so they are written inline rather than
    // through WriteParameterPort.
    const lv2::FixedPort& enable = lv2::kFixedPorts[lv2::kEnable];
    const lv2::FixedPort& latency = lv2::kFixedPorts[lv2::kLatency];
    out << "    [\n        a lv2:InputPort, lv2:ControlPort ;\n        lv2:index " << layout.Enable()
        << " ;\n        lv2:symbol " << Quoted(enable.symbol) << " ;\n        lv2:name "
        << Quoted(enable.name)
        << " ;\n"
           "        lv2:designation lv2:enabled ;\n        lv2:portProperty lv2:toggled ;\n"
           "        lv2:default 1 ;\n        lv2:minimum 0 ;\n        lv2:maximum 1\n    ],\n";
    out << "    [\n        a lv2:OutputPort, lv2:ControlPort ;\n        lv2:index " << layout.Latency()
        << " ;\n        lv2:symbol " << Quoted(latency.symbol) << " ;\n        lv2:name "
        << Quoted(latency.name)
        << " ;\n"
           "        lv2:designation lv2:latency ;\n"
           "        lv2:portProperty lv2:reportsLatency, lv2:integer, pprop:notOnGUI ;\n"
           "        lv2:minimum 0 ;\n        lv2:maximum 65536 ;\n        units:unit units:frame\n    ]";
    // The latency port closes without a comma, so each meter port writes its own leading ",\n".
    // Meter m takes index FirstMeter() + m.
    for (int m = 0; m < lv2::kNumMeterPorts; ++m) {
        const lv2::MeterPort& meter = lv2::kMeterPorts[static_cast<std::size_t>(m)];
        out << ",\n    [\n        a lv2:OutputPort, lv2:ControlPort ;\n        lv2:index " << layout.FirstMeter() + m
            << " ;\n        lv2:symbol " << Quoted(meter.symbol) << " ;\n        lv2:name " << Quoted(meter.name)
            << " ;\n        lv2:minimum " << Number(meter.minimum) << " ;\n        lv2:maximum "
            << Number(meter.maximum) << " ;\n        units:unit units:db\n    ]";
    }
    // The " ." ends the plug-in subject after its last port.
    out << " .\n\n";

    // The editor: embedded in the host's window, reaching the plug-in through instance-access.
    out << Uri(lv2::kUiUri) << "\n    a ui:X11UI ;\n";
    // The binary is named relative to the bundle folder, the same way the manifest names it.
    out << "    ui:binary <" << lv2::kBinaryName << "> ;\n";
    out << "    lv2:requiredFeature <http://lv2plug.in/ns/ext/instance-access> ;\n";
    out << "    lv2:requiredFeature ui:parent, ui:idleInterface ;\n";
    out << "    lv2:optionalFeature ui:resize, ui:touch, opts:options, urid:map ;\n";
    out << "    lv2:extensionData ui:idleInterface, ui:resize .\n";

    // How the units of the ports read: the facts of the LV2 units vocabulary, stated here as well,
    // since hosts show a value with its unit only when they find them, and the vocabulary's own
    // bundle is not installed everywhere (it comes with the LV2 development files).
    struct UnitText {
        const char* unit;
        const char* label;
        const char* render;
        const char* symbol;
    };
    // Each entry gives a unit's label, printf-style render pattern and symbol, covering every unit
    // UnitOf can return plus units:frame for the latency port.
    static constexpr UnitText kUnits[] = {
        {"units:hz", "hertz", "%f Hz", "Hz"},          {"units:khz", "kilohertz", "%f kHz", "kHz"},
        {"units:db", "decibels", "%f dB", "dB"},       {"units:ms", "milliseconds", "%f ms", "ms"},
        {"units:s", "seconds", "%f s", "s"},           {"units:pc", "percent", "%f%%", "%"},
        {"units:frame", "audio frames", "%f frames", "frames"},
    };
    for (const UnitText& unit : kUnits) {
        out << "\n" << unit.unit << "\n    a units:Unit ;\n    rdfs:label " << Quoted(unit.label)
            << " ;\n    units:render " << Quoted(unit.render) << " ;\n    units:symbol " << Quoted(unit.symbol)
            << " .\n";
    }
    return out.str();
}

/// The factory presets' URIs, one per name, from the name's symbol.
std::vector<std::string> PresetUris(const std::vector<std::string>& names) {
    std::vector<std::string> uris;
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string uri = std::string(lv2::kPluginUri) + "#preset_" + lv2::PortSymbol(names[i]);
        if (!seen.insert(uri).second) throw std::runtime_error("two factory presets share the URI " + uri);
        uris.push_back(std::move(uri));
    }
    return uris;
}

// Recalls each factory preset in turn on the live instance and reads the values back, which leaves
// the instance holding the last preset. A preset that cannot be recalled throws.
std::string PresetsTurtle(Velqar& plug, const std::vector<std::string>& symbols,
                          const std::vector<std::string>& names, const std::vector<std::string>& uris) {
    std::ostringstream out;
    out << kPrefixes;
    for (std::size_t p = 0; p < names.size(); ++p) {
        // The values the preset's recall gives: the preset parameters change, the others stay.
        if (!plug.RecallFactoryPreset(static_cast<int>(p)))
            throw std::runtime_error("the factory preset " + names[p] + " could not be recalled");
        out << Uri(uris[p]) << "\n    a pset:Preset ;\n    lv2:appliesTo " << Uri(lv2::kPluginUri) << " ;\n";
        out << "    rdfs:label " << Quoted(names[p]) << " ;\n    lv2:port";
        bool first = true;
        // Only the rows of the preset parameter table are written, and rows whose index has no
        // parameter are skipped. The symbol is looked up by the parameter's own index.
        for (const PresetParamRow& row : PresetParamRows()) {
            const iplug::IParam* param = plug.ParamAt(row.index);
            if (param == nullptr) continue;
            out << (first ? "\n" : ",\n") << "        [ lv2:symbol " << Quoted(symbols[static_cast<std::size_t>(row.index)])
                << " ; pset:value " << PortValue(static_cast<float>(param->Value())) << " ]";
            first = false;
        }
        out << " .\n\n";
    }
    return out.str();
}

// Lists the plug-in, its UI and every preset, each pointing at the file that holds its details.
// These file names must match the ones main writes.
std::string ManifestTurtle(const std::vector<std::string>& names, const std::vector<std::string>& uris) {
    std::ostringstream out;
    out << kPrefixes;
    out << Uri(lv2::kPluginUri) << "\n    a lv2:Plugin ;\n    lv2:binary <" << lv2::kBinaryName
        << "> ;\n    rdfs:seeAlso <Velqar.ttl> .\n\n";
    out << Uri(lv2::kUiUri) << "\n    a ui:X11UI ;\n    ui:binary <" << lv2::kBinaryName
        << "> ;\n    rdfs:seeAlso <Velqar.ttl> .\n\n";
    for (std::size_t p = 0; p < names.size(); ++p) {
        out << Uri(uris[p]) << "\n    a pset:Preset ;\n    lv2:appliesTo " << Uri(lv2::kPluginUri)
            << " ;\n    rdfs:label " << Quoted(names[p]) << " ;\n    rdfs:seeAlso <presets.ttl> .\n\n";
    }
    return out.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    // Writes to a ".part" file and then renames it over the target, replacing any existing file. A
    // failed write throws before the rename, so the target keeps its old contents.
    const std::filesystem::path partial = path.string() + ".part";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << text;
        // The flush result shows whether the write succeeded. The stream closes at the end of this
        // block, before the rename.
        if (!file.flush()) throw std::runtime_error("could not write " + partial.string());
    }
    std::filesystem::rename(partial, path);
}

} // namespace

int main(int argc, char** argv) {
    // Exit code 2 means a usage error and 1 means any failure caught below.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <bundle folder>\n", argv[0]);
        return 2;
    }
    try {
        auto plug = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::LV2, nullptr});
        if (!plug) throw std::runtime_error("the plug-in could not be created");
        std::vector<std::string> paramNames;
        // Symbols are derived from the parameter names in index order, matching the port indices.
        for (int i = 0; i < plug->NParams(); ++i) paramNames.push_back(plug->ParamAt(i)->GetName());
        const std::vector<std::string> symbols = lv2::ParameterSymbols(paramNames);
        const std::vector<std::string> presetNames = plug->FactoryPresetNames();
        const std::vector<std::string> presetUris = PresetUris(presetNames);

        // Everything is made before anything is written.
        const std::string plugin = PluginTurtle(*plug, symbols);
        const std::string presets = PresetsTurtle(*plug, symbols, presetNames, presetUris);
        const std::string manifest = ManifestTurtle(presetNames, presetUris);
        const std::filesystem::path folder(argv[1]);
        // The folder is created only after all three texts have been built.
        std::filesystem::create_directories(folder);
        // The files are written one after another, so a failure on a later file leaves the earlier
        // ones already replaced.
        WriteFile(folder / "Velqar.ttl", plugin);
        WriteFile(folder / "presets.ttl", presets);
        WriteFile(folder / "manifest.ttl", manifest);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velqar-lv2-ttl: %s\n", e.what());
        return 1;
    }
    return 0;
}
