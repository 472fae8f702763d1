#include "core/AnalyserFrameQueue.h"

#include <cstring>

bool SpectrumDataQueue::Push(const SpectrumDataFrame& frame) noexcept {
    const uint64_t w = mWrite.load(std::memory_order_relaxed);
    if (w - mRead.load(std::memory_order_seq_cst) >= kSlots - 1) return false;
    // A consumer still copying the slot we would fill keeps it.
    const uint64_t pinned = mPinned.load(std::memory_order_seq_cst);
    if (pinned != kNoPin && pinned % kSlots == w % kSlots) return false;
    std::memcpy(&mSlots[w % kSlots], &frame, sizeof(SpectrumDataFrame));
    // The frame is complete in its slot before the index moves.
    mWrite.store(w + 1, std::memory_order_release);
    return true;
}

void SpectrumDataQueue::DiscardAll() noexcept {
    const uint64_t w = mWrite.load(std::memory_order_relaxed);
    uint64_t r = mRead.load(std::memory_order_seq_cst);
    while (r < w) {
        if (mRead.compare_exchange_weak(r, r + 1, std::memory_order_seq_cst)) ++r;
    }
}

bool SpectrumDataQueue::TakeFrame() noexcept {
    for (;;) {
        uint64_t r = mRead.load(std::memory_order_seq_cst);
        mPinned.store(r, std::memory_order_seq_cst);
        if (mRead.load(std::memory_order_seq_cst) != r) continue; // taken meanwhile: pin again
        if (r == mWrite.load(std::memory_order_acquire)) {
            mPinned.store(kNoPin, std::memory_order_seq_cst);
            return false;
        }
        std::memcpy(&mScratch, &mSlots[r % kSlots], sizeof(SpectrumDataFrame));
        const bool taken = mRead.compare_exchange_strong(r, r + 1, std::memory_order_seq_cst);
        mPinned.store(kNoPin, std::memory_order_seq_cst);
        if (taken) return true;
        // The audio thread discarded the frame while we copied it: look again.
    }
}

int SpectrumDataQueue::Size() const noexcept {
    const uint64_t r = mRead.load(std::memory_order_acquire);
    const uint64_t w = mWrite.load(std::memory_order_acquire);
    return w > r ? static_cast<int>(w - r) : 0;
}
