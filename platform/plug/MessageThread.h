#pragma once
// The plug-in's own message thread. Notices for the host (a latency change, a request to read the
// values again, an edit the plug-in made by itself) may arise on the host's audio thread or inside a
// host call across which the host holds its own locks; hosts take those notices only from a thread
// that is neither. Where the host offers a run loop its timer sends them; where it offers none, this
// thread does: one per module, started when first needed, asleep while nothing waits, stopped before
// the module is unloaded.
//
// Each instance that may need it registers a client and keeps the slot it is given. Posting to the
// slot is lock-free and allocation-free, so the audio thread may do it. The thread delivers a posted
// client's notices holding no lock of ours, with the client pinned for the duration of the call: an
// instance the host removes meanwhile ends only once the call has returned, on this thread then.
// Notices posted while a delivery runs go out together, one tick later.
//
// Stopping waits for a delivery in progress at most kStopWait, the bound a closing call waits for the host
// too: a delivery may be inside a call into the host that waits for a lock the host holds across its module
// exit. A thread outside any delivery waits for nothing but a processor and is always waited for and
// joined, so that no thread of ours is still on its way out when the host goes on (or the process ends). A
// stuck call costs the host that bound once: when an instance's closing call has already waited for it and
// given up (GiveUpOnDelivery), Stop does not wait for the same delivery again. Such a thread is left to
// finish on its own: it delivers nothing more, the module stays loaded for it (see KeepModuleLoaded), and
// what it still uses outlives it (the thread object is never destroyed while a thread it left behind runs;
// one past its delivery is joined by the next stop, by WaitForThreadsLeftBehind, or at unload). A later start
// makes a new thread. Stop keeps the module loaded when it is called before the host may unload (VST3's
// module exit); VST2 has no such call, and its unload runs the last stop from a static destructor, too late
// for that: there the closing call (effClose) that gave up on the call has kept the module loaded already.
//
// The thread carries the plug-in's name (SetThreadName), not the host's thread's it was started from,
// for whoever looks at the host's threads in a debugger or a process list.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <semaphore.h>
#include <string_view>
#include <vector>

namespace iplug {

/// Hears of a wait that is bounded because what it waits for may be inside a call into the host (a
/// closing call's wait for the calls in progress, the stop's wait for the message thread): for tests
/// and diagnostics.
class BoundedWaitObserver {
public:
    virtual void WaitBegins() = 0;
    /// The wait is over: what it waited for ended, or the wait gave up on it.
    virtual void WaitEnds(bool gaveUp) = 0;

protected:
    ~BoundedWaitObserver() = default;
};

/// An instance with notices for its host, as the message thread sees it.
class NoticeClient {
public:
    /// Takes a reference that keeps the instance alive for one delivery; false when it is already
    /// going away (nothing is delivered then).
    virtual bool PinForNotices() = 0;
    /// Drops the reference PinForNotices took; may end the instance.
    virtual void UnpinForNotices() = 0;
    /// Sends what waits for the host. Called on the message thread, holding no lock of ours.
    virtual void DeliverNotices() = 0;

protected:
    ~NoticeClient() = default;
};

class MessageThread {
public:
    /// Deliveries are at least this far apart: what is posted meanwhile goes out together.
    static constexpr std::chrono::milliseconds kTick{20};
    /// The longest Stop waits for the thread to end (a delivery in progress included).
    static constexpr std::chrono::milliseconds kStopWait{500};

    /// A client's place on the thread.
    class Slot {
    public:
        explicit Slot(NoticeClient& client) : mClient(&client) {}
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

        /// Asks for a delivery. Lock-free and allocation-free on the audio thread. Off it, starts the
        /// thread whenever it is not running, whether or not the slot was posted already (posted on the
        /// audio thread while the thread was stopped, say, or left posted by Stop). On the audio thread
        /// the delivery waits for the next start: the wrappers start the thread before they process.
        void Post() noexcept;
        /// Whether a delivery is asked for and has not begun.
        bool Posted() const noexcept { return mPosted.load(); }
        /// The client is going away: no delivery begins after this returns (one in progress holds its
        /// pin), posts are ignored, and the slot leaves the thread. Never waits for a delivery.
        void Close();

    private:
        friend class MessageThread;
        void Deliver();

        std::atomic<bool> mPosted{false};
        std::atomic<bool> mClosed{false};
        std::mutex mLock; // guards mClient against Close while a delivery pins it
        NoticeClient* mClient;
    };

    /// The longest thread name the system keeps, in bytes.
    static constexpr std::size_t kMaxNameBytes = 15;

