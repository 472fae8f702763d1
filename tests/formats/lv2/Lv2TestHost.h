/*
 * Loads the built LV2 bundle into a lilv world and runs the plug-in the way a host would, so that
 * tests can write control values and read audio directly. A World finds the plug-in in the bundle,
 * and an Instance builds a URID map, a log capture and options, offers them as features and
 * connects each port to a buffer it owns: audio ports to kMaxBlock floats, control ports to single
 * floats. Tests write those floats, call Run, and read the results back. Saving and restoring
 * state goes through lilv callbacks that read and write the same floats. The World must outlive
 * every Instance made from it, and Activate must come before Run.
 */
#pragma once
// An LV2 host for the tests, on lilv: the built bundle loaded into a lilv world, and an instance
// with the features hosts give (URID map and unmap, log, options), every port connected to a buffer
// of its own, and lilv's state functions. The instance is either the plug-in linked into the test
// (its object reachable, for comparing what it holds) or the bundle's binary that lilv loads.

#include "support/TestPaths.h"
#include "core/Velqar.h"
#include "formats/lv2/VelqarLv2.h"
#include "formats/lv2/VelqarLv2Info.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lv2_test {

// Ends with a slash because it serves both as the bundle directory URI loaded into lilv and as the
// bundle path passed to the linked plug-in's instantiate.
inline const std::string kBundleDir = std::string(velqar_test::BinaryDir()) + "/Velqar.lv2/";
inline const std::string kPluginUri(velqar::lv2::kPluginUri);

/// URIDs for the host's features.
class UridMap {
public:
    // Each feature struct carries a pointer back to this object, so a copy would still map into
    // the original; that is why copying is deleted.
    UridMap() {
        mMap.handle = this;
        mMap.map = &UridMap::Map;
        mUnmap.handle = this;
        mUnmap.unmap = &UridMap::Unmap;
    }
    UridMap(const UridMap&) = delete;
    UridMap& operator=(const UridMap&) = delete;

    // New URIDs count up from 1, since the size is read after the push, and 0 is never handed out.
    // For example "a" maps to 1, "b" to 2, and "a" again returns 1.
    LV2_URID Urid(const std::string& uri) {
        const auto found = mIds.find(uri);
        if (found != mIds.end()) return found->second;
        mUris.push_back(uri);
        return mIds[uri] = static_cast<LV2_URID>(mUris.size());
    }
    LV2_URID_Map* MapFeature() { return &mMap; }
    LV2_URID_Unmap* UnmapFeature() { return &mUnmap; }

private:
    static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<UridMap*>(handle)->Urid(uri);
    }
    static const char* Unmap(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
        const auto* self = static_cast<UridMap*>(handle);
        // Reverses Urid by indexing urid - 1. It returns null for 0 or for any URID this map never
        // issued.
        return urid >= 1 && urid <= self->mUris.size() ? self->mUris[urid - 1].c_str() : nullptr;
    }

    LV2_URID_Map mMap{};
    LV2_URID_Unmap mUnmap{};
    std::map<std::string, LV2_URID> mIds;
    std::vector<std::string> mUris;
};

/// The log feature: every message kept with its type.
class LogCapture {
public:
    // The error URID is mapped once, here, so the map has to be fully built first. Instance
    // declares mMap before mLog for this reason.
    explicit LogCapture(UridMap& map) : mErrorType(map.Urid(LV2_LOG__Error)) {
        mLog.handle = this;
        mLog.printf = &LogCapture::Printf;
        mLog.vprintf = &LogCapture::VPrintf;
    }
    LV2_Log_Log* Feature() { return &mLog; }
    const std::vector<std::string>& Errors() const { return mErrors; }
    void Clear() { mErrors.clear(); }

private:
    static int Printf(LV2_Log_Handle handle, LV2_URID type, const char* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        const int n = VPrintf(handle, type, fmt, args);
        va_end(args);
        return n;
    }
    static int VPrintf(LV2_Log_Handle handle, LV2_URID type, const char* fmt, va_list args) {
        auto* self = static_cast<LogCapture*>(handle);
        char buffer[1024];
        // Messages longer than 1023 characters are cut short. Only messages of the error type are
        // kept, and the return value is the full length that vsnprintf reports.
        const int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
        if (type == self->mErrorType) self->mErrors.emplace_back(buffer);
        return n;
    }

