/*
 * Hosts one CLAP plug-in loaded from a shared library. Load opens the module, makes the first
 * plug-in its factory describes, looks up its extensions and records each parameter's plain range.
 * A private Host object carries the clap_host callbacks; they only raise atomic request flags,
 * record sent values or keep editor timers and descriptors, and RunHostLoop on the main thread
 * acts on the flags later. Settings become param-value events passed through Flush, while Process
 * maps the caller's double buffers onto CLAP audio buffers under processLock, so a flush or
 * restart never overlaps a block. Saved state is the plug-in's own bytes followed by a four-byte
 * host bypass flag.
 */
#include "tools/velqar-host/ClapPlugin.h"

#include "platform/clap/ClapAbi.h"
#include "tools/velqar-host/HostSettings.h"
#include "tools/velqar-host/ParamText.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <ostream>

namespace vhost {

namespace clap = iplug::clap;

// ---- the host ---------------------------------------------------------------------------------------

struct ClapInstance::Host {
    // The host table handed to the plug-in; host_data points back at this Host, so every callback
    // finds its owner through Of.
    clap::clap_host host{};
    void* library = nullptr;
    const clap::clap_plugin_entry* entry = nullptr;
    // Null until Load has made and initialised the plug-in; ~Host destroys it only when it is set.
    const clap::clap_plugin* plugin = nullptr;
    // Each extension table below stays null when the plug-in does not offer that extension.
    const clap::clap_plugin_params* params = nullptr;
    const clap::clap_plugin_state* state = nullptr;
    const clap::clap_plugin_latency* latency = nullptr;
    const clap::clap_plugin_audio_ports* ports = nullptr;
    const clap::clap_plugin_render* render = nullptr;
    const clap::clap_plugin_gui* gui = nullptr;
    const clap::clap_plugin_timer_support* timerCallbacks = nullptr;
    const clap::clap_plugin_posix_fd_support* fdCallbacks = nullptr;
    // What the plug-in asked for (any thread may ask).
    std::atomic<bool> restart{false}, callback{false}, flush{false}, latencyChanged{false};
    // Held around a block, and by the main thread around what must not overlap one (a flush, a restart).
    std::mutex processLock;
    // The values the plug-in sent (from process on the audio thread, or from a flush), by id, plain.
    std::mutex editLock;
    // Pairs of parameter id and plain value, appended by outEvents and taken as a whole by
    // DeliverEdits.
    std::vector<std::pair<clap::clap_id, double>> edits;
    std::function<void(ParamID, double)> onEdit;
    std::atomic<bool> recordEdits{false}; // only while someone listens
    // The editor's services, on the main thread.
    std::vector<ClapInstance::Timer> timers;
    std::vector<ClapInstance::Descriptor> fds;
    // Timer ids start at 1 and only count up, so an id freed by unregister is not handed out
    // again.
    clap::clap_id nextTimer = 1;
    std::function<bool(uint32_t, uint32_t)> onResize;

    // The output list the plug-in writes to in process and flush. Only core param-value events are
    // kept; all others are accepted and dropped, and every push reports success.
    const clap::clap_output_events outEvents{this, [](const clap::clap_output_events* l, const clap::clap_event_header* e) {
                                                 auto* self = static_cast<Host*>(l->ctx);
                                                 if (e == nullptr || e->space_id != clap::kClapCoreEventSpaceId ||
                                                     e->type != clap::CLAP_EVENT_PARAM_VALUE)
                                                     return true;
                                                 // With no edit handler installed the values are
                                                 // dropped here, so the list does not grow unread.
                                                 if (!self->recordEdits.load()) return true;
                                                 const auto* v = reinterpret_cast<const clap::clap_event_param_value*>(e);
                                                 const std::lock_guard lock(self->editLock);
                                                 self->edits.emplace_back(v->param_id, v->value);
                                                 return true;
                                             }};

