#pragma once
// A call the host keeps inside until the test lets it return: the thread that enters it waits there
// for as long as it takes, and the test waits (guarded against a hang) until that thread is inside.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velqar_test {

class HeldCall {
public:
    /// How long the test waits for a thread to be inside before it counts as failed; never reached
    /// when things go right.
    static constexpr std::chrono::seconds kGuard{10};

    /// Enters the call and stays inside until Return (without a bound).
    void Enter() {
        std::unique_lock<std::mutex> lock(mLock);
        mInside = true;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return mReturn; });
    }
    /// Waits until a thread is inside; false when the guard ran out.
    bool WaitUntilInside() {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, kGuard, [this] { return mInside; });
    }
    /// Lets the thread inside (and any later one) return.
    void Return() {
        std::lock_guard<std::mutex> lock(mLock);
        mReturn = true;
        mChanged.notify_all();
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mInside = false;
    bool mReturn = false;
};

} // namespace velqar_test
