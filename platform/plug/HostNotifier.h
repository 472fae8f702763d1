#pragma once
// The one way from a plug-in instance back to its host, for every format: what waits for the host
// (HostNoticeQueue), when and from where it goes out, the link that the host's closing calls end,
// and the instance's life while the message thread delivers. A format wrapper gives only its send:
// how the noted flags and edits become calls into its host.
//
// Where notices go out. Raised where the host may be called (the editor, on the host's
// user-interface thread), they go out at once. Raised on the audio thread or inside a host call that
// may hold the host's locks, they are noted, and go out from the host's run loop where a timer of
// ours runs on it, else from the plug-in's message thread. One thread at a time sends (the sender),
// so that a parameter's values reach the host in the order the plug-in made them.
//
// The link. Hosts free what they handed the plug-in (the callback's data, the component handler,
// the run loop) once the call that ends it returns: effClose, terminate, setComponentHandler with
// null or another handler, the last release. Every call into the host goes through CallHost, which
// begins only while the link is open. A closing call shuts the link, then waits for a call through
// it that is in progress on another thread, at most kCloseWait: the host's user-interface thread
// waits meanwhile, and a host that holds its own lock across the closing call while that call waits
// for the lock must get its closing call back. It does not wait on the message thread, nor when it is
// made from inside a call through the link (a host that removes the plug-in from its callback).
// A wait that runs out leaves the calls in progress to finish on their own: the module stays loaded
// for them (see KeepModuleLoaded), and no later closing call of the instance waits for them again;
// it waits only for calls that began after the wait ran out (none do through a closed link). Nor
// does the module's exit wait for the message thread's delivery of the instance in progress then
// (MessageThread::GiveUpOnDelivery; should the call given up on be another thread's, that delivery is
// left to end on its own too). So a host that makes several closing calls in a row and then exits
// the module, all while it holds its lock, waits the bound once.
//
// Life. The owner (the format wrapper) holds the notifier until the host is done with the instance
// (DropOwnerHold); a delivery, and every send, holds it too. The instance ends when the last of them
// lets go: on the host's thread, or on the message thread after a delivery. So whatever needs the
// host or its user-interface thread is done before the owner lets go.

#include "platform/plug/HostNotices.h"
#include "platform/plug/MessageThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

namespace iplug {

class HostNotifier final : private NoticeClient {
public:
    /// What a format wrapper gives.
    class Format {
    public:
        /// Tells the host what waits: takes the noted flags and edits (TakeFlags, TakeEdits) and makes
        /// each call through CallHost. Called by the sender, never inside a host call or on the audio
        /// thread.
        virtual void SendNotices() = 0;
        /// The instance ends. Called once, when the owner and every delivery and send have let go.
        virtual void EndOfLife() = 0;

    protected:
        ~Format() = default;
    };

    /// The longest a closing call waits for a call into the host in progress on another thread: the
    /// bound of the module exit's wait for the message thread too.
    static constexpr std::chrono::milliseconds kCloseWait = MessageThread::kStopWait;

    /// Hears of the closing waits of every instance in the module: WaitBegins when a closing call begins
    /// to wait for calls into the host in progress on other threads, WaitEnds(true) when the wait ran out
    /// and gave up on them. Called on the thread of the closing call, holding no lock of ours. Null for
    /// none; not while a closing call may be waiting.
    static void ObserveCloseWaits(BoundedWaitObserver* observer);

    explicit HostNotifier(Format& format);
    ~HostNotifier();
    HostNotifier(const HostNotifier&) = delete;
    HostNotifier& operator=(const HostNotifier&) = delete;

    // --- the link ---------------------------------------------------------------------------------
    /// The host has handed its link: notices go out from now on.
    void Open() { mOpen.store(true); }
    /// A closing call: what waits is forgotten, and no call through the link begins once this has
    /// returned (a call in progress on another thread is waited for, see above). Open opens it again.
    void Close();
    bool IsOpen() const { return mOpen.load(); }
    /// Waits, as Close does, for the calls through the link in progress on other threads: after the
    /// host has replaced what the link holds (a new handler), none of them uses the old one any more.
    /// (Calls an earlier wait gave up on are not waited for again.)
    void WaitForCalls();
    /// Runs call() as a call into the host, unless the link is closed; false then.
    template <typename F> bool CallHost(F&& call) {
        CallScope scope(*this);
        if (!mOpen.load()) return false;
        std::forward<F>(call)();
        return true;
    }

    // --- where notices go out -----------------------------------------------------------------------
    /// Whether a timer on the host's run loop sends (it calls SendPending): the message thread is not
    /// asked then. When none does any more, what waits goes to the message thread.
    void SetRunLoopSends(bool sends);
    /// Starts the message thread where no run loop sends, so that the audio thread can hand notices
    /// to it. Not on the audio thread.
    void PrepareMessageThread();
    /// Names the message thread after the plug-in (see MessageThread::SetThreadName).
    void NameMessageThread(std::string_view pluginName);

