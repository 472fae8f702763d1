#pragma once
// A one-way gate between two threads of a test: one opens it, the other waits until it is open. The
// wait has a guard so that a fault shows as a failed test instead of a test that never ends.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velqar_test {

class Gate {
public:
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mOpen = true;
        }
        mChanged.notify_all();
    }
    /// Waits until the gate is open; false when the guard ran out (the test has failed then).
    bool Wait(std::chrono::seconds guard = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, guard, [this] { return mOpen; });
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mOpen = false;
};

} // namespace velqar_test