    /// Hears of Stop's waits for the thread: WaitBegins when Stop begins to wait for the thread to end
    /// (it has not given up on the delivery in progress), WaitEnds(true) when the thread was left
    /// behind. Called on the stopping thread with the start lock held (the observer must not start or
    /// stop the thread), no other lock of ours. Null for none; not while a stop may be waiting.
    static void ObserveStopWaits(BoundedWaitObserver* observer);

    /// The module's message thread.
    static MessageThread& Get();

    /// Names the thread (the plug-in's name): its first kMaxNameBytes bytes, cut where a UTF-8
    /// character starts. A running thread takes it before it delivers what is posted after this call.
    /// With an empty name a thread keeps the name of the thread that started it.
    void SetThreadName(std::string_view name);

    /// Registers a client; its slot stays registered until it is closed. Not on the audio thread.
    std::shared_ptr<Slot> Register(NoticeClient& client);
    /// Starts the thread unless it runs (not on the audio thread); delivers what was posted before.
    void Start();
    /// Start, unless a start or stop is under way on another thread (a start delivers what is posted;
    /// after a stop, what is posted waits for the next post). Never blocks; never throws.
    void TryStart() noexcept;
    /// Stops the thread; posted notices wait for the next start. Waits for a delivery in progress at
    /// most limit, and not at all while it is one a closing call gave up on (GiveUpOnDelivery), also
    /// when the give-up comes while it waits: a delivery still in progress then is left to finish on
    /// its thread, which delivers nothing more (see above). A thread outside any delivery is waited
    /// for until it has ended, however long a loaded machine keeps it from running. True when the
    /// thread has ended and been joined (or none ran), false when it was left behind. Never from the
    /// thread itself. The host calls it at module exit, and the thread object's destructor at unload
    /// (or at the end of the process), both with kStopWait; a test gives a limit it never reaches to
    /// see what else ends the wait.
    bool Stop(std::chrono::milliseconds limit = kStopWait);
    /// A closing call gave up waiting for a call into the host that the slot's delivery may be inside:
    /// when the slot is being delivered now, Stop leaves that delivery's thread behind at once rather
    /// than wait for it again (and ends a wait under way). This holds until that delivery returns.
    /// Never waits; not on the audio thread.
    void GiveUpOnDelivery(const Slot& slot);
    bool Running() const { return mRunning.load(); }
    /// Waits until no registered slot is posted and no delivery runs (on a thread left behind
    /// either), at most limit; true when so. For tests and for hosts that must know the notices are out.
    bool WaitUntilIdle(std::chrono::milliseconds limit);
    /// Waits until every thread Stop left behind has ended, at most limit, and joins them; true when
    /// so (none of them is running then).
    bool WaitForThreadsLeftBehind(std::chrono::milliseconds limit);
    /// Whether the calling thread is a message thread of this module (one left behind included).
    bool OnThread() const;

    MessageThread(const MessageThread&) = delete;
    MessageThread& operator=(const MessageThread&) = delete;

private:
    // One run of the thread, from a start to its stop: the thread's own state. Kept by the thread
    // object as long as it lives, so that neither the thread nor a late post ever finds it gone.
    struct Run;
    class Storage;

    MessageThread();
    ~MessageThread();
    void Wake() noexcept;
    /// Start, with mStartLock held.
    void StartLocked();
    /// Joins every thread left behind that is past its delivery (waiting for it to end), with
    /// mStartLock held; true when no thread left behind is still running.
    bool JoinLeftBehindLocked();
    static void* ThreadMain(void* run);
    void Deliveries(Run& run);
    void Unregister(const Slot* slot);
    /// Whether a registered slot is posted.
    bool AnyPosted();

    std::mutex mStartLock;                             // serialises Start and Stop
    std::unique_ptr<Run> mRun;                         // the latest run (guarded by mStartLock)
    std::vector<std::unique_ptr<Run>> mRunsLeftBehind; // guarded by mStartLock
    std::atomic<Run*> mWakeRun{nullptr};               // the run a post wakes while the thread runs
    std::atomic<bool> mRunning{false};

    std::array<char, kMaxNameBytes + 1> mName{}; // the thread's name (guarded by mStartLock)

    std::mutex mSlotsLock;
    std::vector<std::shared_ptr<Slot>> mSlots;

    // The pause between deliveries, cut short by Stop; the idle condition for WaitUntilIdle; the
    // threads left behind; the delivery in progress and whether a closing wait gave up on it (see Run).
    std::mutex mStateLock;
    std::condition_variable mStateChanged;
    int mDelivering = 0;        // threads inside a round of deliveries
    int mThreadsLeftBehind = 0; // left behind by Stop and not ended yet
};

} // namespace iplug
