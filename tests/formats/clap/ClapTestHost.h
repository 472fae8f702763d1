#pragma once
// A CLAP host for the tests, as a real host behaves: it loads a module with dlopen and drives it
// through clap_entry and the plugin factory (ClapModuleLoader), or hosts a clap_plugin made in the
// test program; it offers log, thread-check, params, state, latency, gui, timer-support and
// posix-fd-support (each may be left out), answers thread-check by the threads it named main and
// audio, records every request the plug-in makes, runs on_main_thread when the plug-in asked for it,
// and keeps the event lists of process and flush.

#include "platform/clap/ClapAbi.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace velqar_test {

namespace clap = iplug::clap;

/// The extensions the host offers.
struct ClapHostOffers {
    bool log = true;
    bool threadCheck = true;
    bool params = true;
    bool state = true;
    bool latency = true;
    bool gui = true;
    bool timers = true;
    bool fds = true;
};

/// A list of input events the host hands to process or flush.
class ClapInputEvents {
public:
    ClapInputEvents() {
        mList.ctx = this;
        mList.size = [](const clap::clap_input_events* l) {
            return static_cast<uint32_t>(static_cast<ClapInputEvents*>(l->ctx)->mValues.size());
        };
        mList.get = [](const clap::clap_input_events* l, uint32_t i) -> const clap::clap_event_header* {
            auto& values = static_cast<ClapInputEvents*>(l->ctx)->mValues;
            return i < values.size() ? &values[i].header : nullptr;
        };
    }
    ClapInputEvents(const ClapInputEvents&) = delete;
    ClapInputEvents& operator=(const ClapInputEvents&) = delete;

    void AddValue(clap::clap_id id, double plain, uint32_t time = 0) {
        clap::clap_event_param_value ev{};
        ev.header = {sizeof ev, time, clap::kClapCoreEventSpaceId, clap::CLAP_EVENT_PARAM_VALUE, 0};
        ev.param_id = id;
        ev.note_id = -1;
        ev.port_index = ev.channel = ev.key = -1;
        ev.value = plain;
        mValues.push_back(ev);
    }
    void Clear() { mValues.clear(); }
    const clap::clap_input_events* List() const { return &mList; }

private:
    clap::clap_input_events mList{};
    std::vector<clap::clap_event_param_value> mValues;
};

/// The output list: what the plug-in pushed, in order, up to a capacity.
class ClapOutputEvents {
public:
    struct Event {
        uint16_t type;
        clap::clap_id param;
        double value;
    };

    explicit ClapOutputEvents(std::size_t capacity = 1u << 20) : mCapacity(capacity) {
        mEvents.reserve(std::min<std::size_t>(capacity, 4096));
        mList.ctx = this;
        mList.try_push = [](const clap::clap_output_events* l, const clap::clap_event_header* h) {
            auto* self = static_cast<ClapOutputEvents*>(l->ctx);
            if (self->mEvents.size() >= self->mCapacity || h == nullptr) return false;
            Event e{h->type, clap::kClapInvalidId, 0.0};
            if (h->type == clap::CLAP_EVENT_PARAM_VALUE) {
                const auto* v = reinterpret_cast<const clap::clap_event_param_value*>(h);
                e.param = v->param_id;
                e.value = v->value;
            } else if (h->type == clap::CLAP_EVENT_PARAM_GESTURE_BEGIN || h->type == clap::CLAP_EVENT_PARAM_GESTURE_END) {
                e.param = reinterpret_cast<const clap::clap_event_param_gesture*>(h)->param_id;
            }
            self->mEvents.push_back(e);
            return true;
        };
    }
    ClapOutputEvents(const ClapOutputEvents&) = delete;
    ClapOutputEvents& operator=(const ClapOutputEvents&) = delete;

    const clap::clap_output_events* List() const { return &mList; }
    const std::vector<Event>& Events() const { return mEvents; }
    void Clear() { mEvents.clear(); }

private:
    std::size_t mCapacity;
    clap::clap_output_events mList{};
    std::vector<Event> mEvents;
};

class ClapTestHost {
public:
    struct LogLine {
        clap::clap_log_severity severity;
        std::string text;
    };

    explicit ClapTestHost(ClapHostOffers offers = {}) : mOffers(offers), mMainThread(std::this_thread::get_id()) {
        mHost.clap_version = clap::kClapVersion;
        mHost.host_data = this;
        mHost.name = "Velqar Test Host";
        mHost.vendor = "Kelmora";
        mHost.url = "";
        mHost.version = "1.0";
        mHost.get_extension = &GetExtension;
        mHost.request_restart = [](const clap::clap_host* h) {
            Self(h)->Count(Self(h)->restarts);
            if (Self(h)->onRestart) Self(h)->onRestart();
        };
        mHost.request_process = [](const clap::clap_host*) {};
        mHost.request_callback = [](const clap::clap_host* h) { Self(h)->Count(Self(h)->callbacks); };
    }
    ClapTestHost(const ClapTestHost&) = delete;
    ClapTestHost& operator=(const ClapTestHost&) = delete;

