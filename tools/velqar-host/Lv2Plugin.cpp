/*
 * Loads one LV2 bundle through lilv and drives its plug-in as a host does. Load reads the
 * plug-in's ports and sorts them into main and side-chain audio, parameter controls, the
 * lv2:enabled bypass port, and latency and gain-reduction outputs; it also collects the factory
 * presets, sorted by label. Each control port has two values: mHost, atomics written by settings,
 * presets, state and the editor, and mControls, the memory the plug-in's ports are connected to.
 * RunOnce copies mHost into mControls under mRunLock before each run, and outputs such as latency
 * are read back from mControls. Setup must come before SetActive, Process, presets, state or the
 * editor, because it creates the instance and connects every port; a later Setup replaces the
 * instance.
 */
#include "tools/velqar-host/Lv2Plugin.h"

#include "core/StateDiagnosis.h"

#include "tools/velqar-host/HostSettings.h"
#include "tools/velqar-host/ParamText.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>

namespace vhost {

namespace {

constexpr const char* kRdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
// The capacity is counted in bytes, but Setup allocates the buffer as 1024 64-bit words, which
// keeps the atom header 8-byte aligned.
constexpr std::size_t kAtomCapacity = 8192; // bytes of an atom port's buffer

// The stream's default precision gives six significant digits: 0.123456789 shows as "0.123457" and
// 1234567 as "1.23457e+06".
std::string Number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Only ASCII letters are lowered, so the bytes of UTF-8 names pass through unchanged.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// A node lilv hands over to its caller, freed when it goes.
struct NodeDeleter {
    void operator()(LilvNode* n) const { lilv_node_free(n); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;
struct NodesDeleter {
    void operator()(LilvNodes* n) const { lilv_nodes_free(n); }
};
using Nodes = std::unique_ptr<LilvNodes, NodesDeleter>;

// A null node, or a node with no string form, gives an empty text.
std::string Text(const LilvNode* n) {
    if (n == nullptr) return {};
    const char* s = lilv_node_as_string(n);
    return s ? s : "";
}

// The short text a host shows for one of the units of the LV2 units vocabulary.
std::string UnitSymbol(const std::string& uri) {
    // A unit URI missing from this table gives an empty text, and Load then reads the unit's own
    // units:symbol instead.
    static const std::map<std::string, std::string> symbols = {
        {LV2_UNITS__hz, "Hz"},        {LV2_UNITS__khz, "kHz"},
        {LV2_UNITS__mhz, "MHz"},      {LV2_UNITS__db, "dB"},
        {LV2_UNITS__ms, "ms"},        {LV2_UNITS__s, "s"},
        {LV2_UNITS__pc, "%"},         {LV2_UNITS__bpm, "BPM"},
        {LV2_UNITS__cent, "ct"},      {LV2_UNITS__semitone12TET, "semi"},
        {LV2_UNITS__oct, "oct"},      {LV2_UNITS__degree, "deg"},
        {LV2_UNITS__frame, "frames"}, {LV2_UNITS__min, "min"}};
    const auto it = symbols.find(uri);
    return it == symbols.end() ? std::string() : it->second;
}

} // namespace

// ---- the host side of the plug-in: lilv's world and the features offered -------------------------

struct Lv2Instance::World {
    // The instance is freed before the preset nodes and the world, in the destructor's order,
    // since lilv's objects refer to the world.
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;

    // urid:map and urid:unmap (the plug-in and its UI may map on different threads)
    std::mutex idsLock;
    // ids and uris are inverse tables: uris[id - 1] is the URI of id. Ids start at 1 because 0
    // stands for no URID.
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
    LV2_URID_Map map{this, &World::Map};
    LV2_URID_Unmap unmap{this, &World::Unmap};
    // log:log
    LV2_Log_Log log{this, &World::LogPrintf, &World::LogVprintf};
    // The features the UI shares with the plug-in.
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature unmapFeature{LV2_URID__unmap, &unmap};
    LV2_Feature logFeature{LV2_LOG__log, &log};
    // options:options
    float sampleRate = 0.0f;
    std::int32_t minBlock = 1, maxBlock = 0, nominalBlock = 0;
    std::vector<LV2_Options_Option> options;

    std::vector<LV2_Feature> featureData;
    std::vector<const LV2_Feature*> features; // null-terminated

    struct Preset {
        std::string label;
        Node uri;
    };
    std::vector<Preset> presets;

    World() : world(lilv_world_new()) {}
    ~World() {
        if (instance != nullptr) lilv_instance_free(instance);
        presets.clear();
        lilv_world_free(world);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The first new URI gets 1, the next 2, and a URI asked for again gets its old id; the lock
    // covers both tables because the UI may map on another thread.
    LV2_URID Id(const std::string& uri) {
        const std::lock_guard<std::mutex> lock(idsLock);
        const auto it = ids.find(uri);
        if (it != ids.end()) return it->second;
        uris.push_back(uri);
        const auto id = static_cast<LV2_URID>(uris.size());
        ids.emplace(uri, id);
        return id;
    }
    static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri) {
        return uri != nullptr ? static_cast<World*>(handle)->Id(uri) : 0;
    }
    // Ids outside 1..size, 0 among them, give null.
    static const char* Unmap(LV2_URID_Unmap_Handle handle, LV2_URID id) {
        auto* self = static_cast<World*>(handle);
        const std::lock_guard<std::mutex> lock(self->idsLock);
        return id >= 1 && id <= self->uris.size() ? self->uris[id - 1].c_str() : nullptr;
    }
    // velqar-host's errors are its own one line: what the plug-in logs (a refused state among it)
    // is taken and not shown.
    static int LogVprintf(LV2_Log_Handle, LV2_URID, const char* format, va_list args) {
        // The message is formatted into a local buffer only so that the plug-in gets the count it
        // expects; the text is dropped.
        char text[1024];
        return std::vsnprintf(text, sizeof text, format, args);
    }
    static int LogPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
        va_list args;
        va_start(args, format);
        const int n = LogVprintf(handle, type, format, args);
        va_end(args);
        return n;
    }