    // Rescan and clear are ignored; a flush request only raises the flag that RunHostLoop serves
    // on the main thread.
    clap::clap_host_params hostParams{[](const clap::clap_host*, uint32_t) {},
                                      [](const clap::clap_host*, clap::clap_id, uint32_t) {},
                                      [](const clap::clap_host* h) { Of(h)->flush.store(true); }};
    clap::clap_host_latency hostLatency{[](const clap::clap_host* h) { Of(h)->latencyChanged.store(true); }};
    clap::clap_host_state hostState{[](const clap::clap_host*) {}};
    // Resize-hint changes and the closed notice are ignored, a resize request goes to onResize
    // (refused when none is set), and requests to show or hide are refused.
    clap::clap_host_gui hostGui{[](const clap::clap_host*) {},
                                [](const clap::clap_host* h, uint32_t width, uint32_t height) {
                                    Host* self = Of(h);
                                    return self->onResize && self->onResize(width, height);
                                },
                                [](const clap::clap_host*) { return false; }, [](const clap::clap_host*) { return false; },
                                [](const clap::clap_host*, bool) {}};
    clap::clap_host_timer_support hostTimers{
        [](const clap::clap_host* h, uint32_t periodMs, clap::clap_id* id) {
            Host* self = Of(h);
            if (id == nullptr) return false;
            // Hosts round tiny periods up; velqar-host ticks at most every millisecond.
            const std::chrono::milliseconds period{std::max<uint32_t>(periodMs, 1)};
            *id = self->nextTimer++;
            self->timers.push_back({*id, period, std::chrono::steady_clock::now() + period});
            return true;
        },
        [](const clap::clap_host* h, clap::clap_id id) {
            auto& t = Of(h)->timers;
            // Unregistering reports false for an id that was never registered or is already gone.
            return std::erase_if(t, [id](const ClapInstance::Timer& x) { return x.id == id; }) > 0;
        }};
    clap::clap_host_posix_fd_support hostFds{
        [](const clap::clap_host* h, int fd, uint32_t flags) {
            auto& f = Of(h)->fds;
            // A negative descriptor or one already registered is refused, so each fd appears at
            // most once.
            if (fd < 0 || std::any_of(f.begin(), f.end(), [fd](const auto& d) { return d.fd == fd; })) return false;
            f.push_back({fd, flags});
            return true;
        },
        [](const clap::clap_host* h, int fd, uint32_t flags) {
            // Modifying changes the flags in place and fails for an fd not registered.
            for (auto& d : Of(h)->fds)
                if (d.fd == fd) {
                    d.flags = flags;
                    return true;
                }
            return false;
        },
        [](const clap::clap_host* h, int fd) {
            return std::erase_if(Of(h)->fds, [fd](const ClapInstance::Descriptor& d) { return d.fd == fd; }) > 0;
        }};
    // The plug-in's messages: velqar-host names what it refuses itself, in one line (see
    // FailDamagedState), and keeps them out of its output.
    clap::clap_host_log hostLog{[](const clap::clap_host*, clap::clap_log_severity, const char*) {}};

    // Recovers the Host from the host_data field set in the constructor.
    static Host* Of(const clap::clap_host* h) { return static_cast<Host*>(h->host_data); }

    Host() {
        host.clap_version = clap::kClapVersion;
        host.host_data = this;
        host.name = "velqar-host";
        host.vendor = "Kelmora";
        host.url = "";
        host.version = VELQAR_HOST_VERSION;
        // Hands out the host extension tables by id; a null id is treated as empty and, like any
        // unknown id, yields null.
        host.get_extension = [](const clap::clap_host* h, const char* id) -> const void* {
            Host* self = Of(h);
            const std::string_view name(id != nullptr ? id : "");
            if (name == clap::CLAP_EXT_PARAMS) return &self->hostParams;
            if (name == clap::CLAP_EXT_LATENCY) return &self->hostLatency;
            if (name == clap::CLAP_EXT_STATE) return &self->hostState;
            if (name == clap::CLAP_EXT_LOG) return &self->hostLog;
            if (name == clap::CLAP_EXT_GUI) return &self->hostGui;
            if (name == clap::CLAP_EXT_TIMER_SUPPORT) return &self->hostTimers;
            if (name == clap::CLAP_EXT_POSIX_FD_SUPPORT) return &self->hostFds;
            return nullptr;
        };
        host.request_restart = [](const clap::clap_host* h) { Of(h)->restart.store(true); };
        // Processing is driven by the caller of Process, so a request to process does nothing.
        host.request_process = [](const clap::clap_host*) {};
        host.request_callback = [](const clap::clap_host* h) { Of(h)->callback.store(true); };
    }
    ~Host() {
        // The plug-in is destroyed before the entry is deinitialised, the order CLAP requires.
        if (plugin != nullptr) plugin->destroy(plugin);
        if (entry != nullptr) entry->deinit();
        // The library stays mapped: the plug-in's message thread may still be ending.
    }
};

namespace {

/// A list of input events for one flush or block: the values velqar-host sets.
struct InputEvents {
    // The param-value events of one list, read through list in the order they were added.
    std::vector<clap::clap_event_param_value> values;
    clap::clap_input_events list{this,
                                 [](const clap::clap_input_events* l) {
                                     return static_cast<uint32_t>(static_cast<InputEvents*>(l->ctx)->values.size());
                                 },
                                 [](const clap::clap_input_events* l, uint32_t i) -> const clap::clap_event_header* {
                                     auto& v = static_cast<InputEvents*>(l->ctx)->values;
                                     // An index past the end yields null instead of reading
                                     // outside the vector.
                                     return i < v.size() ? &v[i].header : nullptr;
                                 }};
    InputEvents() = default;
    // Copying is deleted because list.ctx points at this object; a copy's list would still read
    // the original's values.
    InputEvents(const InputEvents&) = delete;
    InputEvents& operator=(const InputEvents&) = delete;

