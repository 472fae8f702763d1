#pragma once
// The plug-in's own parameter edits on their way to a CLAP host. CLAP takes them only as output
// events of a process or flush call, so they wait here, in the order the plug-in made them: a
// gesture's begin, its values and its end reach the host as one gesture.
//
// Producers are the threads the plug-in edits on (the editor's, the host's main thread); they take a
// lock among themselves that the consumer never takes. The consumer is the one thread at a time that
// the host calls process or flush on (the audio thread, or the main thread while not processing): it
// takes what waits without a lock and without allocating. On the audio thread itself, or when the
// ring is full, a value is kept as the parameter's latest (one slot per parameter, the last value
// winning) and goes out after the ring; its gesture events are then left out.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace iplug::clap {

class ClapEditQueue {
public:
    enum class Kind : std::uint8_t { Begin, Value, End };
    struct Edit {
        Kind kind = Kind::Value;
        int param = 0;
        double value = 0.0; ///< plain value (Value only)
    };

    static constexpr std::size_t kDefaultCapacity = 8192;

    explicit ClapEditQueue(int nParams, std::size_t capacity = kDefaultCapacity);
    ClapEditQueue(const ClapEditQueue&) = delete;
    ClapEditQueue& operator=(const ClapEditQueue&) = delete;

    /// An edit in order (any thread but the audio thread).
    void Push(const Edit& edit);
    /// A value alone, lock-free and allocation-free (any thread, the audio thread included).
    void NoteValue(int param, double plainValue) noexcept;

    /// The consumer: hands each waiting edit to emit(const Edit&) in order, then the noted values.
    /// An edit emit refuses (returns false: the host's list is full) and everything after it stay.
    template <typename F> void Drain(F&& emit) {
        std::size_t head = mHead.load(std::memory_order_relaxed);
        const std::size_t tail = mTail.load(std::memory_order_acquire);
        while (head != tail) {
            if (!emit(mRing[head % mRing.size()])) {
                mHead.store(head, std::memory_order_release);
                return;
            }
            ++head;
        }
        mHead.store(head, std::memory_order_release);
        if (!mAnyNoted.exchange(false, std::memory_order_acq_rel)) return;
        for (std::size_t i = 0; i < mNotedCount; ++i) {
            Noted& slot = mNoted[i];
            if (!slot.pending.exchange(false, std::memory_order_acq_rel)) continue;
            const Edit edit{Kind::Value, static_cast<int>(i), slot.value.load(std::memory_order_relaxed)};
            if (!emit(edit)) {
                slot.pending.store(true, std::memory_order_release);
                mAnyNoted.store(true, std::memory_order_release);
            }
        }
    }

    /// Whether anything waits (a hint: producers may add meanwhile).
    bool Empty() const noexcept;
    /// Forgets everything that waits (no consumer may run meanwhile).
    void Clear() noexcept;

private:
    struct Noted {
        std::atomic<double> value{0.0};
        std::atomic<bool> pending{false};
    };

    std::vector<Edit> mRing;
    std::atomic<std::size_t> mHead{0}; ///< next to take (the consumer's)
    std::atomic<std::size_t> mTail{0}; ///< next to fill (the producers')
    std::mutex mProducerLock;
    std::unique_ptr<Noted[]> mNoted;
    std::size_t mNotedCount = 0;
    std::atomic<bool> mAnyNoted{false};
};

} // namespace iplug::clap
