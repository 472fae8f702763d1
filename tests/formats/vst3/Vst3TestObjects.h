#pragma once
// Host-side objects for driving the VST3 wrapper in process: a memory stream,
// a host application with a given name (and optionally a run loop), a component
// handler that records what it is told, on which thread and inside which host
// call, and fails the test when it is called on a thread that is inside a host
// call (processing included), and parameter-change lists.

#include "platform/vst3/Vst3Interfaces.h"
#include "platform/vst3/Vst3RunLoop.h"
#include "platform/vst3/Vst3Strings.h"
#include "support/HostCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vst3_test {

using namespace iplug::vst3;

using velqar_test::CurrentHostCall;
using velqar_test::NoticesDelivered;

// A host object's reference count: atomic as a host's is (the plug-in takes and drops references on
// the processing thread too), and copied with the object that holds it.
class RefCount {
public:
    RefCount() = default;
    RefCount(const RefCount& other) : mCount(other.mCount.load()) {}
    RefCount& operator=(const RefCount& other) {
        mCount.store(other.mCount.load());
        return *this;
    }
    uint32 operator++() { return ++mCount; }
    uint32 operator--() { return --mCount; }
    operator uint32() const { return mCount.load(); }

private:
    std::atomic<uint32> mCount{1};
};

// Host objects live on the test's stack: reference counting is counted, never frees. The tests that
// include this header declare their own host objects with it too.
#define VST3_TEST_UNKNOWN(IFACE)                                                                             \
    tresult queryInterface(const TUID iid, void** obj) override {                                            \
        if (iid::FUnknown.Matches(iid) || iid::IFACE.Matches(iid)) {                                         \
            *obj = this;                                                                                     \
            ++refs;                                                                                          \
            return kResultOk;                                                                                \
        }                                                                                                    \
        *obj = nullptr;                                                                                      \
        return kNoInterface;                                                                                 \
    }                                                                                                        \
    uint32 addRef() override {                                                                               \
        return ++refs;                                                                                       \
    }                                                                                                        \
    uint32 release() override {                                                                              \
        return --refs;                                                                                       \
    }                                                                                                        \
    RefCount refs;

class Stream final : public IBStream {
public:
    VST3_TEST_UNKNOWN(IBStream)
    std::vector<char> bytes;
    int64 pos = 0;

    Stream() = default;
    explicit Stream(std::vector<char> b) : bytes(std::move(b)) {}
    tresult read(void* buffer, int32 n, int32* done) override {
        const int64 count = std::clamp<int64>(static_cast<int64>(bytes.size()) - pos, 0, n);
        if (count > 0) std::memcpy(buffer, bytes.data() + pos, static_cast<size_t>(count));
        pos += count;
        if (done) *done = static_cast<int32>(count);
        return kResultOk;
    }
    tresult write(void* buffer, int32 n, int32* done) override {
        bytes.insert(bytes.end(), static_cast<char*>(buffer), static_cast<char*>(buffer) + n);
        pos = static_cast<int64>(bytes.size());
        if (done) *done = n;
        return kResultOk;
    }
    tresult seek(int64 p, int32 mode, int64* result) override {
        pos = (mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? pos : static_cast<int64>(bytes.size())) + p;
        if (result) *result = pos;
        return kResultOk;
    }
    tresult tell(int64* p) override {
        *p = pos;
        return kResultOk;
    }
};

// The host's run loop: timers fire when the test calls Tick (as the host's user-interface thread would).
class RunLoop final : public Linux::IRunLoop {
public:
    VST3_TEST_UNKNOWN(IRunLoop)
    std::vector<Linux::ITimerHandler*> timers;
    std::vector<Linux::TimerInterval> intervals;
    tresult registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override { return kResultOk; }
    tresult unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
    tresult registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override {
        if (handler == nullptr) return kInvalidArgument;
        handler->addRef();
        timers.push_back(handler);
        intervals.push_back(ms);
        return kResultOk;
    }
    tresult unregisterTimer(Linux::ITimerHandler* handler) override {
        for (size_t i = 0; i < timers.size(); ++i) {
            if (timers[i] != handler) continue;
            timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
            intervals.erase(intervals.begin() + static_cast<std::ptrdiff_t>(i));
            handler->release();
            return kResultOk;
        }
        return kResultFalse;
    }
    void Tick() {
        const std::vector<Linux::ITimerHandler*> now = timers;
        for (Linux::ITimerHandler* t : now) t->onTimer();
    }
};