    void Add(clap::clap_id id, double plain) {
        clap::clap_event_param_value ev{};
        // Header: event size, time 0 (start of the block), core event space, param-value type and
        // no flags.
        ev.header = {sizeof ev, 0, clap::kClapCoreEventSpaceId, clap::CLAP_EVENT_PARAM_VALUE, 0};
        ev.param_id = id;
        // -1 in note id, port, channel and key means the value applies to every note, port,
        // channel and key.
        ev.note_id = -1;
        ev.port_index = ev.channel = ev.key = -1;
        ev.value = plain;
        values.push_back(ev);
    }
};

// The bypass trailer after the plug-in's saved bytes: 0 or 1 as a little-endian 32-bit value.
constexpr std::size_t kBypassFlagSize = 4;

} // namespace

bool IsClapModule(const std::string& path) {
    std::error_code ec;
    // Both the extension and a regular file are required; a filesystem error lands in ec and
    // yields false.
    return std::filesystem::path(path).extension() == ".clap" && std::filesystem::is_regular_file(path, ec);
}

ClapInstance::ClapInstance(Token) : mHost(std::make_unique<Host>()) {}

ClapInstance::~ClapInstance() {
    // Runs before the members are destroyed, so the plug-in is stopped and deactivated before
    // ~Host destroys it.
    if (mHost->plugin != nullptr && mActive) {
        if (mProcessing) mHost->plugin->stop_processing(mHost->plugin);
        mHost->plugin->deactivate(mHost->plugin);
    }
}

std::unique_ptr<ClapInstance> ClapInstance::Load(const std::string& path, std::string& error) {
    auto inst = std::make_unique<ClapInstance>(Token{});
    Host& h = *inst->mHost;
    // The absolute path is what dlopen, entry->init and PrintInfo all receive.
    inst->mLibraryPath = std::filesystem::absolute(path).string();
    // RTLD_NOW resolves every symbol now, so a missing one fails here rather than mid-run;
    // RTLD_LOCAL keeps the module's symbols out of later lookups.
    h.library = dlopen(inst->mLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h.library == nullptr) {
        error = "cannot load '" + path + "': " + dlerror();
        return nullptr;
    }
    const auto* entry = static_cast<const clap::clap_plugin_entry*>(dlsym(h.library, "clap_entry"));
    if (entry == nullptr || !clap::ClapVersionIsCompatible(entry->clap_version)) {
        error = "'" + path + "' is no CLAP module of a version velqar-host knows";
        return nullptr;
    }
    if (!entry->init(inst->mLibraryPath.c_str())) {
        error = "the module '" + path + "' refused to start";
        return nullptr;
    }
    // Stored only after init succeeded, so ~Host deinitialises the entry exactly when init was
    // called and returned true.
    h.entry = entry;
    const auto* factory = static_cast<const clap::clap_plugin_factory*>(entry->get_factory(clap::CLAP_PLUGIN_FACTORY_ID));
    const clap::clap_plugin_descriptor* d =
        factory != nullptr && factory->get_plugin_count(factory) > 0 ? factory->get_plugin_descriptor(factory, 0) : nullptr;
    if (d == nullptr || d->id == nullptr) {
        error = "the module '" + path + "' describes no plug-in";
        return nullptr;
    }
    inst->mId = d->id;
    // A plug-in without a name is shown by its id.
    inst->mName = d->name != nullptr ? d->name : d->id;
    h.plugin = factory->create_plugin(factory, &h.host, d->id);
    if (h.plugin == nullptr || !h.plugin->init(h.plugin)) {
        // A plug-in whose init failed is destroyed here and the pointer cleared, so ~Host does not
        // destroy it a second time.
        if (h.plugin != nullptr) h.plugin->destroy(h.plugin);
        h.plugin = nullptr;
        error = "the plug-in '" + inst->mName + "' could not be made";
        return nullptr;
    }
    const auto ext = [&](const char* id) { return h.plugin->get_extension(h.plugin, id); };
    h.params = static_cast<const clap::clap_plugin_params*>(ext(clap::CLAP_EXT_PARAMS));
    h.state = static_cast<const clap::clap_plugin_state*>(ext(clap::CLAP_EXT_STATE));
    h.latency = static_cast<const clap::clap_plugin_latency*>(ext(clap::CLAP_EXT_LATENCY));
    h.ports = static_cast<const clap::clap_plugin_audio_ports*>(ext(clap::CLAP_EXT_AUDIO_PORTS));
    h.render = static_cast<const clap::clap_plugin_render*>(ext(clap::CLAP_EXT_RENDER));
    h.gui = static_cast<const clap::clap_plugin_gui*>(ext(clap::CLAP_EXT_GUI));
    h.timerCallbacks = static_cast<const clap::clap_plugin_timer_support*>(ext(clap::CLAP_EXT_TIMER_SUPPORT));
    h.fdCallbacks = static_cast<const clap::clap_plugin_posix_fd_support*>(ext(clap::CLAP_EXT_POSIX_FD_SUPPORT));
    if (h.params != nullptr) {
        const uint32_t n = h.params->count(h.plugin);
        for (uint32_t i = 0; i < n; ++i) {
            clap::clap_param_info info{};
            // A parameter whose info cannot be read is left out; mParams, mMin and mMax stay
            // parallel, one entry per kept parameter.
            if (!h.params->get_info(h.plugin, i, &info)) continue;
            ParamDescription p;
            p.id = info.id;
            p.title = info.name;
            const bool stepped = (info.flags & clap::CLAP_PARAM_IS_STEPPED) != 0;
            // A stepped parameter from 0 to 4 gives stepCount 4, that is five values; continuous
            // ones get 0.
            p.stepCount = stepped ? static_cast<std::int32_t>(std::lround(info.max_value - info.min_value)) : 0;
            const double range = info.max_value - info.min_value;
            // For a range of -12 to 12 with default 0 this gives 0.5; a range of zero gives 0.
            p.defaultNormalized = range != 0.0 ? (info.default_value - info.min_value) / range : 0.0;
            // Bit 1 marks an automatable parameter; no other flag is passed on.
            p.flags = (info.flags & clap::CLAP_PARAM_IS_AUTOMATABLE) != 0 ? 1 : 0;
            inst->mParams.push_back(p);
            inst->mMin.push_back(info.min_value);
            inst->mMax.push_back(info.max_value);
        }
    }
    return inst;
}

// ---- parameters -------------------------------------------------------------------------------------

const ParamDescription* ClapInstance::FindParam(const std::string& title) const {
    for (const ParamDescription& p : mParams)
        if (p.title == title) return &p;
    return nullptr;
}

namespace {
// Linear search by id; params.size() means not found.
std::size_t IndexOf(const std::vector<ParamDescription>& params, ParamID id) {
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].id == id) return i;
    return params.size();
}
} // namespace

