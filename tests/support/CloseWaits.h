// Counts the bounded waits of the code linked into the test and what became of them: the host
// notifier's closing waits (CloseWaits) or the message thread's stop (StopWaits). Runs a hook on the
// waiting thread as each wait begins. Observes while it exists.
#pragma once

#include "platform/plug/HostNotifier.h"
#include "platform/plug/MessageThread.h"

#include <atomic>
#include <functional>

namespace velqar_test {

template <void (*Observe)(iplug::BoundedWaitObserver*)>
class BoundedWaits final : public iplug::BoundedWaitObserver {
public:
    BoundedWaits() { Observe(this); }
    ~BoundedWaits() { Observe(nullptr); }
    BoundedWaits(const BoundedWaits&) = delete;
    BoundedWaits& operator=(const BoundedWaits&) = delete;
    void WaitBegins() override {
        ++begun;
        if (onBegin) onBegin();
    }
    void WaitEnds(bool gaveUp) override {
        if (gaveUp) ++gaveUps;
    }
    std::atomic<int> begun{0};
    std::atomic<int> gaveUps{0};   // for the stop: threads left behind
    std::function<void()> onBegin; // set before the closing call or the stop
};

using CloseWaits = BoundedWaits<&iplug::HostNotifier::ObserveCloseWaits>;
/// The stop's hook runs with the thread's start lock held: it may let a delivery return, never start or
/// stop the thread.
using StopWaits = BoundedWaits<&iplug::MessageThread::ObserveStopWaits>;

} // namespace velqar_test
