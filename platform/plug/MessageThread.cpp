#include "platform/plug/MessageThread.h"

#include "platform/plug/AudioThread.h"
#include "platform/plug/HostText.h"
#include "platform/plug/KeepModuleLoaded.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <pthread.h>
#include <system_error>

namespace iplug {

// ---- slot ---------------------------------------------------------------------------------------

void MessageThread::Slot::Post() noexcept {
    if (mClosed.load()) return;
    mPosted.store(true);
    MessageThread& thread = Get();
    if (thread.Running())
        thread.Wake();
    else if (!IsAudioThread())
        thread.TryStart(); // delivers what is posted
}

void MessageThread::Slot::Close() {
    mClosed.store(true);
    {
        std::lock_guard<std::mutex> guard(mLock);
        mClient = nullptr;
    }
    mPosted.store(false);
    Get().Unregister(this);
}

void MessageThread::Slot::Deliver() {
    if (!mPosted.exchange(false)) return;
    NoticeClient* client = nullptr;
    {
        // The pin is taken under the slot's lock, so that Close either comes first (no delivery) or
        // finds the client pinned (it ends only when the delivery drops the pin).
        std::lock_guard<std::mutex> guard(mLock);
        if (mClient == nullptr || !mClient->PinForNotices()) return;
        client = mClient;
    }
    client->DeliverNotices();
    client->UnpinForNotices();
}

// ---- thread ---------------------------------------------------------------------------------------

namespace {
// Initial-exec: in the static thread-local storage every thread starts with, so that a module loaded
// with dlopen never has the C library allocate it at a thread's first use (an audio thread's first
// block included).
[[gnu::tls_model("initial-exec")]] thread_local bool tOnMessageThread = false;

std::atomic<BoundedWaitObserver*> gStopWaitObserver{nullptr};

/// The name as the system keeps it: up to the first zero, at most kMaxNameBytes bytes, and never half a
/// character.
std::array<char, MessageThread::kMaxNameBytes + 1> CutThreadName(std::string_view name) {
    std::array<char, MessageThread::kMaxNameBytes + 1> cut{};
    CopyToHost(cut.data(), name.substr(0, name.find('\0')), cut.size());
    return cut;
}
} // namespace

struct MessageThread::Run {
    explicit Run(MessageThread& owner) : owner(owner) { sem_init(&wake, 0, 0); }
    ~Run() { sem_destroy(&wake); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    MessageThread& owner;
    pthread_t thread{};
    sem_t wake{};
    std::atomic<bool> work{false}; // a wake-up is pending: posts meanwhile add none
    std::atomic<bool> stopping{false};
    bool ended = false;      // the thread is past its last delivery (guarded by mStateLock)
    bool leftBehind = false; // Stop gave up waiting for it (guarded by mStateLock)
    bool joined = false;     // a thread left behind that has been joined since (guarded by mStartLock)
    // The slot being delivered, and whether a closing call gave up on a call into the host it may be
    // inside (GiveUpOnDelivery); both cleared when the delivery returns (guarded by mStateLock).
    const Slot* delivering = nullptr;
    bool givenUp = false;
    std::vector<std::shared_ptr<Slot>> due; // the thread's own: the slots of one round
};

// The thread object, in static storage: stopped when the module's static objects go (at its unload,
// or when the program ends), and destroyed then unless Stop has ever left a thread behind, which may
// still use it.
//
// A stop from here cannot keep the module loaded: by the time a module's static destructors run at
// its unload, the loader has decided to unmap it, and opening it again does not change that. A call
// into the host left waiting is covered before: the closing call that gave up waiting for it (VST2
// effClose, the VST3 closing calls) kept the module loaded then, and VST3's module exit stops the
// thread before the host may unload. A module kept loaded meets this destructor only as the process
// ends, and then leaves a delivery given up on behind without waiting for it again.
//
// Every thread past its delivery by then is waited for and joined: none is still on its way out while
// the process ends (a leak check at exit, say, stops and walks every thread there is).
class MessageThread::Storage {
public:
    Storage() { new (&mThread) MessageThread(); }
    ~Storage() {
        // Kept while a thread may still use it: one Stop leaves behind now or left before, or the
        // running one when the program ends on the message thread itself (Stop refuses there).
        const bool stopped = mThread.Stop();
        bool anyLeftBehind = false;
        {
            std::lock_guard<std::mutex> guard(mThread.mStartLock);
            anyLeftBehind = !mThread.JoinLeftBehindLocked();
        }
        if (stopped && !anyLeftBehind) mThread.~MessageThread();
    }
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    MessageThread& Thread() { return mThread; }

private:
    union {
        MessageThread mThread;
    };
};

MessageThread& MessageThread::Get() {
    static Storage storage;
    return storage.Thread();
}

MessageThread::MessageThread() = default;
MessageThread::~MessageThread() = default;

void MessageThread::ObserveStopWaits(BoundedWaitObserver* observer) {
    gStopWaitObserver.store(observer);
}

void MessageThread::SetThreadName(std::string_view name) {
    const auto cut = CutThreadName(name);
    std::lock_guard<std::mutex> guard(mStartLock);
    mName = cut;
    // A running thread is renamed at once, before it delivers anything posted after this.
    if (mRunning.load() && mName[0] != '\0') pthread_setname_np(mRun->thread, mName.data());
}

bool MessageThread::OnThread() const {
    return tOnMessageThread;
}

std::shared_ptr<MessageThread::Slot> MessageThread::Register(NoticeClient& client) {
    auto slot = std::make_shared<Slot>(client);
    std::lock_guard<std::mutex> guard(mSlotsLock);
    mSlots.push_back(slot);
    return slot;
}

void MessageThread::Unregister(const Slot* slot) {
    std::shared_ptr<Slot> last; // dropped outside the lock
    {
        std::lock_guard<std::mutex> guard(mSlotsLock);
        const auto it =
            std::find_if(mSlots.begin(), mSlots.end(), [slot](const auto& s) { return s.get() == slot; });
        if (it == mSlots.end()) return;
        last = std::move(*it);
        mSlots.erase(it);
    }
    // A wait for idleness may have waited for this slot alone.
    { std::lock_guard<std::mutex> state(mStateLock); }
    mStateChanged.notify_all();
}

void MessageThread::Wake() noexcept {
    // One wake-up at a time: the thread clears the flag before it looks at the slots, so a post
    // that comes after that look wakes it again. (A run is never freed while the object lives: a post
    // that races a stop wakes, at worst, a thread that is ending.)
    Run* run = mWakeRun.load();
    if (run != nullptr && !run->work.exchange(true)) sem_post(&run->wake);
}

void MessageThread::Start() {
    std::lock_guard<std::mutex> guard(mStartLock);
    StartLocked();
}

void MessageThread::TryStart() noexcept {
    std::unique_lock<std::mutex> guard(mStartLock, std::try_to_lock);
    if (!guard.owns_lock()) return;
    try {
        StartLocked();
    } catch (...) {
        // No thread could be made: what is posted waits for the next post.
    }
}

void MessageThread::StartLocked() {
    if (mRunning.load()) return;
    // The last run again, unless its thread was left behind: that one keeps its own.
    if (!mRun) mRun = std::make_unique<Run>(*this);
    Run& run = *mRun;
    run.stopping.store(false);
    {
        std::lock_guard<std::mutex> state(mStateLock);
        run.ended = false;
    }
    // Wake-ups left from posts that raced the last stop: the start below wakes the thread anyway.
    while (sem_trywait(&run.wake) == 0) {
    }
    // Room for the slots of many instances before the thread runs: a delivery allocates nothing.
    run.due.reserve(256);
    run.work.store(true);
    if (const int error = pthread_create(&run.thread, nullptr, &MessageThread::ThreadMain, &run); error != 0)
        throw std::system_error(error, std::generic_category(), "message thread");
    // Named before it is woken: it delivers nothing under the name of the thread that started it.
    if (mName[0] != '\0') pthread_setname_np(run.thread, mName.data());
    mWakeRun.store(&run);
    mRunning.store(true);
    sem_post(&run.wake);
}

bool MessageThread::Stop(std::chrono::milliseconds limit) {
    // A stopped thread takes no lock: a post meanwhile starts it (see TryStart).
    if (!mRunning.load()) return true;
    bool ended = true;
    {
        std::lock_guard<std::mutex> guard(mStartLock);
        if (!mRunning.load()) return true;
        if (OnThread()) return false;
        JoinLeftBehindLocked();
        Run& run = *mRun;
        bool waits = true;
        {
            std::lock_guard<std::mutex> state(mStateLock);
            run.stopping.store(true);
            // A call a closing call has waited for already is not waited for again.
            waits = !run.givenUp;
        }
        mStateChanged.notify_all();
        sem_post(&run.wake);
        BoundedWaitObserver* const observer = waits ? gStopWaitObserver.load() : nullptr;
        if (observer) observer->WaitBegins();
        {
            // The thread's end, on the steady clock, whatever is done to the system's time meanwhile.
            // A closing call that gives up on the delivery in progress ends the wait too.
            const auto deadline = std::chrono::steady_clock::now() + limit;
            std::unique_lock<std::mutex> state(mStateLock);
            mStateChanged.wait_until(state, deadline, [&run] { return run.ended || run.givenUp; });
            // Past the bound only a delivery in progress is given up on. A thread outside one waits
            // for nothing but a processor (a loaded machine may keep it waiting that long): it ends
            // as soon as it runs, and no delivery begins now that it is stopping.
            mStateChanged.wait(state,
                               [&run] { return run.ended || run.givenUp || run.delivering != nullptr; });
            ended = run.ended;
            if (!ended) {
                // Still inside a delivery: the thread finishes it on its own and ends. It keeps its
                // run, and this object outlives it (see Storage).
                run.leftBehind = true;
                ++mThreadsLeftBehind;
            }
        }
        if (observer) observer->WaitEnds(!ended);
        if (ended) {
            // Past its last touch of this object: it only returns.
            pthread_join(run.thread, nullptr);
        } else {
            // Joined once it is past its delivery (JoinLeftBehindLocked).
            mRunsLeftBehind.push_back(std::move(mRun));
        }
        mRunning.store(false);
    }
    // The module stays loaded for the thread, before the host can unload it.
    if (!ended) KeepModuleLoaded();
    return ended;
}

void MessageThread::GiveUpOnDelivery(const Slot& slot) {
    {
        // The run of the latest start: a thread left behind before is not waited for anyway.
        std::lock_guard<std::mutex> state(mStateLock);
        Run* run = mWakeRun.load();
        if (run == nullptr || run->delivering != &slot || run->givenUp) return;
        run->givenUp = true;
    }
    mStateChanged.notify_all();
}

void* MessageThread::ThreadMain(void* run) {
    auto& own = *static_cast<Run*>(run);
    own.owner.Deliveries(own);
    return nullptr;
}

void MessageThread::Deliveries(Run& run) {
    tOnMessageThread = true;
    std::vector<std::shared_ptr<Slot>>& due = run.due;
    for (;;) {
        while (sem_wait(&run.wake) != 0 && errno == EINTR) {
        }
        if (run.stopping.load()) break;
        run.work.store(false);
        {
            std::lock_guard<std::mutex> guard(mSlotsLock);
            if (due.capacity() < mSlots.size()) due.reserve(mSlots.size() * 2);
            for (const auto& slot : mSlots)
                if (slot->Posted()) due.push_back(slot);
        }
        if (due.empty()) continue;
        {
            std::lock_guard<std::mutex> state(mStateLock);
            ++mDelivering;
        }
        for (const auto& slot : due) {
            {
                // Stopped meanwhile (and left behind, perhaps): the rest waits for the next start.
                // Looked at under the lock Stop sets it with, so that a stop that finds no delivery in
                // progress sees none begin.
                std::lock_guard<std::mutex> state(mStateLock);
                if (run.stopping.load()) break;
                run.delivering = slot.get();
            }
            slot->Deliver();
            std::lock_guard<std::mutex> state(mStateLock);
            run.delivering = nullptr;
            run.givenUp = false;
        }
        due.clear();
        std::unique_lock<std::mutex> state(mStateLock);
        --mDelivering;
        mStateChanged.notify_all();
        // What is posted from here on goes out together at the next tick.
        mStateChanged.wait_for(state, kTick, [&run] { return run.stopping.load(); });
        if (run.stopping.load()) break;
    }
    // The last this thread touches of the object.
    std::lock_guard<std::mutex> state(mStateLock);
    run.ended = true;
    if (run.leftBehind) --mThreadsLeftBehind;
    mStateChanged.notify_all();
}

bool MessageThread::AnyPosted() {
    std::lock_guard<std::mutex> guard(mSlotsLock);
    return std::any_of(mSlots.begin(), mSlots.end(), [](const auto& slot) { return slot->Posted(); });
}

bool MessageThread::WaitUntilIdle(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> state(mStateLock);
    // Deliveries end under mStateLock with a notification, so no end is missed between look and wait.
    return mStateChanged.wait_until(state, deadline, [this] { return mDelivering == 0 && !AnyPosted(); });
}

bool MessageThread::WaitForThreadsLeftBehind(std::chrono::milliseconds limit) {
    {
        std::unique_lock<std::mutex> state(mStateLock);
        if (!mStateChanged.wait_for(state, limit, [this] { return mThreadsLeftBehind == 0; })) return false;
    }
    std::lock_guard<std::mutex> guard(mStartLock);
    JoinLeftBehindLocked();
    return true;
}

bool MessageThread::JoinLeftBehindLocked() {
    bool allJoined = true;
    for (const auto& run : mRunsLeftBehind) {
        if (run->joined) continue;
        {
            // One still inside its delivery may wait for the host for good. One past it waits for
            // nothing but a processor: no delivery begins once it is stopping, and it ends as soon as
            // it runs.
            std::unique_lock<std::mutex> state(mStateLock);
            if (!run->ended && run->delivering != nullptr) {
                allJoined = false;
                continue;
            }
            mStateChanged.wait(state, [&run] { return run->ended; });
        }
        // Past its last touch of this object: it only returns. The run itself stays (see Wake).
        pthread_join(run->thread, nullptr);
        run->joined = true;
    }
    return allJoined;
}

} // namespace iplug
