#include "platform/vst3/Vst3HostNotifier.h"

namespace iplug::vst3 {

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

HostNotifier::HostNotifier(NoticeClient& owner) : mTimer(*this), mSlot(MessageThread::Get().Register(owner)) {}

HostNotifier::~HostNotifier() {
    Close();
    Detach();
}

void HostNotifier::Close() {
    if (mSlot) mSlot->Close();
}

void HostNotifier::SetHandler(IComponentHandler* handler) {
    std::lock_guard<std::mutex> guard(mLock);
    if (handler == mHandler) return;
    if (handler) handler->addRef();
    if (mHandler) mHandler->release();
    mHandler = handler;
}

void HostNotifier::SetHostRunLoop(Linux::IRunLoop* runLoop) {
    ReplaceRunLoop(mHostLoop, runLoop);
}

void HostNotifier::SetEditorRunLoop(Linux::IRunLoop* runLoop) {
    ReplaceRunLoop(mEditorLoop, runLoop);
}

void HostNotifier::ReplaceRunLoop(Linux::IRunLoop*& held, Linux::IRunLoop* runLoop) {
    std::lock_guard<std::mutex> change(mLoopChange);
    if (runLoop == held) return;
    if (runLoop) runLoop->addRef();
    Linux::IRunLoop* old = held;
    held = runLoop;
    // The timer leaves the old run loop before it is released.
    MoveTimer();
    if (old) old->release();
}

void HostNotifier::MoveTimer() {
    Linux::IRunLoop* const wanted = mHostLoop ? mHostLoop : mEditorLoop;
    if (wanted == mTimerLoop) return;
    // The run loops are the host's: they are called outside mLock.
    if (mTimerLoop) mTimerLoop->unregisterTimer(&mTimer);
    mTimerLoop = nullptr;
    if (wanted && wanted->registerTimer(&mTimer, kTimerIntervalMs) == kResultOk) mTimerLoop = wanted;
    mHasRunLoop.store(mTimerLoop != nullptr);
    if (mTimerLoop == nullptr) {
        // Without a run loop what waits goes to the message thread, which must run by now: the audio
        // thread may hand it notices from here on.
        PrepareMessageThread();
        if (!mQueue.Empty()) Schedule();
    }
}

void HostNotifier::Detach() {
    mOpen.store(false);
    mQueue.Clear();
    SetHostRunLoop(nullptr);
    SetEditorRunLoop(nullptr);
    SetHandler(nullptr);
}

void HostNotifier::PrepareMessageThread() {
    if (!HasRunLoop() && mOpen.load()) MessageThread::Get().Start();
}

void HostNotifier::RequestRestart(int32 flags) {
    mQueue.Note(flags);
    if (MayCallHost())
        SendPending();
    else
        Schedule();
}

void HostNotifier::NoteEdit(ParamID id, double normalizedValue) {
    mQueue.NoteEdit(static_cast<int>(id), normalizedValue);
    if (!IsAudioThread()) Schedule();
}

void HostNotifier::Schedule() noexcept {
    // A timer on a run loop picks everything up by itself. (The order of the two loads against
    // MoveTimer's store and check means that one of the two posts.)
    if (mQueue.Empty() || mHasRunLoop.load() || !mOpen.load()) return;
    if (mSlot) mSlot->Post();
}

void HostNotifier::SendPending() {
    if (!mOpen.load() || !MayCallHost()) return;
    const bool more = mQueue.SendFromOneThread([this] {
        TakeEdits([this](ParamID id, double value) {
            WithHandler([id, value](IComponentHandler& h) {
                h.beginEdit(id);
                h.performEdit(id, value);
                h.endEdit(id);
            });
            return true;
        });
        const int32 flags = mQueue.TakeFlags();
        if (flags != 0) WithHandler([flags](IComponentHandler& h) { h.restartComponent(flags); });
    });
    // What was noted meanwhile (the host may call back into the plug-in from restartComponent) goes
    // out at the next tick, together with anything else.
    if (more) Schedule();
}

} // namespace iplug::vst3
