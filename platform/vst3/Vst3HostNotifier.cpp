#include "platform/vst3/Vst3HostNotifier.h"

namespace iplug::vst3 {

namespace {
// Depth of host calls that may hold host locks on this thread.
thread_local int tHostCallDepth = 0;
} // namespace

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
        if (runLoop) runLoop->addRef();
    }
    // The run loop is the host's: it is called outside our lock.
    if (old) {
        old->unregisterTimer(&mTimer);
        old->release();
    }
    if (runLoop && runLoop->registerTimer(&mTimer, kTimerIntervalMs) != kResultOk) {
        std::lock_guard<std::mutex> guard(mLock);
        if (mRunLoop == runLoop) mRunLoop = nullptr;
        runLoop->release();
    }
}

bool HostNotifier::HasRunLoop() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mRunLoop != nullptr;
}

void HostNotifier::Detach() {
    SetRunLoop(nullptr);
    SetHandler(nullptr);
}

void HostNotifier::RequestRestart(int32 flags) {
    mPending.fetch_or(flags);
    SendPending();
}

void HostNotifier::SendPending() {
    if (InsideHostCall() || mPending.load() == 0) return;
    const int32 flags = mPending.exchange(0);
    if (flags != 0) WithHandler([flags](IComponentHandler& h) { h.restartComponent(flags); });
}

} // namespace iplug::vst3
