#pragma once

#include <mutex>

namespace iplug {

/// The plug-in's main lock: recursive, so a thread that holds it may enter it again.
/// Meets the Lockable requirements (use with std::lock_guard / std::scoped_lock).
class RecursiveLock {
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void lock() { mMutex.lock(); }
    bool try_lock() { return mMutex.try_lock(); }
    void unlock() { mMutex.unlock(); }

private:
    std::recursive_mutex mMutex;
};

/// The process-wide lock that serialises plug-in construction. Created on first use, exactly
/// once even when several threads ask at the same time; destroyed when the module unloads.
std::mutex& FactoryLock();

} // namespace iplug
