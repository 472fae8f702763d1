/*
 * Implements the run-loop interface behind two faces, plus the editor frame that exposes one of
 * them. The two faces are the context face and the frame face. Each face is a LoopHead tagged with
 * its Face, so timers registered through it remember which face they came through. Registering
 * adds a reference to the handler, unregistering releases it, and the destructor releases whatever
 * is still registered. RunOnce waits in ppoll until the earliest timer deadline, then calls the
 * handlers of readable descriptors, then the due timers collected into mDue. HostFrame answers
 * run-loop queries with the frame face and forwards resize requests to its callback.
 */
#include "tools/velqar-host/HostRunLoop.h"

#include <algorithm>
#include <poll.h>
#include <time.h>

namespace vhost {

// ---- run loop ---------------------------------------------------------------------------------

RunLoop::RunLoop() {
    // Both faces share one table, and Ref fills both the addRef and the release slot.
    static const RunLoopVt vt = {&RunLoop::Query,         &RunLoop::Ref,           &RunLoop::Ref,
                                 &RunLoop::RegisterEvent, &RunLoop::UnregisterEvent, &RunLoop::RegisterTimer,
                                 &RunLoop::UnregisterTimer};
    // The order must match the Face values, because Interface indexes mHeads by face.
    mHeads = {LoopHead{&vt, this, kContextFace}, LoopHead{&vt, this, kFrameFace}};
}

RunLoop::~RunLoop() {
    // A plug-in that left a handler registered still holds it: release what the loop kept.
    for (const FdEntry& e : mFds) AsIface<EventHandlerVt>(e.handler).vt().release(e.handler);
    for (const TimerEntry& t : mTimers) AsIface<TimerHandlerVt>(t.handler).vt().release(t.handler);
}

tresult RunLoop::Query(void* self, const char* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    const bool known = SameGuid(iid, guid::FUnknown) || SameGuid(iid, guid::RunLoop);
    *obj = known ? self : nullptr;
    return known ? kOk : kNoInterface;
}

std::size_t RunLoop::Timers(Face face) const {
    return static_cast<std::size_t>(
        std::count_if(mTimers.begin(), mTimers.end(), [face](const TimerEntry& t) { return t.face == face; }));
}

tresult RunLoop::RegisterEvent(void* p, void* handler, int fd) {
    RunLoop& self = *Head(p).owner;
    // The same handler may be registered more than once; each registration adds an entry and a
    // reference.
    if (handler == nullptr || fd < 0) return kInvalidArgument;
    AsIface<EventHandlerVt>(handler).vt().addRef(handler);
    self.mFds.push_back({handler, fd});
    return kOk;
}

tresult RunLoop::UnregisterEvent(void* p, void* handler) {
    RunLoop& self = *Head(p).owner;
    // Removes the first entry for the handler, whatever its descriptor. The single release
    // balances the one addRef made when that entry was registered.
    const auto it = std::find_if(self.mFds.begin(), self.mFds.end(), [&](const FdEntry& e) { return e.handler == handler; });
    if (it == self.mFds.end()) return kInvalidArgument;
    self.mFds.erase(it);
    AsIface<EventHandlerVt>(handler).vt().release(handler);
    return kOk;
}

tresult RunLoop::RegisterTimer(void* p, void* handler, std::uint64_t ms) {
    RunLoop& self = *Head(p).owner;
    if (handler == nullptr) return kInvalidArgument;
    // For example, 0 ms becomes 1 ms and 60000 ms becomes 10000 ms. The first call comes one
    // interval after registration.
    const auto interval = std::chrono::milliseconds(std::clamp<std::uint64_t>(ms, 1, 10000));
    AsIface<TimerHandlerVt>(handler).vt().addRef(handler);
    self.mTimers.push_back({handler, interval, Clock::now() + interval, Head(p).face});
    return kOk;
}

tresult RunLoop::UnregisterTimer(void* p, void* handler) {
    RunLoop& self = *Head(p).owner;
    const auto it = std::find_if(self.mTimers.begin(), self.mTimers.end(),
                                 [&](const TimerEntry& t) { return t.handler == handler; });
    if (it == self.mTimers.end()) return kInvalidArgument;
    self.mTimers.erase(it);
    AsIface<TimerHandlerVt>(handler).vt().release(handler);
    return kOk;
}

void RunLoop::CallDue() {
    // A handler may unregister handlers: each call first checks that its entry is still there.
    for (void* h : mDue) {
        // Matches by handler only, so a handler registered twice is called once for each of its
        // entries in mDue.
        const bool still = std::any_of(mTimers.begin(), mTimers.end(), [&](const TimerEntry& t) { return t.handler == h; });
        if (!still) continue;
        ++mTimerCalls;
        const Clock::time_point start = Clock::now();
        AsIface<TimerHandlerVt>(h).vt().onTimer(h);
        mLongestTimerCall = std::max(mLongestTimerCall, std::chrono::nanoseconds(Clock::now() - start));
    }
}

void RunLoop::RunTimersNow() {
    mDue.clear();
    // next is left as it was, so this forced round does not shift the timers' regular schedule.
    for (const TimerEntry& t : mTimers) mDue.push_back(t.handler);
    CallDue();
}

bool RunLoop::RunOnce(std::chrono::nanoseconds maxWait, int extraFd) {
    // Sleeps until the first of: a descriptor is readable, the next timer is due, maxWait has passed.
    // The wait is exact to the nanosecond, so that a timer almost due is slept to rather than polled for.
    const Clock::time_point now = Clock::now();
    // A negative maxWait is treated as zero, meaning poll and return.
    Clock::time_point deadline = now + std::max(maxWait, std::chrono::nanoseconds(0));
    // A timer that is already overdue makes the wait zero.
    for (const TimerEntry& t : mTimers) deadline = std::min(deadline, t.next);
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(deadline - now, Clock::duration(0)));
    timespec timeout{};
    // For example, a wait of 1.5 s gives tv_sec 1 and tv_nsec 500000000.
    timeout.tv_sec = static_cast<time_t>(wait.count() / 1000000000);
    timeout.tv_nsec = static_cast<long>(wait.count() % 1000000000);
    mPollFds.clear();
    // Entry i of mPollFds belongs to mFds[i], and the extra descriptor is always last. Both the
    // dispatch loop and extraReady rely on this order.
    for (const FdEntry& e : mFds) mPollFds.push_back({e.fd, POLLIN, 0});
    if (extraFd >= 0) mPollFds.push_back({extraFd, POLLIN, 0});
    if (::ppoll(mPollFds.data(), mPollFds.size(), &timeout, nullptr) < 0) {
        // A signal: nothing is ready.
        for (pollfd& p : mPollFds) p.revents = 0;
    }
    const bool extraReady = extraFd >= 0 && (mPollFds.back().revents & (POLLIN | POLLHUP | POLLERR)) != 0;

