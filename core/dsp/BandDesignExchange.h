#pragma once

#include "core/dsp/BandDesign.h"

#include <array>
#include <atomic>
#include <cstdint>

// Hands band designs from the threads that make them to the owner of the audio engine without
// either side waiting: three designs, of which the writer fills one (back), the reader uses one
// (front), and the third (middle) is the newest finished one not yet taken. Publishing swaps back
// and middle, taking swaps front and middle; each swap is one atomic exchange.
//
// Threads: one writer at a time (the caller serialises the writers) and one reader at a time (the
// engine's owner); a writer and the reader run side by side freely.
class BandDesignExchange {
public:
    // A design and its number (larger: made from settings at least as new; 0: none yet).
    struct Numbered {
        BandDesign design;
        std::uint64_t number = 0;
    };

    // Writer: publishes a copy of the design; a design published before and not yet taken is
    // dropped for it.
    void Publish(const BandDesign& design, std::uint64_t number) {
        Numbered& back = mSlots[mBack];
        back.design.CopyFrom(design);
        back.number = number;
        mBack = mMiddle.exchange(static_cast<std::uint8_t>(mBack | kFresh), std::memory_order_acq_rel) & kIndex;
    }

    // Reader: the newest design published (the one taken last when nothing newer came).
    const Numbered& Newest() noexcept {
        if (mMiddle.load(std::memory_order_relaxed) & kFresh)
            mFront = mMiddle.exchange(mFront, std::memory_order_acq_rel) & kIndex;
        return mSlots[mFront];
    }

private:
    static constexpr std::uint8_t kIndex = 3;
    static constexpr std::uint8_t kFresh = 4;
    std::array<Numbered, 3> mSlots{};
    std::atomic<std::uint8_t> mMiddle{1};
    std::uint8_t mBack = 0;  // writer only
    std::uint8_t mFront = 2; // reader only
};
