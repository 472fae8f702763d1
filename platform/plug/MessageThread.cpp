#include "platform/plug/MessageThread.h"

#include "platform/plug/AudioThread.h"

#include <algorithm>
#include <cerrno>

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

MessageThread& MessageThread::Get() {
    // Destroyed when the module is unloaded (or the program ends): the destructor stops the thread.
    static MessageThread thread;
    return thread;
}

MessageThread::MessageThread() {
    sem_init(&mWake, 0, 0);
}

MessageThread::~MessageThread() {
    Stop();
    sem_destroy(&mWake);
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
    // that comes after that look wakes it again.
    if (!mWork.exchange(true)) sem_post(&mWake);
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
    mStopping.store(false);
    // Room for the slots of many instances before the thread runs: a delivery allocates nothing.
    mDue.reserve(256);
    mThread = std::thread([this] { Run(); });
    mThreadId.store(mThread.get_id());
    mRunning.store(true);
    mWork.store(true);
    sem_post(&mWake);
}

void MessageThread::Stop() {
    // A stopped thread takes no lock: a post meanwhile starts it (see TryStart).
    if (!mRunning.load()) return;
    std::lock_guard<std::mutex> guard(mStartLock);
    if (!mRunning.load() || OnThread()) return;
    {
        std::lock_guard<std::mutex> state(mStateLock);
        mStopping.store(true);
    }
    mStateChanged.notify_all();
    sem_post(&mWake);
    mThread.join();
    mThreadId.store(std::thread::id());
    mRunning.store(false);
    mWork.store(false);
}

void MessageThread::Run() {
    // Known as the message thread before the first delivery, whatever the wake-ups left from before.
    mThreadId.store(std::this_thread::get_id());
    std::vector<std::shared_ptr<Slot>>& due = mDue;
    for (;;) {
        while (sem_wait(&mWake) != 0 && errno == EINTR) {
        }
        if (mStopping.load()) break;
        mWork.store(false);
        {
            std::lock_guard<std::mutex> guard(mSlotsLock);
            if (due.capacity() < mSlots.size()) due.reserve(mSlots.size() * 2);
            for (const auto& slot : mSlots)
                if (slot->Posted()) due.push_back(slot);
        }
        if (due.empty()) continue;
        {
            std::lock_guard<std::mutex> state(mStateLock);
            mDelivering = true;
        }
        for (const auto& slot : due) slot->Deliver();
        due.clear();
        std::unique_lock<std::mutex> state(mStateLock);
        mDelivering = false;
        mStateChanged.notify_all();
        // What is posted from here on goes out together at the next tick.
        mStateChanged.wait_for(state, kTick, [this] { return mStopping.load(); });
        if (mStopping.load()) break;
    }
    std::lock_guard<std::mutex> state(mStateLock);
    mDelivering = false;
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
    return mStateChanged.wait_until(state, deadline, [this] { return !mDelivering && !AnyPosted(); });
}

} // namespace iplug