double ClapInstance::ToPlain(ParamID id, double normalized) const {
    const std::size_t i = IndexOf(mParams, id);
    if (i == mParams.size()) return 0.0;
    // For a stepped 0 to 4 parameter, normalized 0.6 gives 2.4, rounded to 2; an unknown id gives
    // 0.
    const double plain = mMin[i] + normalized * (mMax[i] - mMin[i]);
    return mParams[i].stepCount > 0 ? std::round(plain) : plain;
}

double ClapInstance::ToNormalized(ParamID id, double plain) const {
    const std::size_t i = IndexOf(mParams, id);
    if (i == mParams.size() || mMax[i] == mMin[i]) return 0.0;
    // For -12 to 12, plain -6 gives 0.25; values outside the range clamp to 0 or 1, and an unknown
    // id or empty range gives 0.
    return std::clamp((plain - mMin[i]) / (mMax[i] - mMin[i]), 0.0, 1.0);
}

std::string ClapInstance::ValueText(ParamID id, double normalized) const {
    // The text fits the CLAP name size; an empty string comes back when the plug-in has no params
    // extension or refuses the value.
    char text[clap::kClapNameSize] = {};
    if (mHost->params == nullptr ||
        !mHost->params->value_to_text(mHost->plugin, id, ToPlain(id, normalized), text, sizeof text))
        return {};
    return text;
}

