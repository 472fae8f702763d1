/*
 * Carries the plug-in's own edits to the consumer. Push appends to a ring under the producers'
 * lock. On the audio thread, or when the ring is full, a value falls back to NoteValue's
 * per-parameter slot and its Begin or End is dropped. Head and tail only ever grow and index the
 * ring modulo its size.
 */
#include "platform/clap/ClapEditQueue.h"

#include "platform/plug/AudioThread.h"

#include <algorithm>

namespace iplug::clap {

// The capacity is at least 2. A negative parameter count gives zero slots, so every later Push and
// NoteValue is dropped.
ClapEditQueue::ClapEditQueue(int nParams, std::size_t capacity)
    : mRing(std::max<std::size_t>(capacity, 2)),
      mNoted(std::make_unique<Noted[]>(static_cast<std::size_t>(std::max(nParams, 0)))),
      mNotedCount(static_cast<std::size_t>(std::max(nParams, 0))) {}

void ClapEditQueue::Push(const Edit& edit) {
    // An out-of-range parameter is dropped, whatever its kind, before any lock is taken.
    if (edit.param < 0 || static_cast<std::size_t>(edit.param) >= mNotedCount) return;
    // The audio thread never takes the producers' lock. Its Begin and End edits are dropped here.
    if (IsAudioThread()) {
        if (edit.kind == Kind::Value) NoteValue(edit.param, edit.value);
        return;
    }
    std::lock_guard lock(mProducerLock);
    const std::size_t tail = mTail.load(std::memory_order_relaxed);
    // The count waiting is tail minus head, and unsigned subtraction keeps it right across
    // wrap-around. For example, with 8 slots, head 3 and tail 11 give 8, so the ring is full.
    if (tail - mHead.load(std::memory_order_acquire) >= mRing.size()) {
        // Full: the value still reaches the host, its gesture does not.
        if (edit.kind == Kind::Value) NoteValue(edit.param, edit.value);
        return;
    }
    mRing[tail % mRing.size()] = edit;
    // The release store publishes the slot written above to Drain's acquire load of the tail.
    mTail.store(tail + 1, std::memory_order_release);
}

void ClapEditQueue::NoteValue(int param, double plainValue) noexcept {
    if (param < 0 || static_cast<std::size_t>(param) >= mNotedCount) return;
    Noted& slot = mNoted[static_cast<std::size_t>(param)];
    slot.value.store(plainValue, std::memory_order_relaxed);
    // Pending is set after the value, so a consumer that sees it by acquire reads this value or a
    // later one.
    slot.pending.store(true, std::memory_order_release);
    mAnyNoted.store(true, std::memory_order_release);
}

bool ClapEditQueue::Empty() const noexcept {
    return mHead.load(std::memory_order_acquire) == mTail.load(std::memory_order_acquire) &&
           !mAnyNoted.load(std::memory_order_acquire);
}

void ClapEditQueue::Clear() noexcept {
    // Moving the head up to the tail drops every ring entry that has not been taken, without
    // touching the slots' contents.
    mHead.store(mTail.load(std::memory_order_acquire), std::memory_order_release);
    mAnyNoted.store(false);
    for (std::size_t i = 0; i < mNotedCount; ++i) mNoted[i].pending.store(false);
}

} // namespace iplug::clap
