#pragma once
// velqar-host's run loop, as a DAW's user-interface thread runs one: handlers of file descriptors and
// timers that the plug-in registers through the run loop interface, called from RunOnce (or, for the
// timers, RunTimersNow) on the thread that runs the loop. The plug-in reaches it two ways: through the
// host context it is initialised with, and through the frame of an open editor (HostFrame); each way is
// a face of its own, so that what each registered can be told apart.

#include "tools/velqar-host/HostObjects.h"
#include "tools/velqar-host/HostViewAbi.h"

#include <array>
#include <chrono>
#include <functional>
#include <poll.h>
#include <vector>

namespace vhost {

class RunLoop {
public:
    /// The ways in: the host context's run loop, and an editor frame's.
    enum Face { kContextFace = 0, kFrameFace = 1 };

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    /// The IRunLoop interface of one face.
    void* Interface(Face face) { return &mHeads[face]; }

    /// Sleeps until a registered descriptor or the extra descriptor (-1: none) is readable, the next
    /// timer is due or maxWait has passed, then calls the handlers of the readable descriptors and of
    /// the timers that are due. Returns whether the extra descriptor is readable.
    bool RunOnce(std::chrono::nanoseconds maxWait, int extraFd = -1);
    /// Calls every registered timer once, due or not (velqar-host's offline processing runs the loop
    /// this way before every block, so that what the plug-in has to say arrives at the same point of
    /// every run).
    void RunTimersNow();

    std::size_t EventHandlers() const { return mFds.size(); }
    std::size_t Timers() const { return mTimers.size(); }
    /// How many timer calls the loop has made.
    long TimerCalls() const { return mTimerCalls; }
    /// The longest timer call so far.
    std::chrono::nanoseconds LongestTimerCall() const { return mLongestTimerCall; }
    /// The timers registered through one face.
    std::size_t Timers(Face face) const;

private:
    using Clock = std::chrono::steady_clock;
    struct LoopHead {
        const RunLoopVt* vt;
        RunLoop* owner;
        Face face;
    };
    struct FdEntry {
        void* handler;
        int fd;
    };
    struct TimerEntry {
        void* handler;
        std::chrono::milliseconds interval;
        Clock::time_point next;
        Face face;
    };

    static LoopHead& Head(void* p) { return *static_cast<LoopHead*>(p); }
    static tresult Query(void* self, const char* iid, void** obj);
    static std::uint32_t Ref(void*) { return 1; }
    static tresult RegisterEvent(void* self, void* handler, int fd);
    static tresult UnregisterEvent(void* self, void* handler);
    static tresult RegisterTimer(void* self, void* handler, std::uint64_t ms);
    static tresult UnregisterTimer(void* self, void* handler);
    /// Calls the timers in mDue that are still registered.
    void CallDue();

    std::array<LoopHead, 2> mHeads;
    std::vector<FdEntry> mFds;
    std::vector<TimerEntry> mTimers;
    // Reused by every RunOnce.
    std::vector<pollfd> mPollFds;
    std::vector<void*> mDue;
    long mTimerCalls = 0;
    std::chrono::nanoseconds mLongestTimerCall{0};
};

/// What velqar-host hands to a VST3 editor view: the frame (resize requests) and, through it, the run
/// loop's frame face.
class HostFrame {
public:
    /// onResize(view, width, height): the plug-in asks for a new view size; true when granted.
    HostFrame(RunLoop& loop, std::function<bool(void* view, int width, int height)> onResize);
    HostFrame(const HostFrame&) = delete;
    HostFrame& operator=(const HostFrame&) = delete;

    /// The IPlugFrame interface.
    void* Interface() { return &mFrame; }
    RunLoop& Loop() { return mLoop; }
    const RunLoop& Loop() const { return mLoop; }

private:
    static HostFrame& Self(void* p) { return *static_cast<Head<PlugFrameVt, HostFrame>*>(p)->owner; }
    static tresult Query(void* self, const char* iid, void** obj);
    static std::uint32_t Ref(void*) { return 1; }
    static tresult ResizeView(void* self, void* view, ViewRectRec* size);

    RunLoop& mLoop;
    std::function<bool(void*, int, int)> mOnResize;
    Head<PlugFrameVt, HostFrame> mFrame;
};

} // namespace vhost
