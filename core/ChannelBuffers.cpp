/*
 * Owns multichannel sample storage and moves samples between channel-pointer tables. Allocate
 * fills one zeroed vector per channel and records each vector's data pointer, so those pointers
 * stay valid until the next Allocate or Release; the free functions work on any such table.
 */
#include "core/ChannelBuffers.h"

#include <algorithm>
#include <cstring>

void ChannelBuffers::Allocate(int frames, int channels) {
    // Forces at least one frame, so every channel has real storage behind its pointer; a negative
    // channel count gives no channels.
    mFrames = std::max(frames, 1);
    const auto n = static_cast<std::size_t>(std::max(channels, 0));
    mStorage.assign(n, std::vector<double>(static_cast<std::size_t>(mFrames), 0.0));
    mPointers.resize(n);
    for (std::size_t c = 0; c < n; ++c) mPointers[c] = mStorage[c].data();
}

void ChannelBuffers::Release() {
    mStorage.clear();
    mPointers.clear();
    mFrames = 0;
}

void ClearChannelBuffers(double* const* buffer, int frames, int channels) noexcept {
    if (!buffer || frames <= 0) return;
    for (int c = 0; c < channels; ++c)
        if (buffer[c]) std::fill(buffer[c], buffer[c] + frames, 0.0);
}

void CopyChannelBuffers(const double* const* source, double* const* destination, int frames, int channels,
                        int offset) noexcept {
    if (!source || !destination) return;
    for (int c = 0; c < channels; ++c) CopyChannelBuffer(source[c], destination[c], frames, offset);
}

void CopyChannelBuffer(const double* source, double* destination, int frames, int offset) noexcept {
    if (!source || !destination || frames <= 0) return;
    // The host may hand the same buffer in and out.
    if (source + offset != destination + offset)
        std::memmove(destination + offset, source + offset,
                     sizeof(double) * static_cast<std::size_t>(frames));
}