    // The features velqar-host offers, for a rate and a block size.
    void MakeFeatures(double rate, int block) {
        // The options point at fields of this World, and featureData points at options. Rebuilding
        // them leaves earlier pointers stale, which is why Setup frees the old instance before it
        // calls this. World lives behind a unique_ptr, so these addresses stay put.
        sampleRate = static_cast<float>(rate);
        maxBlock = nominalBlock = block;
        const LV2_URID intType = Id(LV2_ATOM__Int), floatType = Id(LV2_ATOM__Float);
        options = {
            {LV2_OPTIONS_INSTANCE, 0, Id(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &sampleRate},
            {LV2_OPTIONS_INSTANCE, 0, Id(LV2_BUF_SIZE__minBlockLength), sizeof(std::int32_t), intType,
             &minBlock},
            {LV2_OPTIONS_INSTANCE, 0, Id(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t), intType,
             &maxBlock},
            {LV2_OPTIONS_INSTANCE, 0, Id(LV2_BUF_SIZE__nominalBlockLength), sizeof(std::int32_t), intType,
             &nominalBlock},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        featureData = {{LV2_URID__map, &map},
                       {LV2_URID__unmap, &unmap},
                       {LV2_LOG__log, &log},
                       {LV2_OPTIONS__options, options.data()},
                       {LV2_BUF_SIZE__boundedBlockLength, nullptr}};
        features.clear();
        for (const LV2_Feature& f : featureData) features.push_back(&f);
        features.push_back(nullptr);
    }
};

// An empty list passes. Otherwise every required URI must appear in the table with its flag set
// for this user, and the first one missing is named in error.
bool OffersLv2Features(const std::vector<std::string>& required, Lv2FeatureUser user, std::string& error) {
    struct Offered {
        const char* uri;
        bool plugin, ui;
    };
    // What the host hands over (the plug-in's features the UI shares, the editor's own besides), and
    // what only describes the plug-in itself.
    static constexpr Offered kOffered[] = {
        {LV2_URID__map, true, true},
        {LV2_URID__unmap, true, true},
        {LV2_LOG__log, true, true},
        {LV2_OPTIONS__options, true, true},
        {LV2_BUF_SIZE__boundedBlockLength, true, false},
        {LV2_CORE__hardRTCapable, true, false},
        {LV2_CORE__inPlaceBroken, true, false},
        {LV2_CORE__isLive, true, false},
        {LV2_STATE__threadSafeRestore, true, false},
        {LV2_UI__parent, false, true},
        {LV2_INSTANCE_ACCESS_URI, false, true},
        {LV2_UI__resize, false, true},
        {LV2_UI__touch, false, true},
        {LV2_UI__idleInterface, false, true},
    };
    for (const std::string& feature : required) {
        const bool offered = std::any_of(std::begin(kOffered), std::end(kOffered), [&](const Offered& o) {
            return feature == o.uri && (user == Lv2FeatureUser::Plugin ? o.plugin : o.ui);
        });
        if (!offered) {
            error = std::string(user == Lv2FeatureUser::Plugin ? "the plug-in" : "the plug-in's editor") +
                    " needs the host feature <" + feature + ">, which velqar-host does not offer";
            return false;
        }
    }
    return true;
}

// A path that is not a directory is never a bundle.
bool IsLv2Bundle(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return false;
    // A folder named NAME.lv2 is taken as one, so that a broken bundle is told as such.
    fs::path folder(path);
    // A path with a trailing slash has no filename: "/abs/x.lv2/" becomes "/abs/x.lv2" so that its
    // extension can be read.
    if (!folder.has_filename()) folder = folder.parent_path();
    // Load also demands manifest.ttl, so a ".lv2" folder without one is reported there as not an
    // LV2 bundle rather than passed over.
    return folder.extension() == ".lv2" || fs::is_regular_file(folder / "manifest.ttl", ec);
}

Lv2Instance::Lv2Instance(Token) : mWorld(std::make_unique<World>()) {}

// Deactivation must come before World's destructor frees the instance.
Lv2Instance::~Lv2Instance() {
    if (mActive && mWorld->instance != nullptr) lilv_instance_deactivate(mWorld->instance);
}

std::unique_ptr<Lv2Instance> Lv2Instance::Load(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code exists;
    if (!IsLv2Bundle(path) || !fs::is_regular_file(fs::path(path) / "manifest.ttl", exists)) {
        error = "'" + path + "' is not an LV2 bundle (no manifest.ttl)";
        return nullptr;
    }
    auto inst = std::make_unique<Lv2Instance>(Token{});
    World& w = *inst->mWorld;
    std::error_code ec;
    // lilv gives a directory bundle's URI with a trailing slash; the directory gets one too, so
    // the text comparison below can match it.
    std::string dir = fs::absolute(path, ec).lexically_normal().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    inst->mBundlePath = dir;
    // The bundle alone, with the system's copy of the LV2 vocabulary where it is installed.
    lilv_world_load_specifications(w.world);
    Node bundle(lilv_new_file_uri(w.world, nullptr, dir.c_str()));
    lilv_world_load_bundle(w.world, bundle.get());

    // Only this bundle was loaded, but the comparison still restricts the pick to plug-ins whose
    // bundle is this one. With several, the first that lilv lists is taken.
    const LilvPlugins* plugins = lilv_world_get_all_plugins(w.world);
    LILV_FOREACH(plugins, i, plugins) {
        const LilvPlugin* p = lilv_plugins_get(plugins, i);
        if (Text(lilv_plugin_get_bundle_uri(p)) == Text(bundle.get())) {
            w.plugin = p;
            break;
        }
    }
    if (w.plugin == nullptr) {
        error = "'" + path + "' holds no LV2 plug-in";
        return nullptr;
    }
    inst->mUri = Text(lilv_plugin_get_uri(w.plugin));
    Node name(lilv_plugin_get_name(w.plugin));
    inst->mName = Text(name.get());
    // The name is read before verify, so it is set even when the description is incomplete.
    if (!lilv_plugin_verify(w.plugin)) {
        error = "the plug-in in '" + path + "' is not described completely (no binary, name or ports)";
        return nullptr;
    }
    Nodes required(lilv_plugin_get_required_features(w.plugin));
    std::vector<std::string> features;
    LILV_FOREACH(nodes, i, required.get()) features.push_back(Text(lilv_nodes_get(required.get(), i)));
    if (!OffersLv2Features(features, Lv2FeatureUser::Plugin, error)) return nullptr;

    Node audioClass(lilv_new_uri(w.world, LV2_CORE__AudioPort));
    Node controlClass(lilv_new_uri(w.world, LV2_CORE__ControlPort));
    Node inputClass(lilv_new_uri(w.world, LV2_CORE__InputPort));
    Node atomClass(lilv_new_uri(w.world, LV2_ATOM__AtomPort));
    Node sideChain(lilv_new_uri(w.world, LV2_CORE_PREFIX "isSideChain"));
    Node optional(lilv_new_uri(w.world, LV2_CORE__connectionOptional));
    Node integer(lilv_new_uri(w.world, LV2_CORE__integer));
    Node toggled(lilv_new_uri(w.world, LV2_CORE__toggled));
    Node enumeration(lilv_new_uri(w.world, LV2_CORE__enumeration));
    Node unitPredicate(lilv_new_uri(w.world, LV2_UNITS__unit));
    Node unitSymbol(lilv_new_uri(w.world, LV2_UNITS__symbol));
    Node enabled(lilv_new_uri(w.world, LV2_CORE__enabled));
    Node latency(lilv_new_uri(w.world, LV2_CORE__latency));
    Node reportsLatency(lilv_new_uri(w.world, LV2_CORE__reportsLatency));
    Node designation(lilv_new_uri(w.world, LV2_CORE__designation));

    // lilv writes NaN where a port gives no minimum, maximum or default; the lines below replace
    // those.
    const std::uint32_t count = lilv_plugin_get_num_ports(w.plugin);
    std::vector<float> mins(count), maxs(count), defs(count);
    lilv_plugin_get_port_ranges_float(w.plugin, mins.data(), maxs.data(), defs.data());
    for (std::uint32_t i = 0; i < count; ++i) {
        const LilvPort* lp = lilv_plugin_get_port_by_index(w.plugin, i);
        Port p;
        p.index = static_cast<int>(i);
        p.symbol = Text(lilv_port_get_symbol(w.plugin, lp));
        Node portName(lilv_port_get_name(w.plugin, lp));
        p.name = Text(portName.get());
        p.input = lilv_port_is_a(w.plugin, lp, inputClass.get());
        p.audio = lilv_port_is_a(w.plugin, lp, audioClass.get());
        p.control = lilv_port_is_a(w.plugin, lp, controlClass.get());
        p.atom = lilv_port_is_a(w.plugin, lp, atomClass.get());
        p.sideChain = lilv_port_has_property(w.plugin, lp, sideChain.get());
        p.integer = lilv_port_has_property(w.plugin, lp, integer.get());
        p.toggled = lilv_port_has_property(w.plugin, lp, toggled.get());
        p.enumeration = lilv_port_has_property(w.plugin, lp, enumeration.get());
        // A port of another kind is accepted only when its connection is optional; Setup then
        // connects it to null.
        if (!p.audio && !p.control && !p.atom && !lilv_port_has_property(w.plugin, lp, optional.get())) {
            error = "the plug-in's port '" + p.symbol + "' is of a kind velqar-host does not connect";
            return nullptr;
        }
        // A toggle with no range or default becomes 0..1 with default 0; any other port without a
        // maximum gets a zero-width range at its minimum.
        p.min = std::isnan(mins[i]) ? 0.0f : mins[i];
        p.max = std::isnan(maxs[i]) ? (p.toggled ? 1.0f : p.min) : maxs[i];
        p.def = std::isnan(defs[i]) ? p.min : defs[i];
        // Only the first unit is used: a known URI maps to its short symbol, and any other unit's
        // units:symbol is looked up in the world.
        if (Nodes units{lilv_port_get_value(w.plugin, lp, unitPredicate.get())};
            units && lilv_nodes_size(units.get()) > 0) {
            const LilvNode* unit = lilv_nodes_get_first(units.get());
            p.units = lilv_node_is_uri(unit) ? UnitSymbol(Text(unit)) : std::string();
            if (p.units.empty()) {
                Node symbol(lilv_world_get(w.world, unit, unitSymbol.get(), nullptr));
                p.units = Text(symbol.get());
            }
        }
        if (LilvScalePoints* points = lilv_port_get_scale_points(w.plugin, lp)) {
            LILV_FOREACH(scale_points, j, points) {
                const LilvScalePoint* sp = lilv_scale_points_get(points, j);
                p.scalePoints.emplace_back(lilv_node_as_float(lilv_scale_point_get_value(sp)),
                                           Text(lilv_scale_point_get_label(sp)));
            }
            lilv_scale_points_free(points);
            // Scale points are kept sorted by value.
            std::sort(p.scalePoints.begin(), p.scalePoints.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        const auto designated = [&](const LilvNode* what) {
            Nodes d{lilv_port_get_value(w.plugin, lp, designation.get())};
            if (!d) return false;
            LILV_FOREACH(nodes, j, d.get())
            if (lilv_node_equals(lilv_nodes_get(d.get(), j), what)) return true;
            return false;
        };

        // Audio inputs flagged as side chain go to mSideIn and other inputs to mMainIn; every
        // audio output counts as a main output.
        if (p.audio) {
            (p.input ? (p.sideChain ? inst->mSideIn : inst->mMainIn) : inst->mMainOut).push_back(p.index);
        } else if (p.control && p.input) {
            // The lv2:enabled port is the host's bypass and never becomes a parameter.
            if (designated(enabled.get())) {
                inst->mEnablePort = p.index;
            } else {
                ParamDescription d;
                // A parameter's ID is its port index, so ParamPort looks the port up directly and
                // mParams follows port order.
                d.id = static_cast<ParamID>(p.index);
                d.title = p.name;
                d.units = p.units;
                // A port takes whole steps when it is a switch or takes whole numbers. A continuous
                // port's pprop:rangeSteps is the step of a host's wheel or arrow keys, not a limit on
                // the values it takes: it stays continuous.
                if (p.toggled)
                    d.stepCount = 1;
                else if (p.integer || p.enumeration)
                    d.stepCount = std::max(0, static_cast<int>(std::lround(p.max - p.min)));
                // A port from -12 to 12 with default 0 gives 0.5; a zero-width range gives 0.
                d.defaultNormalized = p.max != p.min ? (p.def - p.min) / (p.max - p.min) : 0.0;
                inst->mParams.push_back(d);
            }
        } else if (p.control) {
            // Among output controls, a latency designation or reportsLatency picks the latency
            // port. Any name containing "gain reduction" in any case, such as "Gain Reduction L",
            // adds a metering port. Other outputs are connected but never read.
            if (designated(latency.get()) || lilv_port_has_property(w.plugin, lp, reportsLatency.get()))
                inst->mLatencyPort = p.index;
            else if (Lower(p.name).find("gain reduction") != std::string::npos)
                inst->mGainReductionPorts.push_back(p.index);
        }
        inst->mPorts.push_back(std::move(p));
    }
    // Side-chain inputs alone do not count as an audio input.
    if (inst->mMainIn.empty() || inst->mMainOut.empty()) {
        error = "the plug-in in '" + path + "' has no audio input or output";
        return nullptr;
    }
    // Until SetArrangements narrows them, every main input, side-chain input and output port is in
    // use.
    inst->mMainChannels = static_cast<int>(inst->mMainIn.size());
    inst->mSideChainChannels = static_cast<int>(inst->mSideIn.size());
    inst->mOutputChannels = static_cast<int>(inst->mMainOut.size());
    // Both value sets start at each control port's default; mControls is sized once here and never
    // resized, so the addresses Setup connects stay valid.
    inst->mControls.assign(count, 0.0f);
    inst->mHost = std::make_unique<std::atomic<float>[]>(count);
    for (const Port& p : inst->mPorts) {
        if (!p.control) continue;
        inst->mControls[static_cast<std::size_t>(p.index)] = p.def;
        inst->mHost[static_cast<std::size_t>(p.index)].store(p.def);
        // The enable port is an input as well, so RunOnce copies the host's bypass into it like
        // any other control.
        if (p.input) inst->mControlInputs.push_back(p.index);
    }

    // The presets, each with its label (the factory program's name).
    Node presetClass(lilv_new_uri(w.world, LV2_PRESETS__Preset));
    Node label(lilv_new_uri(w.world, kRdfsLabel));
    Nodes related(lilv_plugin_get_related(w.plugin, presetClass.get()));
    LILV_FOREACH(nodes, i, related.get()) {
        const LilvNode* preset = lilv_nodes_get(related.get(), i);
        // The preset's own data is loaded so that its label can be read.
        lilv_world_load_resource(w.world, preset);
        Node text(lilv_world_get(w.world, preset, label.get(), nullptr));
        // The node is duplicated because the related list is freed when this function returns.
        w.presets.push_back({Text(text.get()), Node(lilv_node_duplicate(preset))});
    }
    // LV2 gives presets no order: listed by label, as LV2 hosts list them in their menus.
    std::stable_sort(w.presets.begin(), w.presets.end(),
                     [](const World::Preset& a, const World::Preset& b) { return a.label < b.label; });
    return inst;
}

// ---- parameters ----------------------------------------------------------------------------------

const Lv2Instance::Port* Lv2Instance::ParamPort(ParamID id) const {
    // The ID is a port index, so any port in range, parameter or not, is found.
    return id < mPorts.size() ? &mPorts[id] : nullptr;
}

const ParamDescription* Lv2Instance::FindParam(const std::string& title) const {
    for (const ParamDescription& p : mParams)
        if (p.title == title) return &p;
    return nullptr;
}

double Lv2Instance::Minimum(ParamID id) const {
    const Port* p = ParamPort(id);
    return p ? p->min : 0.0;
}

double Lv2Instance::Maximum(ParamID id) const {
    const Port* p = ParamPort(id);
    return p ? p->max : 1.0;
}

double Lv2Instance::PortValue(ParamID id) const {
    // Gives the host-side value, not the one the plug-in last ran with; IDs past the port count
    // read 0.
    return id < mControls.size() ? mHost[id].load() : 0.0;
}

std::string Lv2Instance::ValueText(ParamID id, double normalized) const {
    const Port* p = ParamPort(id);
    if (p == nullptr) return {};
    // For a stepped port the value is snapped to the nearest step: on 0..7 with 7 steps, 0.5
    // rounds 3.5 to step 4, which gives 4. A scale point within a relative 1e-6 of it shows its
    // label; otherwise the number is shown.
    double plain = p->min + normalized * (p->max - p->min);
    const ParamDescription* d = nullptr;
    for (const ParamDescription& q : mParams)
        if (q.id == id) d = &q;
    if (d != nullptr && d->stepCount > 0)
        plain = p->min + std::round(normalized * d->stepCount) * (p->max - p->min) / d->stepCount;
    for (const auto& [value, text] : p->scalePoints)
        if (std::fabs(value - plain) <= 1e-6 * std::max(1.0, std::fabs(plain))) return text;
    return Number(plain);
}

std::optional<float> Lv2Instance::ScalePointValue(const Port& p, const std::string& label) const {
    for (const auto& [value, text] : p.scalePoints)
        if (text == label) return value;
    return std::nullopt;
}

// A scale point's label is tried first, then a decimal number, which is checked against the port's
// range and its step count. The plain value is stored and the plug-in sees it at the next RunOnce.
bool Lv2Instance::ApplySetting(const std::string& assignment, std::string& error) {
    std::string name, value;
    if (!SplitSetting(assignment, name, value, error)) return false;
    const ParamDescription* param = FindParam(name);
    // The bypass name counts only when no parameter carries that title and the plug-in has an
    // enable port.
    if (param == nullptr && name == kHostBypass && CanBypass()) {
        // The host's own bypass: the lv2:enabled port is 0 while bypassed.
        bool on = false;
        if (!ReadHostBypass(name, value, on, error)) return false;
        mHost[static_cast<std::size_t>(mEnablePort)].store(on ? 0.0f : 1.0f);
        return true;
    }
    if (param == nullptr) {
        error = "unknown parameter '" + name + "'";
        return false;
    }
    // param->id is a port index, so it indexes mPorts directly.
    const Port& port = mPorts[param->id];
    double plain = 0.0;
    // A label of a scale point means its value, also where the labels are numbers.
    if (const auto point = ScalePointValue(port, value)) {
        plain = *point;
    } else if (ParseDecimal(value, plain)) {
        if (!CheckPlainSetting(value, name, plain, port.min, port.max, param->stepCount, error)) return false;
    } else {
        error = "invalid value '" + value + "' for '" + name + "'";
        return false;
    }
    mHost[param->id].store(static_cast<float>(plain));
    return true;
}

// ---- presets -------------------------------------------------------------------------------------

std::vector<std::string> Lv2Instance::ProgramNames() const {
    std::vector<std::string> names;
    for (const World::Preset& p : mWorld->presets) names.push_back(p.label);
    return names;
}

bool Lv2Instance::ApplyProgram(const std::string& name, std::string& error) {
    // FindPreset's index runs over ProgramNames, which lists the presets in the order of
    // mWorld->presets.
    const long found = FindPreset(ProgramNames(), name, error);
    if (found < 0) return false;
    // Presets need the instance, which only Setup creates.
    if (mWorld->instance == nullptr) {
        error = "the plug-in is not set up for the preset '" + name + "'";
        return false;
    }
    const World::Preset& preset = mWorld->presets[static_cast<std::size_t>(found)];
    LilvState* state = lilv_state_new_from_world(mWorld->world, &mWorld->map, preset.uri.get());
    if (state == nullptr) {
        error = "the preset '" + name + "' cannot be read";
        return false;
    }
    // Port values are written to the host's ports, as a host does; run() applies them.
    struct Target {
        Lv2Instance* self;
        bool ok = true;
    } target{this};
    // The lambda captures nothing, so it converts to the plain function pointer lilv expects; its
    // context comes through data.
    const auto setPort = [](const char* symbol, void* data, const void* value, std::uint32_t size,
                            std::uint32_t type) {
        auto* t = static_cast<Target*>(data);
        World& w = *t->self->mWorld;
        double v = 0.0;
        // Float, Double, Int and Bool values are taken; any other type, a missing port symbol or
        // an output port marks the preset as failed. Values already stored before a failure stay
        // stored.
        if (type == w.Id(LV2_ATOM__Float) && size == sizeof(float))
            v = *static_cast<const float*>(value);
        else if (type == w.Id(LV2_ATOM__Double) && size == sizeof(double))
            v = *static_cast<const double*>(value);
        else if ((type == w.Id(LV2_ATOM__Int) || type == w.Id(LV2_ATOM__Bool)) &&
                 size == sizeof(std::int32_t))
            v = *static_cast<const std::int32_t*>(value);
        else {
            t->ok = false;
            return;
        }
        for (const Port& p : t->self->mPorts) {
            if (p.control && p.input && p.symbol == symbol) {
                t->self->mHost[static_cast<std::size_t>(p.index)].store(static_cast<float>(v));
                return;
            }
        }
        t->ok = false;
    };
    {
        // The lock keeps the restore out of run(), which RunOnce holds the same lock for.
        const std::lock_guard<std::mutex> running(mRunLock);
        lilv_state_restore(state, mWorld->instance, setPort, &target, 0, mWorld->features.data());
    }
    lilv_state_free(state);
    if (!target.ok) {
        error = "the preset '" + name + "' names a port the plug-in does not have";
        return false;
    }
    return true;
}

// ---- processing ----------------------------------------------------------------------------------

bool Lv2Instance::SetArrangements(std::vector<SpeakerArr> inputs, std::vector<SpeakerArr> outputs) {
    if (inputs.empty() || outputs.empty()) return false;
    // A SpeakerArr has one bit per channel, and each pass clears its lowest set bit: stereo 0b11
    // counts 2.
    const auto channels = [](SpeakerArr a) {
        int n = 0;
        for (; a != 0; a &= a - 1) ++n;
        return n;
    };
    const int main = channels(inputs[0]);
    const int side = inputs.size() > 1 ? channels(inputs[1]) : 0;
    const int out = channels(outputs[0]);
    // A plug-in without side-chain ports runs without one.
    if (main < 1 || main > static_cast<int>(mMainIn.size()) ||
        (!mSideIn.empty() && side > static_cast<int>(mSideIn.size())) || out < 1 ||
        out > static_cast<int>(mMainOut.size()))
        return false;
    mMainChannels = main;
    mSideChainChannels = std::min(side, static_cast<int>(mSideIn.size()));
    mOutputChannels = out;
    return true;
}

bool Lv2Instance::ActivateBus(std::int32_t dir, std::int32_t index, bool on) {
    // Only input bus 1, the side chain, can be switched, and only when the plug-in has side-chain
    // ports.
    if (dir != kDirInput || index != 1 || mSideIn.empty()) return false;
    mSideChainOn = on;
    return true;
}

bool Lv2Instance::Setup(double sampleRate, int maxBlock, bool use64, bool /*offline*/) {
    // Only 32-bit processing is offered, so a 64-bit request fails.
    if (!(sampleRate > 0.0) || maxBlock <= 0 || use64) return false;
    World& w = *mWorld;
    if (w.instance != nullptr) {
        if (mActive) lilv_instance_deactivate(w.instance);
        mActive = false;
        lilv_instance_free(w.instance);
        w.instance = nullptr;
    }
    mSampleRate = sampleRate;
    mMaxBlock = maxBlock;
    // The features are rebuilt before instantiating, since the plug-in reads the rate and block
    // sizes from the options when it is created.
    w.MakeFeatures(sampleRate, maxBlock);
    w.instance = lilv_plugin_instantiate(w.plugin, sampleRate, w.features.data());
    if (w.instance == nullptr) return false;
    mAudio.assign(mPorts.size(), {});
    mAtom.assign(mPorts.size(), {});
    for (const Port& p : mPorts) {
        const auto i = static_cast<std::size_t>(p.index);
        void* data = nullptr;
        if (p.audio) {
            // The audio buffers hold maxBlock frames, which is the limit Process enforces.
            mAudio[i].assign(static_cast<std::size_t>(maxBlock), 0.0f);
            data = mAudio[i].data();
        } else if (p.control) {
            data = &mControls[i];
        } else if (p.atom) {
            mAtom[i].assign(kAtomCapacity / sizeof(std::uint64_t), 0);
            data = mAtom[i].data();
        }
        // Every port is connected, and a port of none of these kinds gets null.
        lilv_instance_connect_port(w.instance, static_cast<std::uint32_t>(p.index), data);
    }
    return true;
}

bool Lv2Instance::SetActive(bool on) {
    // SetActive needs the instance that Setup creates.
    if (mWorld->instance == nullptr) return false;
    if (on && !mActive) lilv_instance_activate(mWorld->instance);
    if (!on && mActive) lilv_instance_deactivate(mWorld->instance);
    mActive = on;
    return true;
}

std::uint32_t Lv2Instance::Latency() const {
    if (mLatencyPort < 0) return 0;
    const float v = mControls[static_cast<std::size_t>(mLatencyPort)];
    // The plug-in's own output is rounded: 63.6 gives 64, and a negative or NaN value gives 0.
    const auto latency = std::isfinite(v) && v > 0.0f ? static_cast<std::uint32_t>(std::lround(v)) : 0u;
    mLatencyRead = latency;
    return latency;
}

bool Lv2Instance::TakeLatencyChange() {
    if (mLatencyPort < 0) return false;
    const float v = mControls[static_cast<std::size_t>(mLatencyPort)];
    const auto now = std::isfinite(v) && v > 0.0f ? static_cast<std::uint32_t>(std::lround(v)) : 0u;
    // mLatencyRead changes only in Latency(), so a change keeps being reported until Latency() is
    // read again.
    return now != mLatencyRead;
}

bool Lv2Instance::RunOnce(int frames) {
    const std::lock_guard<std::mutex> running(mRunLock);
    // The plug-in sees the host's values, written from any thread, only here and under the lock,
    // once per run.
    for (int i : mControlInputs) mControls[static_cast<std::size_t>(i)] = mHost[static_cast<std::size_t>(i)].load();
    // Atom inputs carry an empty sequence, atom outputs offer their whole buffer.
    for (const Port& p : mPorts) {
        if (!p.atom) continue;
        // The headers are rewritten before every run, since an output port's buffer holds what the
        // plug-in wrote during the previous run.
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(mAtom[static_cast<std::size_t>(p.index)].data());
        seq->atom.type = mWorld->Id(p.input ? LV2_ATOM__Sequence : LV2_ATOM__Chunk);
        // An input is an empty sequence, its body alone; an output offers 8192 - 8 = 8184 bytes
        // after its header.
        seq->atom.size = p.input ? sizeof(LV2_Atom_Sequence_Body) : kAtomCapacity - sizeof(LV2_Atom);
        seq->body.unit = 0;
        seq->body.pad = 0;
    }
    lilv_instance_run(mWorld->instance, static_cast<std::uint32_t>(frames));
    return true;
}

bool Lv2Instance::Process(const std::vector<std::vector<double*>>& inputs,
                          const std::vector<std::vector<double*>>& outputs, int frames,
                          ParameterChangeList*) {
    // The block must run from 1 to mMaxBlock frames, the size of the port buffers.
    if (!mActive || frames <= 0 || frames > mMaxBlock || inputs.empty() || outputs.empty()) return false;
    const auto n = static_cast<std::size_t>(frames);
    // The main input's channels; a mono input feeds every main port.
    for (std::size_t c = 0; c < mMainIn.size(); ++c) {
        // Channel c reads host channel min(c, last): a mono host input feeds both ports of a
        // stereo plug-in, and host channels beyond the ports are left unread.
        const double* src = inputs[0][std::min(c, inputs[0].size() - 1)];
        std::transform(src, src + n, mAudio[static_cast<std::size_t>(mMainIn[c])].begin(),
                       [](double v) { return static_cast<float>(v); });
    }
    // The side chain, or silence while it is off.
    for (std::size_t c = 0; c < mSideIn.size(); ++c) {
        float* dst = mAudio[static_cast<std::size_t>(mSideIn[c])].data();
        if (mSideChainOn && inputs.size() > 1 && !inputs[1].empty()) {
            const double* src = inputs[1][std::min(c, inputs[1].size() - 1)];
            std::transform(src, src + n, dst, [](double v) { return static_cast<float>(v); });
        } else {
            std::fill(dst, dst + n, 0.0f);
        }
    }
    if (!RunOnce(frames)) return false;
    // Only as many channels are copied as both the host and the plug-in have; extra host outputs
    // are left as they were.
    for (std::size_t c = 0; c < outputs[0].size() && c < mMainOut.size(); ++c) {
        const float* src = mAudio[static_cast<std::size_t>(mMainOut[c])].data();
        std::copy(src, src + n, outputs[0][c]);
    }
    return true;
}

std::optional<double> Lv2Instance::GainReductionDb() const {
    if (mGainReductionPorts.empty()) return std::nullopt;
    // The deepest reading wins: -3 and -6 give -6, and a positive reading leaves 0.
    double deepest = 0.0; // the ports read 0 dB or less
    for (int i : mGainReductionPorts)
        deepest = std::min(deepest, double(mControls[static_cast<std::size_t>(i)]));
    return deepest;
}

// ---- the editor ----------------------------------------------------------------------------------

bool Lv2Instance::FindX11Ui(UiBinary& found, std::string& error) const {
    World& w = *mWorld;
    // The first X11 UI with a binary path is taken. found is overwritten by each candidate, so
    // after a failure it holds the last one's fields.
    LilvUIs* uis = lilv_plugin_get_uis(w.plugin);
    Node x11(lilv_new_uri(w.world, LV2_UI__X11UI));
    Node requiredFeature(lilv_new_uri(w.world, LV2_CORE__requiredFeature));
    bool ok = false;
    LILV_FOREACH(uis, i, uis) {
        const LilvUI* ui = lilv_uis_get(uis, i);
        if (!lilv_ui_is_a(ui, x11.get())) continue;
        char* binary = lilv_file_uri_parse(Text(lilv_ui_get_binary_uri(ui)).c_str(), nullptr);
        char* bundle = lilv_file_uri_parse(Text(lilv_ui_get_bundle_uri(ui)).c_str(), nullptr);
        found.uri = Text(lilv_ui_get_uri(ui));
        found.binary = binary ? binary : "";
        found.bundle = bundle ? bundle : "";
        if (!found.bundle.empty() && found.bundle.back() != '/') found.bundle += '/';
        lilv_free(binary);
        lilv_free(bundle);
        found.required.clear();
        // The UI's required features come from the world's statements about the UI; the editor
        // checks them before it opens the UI.
        Nodes required(lilv_world_find_nodes(w.world, lilv_ui_get_uri(ui), requiredFeature.get(), nullptr));
        LILV_FOREACH(nodes, j, required.get()) found.required.push_back(Text(lilv_nodes_get(required.get(), j)));
        ok = !found.binary.empty();
        if (ok) break;
    }
    lilv_uis_free(uis);
    if (!ok) error = "the plug-in offers no X11 editor (ui:X11UI)";
    return ok;
}

void* Lv2Instance::Handle() const {
    // Null until Setup has created an instance.
    return mWorld->instance ? lilv_instance_get_handle(mWorld->instance) : nullptr;
}

// These point into World, so they stay valid for this instance's lifetime, across Setups.
std::vector<const LV2_Feature*> Lv2Instance::SharedFeatures() const {
    return {&mWorld->mapFeature, &mWorld->unmapFeature, &mWorld->logFeature};
}

void Lv2Instance::EditPort(ParamID id, float plain) {
    const Port* p = ParamPort(id);
    // Unknown ports, outputs and the enable port are ignored, so the editor cannot change the
    // host's bypass.
    if (p == nullptr || !p->control || !p->input || static_cast<int>(id) == mEnablePort) return;
    mHost[id].store(plain);
    // The callback gets the value normalized to the port's range: on -12..12, a plain 6 gives
    // 0.75.
    if (mOnEdit) mOnEdit(id, p->max != p->min ? (plain - p->min) / (p->max - p->min) : 0.0);
}

// ---- state ---------------------------------------------------------------------------------------

namespace {

struct StateProperty {
    LV2_URID key = 0;
    LV2_URID type = 0;
    std::vector<std::uint8_t> bytes;
};

struct SavedState {
    std::vector<StateProperty> properties;
};

LV2_State_Status StoreProperty(LV2_State_Handle handle, std::uint32_t key, const void* value,
                               std::size_t size, std::uint32_t type, std::uint32_t /*flags*/) {
    // The value's bytes are copied, so they outlive the plug-in's save call; the flags are not
    // kept.
    auto* saved = static_cast<SavedState*>(handle);
    const auto* p = static_cast<const std::uint8_t*>(value);
    saved->properties.push_back({key, type, std::vector<std::uint8_t>(p, p + size)});
    return LV2_STATE_SUCCESS;
}

const void* RetrieveProperty(LV2_State_Handle handle, std::uint32_t key, std::size_t* size,
                             std::uint32_t* type, std::uint32_t* flags) {
    const auto* saved = static_cast<const SavedState*>(handle);
    // The first property with the key is returned, and it is always claimed as POD and portable.
    for (const StateProperty& p : saved->properties) {
        if (p.key != key) continue;
        if (size) *size = p.bytes.size();
        if (type) *type = p.type;
        if (flags) *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return p.bytes.data();
    }
    return nullptr;
}

} // namespace

// The plug-in's state is one property whose value is the same chunk the other formats save. A state
// file holds what a VST3 host keeps of the plug-in: that chunk, then the host's bypass as a 32-bit
// integer (little-endian, 1 when bypassed), so that one file serves both formats.
namespace {
constexpr std::size_t kBypassFlagSize = 4;
}

bool Lv2Instance::GetState(std::vector<std::uint8_t>& bytes) {
    if (mWorld->instance == nullptr) return false;
    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(mWorld->instance, LV2_STATE__interface));
    if (iface == nullptr || iface->save == nullptr) return false;
    SavedState saved;
    const std::lock_guard<std::mutex> running(mRunLock);
    // Saving under the lock keeps run() from changing the plug-in while it writes its state.
    if (iface->save(lilv_instance_get_handle(mWorld->instance), StoreProperty, &saved,
                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, mWorld->features.data()) != LV2_STATE_SUCCESS)
        return false;
    // Exactly one non-empty property is accepted, as the plug-in's state is one chunk.
    if (saved.properties.size() != 1 || saved.properties[0].bytes.empty()) return false;
    bytes = std::move(saved.properties[0].bytes);
    // The plug-in counts as bypassed when the enable port's host value is not above 0, NaN
    // included; without an enable port the flag is 0. A chunk of N bytes thus becomes N + 4,
    // ending 01 00 00 00 when bypassed.
    const bool bypassed = mEnablePort >= 0 && !(mHost[static_cast<std::size_t>(mEnablePort)].load() > 0.0f);
    const std::uint8_t flag[kBypassFlagSize] = {static_cast<std::uint8_t>(bypassed ? 1 : 0), 0, 0, 0};
    bytes.insert(bytes.end(), flag, flag + kBypassFlagSize);
    return true;
}

bool Lv2Instance::SetState(const std::vector<std::uint8_t>& bytes) {
    // The file must hold at least one byte of chunk before its flag.
    if (mWorld->instance == nullptr || bytes.size() <= kBypassFlagSize) return false;
    const auto flagAt = bytes.end() - kBypassFlagSize;
    const std::uint32_t bypass =
        static_cast<std::uint32_t>(flagAt[0]) | static_cast<std::uint32_t>(flagAt[1]) << 8 |
        static_cast<std::uint32_t>(flagAt[2]) << 16 | static_cast<std::uint32_t>(flagAt[3]) << 24;
    // Only 0 and 1 are accepted as the flag.
    if (bypass > 1) return false;
    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(mWorld->instance, LV2_STATE__interface));
    if (iface == nullptr || iface->save == nullptr || iface->restore == nullptr) return false;
    // The property's key and type are the ones the plug-in saves.
    SavedState current;
    const std::lock_guard<std::mutex> running(mRunLock);
    // The current state is saved only to learn the key and type of its single property; its bytes
    // are then swapped for the file's chunk.
    if (iface->save(lilv_instance_get_handle(mWorld->instance), StoreProperty, &current,
                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, mWorld->features.data()) != LV2_STATE_SUCCESS ||
        current.properties.size() != 1)
        return false;
    current.properties[0].bytes.assign(bytes.begin(), flagAt);
    if (iface->restore(lilv_instance_get_handle(mWorld->instance), RetrieveProperty, &current,
                       LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                       mWorld->features.data()) != LV2_STATE_SUCCESS)
        return false;
    // An LV2 host keeps its port values beside the plug-in's state and sets them with it: the ports
    // own the values, and the plug-in plays them from its next block. A state file holds the state
    // alone, so its port values are the ones the state's document names (parameter i is port i).
    const std::vector<double> values =
        StateParamValues(std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(flagAt - bytes.begin())));
    for (const ParamDescription& p : mParams)
        if (p.id < values.size()) mHost[p.id].store(static_cast<float>(values[p.id]));
    // The file's bypass flag sets the enable port: 1 means bypassed, so the port gets 0.
    if (mEnablePort >= 0) mHost[static_cast<std::size_t>(mEnablePort)].store(bypass != 0 ? 0.0f : 1.0f);
    return true;
}

// ---- info ----------------------------------------------------------------------------------------

void Lv2Instance::PrintInfo(std::ostream& out) {
    World& w = *mWorld;
    out << "bundle: " << mBundlePath << "\n";
    Node binary(lilv_node_duplicate(lilv_plugin_get_library_uri(w.plugin)));
    char* binaryPath = lilv_file_uri_parse(Text(binary.get()).c_str(), nullptr);
    out << "plug-in: \"" << mName << "\" uri <" << mUri << "> binary " << (binaryPath ? binaryPath : "?")
        << "\n";
    lilv_free(binaryPath);
    const auto listPorts = [&](const char* what, const std::vector<int>& ports) {
        out << what << ":";
        for (int i : ports) out << " " << mPorts[static_cast<std::size_t>(i)].symbol;
        out << "\n";
    };
    listPorts("audio inputs", mMainIn);
    listPorts("side-chain inputs", mSideIn);
    listPorts("audio outputs", mMainOut);
    // The latency at the defaults, as the plug-in reports it from its first run.
    if (Setup(48000.0, 512, false, true) && SetActive(true)) {
        RunOnce(512);
        SetActive(false);
    }
    out << "latency: " << Latency() << " samples\n";
    const auto programs = ProgramNames();
    out << "factory presets: " << programs.size() << " (the names --preset accepts)\n";
    for (std::size_t i = 0; i < programs.size(); ++i) out << "  " << i << "\t" << programs[i] << "\n";
    out << "parameters: " << mParams.size() << "\n";
    out << "  index, name, default; below: the values --set accepts\n";
    // The printed index is the position in this list, which differs from the port index that
    // serves as ParamID whenever other ports come first.
    std::size_t index = 0;
    for (const ParamDescription& p : mParams) {
        std::string text = ValueText(p.id, p.defaultNormalized);
        if (!p.units.empty()) text += " " + p.units;
        out << "  " << index++ << "\t" << p.title << "\t" << text << "\n";
        out << "      " << ParamDetails(p, Minimum(p.id), Maximum(p.id), StepTexts(*this, p)) << "\n";
    }
    if (CanBypass())
        out << "  -\t" << kHostBypass << "\toff\n      the host's bypass (lv2:enabled): on, off\n";
}

// ---- velqar-host's settings ----------------------------------------------------------------------

void ApplyPreset(Lv2Instance& inst, const std::string& name) {
    std::string error;
    // Fail throws CommandFailure with the plug-in's error, which ends the command.
    if (!inst.ApplyProgram(name, error)) Fail(error);
}

void ApplySet(Lv2Instance& inst, const std::string& assignment) {
    std::string error;
    if (!inst.ApplySetting(assignment, error)) Fail(error);
}

} // namespace vhost
