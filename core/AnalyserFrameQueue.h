#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/// One analyser message from the audio thread to the spectrum display: three channels of 1024
/// samples (0 the dry input, 1 the dry side chain or the input again, 2 the output), sent as its
/// raw 12,320 bytes (little-endian).
struct SpectrumDataFrame {
    static constexpr int kChannels = 3;
    static constexpr int kSamples = 1024;
    static constexpr int32_t kSpectrumCtrlTag = 6;

    int32_t controlTag = -1;
    int32_t channelCount = kChannels;
    int32_t channelOffset = 0;
    float samples[kChannels][kSamples] = {};
    int32_t sampleCount = -1;
    int32_t sampleCountCopy = -1;
    float sampleRate = -1.0f;
    uint8_t zero = 0;
    uint8_t padding[3] = {0, 0, 0};
    int32_t tail = -1;

    /// Fills the header of a completed frame.
    void Complete(double hostSampleRate) noexcept {
        controlTag = kSpectrumCtrlTag;
        channelCount = kChannels;
        channelOffset = 0;
        sampleCount = kSamples;
        sampleCountCopy = kSamples;
        sampleRate = static_cast<float>(hostSampleRate);
        zero = 0;
    }
};

static_assert(sizeof(SpectrumDataFrame) == 12320);
static_assert(offsetof(SpectrumDataFrame, samples) == 12);
static_assert(offsetof(SpectrumDataFrame, sampleCount) == 12300);
static_assert(offsetof(SpectrumDataFrame, sampleCountCopy) == 12304);
static_assert(offsetof(SpectrumDataFrame, sampleRate) == 12308);
static_assert(offsetof(SpectrumDataFrame, zero) == 12312);
static_assert(offsetof(SpectrumDataFrame, tail) == 12316);

/// The ring of analyser frames between the audio thread (the only producer) and the idle tasks
/// (the consumer). Five slots, one always free, so it holds at most four frames.
///
/// Both the consumer (TakeFrame) and the audio thread (DiscardAll, while the display is not fed)
/// take frames. The indices count frames since the start and only grow (slot = index mod 5); the
/// read index moves by compare-and-exchange, so a frame is taken once. While the consumer copies a
/// slot it pins it, and the producer drops a new frame rather than write into a pinned slot, so a
/// slot is never read and written at the same time.
class SpectrumDataQueue {
public:
    static constexpr int kSlots = 5;

    // --- producer side: audio thread only ---------------------------------------------------------
    /// Queues a copy of the frame; false (the frame is dropped) when the queue is full.
    bool Push(const SpectrumDataFrame& frame) noexcept;
    /// Drops every queued frame.
    void DiscardAll() noexcept;
    /// The frame being filled and its sample count.
    SpectrumDataFrame& FillFrame() noexcept { return mFill; }
    int FillCount() const noexcept { return mFillCount; }
    void SetFillCount(int count) noexcept { mFillCount = count; }

    // --- consumer side: user-interface thread ------------------------------------------------------
    /// Copies the oldest frame into the scratch frame and removes it; false when empty.
    bool TakeFrame() noexcept;
    /// The frame TakeFrame copied last.
    const SpectrumDataFrame& ScratchFrame() const noexcept { return mScratch; }

    // --- any thread -----------------------------------------------------------------------------
    int Size() const noexcept;
    bool Empty() const noexcept { return Size() == 0; }
    /// The ring positions (0 to 4) of the read and write indices.
    int ReadSlot() const noexcept { return static_cast<int>(mRead.load() % kSlots); }
    int WriteSlot() const noexcept { return static_cast<int>(mWrite.load() % kSlots); }

private:
    static constexpr uint64_t kNoPin = UINT64_MAX;

    std::array<SpectrumDataFrame, kSlots> mSlots{};
    std::atomic<uint64_t> mRead{0};
    std::atomic<uint64_t> mWrite{0};
    std::atomic<uint64_t> mPinned{kNoPin};
    SpectrumDataFrame mScratch;
    SpectrumDataFrame mFill;
    int mFillCount = 0;
};
