/*
 * Implements HostNotifier: a thread-local depth counter marks host calls during which nothing is
 * sent, and the handler and run loop are held, each referenced, under mLock. Restart flags gather
 * in an atomic bitmask and edits in per-parameter slots. SendPending sends the edits, then the
 * flags, through WithHandler. SendRestartsFromProcess only tries the lock, so the processing
 * thread never waits.
 */
#include "platform/vst3/Vst3HostNotifier.h"

namespace iplug::vst3 {

namespace {
// Depth of host calls that may hold host locks on this thread.
thread_local int tHostCallDepth = 0;
} // namespace

// Scopes nest: a setState that runs setParamNormalized inside it leaves the depth at 2, and
// sending resumes only after both scopes end.
HostNotifier::CallScope::CallScope() {
    ++tHostCallDepth;
}

HostNotifier::CallScope::~CallScope() {
    --tHostCallDepth;
}

bool HostNotifier::InsideHostCall() {
    return tHostCallDepth > 0;
}

tresult HostNotifier::Timer::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    if (iid::FUnknown.Matches(iid) || iid::ITimerHandler.Matches(iid)) {
        *obj = static_cast<Linux::ITimerHandler*>(this);
        addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

HostNotifier::HostNotifier() : mTimer(*this) {}

HostNotifier::~HostNotifier() {
    Detach();
}

void HostNotifier::SetHandler(IComponentHandler* handler) {
    std::lock_guard<std::mutex> guard(mLock);
    if (handler == mHandler) return;
    if (handler) handler->addRef();
    if (mHandler) mHandler->release();
    mHandler = handler;
}

void HostNotifier::SetRunLoop(Linux::IRunLoop* runLoop) {
    Linux::IRunLoop* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (runLoop == mRunLoop) return;
        old = mRunLoop;
        mRunLoop = runLoop;
        mHasRunLoop.store(runLoop != nullptr, std::memory_order_release);
        if (runLoop) runLoop->addRef();
    }
    // The run loop is the host's: it is called outside our lock.
    if (old) {
        old->unregisterTimer(&mTimer);
        old->release();
    }
    // If registration fails, the run loop is forgotten unless another SetRunLoop replaced it
    // meanwhile, so HasRunLoop turns false; the reference taken above is returned.
    if (runLoop && runLoop->registerTimer(&mTimer, kTimerIntervalMs) != kResultOk) {
        std::lock_guard<std::mutex> guard(mLock);
        if (mRunLoop == runLoop) {
            mRunLoop = nullptr;
            mHasRunLoop.store(false, std::memory_order_release);
        }
        runLoop->release();
    }
}

void HostNotifier::Detach() {
    SetRunLoop(nullptr);
    SetHandler(nullptr);
}

void HostNotifier::RequestRestart(int32 flags) {
    // Flags merge: 1 noted during a host call and 4 noted later go out together as 5 in one
    // restartComponent.
    mPending.fetch_or(flags);
    SendPending();
}

void HostNotifier::ReserveEdits(int count) {
    // A negative count gives no slots, so NoteEdit then ignores every id.
    mEditCount = count > 0 ? count : 0;
    mEdits = std::make_unique<EditSlot[]>(static_cast<std::size_t>(mEditCount));
}

void HostNotifier::NoteEdit(ParamID id, double normalizedValue) {
    // With 8 slots, ids 8 and up are ignored.
    if (static_cast<long long>(id) >= mEditCount) return;
    EditSlot& slot = mEdits[static_cast<std::size_t>(id)];
    // The value is stored before pending, and pending with release order, so TakeEdits, which
    // exchanges pending with acquire, reads this value.
    slot.value.store(normalizedValue, std::memory_order_relaxed);
    slot.pending.store(true, std::memory_order_release);
    mAnyEdit.store(true, std::memory_order_release);
}

void HostNotifier::DropEdit(ParamID id) {
    if (static_cast<long long>(id) < mEditCount)
        mEdits[static_cast<std::size_t>(id)].pending.store(false, std::memory_order_release);
}

void HostNotifier::DropEdits() {
    for (int i = 0; i < mEditCount; ++i)
        mEdits[static_cast<std::size_t>(i)].pending.store(false, std::memory_order_release);
}

void HostNotifier::SendPending() {
    if (InsideHostCall()) return;
    TakeEdits([this](ParamID id, double value) {
        WithHandler([id, value](IComponentHandler& h) {
            h.beginEdit(id);
            h.performEdit(id, value);
            h.endEdit(id);
        });
        return true;
    });
    if (mPending.load() == 0) return;
    // The exchange takes the flags set at that moment; a flag noted just after it stays for the
    // next send.
    const int32 flags = mPending.exchange(0);
    if (flags != 0) WithHandler([flags](IComponentHandler& h) { h.restartComponent(flags); });
}

void HostNotifier::SendRestartsFromProcess() {
    if (HasRunLoop() || mPending.load() == 0) return;
    IComponentHandler* handler = nullptr;
    {
        // Only tries the lock: while SetHandler or SetRunLoop holds it, the flags stay noted for a
        // later call.
        std::unique_lock<std::mutex> guard(mLock, std::try_to_lock);
        if (!guard.owns_lock() || mHandler == nullptr) return;
        handler = mHandler;
        handler->addRef();
    }
    const int32 flags = mPending.exchange(0);
    if (flags != 0) handler->restartComponent(flags);
    handler->release();
}

} // namespace iplug::vst3
