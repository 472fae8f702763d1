#pragma once
// What a VST3 host hands the wrapper for the way back: the component handler, through which notices
// reach it (restart requests for parameter values, latency and buses; edits the plug-in makes), and
// the run loop on whose timer noted notices go out (see HostNotifier for where and when).
//
// Hosts may hold their own locks across the calls they make into a plug-in (setParamNormalized,
// setState, setComponentState, setActive, setupProcessing, activateBus, setBusArrangements, process)
// and take the same locks again in restartComponent: Ardour 7 holds its per-plug-in process lock
// across setParamNormalized of the program parameter and across setState when it loads a preset,
// and takes that lock in restartComponent for every flag it acts on. VST3 also asks for
// restartComponent on the user-interface thread, never the audio thread. The run loop is the one the
// host offers with its context at initialize, else the frame's of an open editor while it is
// attached; without either, the plug-in's message thread sends.
//
// Every call into the handler goes through the notifier's link: once terminate,
// setComponentHandler (null or another handler) or the last release has returned, the old handler
// hears nothing more.

#include "platform/plug/HostNotifier.h"
#include "platform/vst3/Vst3Interfaces.h"
#include "platform/vst3/Vst3RunLoop.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace iplug::vst3 {

class HostLink {
public:
    /// How often the run loop's timer looks for noted notices.
    static constexpr Linux::TimerInterval kTimerIntervalMs = 20;

    explicit HostLink(HostNotifier& notifier);
    ~HostLink();
    HostLink(const HostLink&) = delete;
    HostLink& operator=(const HostLink&) = delete;

    /// Keeps (and references) the host's component handler in place of the one held; null drops it.
    /// Calls through the old one in progress on other threads end before this returns, unless the
    /// closing wait's bound passes first (see HostNotifier::WaitForCalls).
    void SetHandler(IComponentHandler* handler);
    /// The run loop the host offers with its context (null: none). Kept, with the timer on it, until
    /// it is replaced or Detach is called.
    void SetHostRunLoop(Linux::IRunLoop* runLoop);
    /// The run loop of the open editor's frame while the editor is attached (null when it goes). Used
    /// when the host offers none with its context.
    void SetEditorRunLoop(Linux::IRunLoop* runLoop);
    /// The timer leaves the run loop, and the run loops and the handler are dropped.
    void Detach();

    /// Calls the handler, when there is one, through the notifier's link; false when it did not.
    template <typename F> bool WithHandler(F&& call) {
        bool called = false;
        mNotifier.CallHost([&] {
            IComponentHandler* handler = nullptr;
            {
                std::lock_guard<std::mutex> guard(mLock);
                handler = mHandler;
                if (handler) handler->addRef();
            }
            if (handler == nullptr) return;
            std::forward<F>(call)(*handler);
            handler->release();
            called = true;
        });
        return called;
    }

private:
    // The run loop's timer: a member object, referenced by the host only while registered.
    class Timer final : public Linux::ITimerHandler {
    public:
        explicit Timer(HostNotifier& notifier) : mNotifier(notifier) {}
        tresult queryInterface(const TUID iid, void** obj) override;
        uint32 addRef() override { return ++mRefs; }
        uint32 release() override { return --mRefs; }
        void onTimer() override { mNotifier.SendPending(); }

    private:
        HostNotifier& mNotifier;
        std::atomic<uint32> mRefs{1};
    };

    /// Holds runLoop (referenced) in place of the one held, and moves the timer to suit.
    void ReplaceRunLoop(Linux::IRunLoop*& held, Linux::IRunLoop* runLoop);
    /// Puts the timer on the run loop to use (the host's, else the editor's), off the old one.
    /// Called with mLoopChange held.
    void MoveTimer();

    HostNotifier& mNotifier;
    std::mutex mLock; // guards mHandler
    IComponentHandler* mHandler = nullptr;
    std::mutex mLoopChange; // serialises the run loop changes (user-interface threads only)
    Linux::IRunLoop* mHostLoop = nullptr;
    Linux::IRunLoop* mEditorLoop = nullptr;
    Linux::IRunLoop* mTimerLoop = nullptr; // the one the timer is on (one of the two)
    Timer mTimer;
};

} // namespace iplug::vst3