class HostApp final : public IHostApplication {
public:
    std::string name;
    RunLoop* runLoop = nullptr; // offered with the context when set
    RefCount refs;
    explicit HostApp(std::string n, RunLoop* loop = nullptr) : name(std::move(n)), runLoop(loop) {}
    tresult queryInterface(const TUID iid, void** obj) override {
        if (iid::FUnknown.Matches(iid) || iid::IHostApplication.Matches(iid)) {
            *obj = this;
            ++refs;
            return kResultOk;
        }
        if (runLoop != nullptr && iid::IRunLoop.Matches(iid)) {
            *obj = static_cast<Linux::IRunLoop*>(runLoop);
            runLoop->addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++refs; }
    uint32 release() override { return --refs; }
    tresult getName(String128 out) override {
        CopyFieldUtf16(out, 128, name);
        return kResultOk;
    }
    tresult createInstance(TUID, TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
};

// Like a host that holds its lock across its calls into the plug-in and takes it again in
// restartComponent and the edit calls (as Ardour 7 does), and that takes them on its user-interface
// thread only, never its processing thread: a call from a thread that is inside such a call
// (HostCall, ProcessCall) fails the test. Every call is recorded with its thread and the host call
// in progress on that thread. Calls may come from any thread: the record is kept under a lock.
class Handler final : public IComponentHandler {
public:
    VST3_TEST_UNKNOWN(IComponentHandler)
    struct Event {
        std::string what; // "begin", "perform", "end", "restart"
        ParamID id = 0;
        double value = 0.0;
        int32 flags = 0;
        std::string during; // the host call in progress on the calling thread ("" for none)
        std::thread::id thread;
    };
    int32 restartFlags = 0;
    int restarts = 0;
    mutable std::mutex lock;
    std::vector<std::pair<ParamID, double>> performed;
    std::vector<Event> events;
    std::function<void()> onRestart; // called with every restart request (outside the lock), when set
    std::function<void(ParamID, double)> onPerform; // likewise with every edit performed
    tresult beginEdit(ParamID id) override {
        Note({"begin", id, 0.0, 0, {}, {}});
        return kResultOk;
    }
    tresult performEdit(ParamID id, ParamValue v) override {
        {
            std::lock_guard<std::mutex> guard(lock);
            performed.emplace_back(id, v);
            NoteLocked({"perform", id, v, 0, {}, {}});
        }
        if (onPerform) onPerform(id, v);
        return kResultOk;
    }
    tresult endEdit(ParamID id) override {
        Note({"end", id, 0.0, 0, {}, {}});
        return kResultOk;
    }
    tresult restartComponent(int32 flags) override {
        {
            std::lock_guard<std::mutex> guard(lock);
            NoteLocked({"restart", 0, 0.0, flags, {}, {}});
            restartFlags |= flags;
            ++restarts;
        }
        if (onRestart) onRestart();
        return kResultOk;
    }
    /// The restart requests recorded, each with the call it came in.
    std::vector<std::pair<int32, std::string>> Restarts() const {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::pair<int32, std::string>> r;
        for (const Event& e : events)
            if (e.what == "restart") r.emplace_back(e.flags, e.during);
        return r;
    }
    /// A copy of the record.
    std::vector<Event> Events() const {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(lock);
        events.clear();
        performed.clear();
        restartFlags = 0;
        restarts = 0;
    }

private:
    void Note(Event e) {
        std::lock_guard<std::mutex> guard(lock);
        NoteLocked(std::move(e));
    }
    void NoteLocked(Event e) {
        e.during = CurrentHostCall();
        e.thread = std::this_thread::get_id();
        if (!e.during.empty())
            ADD_FAILURE() << e.what << " (flags " << e.flags << ", parameter " << e.id << ") from inside "
                          << e.during;
        events.push_back(std::move(e));
    }
};

/// Runs a call into the plug-in as a host that holds its lock across it; label names it in the record.
template <typename F> auto HostCall(const char* label, F&& call) {
    return velqar_test::MarkHostCall(label, std::forward<F>(call));
}
template <typename F> auto HostCall(Handler&, const char* label, F&& call) {
    return HostCall(label, std::forward<F>(call));
}
template <typename F> auto HostCall(Handler& handler, F&& call) {
    return HostCall(handler, "call", std::forward<F>(call));
}
/// Runs process as the host's processing thread does.
template <typename F> auto ProcessCall(Handler& handler, F&& call) {
    return HostCall(handler, "process", std::forward<F>(call));
}

class ValueQueue final : public IParamValueQueue {
public:
    VST3_TEST_UNKNOWN(IParamValueQueue)
    ParamID id = 0;
    std::vector<std::pair<int32, double>> points;
    ParamID getParameterId() override { return id; }
    int32 getPointCount() override { return static_cast<int32>(points.size()); }
    tresult getPoint(int32 i, int32& offset, ParamValue& value) override {
        if (i < 0 || i >= getPointCount()) return kInvalidArgument;
        offset = points[static_cast<size_t>(i)].first;
        value = points[static_cast<size_t>(i)].second;
        return kResultOk;
    }
    // The queues of an input list refuse points; those of an output list take them.
    bool acceptsPoints = false;
    tresult addPoint(int32 offset, ParamValue value, int32& index) override {
        if (!acceptsPoints) return kResultFalse;
        points.emplace_back(offset, value);
        index = static_cast<int32>(points.size()) - 1;
        return kResultOk;
    }
};

class Changes final : public IParameterChanges {
public:
    VST3_TEST_UNKNOWN(IParameterChanges)
    std::vector<ValueQueue> queues;
    void Add(ParamID id, int32 offset, double value) {
        for (auto& q : queues) {
            if (q.id == id) {
                q.points.emplace_back(offset, value);
                return;
            }
        }
        queues.emplace_back();
        queues.back().id = id;
        queues.back().points.emplace_back(offset, value);
    }
    int32 getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* getParameterData(int32 i) override {
        return i >= 0 && i < getParameterCount() ? &queues[static_cast<size_t>(i)] : nullptr;
    }
    IParamValueQueue* addParameterData(const ParamID&, int32& index) override {
        index = -1;
        return nullptr;
    }
};

/// The output parameter changes of one process call, in room for 512 parameters.
class OutputChanges final : public IParameterChanges {
public:
    VST3_TEST_UNKNOWN(IParameterChanges)
    std::vector<ValueQueue> queues = std::vector<ValueQueue>(512);
    int32 used = 0;
    int32 getParameterCount() override { return used; }
    IParamValueQueue* getParameterData(int32 i) override {
        return i >= 0 && i < used ? &queues[static_cast<size_t>(i)] : nullptr;
    }
    IParamValueQueue* addParameterData(const ParamID& id, int32& index) override {
        for (int32 i = 0; i < used; ++i)
            if (queues[static_cast<size_t>(i)].id == id) {
                index = i;
                return &queues[static_cast<size_t>(i)];
            }
        if (used == static_cast<int32>(queues.size())) return nullptr;
        index = used;
        queues[static_cast<size_t>(used)].id = id;
        queues[static_cast<size_t>(used)].acceptsPoints = true;
        return &queues[static_cast<size_t>(used++)];
    }
    /// The last point of each parameter.
    std::map<ParamID, double> Last() {
        std::map<ParamID, double> last;
        for (int32 i = 0; i < used; ++i)
            if (!queues[static_cast<size_t>(i)].points.empty())
                last[queues[static_cast<size_t>(i)].id] = queues[static_cast<size_t>(i)].points.back().second;
        return last;
    }
};

/// Planar buffers for one process call: one input bus list and one output bus.
template <typename T> struct Buffers {
    std::vector<std::vector<T>> in, out;
    std::vector<std::vector<T*>> inPtrs, outPtrs;
    std::vector<AudioBusBuffers> inBuses, outBuses;

    Buffers(const std::vector<int>& inBusChannels, int outChannels, int frames) {
        for (int n : inBusChannels) {
            inPtrs.emplace_back();
            for (int c = 0; c < n; ++c) in.emplace_back(static_cast<size_t>(frames), T(0));
        }
        out.assign(static_cast<size_t>(outChannels), std::vector<T>(static_cast<size_t>(frames), T(0)));
        size_t k = 0;
        for (size_t b = 0; b < inBusChannels.size(); ++b)
            for (int c = 0; c < inBusChannels[b]; ++c) inPtrs[b].push_back(in[k++].data());
        outPtrs.emplace_back();
        for (auto& ch : out) outPtrs[0].push_back(ch.data());
        for (auto& p : inPtrs) inBuses.push_back(Bus(p));
        outBuses.push_back(Bus(outPtrs[0]));
    }
    static AudioBusBuffers Bus(std::vector<T*>& ptrs) {
        AudioBusBuffers b{};
        b.numChannels = static_cast<int32>(ptrs.size());
        if constexpr (sizeof(T) == 8)
            b.channelBuffers64 = ptrs.data();
        else
            b.channelBuffers32 = ptrs.data();
        return b;
    }
    ProcessData Data(int frames, IParameterChanges* changes = nullptr) {
        ProcessData d{};
        d.processMode = kOffline;
        d.symbolicSampleSize = sizeof(T) == 8 ? kSample64 : kSample32;
        d.numSamples = frames;
        d.numInputs = static_cast<int32>(inBuses.size());
        d.numOutputs = 1;
        d.inputs = inBuses.data();
        d.outputs = outBuses.data();
        d.inputParameterChanges = changes;
        return d;
    }
};

inline std::string Utf8(const char16* text) {
    return Utf16ToUtf8(text, 128);
}

} // namespace vst3_test