void ClapInstance::Flush(const void* inputEvents) {
    if (mHost->params == nullptr) return;
    InputEvents none;
    // Without events of its own the flush still runs, with an empty list, so the plug-in can send
    // its values.
    const auto* in = inputEvents != nullptr ? static_cast<const clap::clap_input_events*>(inputEvents) : &none.list;
    // velqar-host sets values between blocks as a host with its transport stopped does: processing
    // stops, the main thread flushes, processing starts again. What the values change reaches the
    // host at once then (a restart for a new latency), before the next block.
    const std::lock_guard lock(mHost->processLock);
    // Processing is restored only if it was on; start_processing's result then decides
    // mProcessing.
    const bool processing = mProcessing;
    if (processing) {
        mHost->plugin->stop_processing(mHost->plugin);
        mProcessing = false;
    }
    mHost->params->flush(mHost->plugin, in, &mHost->outEvents);
    if (processing) mProcessing = mHost->plugin->start_processing(mHost->plugin);
}

bool ClapInstance::ApplySetting(const std::string& assignment, std::string& error) {
    std::string name, value;
    // SplitSetting fills name and value from the assignment or reports its own error.
    if (!SplitSetting(assignment, name, value, error)) return false;
    const ParamDescription* param = FindParam(name);
    // A real parameter with the same title as the host bypass wins over the host's bypass.
    if (param == nullptr && name == kHostBypass) {
        // CLAP has no bypass of the plug-in's own: the host passes the input through.
        return ReadHostBypass(name, value, mBypassed, error);
    }
    if (param == nullptr) {
        error = "unknown parameter '" + name + "'";
        return false;
    }
    double plain = 0.0;
    double shown = 0.0;
    // A text the plug-in shows for a value means that value, also where the texts are numbers.
    if (mHost->params->text_to_value(mHost->plugin, param->id, value.c_str(), &shown) &&
        ValueText(param->id, ToNormalized(param->id, shown)) == value) {
        plain = shown;
    } else if (ParseDecimal(value, plain)) {
        const std::size_t i = IndexOf(mParams, param->id);
        // A decimal must pass the range and step checks against this parameter's plain limits.
        if (!CheckPlainSetting(value, name, plain, mMin[i], mMax[i], param->stepCount, error)) return false;
    } else {
        error = "invalid value '" + value + "' for '" + name + "'";
        return false;
    }
    InputEvents events;
    events.Add(param->id, plain);
    // The new value reaches the plug-in at once, through a flush, not with the next block.
    Flush(&events.list);
    return true;
}

void ApplyPreset(ClapInstance&, const std::string&) {
    // CLAP modules here never offer factory presets, so every preset request fails.
    Fail("the plug-in offers no factory presets");
}

void ApplySet(ClapInstance& inst, const std::string& assignment) {
    std::string error;
    if (!inst.ApplySetting(assignment, error)) Fail(error);
}

// ---- processing ---------------------------------------------------------------------------------------

bool ClapInstance::SetArrangements(std::vector<SpeakerArr> inputs, std::vector<SpeakerArr> outputs) {
    // Only mono and stereo count; any other arrangement gives 0 channels and is refused below.
    const auto channels = [](SpeakerArr a) { return a == kArrMono ? 1 : a == kArrStereo ? 2 : 0; };
    // Needs at least one input and exactly one output; only the first input's arrangement is
    // checked.
    if (inputs.empty() || outputs.size() != 1) return false;
    const int in = channels(inputs[0]), out = channels(outputs[0]);
    // The ports are stereo; a mono host feeds the left channel to both and takes the left one back.
    if (in == 0 || out == 0 || in != out) return false;
    mMainChannels = in;
    mOutputChannels = out;
    return true;
}

bool ClapInstance::ActivateBus(std::int32_t dir, std::int32_t index, bool on) {
    // Only input bus 1, the side chain, is switched; any bus at index 0 is accepted unchanged,
    // every other bus refused.
    if (dir != kDirInput || index != 1) return index == 0;
    mSideChainOn = on;
    return true;
}