    LV2_URID mErrorType;
    LV2_Log_Log mLog{};
    std::vector<std::string> mErrors;
};

/// A lilv world with the built bundle loaded.
class World {
public:
    // Throws if the bundle does not declare kPluginUri, so no World ever holds a null plug-in.
    World() : mWorld(lilv_world_new()) {
        LilvNode* bundle = lilv_new_file_uri(mWorld, nullptr, kBundleDir.c_str());
        lilv_world_load_bundle(mWorld, bundle);
        lilv_node_free(bundle);
        LilvNode* uri = lilv_new_uri(mWorld, kPluginUri.c_str());
        mPlugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(mWorld), uri);
        lilv_node_free(uri);
        if (mPlugin == nullptr) throw std::runtime_error("the bundle holds no plug-in " + kPluginUri);
    }
    ~World() {
        for (LilvNode* node : mNodes) lilv_node_free(node);
        lilv_world_free(mWorld);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    LilvWorld* Get() { return mWorld; }
    const LilvPlugin* Plugin() const { return mPlugin; }
    /// A URI node kept for the world's life.
    const LilvNode* Node(const std::string& uri) {
        // Allocates a new node on every call, even for a URI already asked for. All of them are
        // freed together when the World is destroyed.
        mNodes.push_back(lilv_new_uri(mWorld, uri.c_str()));
        return mNodes.back();
    }
    const LilvPort* Port(const std::string& symbol) {
        LilvNode* node = lilv_new_string(mWorld, symbol.c_str());
        const LilvPort* port = lilv_plugin_get_port_by_symbol(mPlugin, node);
        lilv_node_free(node);
        return port;
    }
    int PortIndex(const std::string& symbol) {
        const LilvPort* port = Port(symbol);
        // Returns -1 for an unknown symbol. Instance::Control(symbol) then calls at() with that
        // index converted to size_t, which throws std::out_of_range.
        return port != nullptr ? static_cast<int>(lilv_port_get_index(mPlugin, port)) : -1;
    }

private:
    LilvWorld* mWorld;
    const LilvPlugin* mPlugin = nullptr;
    std::vector<LilvNode*> mNodes;
};

/// One instance with every port connected.
class Instance {
public:
    enum class Kind { Linked, Binary };
    static constexpr int kMaxBlock = 512;

