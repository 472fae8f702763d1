#pragma once

#include <atomic>

// A value that one thread writes and others read for display only (meters,
// holds, configured coefficients). Loads and stores are relaxed atomics: no
// ordering is implied, but a read never sees a half-written value. Copying
// takes a snapshot, so records holding such values stay copyable.
template <typename T> class SharedValue {
public:
    SharedValue() noexcept : mValue(T{}) {}
    SharedValue(T v) noexcept : mValue(v) {}
    SharedValue(const SharedValue& other) noexcept : mValue(other.Get()) {}
    SharedValue& operator=(const SharedValue& other) noexcept {
        Set(other.Get());
        return *this;
    }
    SharedValue& operator=(T v) noexcept {
        Set(v);
        return *this;
    }

    T Get() const noexcept { return mValue.load(std::memory_order_relaxed); }
    void Set(T v) noexcept { mValue.store(v, std::memory_order_relaxed); }
    operator T() const noexcept { return Get(); }

private:
    std::atomic<T> mValue;
};