    // --- notices ------------------------------------------------------------------------------------
    /// Makes room for edits of parameters 0 ... count-1 (before any other call).
    void ReserveEdits(int count) { mQueue.ReserveEdits(count); }
    /// Notes notice flags (each format gives them its meaning): sent at once where the host may be
    /// called now, else scheduled.
    void Note(int flags);
    /// Notes an edit the plug-in made where the host may not be called (the last value wins);
    /// lock-free and allocation-free. Scheduled, except on the audio thread: the format schedules
    /// what its process call leaves (Schedule).
    void NoteEdit(int id, double normalizedValue);
    /// An edit the plug-in makes where the host may be called: sent at once by sendOne() (through
    /// CallHost) when no other thread is sending, replacing an older noted value of the parameter;
    /// otherwise noted, and the sender sends it after what it holds.
    template <typename F> void SendEdit(int id, double normalizedValue, F&& sendOne) {
        if (!mQueue.TryBeginSending()) {
            NoteEdit(id, normalizedValue);
            return;
        }
        mQueue.DropEdit(id);
        std::forward<F>(sendOne)();
        if (mQueue.EndSending()) Schedule();
    }
    /// Forgets the noted edit of a parameter (the host has set it since), or of every parameter (the
    /// host is to read all values again).
    void DropEdit(int id) noexcept { mQueue.DropEdit(id); }
    void DropEdits() noexcept { mQueue.DropEdits(); }
    /// For Format::SendNotices: the waiting flags, and every noted edit handed to take(id, value)
    /// (an edit it refuses stays noted).
    int TakeFlags() noexcept { return mQueue.TakeFlags(); }
    template <typename F> void TakeEdits(F&& take) { mQueue.TakeEdits(std::forward<F>(take)); }
    /// Hands the noted edits to take(id, value) unless another thread is sending, which then sends
    /// them after what it holds: for a process call that passes them to the host with its output.
    /// Lock-free; the caller schedules what is left.
    template <typename F> void TakeEditsUnlessSending(F&& take) {
        if (!mQueue.TryBeginSending()) return;
        mQueue.TakeEdits(std::forward<F>(take));
        mQueue.EndSending();
    }
    /// Makes sure what waits goes out: a run loop's timer sends it, else the message thread is asked
    /// to. Lock-free and allocation-free.
    void Schedule() noexcept;
    /// Sends what waits (Format::SendNotices) as the sender, unless the link is closed, this thread is
    /// inside a host call or is the audio thread, or another thread is sending (which looks again when
    /// it is done). What is noted meanwhile goes out at the next tick.
    void SendPending();

    // --- life ---------------------------------------------------------------------------------------
    /// The owner lets go: the host is done with the instance (close the link first). No delivery of
    /// the message thread begins after this; the instance ends now, or when the delivery or send in
    /// progress ends.
    void DropOwnerHold();

private:
    // Marks a call into the host through this notifier on the calling thread, for the closing wait.
    class CallScope {
    public:
        explicit CallScope(HostNotifier& notifier);
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        friend class HostNotifier;
        HostNotifier& mNotifier;
        const CallScope* mOuter;
        std::uint32_t mRound; // see mCalls
    };
    /// Whether the calling thread is inside a call into the host through this notifier.
    bool CallingFromThisThread() const;

    // NoticeClient: the message thread's deliveries.
    bool PinForNotices() override { return Hold(); }
    void UnpinForNotices() override { LetGo(); }
    void DeliverNotices() override { SendPending(); }
    /// Holds the instance unless every hold is gone already; false then.
    bool Hold() noexcept;
    /// Drops a hold; the last one ends the instance (nothing of this object may be used afterwards).
    void LetGo();

    Format& mFormat;
    HostNoticeQueue mQueue;
    std::atomic<bool> mOpen{false};
    std::atomic<bool> mRunLoopSends{false};
    std::atomic<int> mHolds{1}; // the owner's and those of deliveries and sends
    std::shared_ptr<MessageThread::Slot> mSlot;

    // Calls into the host in progress, and the closing calls that wait for them to end. mCalls holds
    // a round (the high half) and how many calls that began in it are in progress (the low half). A
    // closing wait that runs out begins a new round: the calls it gave up on stay in the old one, which
    // no one waits for any more, and end unseen.
    std::atomic<std::uint64_t> mCalls{0};
    std::atomic<int> mWaiters{0};
    std::mutex mCallsLock;
    std::condition_variable mCallsEnded;
};

} // namespace iplug