    /// extraFeatures are offered after the usual ones.
    Instance(World& world, Kind kind, double sampleRate = 48000.0, const std::vector<LV2_Feature>& extraFeatures = {})
        : mWorld(world), mLog(mMap), mRate(static_cast<float>(sampleRate)) {
        // The options list ends with an all-zero entry. Its value pointers refer to mRate and
        // mMaxBlock, which live as long as the instance does.
        mOptions = {
            {LV2_OPTIONS_INSTANCE, 0, mMap.Urid(LV2_PARAMETERS__sampleRate), sizeof(float),
             mMap.Urid(LV2_ATOM__Float), &mRate},
            {LV2_OPTIONS_INSTANCE, 0, mMap.Urid(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
             mMap.Urid(LV2_ATOM__Int), &mMaxBlock},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        mFeatureList = {{LV2_URID__map, mMap.MapFeature()},
                        {LV2_URID__unmap, mMap.UnmapFeature()},
                        {LV2_LOG__log, mLog.Feature()},
                        {LV2_OPTIONS__options, mOptions.data()}};
        mFeatureList.insert(mFeatureList.end(), extraFeatures.begin(), extraFeatures.end());
        // The pointers are taken only after every feature has been inserted. Any later insert
        // could reallocate mFeatureList and leave these pointers dangling. The trailing null marks
        // the end of the list.
        for (LV2_Feature& f : mFeatureList) mFeatures.push_back(&f);
        mFeatures.push_back(nullptr);

        if (kind == Kind::Binary) {
            mInstance = lilv_plugin_instantiate(world.Plugin(), sampleRate, mFeatures.data());
            if (mInstance == nullptr) throw std::runtime_error("lilv could not instantiate the bundle's plug-in");
        } else {
            const LV2_Descriptor& descriptor = velqar::lv2::PluginDescriptor();
            LV2_Handle handle =
                descriptor.instantiate(&descriptor, sampleRate, kBundleDir.c_str(), mFeatures.data());
            if (handle == nullptr) throw std::runtime_error("the plug-in could not be instantiated");
            // The linked plug-in is wrapped in a LilvInstance built by hand, with no library
            // handle, so the lilv_instance_* calls work the same way for both kinds.
            mLinked = LilvInstance{&descriptor, handle, nullptr};
            mInstance = &mLinked;
        }
        const uint32_t nPorts = lilv_plugin_get_num_ports(world.Plugin());
        // Both vectors are sized once and never resized, so the buffer addresses connected below
        // stay valid for the instance's life.
        mControls.assign(nPorts, 0.0f);
        mAudio.assign(nPorts, std::vector<float>());
        std::vector<float> minimum(nPorts), maximum(nPorts), defaults(nPorts);
        lilv_plugin_get_port_ranges_float(world.Plugin(), minimum.data(), maximum.data(), defaults.data());
        LilvNode* audioClass = lilv_new_uri(world.Get(), LV2_CORE__AudioPort);
        for (uint32_t i = 0; i < nPorts; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(world.Plugin(), i);
            if (lilv_port_is_a(world.Plugin(), port, audioClass)) {
                mAudio[i].assign(kMaxBlock, 0.0f);
                lilv_instance_connect_port(mInstance, i, mAudio[i].data());
            } else {
                // A control port with no default in the bundle gets a NaN from lilv and starts at
                // 0 instead.
                mControls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port(mInstance, i, &mControls[i]);
            }
        }
        lilv_node_free(audioClass);
    }
    ~Instance() {
        // Deactivates only if Activate was called. A hand-built linked instance is cleaned up
        // through its descriptor, and one made by lilv is freed through lilv.
        if (mActive) lilv_instance_deactivate(mInstance);
        if (mInstance == &mLinked)
            mLinked.lv2_descriptor->cleanup(mLinked.lv2_handle);
        else
            lilv_instance_free(mInstance);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    void Activate() {
        lilv_instance_activate(mInstance);
        mActive = true;
    }
    // frames must not exceed kMaxBlock, because that is the length of every audio buffer.
    void Run(int frames) { lilv_instance_run(mInstance, static_cast<uint32_t>(frames)); }
    /// Runs blocks of kMaxBlock frames with the input buffers as they are.
    void RunBlocks(int blocks) {
        for (int b = 0; b < blocks; ++b) Run(kMaxBlock);
    }

    // at() throws for an index outside the ports, so a mistyped index fails loudly instead of
    // writing past the vector.
    float& Control(int index) { return mControls.at(static_cast<std::size_t>(index)); }
    float& Control(const std::string& symbol) { return Control(mWorld.PortIndex(symbol)); }
    std::vector<float>& Audio(int index) { return mAudio.at(static_cast<std::size_t>(index)); }
    std::vector<float>& Audio(const std::string& symbol) { return Audio(mWorld.PortIndex(symbol)); }
    /// Unconnects a port (a null buffer), as hosts that do not know it leave it.
    void Disconnect(int index) { lilv_instance_connect_port(mInstance, static_cast<uint32_t>(index), nullptr); }

    LilvInstance* Get() { return mInstance; }
    const LV2_Feature* const* Features() const { return mFeatures.data(); }
    UridMap& Map() { return mMap; }
    LogCapture& Log() { return mLog; }
    /// The plug-in linked into the test (Kind::Linked only).
    Velqar& Product() {
        // Valid only for Kind::Linked. For a binary instance, the handle belongs to code loaded
        // separately from the test's own copy.
        return static_cast<velqar::lv2::VelqarLV2*>(static_cast<iplug::IPlugLV2*>(mInstance->lv2_handle))->Product();
    }

    /// A state of the instance through lilv, with the port values the host holds.
    LilvState* SaveState() {
        // Port values are collected through GetPortValue from mControls, so the state holds what
        // the host's controls show.
        return lilv_state_new_from_instance(mWorld.Plugin(), mInstance, mMap.MapFeature(), nullptr, nullptr,
                                            nullptr, nullptr, &Instance::GetPortValue, this, 0, mFeatures.data());
    }
    /// Restores a state through lilv; with ports, its port values are written to the host's ports.
    void RestoreState(const LilvState* state, bool ports = true) {
        // With ports set to false, only the plug-in's own state is restored and the host's control
        // floats are left as they were.
        lilv_state_restore(state, mInstance, ports ? &Instance::SetPortValue : nullptr, this, 0, mFeatures.data());
    }
    /// Writes a state's port values to the host's ports alone, as a host that keeps them itself does.
    void SetPortsFrom(const LilvState* state) { lilv_state_emit_port_values(state, &Instance::SetPortValue, this); }

private:
    static const void* GetPortValue(const char* symbol, void* data, uint32_t* size, uint32_t* type) {
        auto* self = static_cast<Instance*>(data);
        const int index = self->mWorld.PortIndex(symbol);
        // Audio ports and unknown symbols report size 0 and a null value, which leaves them out of
        // the saved state.
        if (index < 0 || !self->mAudio[static_cast<std::size_t>(index)].empty()) {
            *size = 0;
            *type = 0;
            return nullptr;
        }
        *size = sizeof(float);
        *type = self->mMap.Urid(LV2_ATOM__Float);
        return &self->mControls[static_cast<std::size_t>(index)];
    }
    static void SetPortValue(const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
        auto* self = static_cast<Instance*>(data);
        const int index = self->mWorld.PortIndex(symbol);
        if (index < 0) return;
        // Numbers of every atom type a host meets in states and presets, as hosts take them.
        UridMap& map = self->mMap;
        float number = 0.0f;
        // Accepts each numeric atom type only at its exact size. An Int or Bool of 2 becomes 2.0f,
        // and a Long may lose precision in the conversion. Any other type or size returns early
        // and leaves the control unchanged.
        if (type == map.Urid(LV2_ATOM__Float) && size == sizeof(float))
            number = *static_cast<const float*>(value);
        else if (type == map.Urid(LV2_ATOM__Double) && size == sizeof(double))
            number = static_cast<float>(*static_cast<const double*>(value));
        else if ((type == map.Urid(LV2_ATOM__Int) || type == map.Urid(LV2_ATOM__Bool)) && size == sizeof(int32_t))
            number = static_cast<float>(*static_cast<const int32_t*>(value));
        else if (type == map.Urid(LV2_ATOM__Long) && size == sizeof(int64_t))
            number = static_cast<float>(*static_cast<const int64_t*>(value));
        else
            return;
        self->mControls[static_cast<std::size_t>(index)] = number;
        // Counts how many values arrived as Float and how many as another type, so tests can check
        // which atom types a restore used.
        ++self->mPortValueTypes[map.Urid(LV2_ATOM__Float) == type ? "float" : "other"];
    }

    World& mWorld;
    UridMap mMap;
    LogCapture mLog;
    float mRate;
    // Kept as int32_t because the maxBlockLength option points at it as an Int atom.
    int32_t mMaxBlock = kMaxBlock;
    std::vector<LV2_Options_Option> mOptions;
    std::vector<LV2_Feature> mFeatureList;
    std::vector<const LV2_Feature*> mFeatures;
    // Storage for the hand-built linked instance. mInstance points here when the kind is Linked.
    LilvInstance mLinked{};
    LilvInstance* mInstance = nullptr;
    bool mActive = false;
    std::vector<float> mControls;
    std::vector<std::vector<float>> mAudio;
    std::map<std::string, int> mPortValueTypes;

public:
    /// How many port values the restores set, by type ("float" or "other").
    const std::map<std::string, int>& PortValueTypes() const { return mPortValueTypes; }
};

} // namespace lv2_test
