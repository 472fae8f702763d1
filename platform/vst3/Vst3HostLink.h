#pragma once
// The wrapper's way back into the host: the component handler, and the notices (restart requests
// for parameter values, latency and buses; edits the plug-in makes by itself) that may not go out
// from where they arise.
//
// Hosts may hold their own locks across the calls they make into a plug-in (setParamNormalized,
// setState, setComponentState, setActive, setupProcessing, activateBus, setBusArrangements, process)
// and take the same locks again in restartComponent: Ardour 7 holds its per-plug-in process lock
// across setParamNormalized of the program parameter and across setState when it loads a preset,
// and takes that lock in restartComponent for every flag it acts on. VST3 also asks for
// restartComponent on the user-interface thread, never the audio thread. So a notice raised inside
// one of those calls (a HostCallScope) or on the audio thread is only noted. Noted notices go out:
// - from the host's run loop, a timer on its user-interface thread, where the host offers one: with
//   its context at initialize, or through the frame of an open editor while it is attached;
// - where it offers none, from the plug-in's own message thread (see MessageThread).
// Notices raised elsewhere (the editor, on the user-interface thread) go out at once. All restart
// flags noted between two sends go out as one request, so a host that sets a stepped parameter
// between its steps many times a second is asked to read the values once per tick.
//
// Parameter edits the plug-in makes by itself inside such a call (an exclusive solo switching the
// other solos off, say) are noted the same way, one value per parameter: process hands them to the
// host as output parameter changes of that call (TakeEdits); what is left goes to the handler with
// the restart requests.

#include "platform/plug/HostNotices.h"
#include "platform/plug/MessageThread.h"
#include "platform/vst3/Vst3Interfaces.h"
#include "platform/vst3/Vst3RunLoop.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace iplug::vst3 {

class HostNotifier {
public:
    /// How often the run loop's timer looks for noted notices.
    static constexpr Linux::TimerInterval kTimerIntervalMs = 20;

    /// owner: the instance the message thread pins while it delivers this notifier's notices.
    explicit HostNotifier(NoticeClient& owner);
    ~HostNotifier();
    HostNotifier(const HostNotifier&) = delete;
    HostNotifier& operator=(const HostNotifier&) = delete;

    /// Keeps (and references) the host's component handler; null drops it.
    void SetHandler(IComponentHandler* handler);
    /// The run loop the host offers with its context (null: none). Kept, with the timer on it, until
    /// it is replaced or Detach is called.
    void SetHostRunLoop(Linux::IRunLoop* runLoop);
    /// The run loop of the open editor's frame while the editor is attached (null when it goes). Used
    /// when the host offers none with its context.
    void SetEditorRunLoop(Linux::IRunLoop* runLoop);
    bool HasRunLoop() const { return mHasRunLoop.load(); }

    /// The instance is initialised: notices go out from now on.
    void Open() { mOpen.store(true); }
    /// The instance is terminated: the timer leaves the run loop, the run loops and the handler are
    /// dropped, and what waits is forgotten; nothing goes out until Open.
    void Detach();
    /// The instance is going away: no delivery of the message thread begins after this returns.
    void Close();
    /// Starts the message thread where the host offers no run loop, so that the audio thread can
    /// hand notices to it. Not on the audio thread.
    void PrepareMessageThread();

    /// Notes restart flags; sends them at once where the host may be called now.
    void RequestRestart(int32 flags);

    /// Makes room for edits of parameters 0 ... count-1 (before any other call).
    void ReserveEdits(int count) { mQueue.ReserveEdits(count); }
    /// Notes an edit the plug-in made inside a host call (the last value wins); lock-free and
    /// allocation-free. Off the audio thread it is scheduled at once; process hands what it notes
    /// to the host itself (TakeEdits) and schedules the rest (Schedule).
    void NoteEdit(ParamID id, double normalizedValue);
    /// Forgets the noted edit of a parameter (the host has set the parameter since), or of every
    /// parameter (the host is to read all values again).
    void DropEdit(ParamID id) { mQueue.DropEdit(static_cast<int>(id)); }
    void DropEdits() { mQueue.DropEdits(); }
    /// Hands every noted edit to take(id, value); an edit it refuses (returns false) stays noted.
    template <typename F> void TakeEdits(F&& take) {
        mQueue.TakeEdits([&take](int id, double value) { return take(static_cast<ParamID>(id), value); });
    }

    /// Makes sure what waits goes out: the run loop's timer will send it, else the message thread is
    /// asked to. Lock-free and allocation-free.
    void Schedule() noexcept;
    /// Sends the noted edits and flags, unless this thread is inside a host call or is the audio
    /// thread; from one thread at a time (another that finds a send running leaves it to that one).
    void SendPending();

    /// Calls the handler, when there is one, outside our lock.
    template <typename F> void WithHandler(F&& call) {
        IComponentHandler* handler = nullptr;
        {
            std::lock_guard<std::mutex> guard(mLock);
            handler = mHandler;
            if (handler) handler->addRef();
        }
        if (handler) {
            call(*handler);
            handler->release();
        }
    }

private:
    // The run loop's timer: a member object, referenced by the host only while registered.
    class Timer final : public Linux::ITimerHandler {
    public:
        explicit Timer(HostNotifier& owner) : mOwner(owner) {}
        tresult queryInterface(const TUID iid, void** obj) override;
        uint32 addRef() override { return ++mRefs; }
        uint32 release() override { return --mRefs; }
        void onTimer() override { mOwner.SendPending(); }

    private:
        HostNotifier& mOwner;
        std::atomic<uint32> mRefs{1};
    };

    /// Holds runLoop (referenced) in place of the one held, and moves the timer to suit.
    void ReplaceRunLoop(Linux::IRunLoop*& held, Linux::IRunLoop* runLoop);
    /// Puts the timer on the run loop to use (the host's, else the editor's), off the old one.
    /// Called with mLoopChange held.
    void MoveTimer();

    mutable std::mutex mLock; // guards mHandler
    IComponentHandler* mHandler = nullptr;
    std::mutex mLoopChange; // serialises the run loop changes (user-interface threads only)
    Linux::IRunLoop* mHostLoop = nullptr;
    Linux::IRunLoop* mEditorLoop = nullptr;
    Linux::IRunLoop* mTimerLoop = nullptr; // the one the timer is on (one of the two)
    std::atomic<bool> mHasRunLoop{false};
    std::atomic<bool> mOpen{false};
    HostNoticeQueue mQueue;
    Timer mTimer;
    std::shared_ptr<MessageThread::Slot> mSlot;
};

} // namespace iplug::vst3
