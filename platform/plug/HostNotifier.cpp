#include "platform/plug/HostNotifier.h"

#include "platform/plug/KeepModuleLoaded.h"

namespace iplug {

namespace {
// The innermost call into a host through a notifier on this thread (the scopes nest: a host may call
// the plug-in back from inside a notice, and the plug-in may tell it of something again).
// Initial-exec: in the static thread-local storage every thread starts with, so that a module loaded
// with dlopen never has the C library allocate it at a thread's first use (an audio thread's first
// block included).
[[gnu::tls_model("initial-exec")]] thread_local const void* tInnermostCall = nullptr;

std::atomic<BoundedWaitObserver*> gCloseWaitObserver{nullptr};

// The two halves of HostNotifier::mCalls.
std::uint32_t Round(std::uint64_t calls) {
    return static_cast<std::uint32_t>(calls >> 32);
}
std::uint32_t CallsInRound(std::uint64_t calls) {
    return static_cast<std::uint32_t>(calls);
}
std::uint64_t NextRound(std::uint64_t calls) {
    return static_cast<std::uint64_t>(Round(calls) + 1u) << 32;
}
} // namespace

HostNotifier::CallScope::CallScope(HostNotifier& notifier)
    : mNotifier(notifier), mOuter(static_cast<const CallScope*>(tInnermostCall)),
      mRound(Round(notifier.mCalls.fetch_add(1))) {
    tInnermostCall = this;
}

HostNotifier::CallScope::~CallScope() {
    tInnermostCall = mOuter;
    std::uint64_t calls = mNotifier.mCalls.load();
    // A call of a round given up on ends unseen.
    while (Round(calls) == mRound) {
        if (!mNotifier.mCalls.compare_exchange_weak(calls, calls - 1)) continue;
        // A closing call that waits hears of the end of the last call in progress. (It counts itself
        // as a waiter before it looks at the calls, so either it sees this one gone or this one sees it.)
        if (CallsInRound(calls) == 1 && mNotifier.mWaiters.load() > 0) {
            std::lock_guard<std::mutex> guard(mNotifier.mCallsLock);
            mNotifier.mCallsEnded.notify_all();
        }
        return;
    }
}

void HostNotifier::ObserveCloseWaits(BoundedWaitObserver* observer) {
    gCloseWaitObserver.store(observer);
}

bool HostNotifier::CallingFromThisThread() const {
    for (auto* scope = static_cast<const CallScope*>(tInnermostCall); scope != nullptr; scope = scope->mOuter)
        if (&scope->mNotifier == this) return true;
    return false;
}

HostNotifier::HostNotifier(Format& format) : mFormat(format), mSlot(MessageThread::Get().Register(*this)) {}

HostNotifier::~HostNotifier() {
    mSlot->Close();
}

void HostNotifier::Close() {
    mOpen.store(false);
    mQueue.Clear();
    WaitForCalls();
}

void HostNotifier::WaitForCalls() {
    // The message thread must go on with the other instances' notices; a call from inside a call of
    // ours would wait for itself.
    if (MessageThread::Get().OnThread() || CallingFromThisThread()) return;
    if (CallsInRound(mCalls.load()) == 0) return;
    BoundedWaitObserver* const observer = gCloseWaitObserver.load();
    if (observer) observer->WaitBegins();
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(mCallsLock);
        mWaiters.fetch_add(1);
        ended = mCallsEnded.wait_for(lock, kCloseWait, [this] { return CallsInRound(mCalls.load()) == 0; });
        mWaiters.fetch_sub(1);
    }
    if (!ended) {
        // Given up: the calls in progress finish when the host lets them, into code that must still be
        // there then, and no closing call waits for them again, nor does the module's exit wait for the
        // message thread's delivery of this instance (the call may be that delivery's).
        std::uint64_t calls = mCalls.load();
        while (CallsInRound(calls) > 0 && !mCalls.compare_exchange_weak(calls, NextRound(calls))) {
        }
        ended = CallsInRound(calls) == 0;
        if (!ended) {
            KeepModuleLoaded();
            MessageThread::Get().GiveUpOnDelivery(*mSlot);
        }
    }
    if (observer) observer->WaitEnds(!ended);
}

void HostNotifier::SetRunLoopSends(bool sends) {
    mRunLoopSends.store(sends);
    if (sends) return;
    // What waits goes to the message thread, which must run by now: the audio thread may hand it
    // notices from here on. (The store above against Schedule's loads: one of the two posts.)
    PrepareMessageThread();
    Schedule();
}

void HostNotifier::NameMessageThread(std::string_view pluginName) {
    MessageThread::Get().SetThreadName(pluginName);
}

void HostNotifier::PrepareMessageThread() {
    if (!mRunLoopSends.load() && mOpen.load()) MessageThread::Get().Start();
}

void HostNotifier::Note(int flags) {
    mQueue.Note(flags);
    if (MayCallHost())
        SendPending();
    else
        Schedule();
}

void HostNotifier::NoteEdit(int id, double normalizedValue) {
    mQueue.NoteEdit(id, normalizedValue);
    if (!IsAudioThread()) Schedule();
}

void HostNotifier::Schedule() noexcept {
    if (mQueue.Empty() || mRunLoopSends.load() || !mOpen.load()) return;
    mSlot->Post();
}

void HostNotifier::SendPending() {
    if (!mOpen.load() || !MayCallHost() || mQueue.Empty()) return;
    // The instance stays while this runs, whichever thread the host releases it on meanwhile.
    if (!Hold()) return;
    // What is noted meanwhile (the host may call back into the plug-in from a notice) goes out at the
    // next tick, together with anything else.
    if (mQueue.SendFromOneThread([this] { mFormat.SendNotices(); })) Schedule();
    LetGo();
}

bool HostNotifier::Hold() noexcept {
    int holds = mHolds.load();
    while (holds > 0 && !mHolds.compare_exchange_weak(holds, holds + 1)) {
    }
    return holds > 0;
}

void HostNotifier::LetGo() {
    if (mHolds.fetch_sub(1) == 1) mFormat.EndOfLife();
}

void HostNotifier::DropOwnerHold() {
    mSlot->Close();
    LetGo();
}

} // namespace iplug