    // A handler may unregister handlers: each call first checks that its entry is still there.
    const std::size_t fdCount = mFds.size();
    if (fdCount > 0) {
        // Handlers may register or unregister descriptors during dispatch, so the copy keeps the
        // indices aligned with mPollFds. Descriptors added during dispatch wait for the next call.
        const std::vector<FdEntry> fdCopy = mFds;
        for (std::size_t i = 0; i < fdCount; ++i) {
            if (!(mPollFds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const auto still = std::find_if(mFds.begin(), mFds.end(), [&](const FdEntry& e) {
                return e.handler == fdCopy[i].handler && e.fd == fdCopy[i].fd;
            });
            if (still != mFds.end())
                AsIface<EventHandlerVt>(fdCopy[i].handler).vt().onFDIsSet(fdCopy[i].handler, fdCopy[i].fd);
        }
    }
    // Due timers are chosen after the descriptor handlers have run, so time they took counts
    // toward timers coming due.
    const Clock::time_point after = Clock::now();
    mDue.clear();
    for (TimerEntry& t : mTimers) {
        if (t.next > after) continue;
        mDue.push_back(t.handler);
        // The next tick keeps the cadence; ticks missed while the loop was busy are dropped, not caught up.
        t.next += t.interval;
        // For example, with a 100 ms interval, next at 1000 and after at 1350, next first becomes
        // 1100, which is still past. It is then reset to 1450, giving one call instead of four.
        if (t.next <= after) t.next = after + t.interval;
    }
    // Timers registered during these calls are not in mDue and wait for a later round.
    CallDue();
    return extraReady;
}

// ---- frame ------------------------------------------------------------------------------------

HostFrame::HostFrame(RunLoop& loop, std::function<bool(void*, int, int)> onResize)
    : mLoop(loop), mOnResize(std::move(onResize)) {
    static const PlugFrameVt vt = {&HostFrame::Query, &HostFrame::Ref, &HostFrame::Ref, &HostFrame::ResizeView};
    mFrame = {&vt, this};
}

tresult HostFrame::Query(void* p, const char* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    HostFrame& self = Self(p);
    // The run loop obtained through a frame is the frame face, so its timers count under
    // Timers(kFrameFace).
    if (SameGuid(iid, guid::FUnknown) || SameGuid(iid, guid::PlugFrame))
        *obj = &self.mFrame;
    else if (SameGuid(iid, guid::RunLoop))
        *obj = self.mLoop.Interface(RunLoop::kFrameFace);
    return *obj ? kOk : kNoInterface;
}

tresult HostFrame::ResizeView(void* p, void* view, ViewRectRec* size) {
    HostFrame& self = Self(p);
    if (view == nullptr || size == nullptr) return kInvalidArgument;
    // The size passed on is the rectangle's width and height; for example, left 0 and right 800
    // give 800. Without a callback, the request is refused with kFalse.
    const bool ok = self.mOnResize && self.mOnResize(view, size->right - size->left, size->bottom - size->top);
    return ok ? kOk : kFalse;
}

} // namespace vhost
