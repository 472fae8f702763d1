#pragma once
// The objects a host hands to a plug-in: a byte stream, the host application,
// the component handler and the parameter-change lists. The plug-in sees a
// record whose first field is the function table (Head); the host owns every
// object, so the plug-in's reference counting never frees one.

#include "tools/velqar-host/HostAbi.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vhost {

template <typename Vt, typename Owner> struct Head {
    const Vt* vt;
    Owner* owner;
};

class MemoryStream {
public:
    explicit MemoryStream(std::vector<std::uint8_t> bytes = {});
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    void* Interface() { return &mHead; }
    const std::vector<std::uint8_t>& Bytes() const { return mBytes; }

private:
    static MemoryStream& Self(void* p) { return *static_cast<Head<StreamVt, MemoryStream>*>(p)->owner; }
    static tresult Query(void* self, const char* iid, void** obj);
    static std::uint32_t Ref(void*) { return 1; }
    static tresult Read(void* self, void* buffer, std::int32_t n, std::int32_t* done);
    static tresult Write(void* self, void* buffer, std::int32_t n, std::int32_t* done);
    static tresult Seek(void* self, std::int64_t pos, std::int32_t mode, std::int64_t* result);
    static tresult Tell(void* self, std::int64_t* pos);

    Head<StreamVt, MemoryStream> mHead;
    std::vector<std::uint8_t> mBytes;
    std::int64_t mPos = 0;
};

class HostApplication {
public:
    /// runLoop: the IRunLoop interface offered with the context (the host's user-interface thread's
    /// loop), or null for none.
    explicit HostApplication(std::string name, void* runLoop = nullptr);
    HostApplication(const HostApplication&) = delete;
    HostApplication& operator=(const HostApplication&) = delete;
    void* Interface() { return &mHead; }

private:
    static tresult Query(void* self, const char* iid, void** obj);
    static std::uint32_t Ref(void*) { return 1; }
    static tresult GetName(void* self, char16_t* name);
    static tresult CreateInstance(void* self, char* cid, char* iid, void** obj);

    Head<HostAppVt, HostApplication> mHead;
    std::string mName;
    void* mRunLoop;
};

/// A callback that runs on the thread that made it (velqar-host's user-interface thread): a call that
/// arrives on another thread (a plug-in's own thread) waits until that thread calls Deliver.
template <typename A, typename B> class OwnerThreadCallback {
public:
    void Set(std::function<void(A, B)> callback) {
        std::lock_guard<std::mutex> guard(mLock);
        mCallback = std::move(callback);
        if (!mCallback) mWaiting.clear();
    }
    void Call(A a, B b) {
        std::function<void(A, B)> callback;
        {
            std::lock_guard<std::mutex> guard(mLock);
            if (!mCallback) return;
            if (std::this_thread::get_id() != mOwner) {
                mWaiting.emplace_back(a, b);
                return;
            }
            callback = mCallback;
        }
        callback(a, b);
    }
    void Deliver() {
        std::vector<std::pair<A, B>> calls;
        std::function<void(A, B)> callback;
        {
            std::lock_guard<std::mutex> guard(mLock);
            calls.swap(mWaiting);
            callback = mCallback;
        }
        if (callback)
            for (const auto& [a, b] : calls) callback(a, b);
    }

private:
    const std::thread::id mOwner = std::this_thread::get_id();
    std::mutex mLock; // guards mCallback and mWaiting
    std::function<void(A, B)> mCallback;
    std::vector<std::pair<A, B>> mWaiting;
};

/// The component handler. The plug-in may call it from any thread: the restart flags and the edit
/// count are atomic, and the edits reach the callback on the thread that made the handler.
class ComponentHandler {
public:
    ComponentHandler();
    ComponentHandler(const ComponentHandler&) = delete;
    ComponentHandler& operator=(const ComponentHandler&) = delete;
    void* Interface() { return &mHead; }

    /// Every restart request seen since the last call, or-ed.
    std::int32_t TakeRestartFlags() { return mRestartFlags.exchange(0); }
    int Edits() const { return mEdits.load(); }
    /// Called with every edit the plug-in performs (parameter and normalised value), on the thread
    /// that made the handler.
    void OnPerform(std::function<void(ParamID, double)> callback) { mOnPerform.Set(std::move(callback)); }
    /// Passes the edits that arrived on other threads to the callback (the thread that made the handler).
    void DeliverEdits() { mOnPerform.Deliver(); }

private:
    static ComponentHandler& Self(void* p) {
        return *static_cast<Head<HandlerVt, ComponentHandler>*>(p)->owner;
    }
    static tresult Query(void* self, const char* iid, void** obj);
    static std::uint32_t Ref(void*) { return 1; }
    static tresult Begin(void*, ParamID) { return kOk; }
    static tresult Perform(void* self, ParamID id, double value);
    static tresult End(void*, ParamID) { return kOk; }
    static tresult Restart(void* self, std::int32_t flags);

    Head<HandlerVt, ComponentHandler> mHead;
    std::atomic<std::int32_t> mRestartFlags{0};
    std::atomic<int> mEdits{0};
    OwnerThreadCallback<ParamID, double> mOnPerform;
};

/// The parameter changes of one block, each parameter's points in offset order.
class ParameterChangeList {
public:
    ParameterChangeList();
    ParameterChangeList(const ParameterChangeList&) = delete;
    ParameterChangeList& operator=(const ParameterChangeList&) = delete;

    void Clear() { mQueues.clear(); }
    void Add(ParamID id, std::int32_t offset, double value);
    bool Empty() const { return mQueues.empty(); }
    void* Interface() { return &mHead; }

private:
    struct Queue;
    struct QueueHead {
        const ValueQueueVt* vt;
        ParameterChangeList* owner;
        std::size_t index;
    };
    struct Queue {
        ParamID id;
        std::vector<std::pair<std::int32_t, double>> points;
        QueueHead head;
    };
    static ParameterChangeList& Self(void* p) {
        return *static_cast<Head<ParamChangesVt, ParameterChangeList>*>(p)->owner;
    }
    static Queue& QueueOf(void* p) {
        auto* h = static_cast<QueueHead*>(p);
        return h->owner->mQueues[h->index];
    }
    static tresult Query(void* self, const char* iid, void** obj);
    static tresult QueryQueue(void* self, const char* iid, void** obj);
    static std::uint32_t Ref(void*) { return 1; }
    static std::int32_t Count(void* self);
    static void* Data(void* self, std::int32_t index);
    static void* AddData(void* self, const ParamID* id, std::int32_t* index);
    static ParamID QueueId(void* self);
    static std::int32_t QueuePoints(void* self);
    static tresult QueueGet(void* self, std::int32_t index, std::int32_t* offset, double* value);
    static tresult QueueAdd(void* self, std::int32_t offset, double value, std::int32_t* index);

    Head<ParamChangesVt, ParameterChangeList> mHead;
    std::vector<Queue> mQueues;
};

std::string Utf16ToString(const char16_t* text, std::size_t capacity = 128);
void StringToUtf16(const std::string& text, char16_t* out, std::size_t capacity = 128);

} // namespace vhost
