#include "platform/plug/HostNotices.h"

namespace iplug {

namespace {
// Depth of host calls that may hold host locks on this thread.
// Initial-exec: in the static thread-local storage every thread starts with, so that a module loaded
// with dlopen never has the C library allocate it at a thread's first use (an audio thread's first
// block included).
[[gnu::tls_model("initial-exec")]] thread_local int tHostCallDepth = 0;
} // namespace

HostCallScope::HostCallScope() noexcept {
    ++tHostCallDepth;
}

HostCallScope::~HostCallScope() {
    --tHostCallDepth;
}

bool InsideHostCall() noexcept {
    return tHostCallDepth > 0;
}

void HostNoticeQueue::ReserveEdits(int count) {
    mEditCount = count > 0 ? count : 0;
    mEdits = std::make_unique<EditSlot[]>(static_cast<std::size_t>(mEditCount));
}

void HostNoticeQueue::NoteEdit(int id, double normalizedValue) noexcept {
    if (id < 0 || id >= mEditCount) return;
    EditSlot& slot = mEdits[static_cast<std::size_t>(id)];
    slot.value.store(normalizedValue, std::memory_order_relaxed);
    slot.pending.store(true, std::memory_order_release);
    mAnyEdit.store(true);
}

void HostNoticeQueue::DropEdit(int id) noexcept {
    if (id >= 0 && id < mEditCount) mEdits[static_cast<std::size_t>(id)].pending.store(false, std::memory_order_release);
}

void HostNoticeQueue::DropEdits() noexcept {
    for (int i = 0; i < mEditCount; ++i)
        mEdits[static_cast<std::size_t>(i)].pending.store(false, std::memory_order_release);
}

} // namespace iplug
