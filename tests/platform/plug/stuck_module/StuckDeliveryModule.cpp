// The module's side: one client whose delivery calls the test's hold, and the module exit.

#include "StuckDeliveryModule.h"

#include "platform/plug/MessageThread.h"

#include <chrono>
#include <memory>

namespace {

using iplug::MessageThread;

class HeldClient final : public iplug::NoticeClient {
public:
    HeldClient(StuckDeliveryHold hold, void* context) : mHold(hold), mContext(context) {}
    bool PinForNotices() override { return true; }
    void UnpinForNotices() override {}
    void DeliverNotices() override { mHold(mContext); }

private:
    StuckDeliveryHold mHold;
    void* mContext;
};

// Kept for the rest of the module's life: a thread left behind may still use them.
HeldClient* gClient = nullptr;
std::shared_ptr<MessageThread::Slot>* gSlot = nullptr;

} // namespace

#define STUCK_DELIVERY_EXPORT extern "C" __attribute__((visibility("default")))

STUCK_DELIVERY_EXPORT void StuckDeliveryStart(StuckDeliveryHold hold, void* context) {
    gClient = new HeldClient(hold, context);
    gSlot = new std::shared_ptr<MessageThread::Slot>(MessageThread::Get().Register(*gClient));
    (*gSlot)->Post();
}

STUCK_DELIVERY_EXPORT void StuckDeliveryGiveUp() {
    MessageThread::Get().GiveUpOnDelivery(**gSlot);
}

STUCK_DELIVERY_EXPORT bool StuckDeliveryStop() {
    return MessageThread::Get().Stop();
}

STUCK_DELIVERY_EXPORT bool StuckDeliveryWaitForThreadsLeftBehind(int milliseconds) {
    return MessageThread::Get().WaitForThreadsLeftBehind(std::chrono::milliseconds(milliseconds));
}
