#pragma once
// What a format wrapper keeps for the host until it may call it: notice flags (each format gives
// them its own meaning) and the plug-in's own parameter edits, one value per parameter, the last
// one winning. Noting is lock-free and allocation-free, so the audio thread may note.
//
// Hosts may hold their own locks across the calls they make into a plug-in (parameter sets, state
// restores, activation, processing) and take the same locks again when the plug-in calls them;
// calling a host from its audio thread is worse still. A wrapper marks each such call with a
// HostCallScope; MayCallHost tells whether the current thread is outside all of them and off the
// audio thread, so that a notice can go out at once.

#include "platform/plug/AudioThread.h"

#include <atomic>
#include <cstddef>
#include <memory>

namespace iplug {

/// Marks the current thread as inside a host call that may hold the host's locks (scopes nest).
class HostCallScope {
public:
    HostCallScope() noexcept;
    ~HostCallScope();
    HostCallScope(const HostCallScope&) = delete;
    HostCallScope& operator=(const HostCallScope&) = delete;
};

/// Whether the current thread is inside a HostCallScope.
bool InsideHostCall() noexcept;

/// Whether the current thread may call into the host now: outside the host's calls and off the
/// audio thread.
inline bool MayCallHost() noexcept {
    return !InsideHostCall() && !IsAudioThread();
}

class HostNoticeQueue {
public:
    /// Makes room for edits of parameters 0 ... count-1 (before any other call).
    void ReserveEdits(int count);

    /// Notes notice flags (or-ed with those waiting).
    void Note(int flags) noexcept { mFlags.fetch_or(flags); }
    /// The waiting flags, which are no longer waiting.
    int TakeFlags() noexcept { return mFlags.load() != 0 ? mFlags.exchange(0) : 0; }

    /// Notes an edit of a parameter (the last value wins).
    void NoteEdit(int id, double normalizedValue) noexcept;
    /// Forgets the noted edit of a parameter (the host has set it since), or of every parameter.
    void DropEdit(int id) noexcept;
    void DropEdits() noexcept;
    /// Hands every noted edit to take(id, value); an edit it refuses (returns false) stays noted.
    template <typename F> void TakeEdits(F&& take) {
        if (!mAnyEdit.exchange(false)) return;
        bool left = false;
        for (int i = 0; i < mEditCount; ++i) {
            EditSlot& slot = mEdits[static_cast<std::size_t>(i)];
            if (!slot.pending.exchange(false, std::memory_order_acq_rel)) continue;
            if (!take(i, slot.value.load(std::memory_order_relaxed))) {
                slot.pending.store(true, std::memory_order_release);
                left = true;
            }
        }
        if (left) mAnyEdit.store(true);
    }

    /// Whether anything waits.
    bool Empty() const noexcept { return mFlags.load() == 0 && !mAnyEdit.load(); }

    // One thread at a time tells the host (the sender): values then reach it in the order they were
    // noted, one value per parameter and call. A thread that finds another sending leaves what it
    // has noted to that one, which looks again when it gives the role back.
    /// Takes the sender's role unless another thread holds it. Lock-free.
    bool TryBeginSending() noexcept { return !mSending.exchange(true); }
    /// Gives the role back. Returns whether something waits (noted meanwhile, or left by a thread that
    /// found the role taken), which the caller schedules for the next tick.
    bool EndSending() noexcept {
        mSending.store(false);
        return !Empty();
    }
    /// Runs send() (which takes what waits and tells the host) as the sender. Returns true when
    /// something waits afterwards, which the caller schedules for the next tick; false when nothing
    /// waits, or when another thread is sending (that one looks again when it is done).
    template <typename F> bool SendFromOneThread(F&& send) {
        if (Empty() || !TryBeginSending()) return false;
        send();
        return EndSending();
    }
    /// Forgets everything that waits.
    void Clear() noexcept {
        mFlags.store(0);
        DropEdits();
    }

private:
    struct EditSlot {
        std::atomic<double> value{0.0};
        std::atomic<bool> pending{false};
    };

    std::atomic<int> mFlags{0};
    std::unique_ptr<EditSlot[]> mEdits;
    int mEditCount = 0;
    std::atomic<bool> mAnyEdit{false};
    std::atomic<bool> mSending{false};
};

} // namespace iplug
