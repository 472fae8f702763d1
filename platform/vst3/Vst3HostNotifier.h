#pragma once
// The wrapper's way back into the host: the component handler, and the restart
// requests (parameter values, latency, buses) the plug-in raises.
//
// Hosts may hold their own locks across the calls they make into a plug-in
// (setParamNormalized, setState, setComponentState, setActive, setupProcessing,
// process) and take the same locks again in restartComponent: Ardour 7 holds
// its per-plug-in process lock across setParamNormalized of the program
// parameter and across setState when it loads a preset, and takes that lock in
// restartComponent for every flag it acts on (kReloadComponent,
// kParamValuesChanged, kLatencyChanged) unless it is called on its processing
// thread. So while a thread is inside one of those calls (a CallScope), a
// restart request is only noted. Noted requests go out after the call has
// returned: from the host's run loop (a timer on its user-interface thread)
// where the host offers one; where it offers none (Ardour offers one only to an
// open editor), at the end of the host's next process call, on its processing
// thread (SendRestartsFromProcess), and in any case at the next call from the
// host that holds no lock of its own (SendPending). A request raised outside
// such calls goes out at once.
//
// Parameter edits the plug-in makes by itself inside such a call (an exclusive
// solo switching the other solos off, say) are noted the same way, one value per
// parameter: process hands them to the host as output parameter changes of that
// call (TakeEdits); what is left goes to the handler with the restart requests.

#include "platform/vst3/Vst3Interfaces.h"
#include "platform/vst3/Vst3RunLoop.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace iplug::vst3 {

class HostNotifier {
public:
    /// How often the run loop's timer looks for noted requests.
    static constexpr Linux::TimerInterval kTimerIntervalMs = 20;

    HostNotifier();
    ~HostNotifier();
    HostNotifier(const HostNotifier&) = delete;
    HostNotifier& operator=(const HostNotifier&) = delete;

    /// Marks the current thread as inside a host call that may hold host locks (nests).
    class CallScope {
    public:
        CallScope();
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;
    };
    /// Whether the current thread is inside such a call.
    static bool InsideHostCall();

    /// Keeps (and references) the host's component handler; null drops it.
    void SetHandler(IComponentHandler* handler);
    /// Takes the host's run loop (null: none) and keeps a timer registered on it; the run loop
    /// is referenced until it is replaced or Detach is called.
    void SetRunLoop(Linux::IRunLoop* runLoop);
    bool HasRunLoop() const { return mHasRunLoop.load(std::memory_order_acquire); }
    /// Unregisters the timer and drops the run loop and the handler.
    void Detach();

    /// Notes restart flags; sends them at once when no host call that may hold locks is running
    /// on this thread.
    void RequestRestart(int32 flags);
    /// Sends the noted edits and flags, unless this thread is inside a host call that may hold locks.
    void SendPending();
    /// At the end of process, when the host offers no run loop: sends the noted flags on the host's
    /// processing thread. Never waits: while the handler is being replaced they stay noted.
    void SendRestartsFromProcess();
    /// The flags noted and not yet sent.
    int32 Pending() const { return mPending.load(); }

    /// Makes room for edits of parameters 0 ... count-1 (before any other call).
    void ReserveEdits(int count);
    /// Notes an edit of a parameter (the last value wins); lock-free and allocation-free.
    void NoteEdit(ParamID id, double normalizedValue);
    /// Forgets the noted edit of a parameter (the host has set the parameter since), or of every
    /// parameter (the host is to read all values again); lock-free.
    void DropEdit(ParamID id);
    void DropEdits();
    /// Hands every noted edit to take(id, value); an edit it refuses (returns false) stays noted.
    template <typename F> void TakeEdits(F&& take) {
        if (!mAnyEdit.exchange(false, std::memory_order_acq_rel)) return;
        bool left = false;
        for (int i = 0; i < mEditCount; ++i) {
            EditSlot& slot = mEdits[static_cast<std::size_t>(i)];
            if (!slot.pending.exchange(false, std::memory_order_acq_rel)) continue;
            if (!take(static_cast<ParamID>(i), slot.value.load(std::memory_order_relaxed))) {
                slot.pending.store(true, std::memory_order_release);
                left = true;
            }
        }
        if (left) mAnyEdit.store(true, std::memory_order_release);
    }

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

    struct EditSlot {
        std::atomic<double> value{0.0};
        std::atomic<bool> pending{false};
    };

    mutable std::mutex mLock;
    IComponentHandler* mHandler = nullptr;
    Linux::IRunLoop* mRunLoop = nullptr;
    std::atomic<bool> mHasRunLoop{false};
    std::atomic<int32> mPending{0};
    std::unique_ptr<EditSlot[]> mEdits;
    int mEditCount = 0;
    std::atomic<bool> mAnyEdit{false};
    Timer mTimer;
};

} // namespace iplug::vst3
