#include "platform/vst3/Vst3HostLink.h"

namespace iplug::vst3 {

tresult HostLink::Timer::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    if (iid::FUnknown.Matches(iid) || iid::ITimerHandler.Matches(iid)) {
        *obj = static_cast<Linux::ITimerHandler*>(this);
        addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

HostLink::HostLink(HostNotifier& notifier) : mNotifier(notifier), mTimer(notifier) {}

HostLink::~HostLink() {
    Detach();
}

void HostLink::SetHandler(IComponentHandler* handler) {
    IComponentHandler* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (handler == mHandler) return;
        if (handler) handler->addRef();
        old = mHandler;
        mHandler = handler;
    }
    if (old == nullptr) return;
    // A call that took the old handler before the change ends before the host gets its call back.
    // (Once the link is closed, the closing call has waited for them.)
    if (mNotifier.IsOpen()) mNotifier.WaitForCalls();
    old->release();
}

void HostLink::SetHostRunLoop(Linux::IRunLoop* runLoop) {
    ReplaceRunLoop(mHostLoop, runLoop);
}

void HostLink::SetEditorRunLoop(Linux::IRunLoop* runLoop) {
    ReplaceRunLoop(mEditorLoop, runLoop);
}

void HostLink::ReplaceRunLoop(Linux::IRunLoop*& held, Linux::IRunLoop* runLoop) {
    std::lock_guard<std::mutex> change(mLoopChange);
    if (runLoop == held) return;
    if (runLoop) runLoop->addRef();
    Linux::IRunLoop* old = held;
    held = runLoop;
    // The timer leaves the old run loop before it is released.
    MoveTimer();
    if (old) old->release();
}

void HostLink::MoveTimer() {
    Linux::IRunLoop* const wanted = mHostLoop ? mHostLoop : mEditorLoop;
    if (wanted == mTimerLoop) return;
    if (mTimerLoop) mTimerLoop->unregisterTimer(&mTimer);
    mTimerLoop = nullptr;
    if (wanted && wanted->registerTimer(&mTimer, kTimerIntervalMs) == kResultOk) mTimerLoop = wanted;
    mNotifier.SetRunLoopSends(mTimerLoop != nullptr);
}

void HostLink::Detach() {
    SetHostRunLoop(nullptr);
    SetEditorRunLoop(nullptr);
    SetHandler(nullptr);
}

} // namespace iplug::vst3