    const clap::clap_host* Host() const { return &mHost; }

    /// The thread thread-check names the audio thread (none: no thread is).
    void SetAudioThread(std::thread::id id) { mAudioThread.store(id); }

    // --- what the plug-in asked for (counted on any thread) -----------------------------------------
    std::atomic<int> restarts{0}, callbacks{0}, flushes{0}, rescans{0}, dirties{0}, latencyChanges{0}, resizes{0};
    std::atomic<uint32_t> lastRescanFlags{0};
    uint32_t resizeWidth = 0, resizeHeight = 0;
    /// Answered to request_resize.
    bool acceptResize = true;
    /// What the host does inside request_restart, after counting it (a host that restarts at once).
    std::function<void()> onRestart;

    /// Waits until counter has reached at least n (the plug-in's message thread makes its requests
    /// on its own time); true when it has.
    bool WaitFor(const std::atomic<int>& counter, int n) {
        std::unique_lock lock(mLock);
        return mChanged.wait_for(lock, std::chrono::seconds(20), [&] { return counter.load() >= n; });
    }

    /// Runs on_main_thread as often as the plug-in asked since the last call.
    int RunCallbacks(const clap::clap_plugin* plugin) {
        int n = 0;
        for (int asked = callbacks.load(); mCallbacksRun < asked; ++mCallbacksRun, ++n) plugin->on_main_thread(plugin);
        return n;
    }

    std::vector<LogLine> Log() const {
        std::lock_guard lock(mLock);
        return mLog;
    }
    bool Logged(clap::clap_log_severity severity, const std::string& part) const {
        for (const LogLine& line : Log())
            if (line.severity == severity && line.text.find(part) != std::string::npos) return true;
        return false;
    }

    // --- timers and descriptors the plug-in registered ----------------------------------------------
    struct Timer {
        clap::clap_id id;
        uint32_t period;
    };
    std::vector<Timer> timers;
    std::vector<std::pair<int, uint32_t>> fds;

private:
    static ClapTestHost* Self(const clap::clap_host* h) { return static_cast<ClapTestHost*>(h->host_data); }
    void Count(std::atomic<int>& counter) {
        {
            std::lock_guard lock(mLock);
            counter.fetch_add(1);
        }
        mChanged.notify_all();
    }
    bool IsMain() const { return std::this_thread::get_id() == mMainThread; }

    static const void* GetExtension(const clap::clap_host* h, const char* id) {
        ClapTestHost* self = Self(h);
        const std::string name(id != nullptr ? id : "");
        const ClapHostOffers& o = self->mOffers;
        if (o.log && name == clap::CLAP_EXT_LOG) return &self->kLogExt;
        if (o.threadCheck && name == clap::CLAP_EXT_THREAD_CHECK) return &self->kThreadExt;
        if (o.params && name == clap::CLAP_EXT_PARAMS) return &self->kParamsExt;
        if (o.state && name == clap::CLAP_EXT_STATE) return &self->kStateExt;
        if (o.latency && name == clap::CLAP_EXT_LATENCY) return &self->kLatencyExt;
        if (o.gui && name == clap::CLAP_EXT_GUI) return &self->kGuiExt;
        if (o.timers && name == clap::CLAP_EXT_TIMER_SUPPORT) return &self->kTimerExt;
        if (o.fds && name == clap::CLAP_EXT_POSIX_FD_SUPPORT) return &self->kFdExt;
        return nullptr;
    }

    const clap::clap_host_log kLogExt{[](const clap::clap_host* h, clap::clap_log_severity s, const char* m) {
        std::lock_guard lock(Self(h)->mLock);
        Self(h)->mLog.push_back({s, m != nullptr ? m : ""});
    }};
    const clap::clap_host_thread_check kThreadExt{
        [](const clap::clap_host* h) { return Self(h)->IsMain(); },
        [](const clap::clap_host* h) { return std::this_thread::get_id() == Self(h)->mAudioThread.load(); }};
    const clap::clap_host_params kParamsExt{
        [](const clap::clap_host* h, uint32_t flags) {
            Self(h)->lastRescanFlags.store(flags);
            Self(h)->Count(Self(h)->rescans);
        },
        [](const clap::clap_host*, clap::clap_id, uint32_t) {},
        [](const clap::clap_host* h) { Self(h)->Count(Self(h)->flushes); }};
    const clap::clap_host_state kStateExt{[](const clap::clap_host* h) { Self(h)->Count(Self(h)->dirties); }};
    const clap::clap_host_latency kLatencyExt{
        [](const clap::clap_host* h) { Self(h)->Count(Self(h)->latencyChanges); }};
    const clap::clap_host_gui kGuiExt{
        [](const clap::clap_host*) {},
        [](const clap::clap_host* h, uint32_t w, uint32_t hh) {
            Self(h)->resizeWidth = w;
            Self(h)->resizeHeight = hh;
            Self(h)->Count(Self(h)->resizes);
            return Self(h)->acceptResize;
        },
        [](const clap::clap_host*) { return true; }, [](const clap::clap_host*) { return true; },
        [](const clap::clap_host*, bool) {}};
    const clap::clap_host_timer_support kTimerExt{
        [](const clap::clap_host* h, uint32_t period, clap::clap_id* id) {
            auto& timers = Self(h)->timers;
            *id = static_cast<clap::clap_id>(timers.size() + 100);
            timers.push_back({*id, period});
            return true;
        },
        [](const clap::clap_host* h, clap::clap_id id) {
            auto& timers = Self(h)->timers;
            for (auto it = timers.begin(); it != timers.end(); ++it)
                if (it->id == id) {
                    timers.erase(it);
                    return true;
                }
            return false;
        }};
    const clap::clap_host_posix_fd_support kFdExt{
        [](const clap::clap_host* h, int fd, uint32_t flags) {
            Self(h)->fds.emplace_back(fd, flags);
            return true;
        },
        [](const clap::clap_host*, int, uint32_t) { return true; },
        [](const clap::clap_host* h, int fd) {
            auto& fds = Self(h)->fds;
            for (auto it = fds.begin(); it != fds.end(); ++it)
                if (it->first == fd) {
                    fds.erase(it);
                    return true;
                }
            return false;
        }};