bool ClapInstance::Setup(double sampleRate, int maxBlock, bool use64, bool offline) {
    // Refused while active; a NaN sample rate also fails, since the comparison is written as
    // !(sampleRate > 0).
    if (mActive || !(sampleRate > 0.0) || maxBlock <= 0) return false;
    mSampleRate = sampleRate;
    mMaxBlock = maxBlock;
    mUse64 = use64;
    // Six float scratch buffers for 32-bit processing: 0 and 1 for the main input, 2 and 3 for the
    // side chain, 4 and 5 for the output.
    mFloat.assign(6, std::vector<float>(static_cast<std::size_t>(maxBlock)));
    if (mHost->render != nullptr)
        mHost->render->set(mHost->plugin, offline ? clap::CLAP_RENDER_OFFLINE : clap::CLAP_RENDER_REALTIME);
    return true;
}

bool ClapInstance::SetActive(bool on) {
    const clap::clap_plugin* p = mHost->plugin;
    if (on == mActive) return true;
    if (!on) {
        if (mProcessing) p->stop_processing(p);
        p->deactivate(p);
        mActive = mProcessing = false;
        return true;
    }
    // Activation allows blocks of 1 up to the maxBlock given to Setup.
    if (!p->activate(p, mSampleRate, 1, static_cast<uint32_t>(mMaxBlock))) return false;
    mActive = true;
    // Activation counts as done even when start_processing fails; mProcessing then stays false.
    mProcessing = p->start_processing(p);
    return true;
}

std::uint32_t ClapInstance::Latency() const {
    // A plug-in without the latency extension reports 0.
    return mHost->latency != nullptr ? mHost->latency->get(mHost->plugin) : 0;
}

bool ClapInstance::TakeLatencyChange() {
    // Reading clears the flag, so each change is reported once.
    return mHost->latencyChanged.exchange(false);
}

void ClapInstance::RunHostLoop() {
    Host& h = *mHost;
    // A restart: deactivate and activate again, where the plug-in tells its new latency.
    if (h.restart.exchange(false) && mActive) {
        const std::lock_guard lock(h.processLock);
        SetActive(false);
        SetActive(true);
    }
    // The plug-in gets its main-thread call only after it asked for one.
    if (h.callback.exchange(false)) h.plugin->on_main_thread(h.plugin);
    // velqar-host processes on this thread: a flush between blocks is a block's work without audio.
    if (h.flush.exchange(false)) Flush(nullptr);
}

