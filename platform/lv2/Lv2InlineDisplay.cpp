/*
 * Renders the inline-display picture and asks the host for new ones. The host reaches Render
 * through the static interface and the instance's wrapper. AfterRun, on the audio thread, polls
 * PictureStale and calls queue_draw. The two sides share only mRequestWaiting: a request sets it,
 * and the next render clears it.
 */
#include "platform/lv2/Lv2InlineDisplay.h"

#include "platform/lv2/IPlugLV2.h"
#include "platform/lv2/Lv2Features.h"

#include <algorithm>
#include <cstring>

namespace iplug {

namespace {

// The LV2 instance handle is the IPlugLV2 wrapper, which may have no inline display.
Lv2InlineDisplayImage* RenderInstance(LV2_Handle instance, uint32_t width, uint32_t maxHeight) {
    auto* wrapper = static_cast<IPlugLV2*>(instance);
    Lv2InlineDisplay* display = wrapper != nullptr ? wrapper->InlineDisplay() : nullptr;
    return display != nullptr ? display->Render(width, maxHeight) : nullptr;
}

const Lv2InlineDisplayInterface kInterface{&RenderInstance};

} // namespace

Lv2InlineDisplay::Lv2InlineDisplay(const LV2_Feature* const* features) {
    // The host's struct is copied, so its pointer need not be kept.
    if (const auto* queue = FindLv2Feature<const Lv2InlineDisplayQueueDraw>(features, kLv2InlineDisplayQueueDrawUri))
        mQueueDraw = *queue;
}

const Lv2InlineDisplayInterface& Lv2InlineDisplay::Interface() {
    return kInterface;
}

int Lv2InlineDisplay::PictureHeight(int width, int maxHeight) const {
    // Width 200 with at most 80 gives 80; width 1 gives 0, raised to 1.
    return std::clamp(width / 2, 1, maxHeight);
}

Lv2InlineDisplayImage* Lv2InlineDisplay::Render(uint32_t width, uint32_t maxHeight) {
    if (width == 0 || maxHeight == 0) return nullptr;
    // A requested width of 3000 is painted at 2048.
    const int w = static_cast<int>(std::min<uint32_t>(width, kLargestSide));
    const int h = std::clamp(PictureHeight(w, static_cast<int>(std::min<uint32_t>(maxHeight, kLargestSide))), 1,
                             kLargestSide);
    // Rows of whole pixels: the stride cairo asks for ARGB32 at any width.
    const int stride = w * 4;
    const auto count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // The request is answered from here on: a change from now is a change after this picture.
    mRequestWaiting.store(false, std::memory_order_release);
    // The buffer only grows, so an earlier image's pointer may move on the next render.
    if (mPixels.size() < count) mPixels.resize(count);
    std::fill(mPixels.begin(), mPixels.begin() + static_cast<std::ptrdiff_t>(count), 0u);
    auto* pixels = reinterpret_cast<unsigned char*>(mPixels.data());
    Paint(pixels, w, h, stride);
    mImage = Lv2InlineDisplayImage{pixels, w, h, stride};
    return &mImage;
}

void Lv2InlineDisplay::AfterRun(uint32_t frames, double sampleRate) noexcept {
    if (mQueueDraw.queue_draw == nullptr || !(sampleRate > 0.0)) return;
    mFramesSinceCheck += frames;
    mFramesSinceRequest += frames;
    // At 48000 Hz the picture is checked every 1920 frames.
    if (mFramesSinceCheck < sampleRate / kRequestsPerSecond) return;
    mFramesSinceCheck = 0.0;
    // One request at a time, unless the host seems to have dropped it.
    if (mRequestWaiting.load(std::memory_order_acquire) && mFramesSinceRequest < sampleRate * kRequestRepeatSeconds)
        return;
    if (!PictureStale()) return;
    mRequestWaiting.store(true, std::memory_order_release);
    mFramesSinceRequest = 0.0;
    mQueueDraw.queue_draw(mQueueDraw.handle);
}

} // namespace iplug