    ClapHostOffers mOffers;
    clap::clap_host mHost{};
    std::thread::id mMainThread;
    std::atomic<std::thread::id> mAudioThread{};
    mutable std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<LogLine> mLog;
    int mCallbacksRun = 0;
};

/// A module loaded as a host loads it: dlopen, clap_entry.init with its path, the plugin factory;
/// deinit and dlclose when it goes.
class ClapModuleLoader {
public:
    explicit ClapModuleLoader(const std::string& path) : mPath(path) {
        mLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (mLibrary == nullptr) return;
        mEntry = static_cast<const clap::clap_plugin_entry*>(dlsym(mLibrary, "clap_entry"));
        if (mEntry == nullptr || !clap::ClapVersionIsCompatible(mEntry->clap_version) || !mEntry->init(path.c_str())) {
            mEntry = nullptr;
            return;
        }
        mFactory = static_cast<const clap::clap_plugin_factory*>(mEntry->get_factory(clap::CLAP_PLUGIN_FACTORY_ID));
    }
    ~ClapModuleLoader() {
        if (mEntry != nullptr) mEntry->deinit();
        if (mLibrary != nullptr) dlclose(mLibrary);
    }
    ClapModuleLoader(const ClapModuleLoader&) = delete;
    ClapModuleLoader& operator=(const ClapModuleLoader&) = delete;

    const clap::clap_plugin_entry* Entry() const { return mEntry; }
    const clap::clap_plugin_factory* Factory() const { return mFactory; }
    /// A new plug-in of the given id for the host (null when refused), not yet initialised.
    const clap::clap_plugin* Create(const clap::clap_host* host, const char* id) const {
        return mFactory != nullptr ? mFactory->create_plugin(mFactory, host, id) : nullptr;
    }

private:
    std::string mPath;
    void* mLibrary = nullptr;
    const clap::clap_plugin_entry* mEntry = nullptr;
    const clap::clap_plugin_factory* mFactory = nullptr;
};

/// A plug-in's extension of the given type.
template <typename T> const T* PluginExtension(const clap::clap_plugin* plugin, const char* id) {
    return static_cast<const T*>(plugin->get_extension(plugin, id));
}

/// A state stream over bytes: written to (save) or read from (load) in pieces of at most chunk bytes.
struct ClapStream {
    ClapStream() = default;
    explicit ClapStream(std::vector<uint8_t> b) : bytes(std::move(b)) {}
    ClapStream(const ClapStream&) = delete;
    ClapStream& operator=(const ClapStream&) = delete;

    std::vector<uint8_t> bytes;
    std::size_t pos = 0;
    std::size_t chunk = 1000;
    clap::clap_ostream out{this, [](const clap::clap_ostream* s, const void* b, uint64_t n) -> int64_t {
                               auto* self = static_cast<ClapStream*>(s->ctx);
                               const auto take = static_cast<std::size_t>(std::min<uint64_t>(n, self->chunk));
                               const auto* p = static_cast<const uint8_t*>(b);
                               self->bytes.insert(self->bytes.end(), p, p + take);
                               return static_cast<int64_t>(take);
                           }};
    clap::clap_istream in{this, [](const clap::clap_istream* s, void* b, uint64_t n) -> int64_t {
                              auto* self = static_cast<ClapStream*>(s->ctx);
                              const std::size_t left = self->bytes.size() - self->pos;
                              const auto take =
                                  std::min<std::size_t>({static_cast<std::size_t>(n), self->chunk, left});
                              if (take > 0) std::memcpy(b, self->bytes.data() + self->pos, take);
                              self->pos += take;
                              return static_cast<int64_t>(take);
                          }};
};

} // namespace velqar_test