bool ClapInstance::Process(const std::vector<std::vector<double*>>& inputs,
                           const std::vector<std::vector<double*>>& outputs, int frames, ParameterChangeList*) {
    const std::lock_guard lock(mHost->processLock);
    // Blocks longer than the maxBlock given to Setup are refused, as are empty or inactive calls.
    if (!mActive || frames <= 0 || frames > mMaxBlock || inputs.empty() || outputs.empty()) return false;
    if (mBypassed) {
        // The host's bypass: the input passes, delayed by the latency the host compensates.
        const auto latency = static_cast<std::size_t>(Latency());
        // One delay line per output channel, kept across blocks.
        mBypassDelay.resize(outputs[0].size());
        for (std::size_t c = 0; c < outputs[0].size() && c < inputs[0].size(); ++c) {
            std::vector<double>& ring = mBypassDelay[c];
            // A changed latency restarts the line with zeros.
            if (ring.size() != latency) ring.assign(latency, 0.0);
            for (int i = 0; i < frames; ++i) {
                const double x = inputs[0][c][i];
                if (latency == 0) {
                    outputs[0][c][i] = x;
                    continue;
                }
                // With latency 3 and mBypassPos 0, frame 0 reads slot 0 (zero at first) and stores
                // its input there; that input comes out at frame 3, when the index wraps back to
                // slot 0.
                double& slot = ring[(mBypassPos + static_cast<std::size_t>(i)) % latency];
                outputs[0][c][i] = slot;
                slot = x;
            }
        }
        // The position carries over, so the next block continues where this one stopped in every
        // ring.
        mBypassPos += static_cast<std::size_t>(frames);
        return true;
    }
    const auto n = static_cast<std::size_t>(frames);
    std::vector<double*> in64[2], out64;
    std::vector<float*> in32[2], out32;
    for (int port = 0; port < 2; ++port) {
        // Without a second input the side-chain port reuses the main input's pointers; its channel
        // count is set to 0 below.
        const std::vector<double*>& src = port < static_cast<int>(inputs.size()) ? inputs[port] : inputs[0];
        for (std::size_t c = 0; c < src.size(); ++c) {
            in64[port].push_back(src[c]);
            // Each port's channels are converted into that port's pair of float buffers.
            float* f = mFloat[static_cast<std::size_t>(port) * 2 + std::min<std::size_t>(c, 1)].data();
            std::transform(src[c], src[c] + n, f, [](double x) { return static_cast<float>(x); });
            in32[port].push_back(f);
        }
    }
    for (std::size_t c = 0; c < outputs[0].size(); ++c) {
        out64.push_back(outputs[0][c]);
        out32.push_back(mFloat[4 + std::min<std::size_t>(c, 1)].data());
    }
    clap::clap_audio_buffer in[2]{};
    for (int port = 0; port < 2; ++port) {
        if (mUse64)
            in[port].data64 = in64[port].data();
        else
            in[port].data32 = in32[port].data();
        // The count comes from the double pointers, so it matches in both 32- and 64-bit modes.
        in[port].channel_count = static_cast<uint32_t>(in64[port].size());
    }
    if (!mSideChainOn || inputs.size() < 2) in[1].channel_count = 0;
    clap::clap_audio_buffer out{};
    if (mUse64)
        out.data64 = out64.data();
    else
        out.data32 = out32.data();
    out.channel_count = static_cast<uint32_t>(out64.size());
    InputEvents none;
    // Unknown steady time (-1), no transport, two input ports, one output port, no input events,
    // and outEvents to collect what the plug-in sends.
    clap::clap_process process{-1, static_cast<uint32_t>(frames), nullptr, in, &out, 2, 1, &none.list, &mHost->outEvents};
    if (mHost->plugin->process(mHost->plugin, &process) == clap::CLAP_PROCESS_ERROR) return false;
    if (!mUse64)
        for (std::size_t c = 0; c < out32.size(); ++c) std::copy_n(out32[c], n, outputs[0][c]);
    return true;
}

// ---- the editor ---------------------------------------------------------------------------------------

const clap::clap_plugin* ClapInstance::Plugin() const {
    return mHost->plugin;
}
const clap::clap_plugin_gui* ClapInstance::Gui() const {
    return mHost->gui;
}
const clap::clap_plugin_timer_support* ClapInstance::TimerCallbacks() const {
    return mHost->timerCallbacks;
}
const clap::clap_plugin_posix_fd_support* ClapInstance::FdCallbacks() const {
    return mHost->fdCallbacks;
}
// These expose what the plug-in registered through the host callbacks, for the caller's loop to
// poll and fire on the main thread.
const std::vector<ClapInstance::Timer>& ClapInstance::Timers() const {
    return mHost->timers;
}
std::vector<ClapInstance::Timer>& ClapInstance::Timers() {
    return mHost->timers;
}
const std::vector<ClapInstance::Descriptor>& ClapInstance::Descriptors() const {
    return mHost->fds;
}
void ClapInstance::OnResizeRequest(std::function<bool(std::uint32_t, std::uint32_t)> handler) {
    mHost->onResize = std::move(handler);
}
void ClapInstance::OnEdit(std::function<void(ParamID, double)> handler) {
    // Recording is on exactly while a handler is set; it is switched before the handler is
    // replaced.
    mHost->recordEdits.store(static_cast<bool>(handler));
    mHost->onEdit = std::move(handler);
}

void ClapInstance::DeliverEdits() {
    std::vector<std::pair<clap::clap_id, double>> edits;
    {
        const std::lock_guard lock(mHost->editLock);
        // All pending edits are taken under the lock, and the handler then runs with the lock
        // released.
        edits.swap(mHost->edits);
    }
    if (!mHost->onEdit) return;
    // Values reach the handler normalized; an id not among the parameters arrives as 0.
    for (const auto& [id, plain] : edits) mHost->onEdit(id, ToNormalized(id, plain));
}

// ---- state ----------------------------------------------------------------------------------------

namespace {
// A byte buffer with a read position, the context for the state streams.
struct Bytes {
    std::vector<std::uint8_t> data;
    std::size_t pos = 0;
};
} // namespace

