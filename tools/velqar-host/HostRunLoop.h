#pragma once
// What velqar-host hands to a VST3 editor view: the frame (resize requests)
// and, through it, the run loop on Linux: handlers of file descriptors and
// timers, called from RunOnce on the thread that runs the window.

#include "tools/velqar-host/HostObjects.h"
#include "tools/velqar-host/HostViewAbi.h"

#include <chrono>
#include <functional>
#include <poll.h>
#include <vector>

namespace vhost {

class HostFrame {
public:
    /// onResize(view, width, height): the plug-in asks for a new view size; true when granted.
    explicit HostFrame(std::function<bool(void* view, int width, int height)> onResize);
    ~HostFrame();
    HostFrame(const HostFrame&) = delete;
    HostFrame& operator=(const HostFrame&) = delete;

    /// The IPlugFrame interface.
    void* Interface() { return &mFrame; }

    /// Sleeps until a registered descriptor or the extra descriptor (-1: none) is readable, the next
    /// timer is due or maxWait has passed, then calls the handlers of the readable descriptors and of
    /// the timers that are due. Returns whether the extra descriptor is readable.
    bool RunOnce(std::chrono::nanoseconds maxWait, int extraFd = -1);

    std::size_t EventHandlers() const { return mFds.size(); }
    std::size_t Timers() const { return mTimers.size(); }

private:
    using Clock = std::chrono::steady_clock;
    struct FdEntry {
        void* handler;
        int fd;
    };
    struct TimerEntry {
        void* handler;
        std::chrono::milliseconds interval;
        Clock::time_point next;
    };

    static HostFrame& FrameSelf(void* p) { return *static_cast<Head<PlugFrameVt, HostFrame>*>(p)->owner; }
    static HostFrame& LoopSelf(void* p) { return *static_cast<Head<RunLoopVt, HostFrame>*>(p)->owner; }
    static tresult Query(HostFrame& self, const char* iid, void** obj);
    static tresult FrameQuery(void* p, const char* iid, void** obj) { return Query(FrameSelf(p), iid, obj); }
    static tresult LoopQuery(void* p, const char* iid, void** obj) { return Query(LoopSelf(p), iid, obj); }
    static std::uint32_t Ref(void*) { return 1; }
    static tresult ResizeView(void* self, void* view, ViewRectRec* size);
    static tresult RegisterEvent(void* self, void* handler, int fd);
    static tresult UnregisterEvent(void* self, void* handler);
    static tresult RegisterTimer(void* self, void* handler, std::uint64_t ms);
    static tresult UnregisterTimer(void* self, void* handler);

    std::function<bool(void*, int, int)> mOnResize;
    Head<PlugFrameVt, HostFrame> mFrame;
    Head<RunLoopVt, HostFrame> mLoop;
    std::vector<FdEntry> mFds;
    std::vector<TimerEntry> mTimers;
    // Reused by every RunOnce.
    std::vector<pollfd> mPollFds;
    std::vector<void*> mDue;
};

} // namespace vhost
