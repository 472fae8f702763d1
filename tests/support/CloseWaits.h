// Counts the host notifier's closing waits (of the code linked into the test) and what became of them;
// runs a hook on the closing call's thread as each wait begins. Observes while it exists. StopWaits
// does the same for the message thread's stop.
#pragma once

#include "platform/plug/HostNotifier.h"
#include "platform/plug/MessageThread.h"

#include <atomic>
#include <functional>

namespace velqar_test {

class CloseWaits final : public iplug::HostNotifier::CloseWaitObserver {
public:
    CloseWaits() { iplug::HostNotifier::ObserveCloseWaits(this); }
    ~CloseWaits() { iplug::HostNotifier::ObserveCloseWaits(nullptr); }
    CloseWaits(const CloseWaits&) = delete;
    CloseWaits& operator=(const CloseWaits&) = delete;
    void WaitBegins() override {
        ++begun;
        if (onBegin) onBegin();
    }
    void WaitEnds(bool gaveUp) override {
        if (gaveUp) ++gaveUps;
    }
    std::atomic<int> begun{0};
    std::atomic<int> gaveUps{0};
    std::function<void()> onBegin; // set before the closing call
};

/// The stop's waits for the message thread. The hook runs with the thread's start lock held: it may
/// let a delivery return, never start or stop the thread.
class StopWaits final : public iplug::MessageThread::StopWaitObserver {
public:
    StopWaits() { iplug::MessageThread::ObserveStopWaits(this); }
    ~StopWaits() { iplug::MessageThread::ObserveStopWaits(nullptr); }
    StopWaits(const StopWaits&) = delete;
    StopWaits& operator=(const StopWaits&) = delete;
    void WaitBegins() override {
        ++begun;
        if (onBegin) onBegin();
    }
    void WaitEnds(bool leftBehind) override {
        if (leftBehind) ++leftBehinds;
    }
    std::atomic<int> begun{0};
    std::atomic<int> leftBehinds{0};
    std::function<void()> onBegin; // set before the stop
};

} // namespace velqar_test