bool ClapInstance::GetState(std::vector<std::uint8_t>& bytes) {
    if (mHost->state == nullptr) return false;
    Bytes saved;
    const clap::clap_ostream stream{&saved, [](const clap::clap_ostream* s, const void* b, uint64_t n) -> int64_t {
                                        auto* out = static_cast<Bytes*>(s->ctx);
                                        const auto* p = static_cast<const std::uint8_t*>(b);
                                        // Every write is appended whole and reported as fully
                                        // written.
                                        out->data.insert(out->data.end(), p, p + n);
                                        return static_cast<int64_t>(n);
                                    }};
    // A save that fails or writes nothing counts as no state.
    if (!mHost->state->save(mHost->plugin, &stream) || saved.data.empty()) return false;
    bytes = std::move(saved.data);
    // The flag's low byte holds 0 or 1, the other three are zero.
    const std::uint8_t flag[kBypassFlagSize] = {static_cast<std::uint8_t>(mBypassed ? 1 : 0), 0, 0, 0};
    bytes.insert(bytes.end(), flag, flag + kBypassFlagSize);
    return true;
}

bool ClapInstance::SetState(const std::vector<std::uint8_t>& bytes) {
    // At least one byte of plug-in state must come before the flag.
    if (mHost->state == nullptr || bytes.size() <= kBypassFlagSize) return false;
    const auto flagAt = bytes.end() - kBypassFlagSize;
    const std::uint32_t bypass =
        static_cast<std::uint32_t>(flagAt[0]) | static_cast<std::uint32_t>(flagAt[1]) << 8 |
        static_cast<std::uint32_t>(flagAt[2]) << 16 | static_cast<std::uint32_t>(flagAt[3]) << 24;
    // Flag values other than 0 and 1 are refused before the plug-in sees any bytes.
    if (bypass > 1) return false;
    Bytes chunk{std::vector<std::uint8_t>(bytes.begin(), flagAt), 0};
    const clap::clap_istream stream{&chunk, [](const clap::clap_istream* s, void* b, uint64_t n) -> int64_t {
                                        auto* in = static_cast<Bytes*>(s->ctx);
                                        const auto take = std::min<std::size_t>(static_cast<std::size_t>(n),
                                                                                in->data.size() - in->pos);
                                        if (take > 0) std::memcpy(b, in->data.data() + in->pos, take);
                                        in->pos += take;
                                        return static_cast<int64_t>(take);
                                    }};
    if (!mHost->state->load(mHost->plugin, &stream)) return false;
    // The bypass changes only after the plug-in accepted its state.
    mBypassed = bypass != 0;
    return true;
}

// ---- info -----------------------------------------------------------------------------------------

void ClapInstance::PrintInfo(std::ostream& out) {
    out << "module: " << mLibraryPath << "\n";
    out << "plug-in: \"" << mName << "\" id " << mId << "\n";
    if (const clap::clap_plugin_audio_ports* ports = mHost->ports) {
        for (bool input : {true, false}) {
            const uint32_t n = ports->count(mHost->plugin, input);
            for (uint32_t i = 0; i < n; ++i) {
                clap::clap_audio_port_info info{};
                if (!ports->get(mHost->plugin, i, input, &info)) continue;
                out << (input ? "input port: \"" : "output port: \"") << info.name << "\" " << info.channel_count
                    << (info.channel_count == 1 ? " channel, " : " channels, ")
                    << ((info.flags & clap::CLAP_AUDIO_PORT_IS_MAIN) != 0 ? "main" : "aux") << "\n";
            }
        }
    }
    // The latency at the defaults, as the host reads it after activate.
    if (Setup(48000.0, 512, false, true) && SetActive(true)) {
        out << "latency: " << Latency() << " samples\n";
        SetActive(false);
    }
    // Always 0, matching ApplyPreset, which refuses every preset.
    out << "factory presets: 0 (the names --preset accepts)\n";
    out << "parameters: " << mParams.size() << "\n";
    out << "  index, name, default; below: the values --set accepts\n";
    std::size_t index = 0;
    for (const ParamDescription& p : mParams) {
        out << "  " << index << "\t" << p.title << "\t" << ValueText(p.id, p.defaultNormalized) << "\n";
        // index counts mParams, so it also picks the matching entries in mMin and mMax.
        out << "      " << ParamDetails(p, mMin[index], mMax[index], StepTexts(*this, p)) << "\n";
        ++index;
    }
    // The host's bypass is listed last, with no index of its own.
    out << "  -\t" << kHostBypass << "\toff\n      the host's bypass: on, off\n";
}

} // namespace vhost
