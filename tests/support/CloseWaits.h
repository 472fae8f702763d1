// Counts the host notifier's closing waits (of the code linked into the test) and what became of them;
// runs a hook on the closing call's thread as each wait begins. Observes while it exists.
#pragma once

#include "platform/plug/HostNotifier.h"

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

} // namespace velqar_test
