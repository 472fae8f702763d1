#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

// A small group of doubles written by one thread at a time and read as a
// consistent whole by others. The writer never waits; a reader retries while
// a write is in progress. The sequence counter is even while the values are
// stable and odd while they are being written. Values are stored with release
// order (so none can overtake the odd count) and loaded with acquire order (so
// the closing count check cannot overtake them); on common processors both are
// plain moves.
template <std::size_t N> class SeqLockedValues {
public:
    using Values = std::array<double, N>;

    SeqLockedValues() noexcept {
        for (auto& v : mValues) v.store(0.0, std::memory_order_relaxed);
    }
    SeqLockedValues(const SeqLockedValues& other) noexcept : SeqLockedValues() { Store(other.Load()); }
    SeqLockedValues& operator=(const SeqLockedValues& other) noexcept {
        Store(other.Load());
        return *this;
    }

    // Safe with several writing threads: a writer takes the odd sequence
    // number with a compare-and-exchange, so writes never interleave.
    void Store(const Values& values) noexcept {
        std::uint32_t s = mSequence.load(std::memory_order_relaxed);
        for (unsigned spins = 0;; ++spins) {
            if ((s & 1u) == 0 && mSequence.compare_exchange_weak(s, s + 1, std::memory_order_acquire,
                                                                 std::memory_order_relaxed))
                break;
            if (spins > 64) std::this_thread::yield();
            s = mSequence.load(std::memory_order_relaxed);
        }
        for (std::size_t i = 0; i < N; ++i) mValues[i].store(values[i], std::memory_order_release);
        mSequence.store(s + 2, std::memory_order_release);
    }

    // Changes one value. Only for a group whose writes are already serialised
    // (one owning thread, or writers under a common lock): no compare-and-exchange.
    void StoreOne(std::size_t index, double value) noexcept {
        const std::uint32_t s = mSequence.load(std::memory_order_relaxed);
        mSequence.store(s + 1, std::memory_order_relaxed);
        mValues[index].store(value, std::memory_order_release);
        mSequence.store(s + 2, std::memory_order_release);
    }

    // Changes two values, under the same condition as StoreOne.
    void StoreTwo(std::size_t i, double a, std::size_t j, double b) noexcept {
        const std::uint32_t s = mSequence.load(std::memory_order_relaxed);
        mSequence.store(s + 1, std::memory_order_relaxed);
        mValues[i].store(a, std::memory_order_release);
        mValues[j].store(b, std::memory_order_release);
        mSequence.store(s + 2, std::memory_order_release);
    }

    // Read by the writing thread itself: no retry needed.
    double Peek(std::size_t index) const noexcept { return mValues[index].load(std::memory_order_relaxed); }

    Values Load() const noexcept {
        Values out{};
        for (unsigned spins = 0;; ++spins) {
            const std::uint32_t s1 = mSequence.load(std::memory_order_acquire);
            if ((s1 & 1u) == 0) {
                for (std::size_t i = 0; i < N; ++i) out[i] = mValues[i].load(std::memory_order_acquire);
                if (mSequence.load(std::memory_order_relaxed) == s1) return out;
            }
            if (spins > 64) std::this_thread::yield();
        }
    }

private:
    std::atomic<std::uint32_t> mSequence{0};
    std::array<std::atomic<double>, N> mValues;
};
