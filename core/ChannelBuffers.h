#pragma once

#include <vector>

/// A multichannel sample buffer: a fixed number of channels of doubles, each the same length,
/// with a table of channel pointers for the audio code. Sized off the audio thread; the audio
/// thread only reads and writes samples.
class ChannelBuffers {
public:
    /// channels × max(frames, 1) samples, all 0 (AllocChannelBuffers).
    void Allocate(int frames, int channels);
    /// Frees every channel (FreeChannelBuffers).
    void Release();

    int Frames() const noexcept { return mFrames; }
    int Channels() const noexcept { return static_cast<int>(mPointers.size()); }
    double* const* Pointers() noexcept { return mPointers.data(); }
    const double* const* Pointers() const noexcept { return mPointers.data(); }
    double* Channel(int ch) noexcept { return mPointers[static_cast<std::size_t>(ch)]; }
    const double* Channel(int ch) const noexcept { return mPointers[static_cast<std::size_t>(ch)]; }

private:
    std::vector<std::vector<double>> mStorage;
    std::vector<double*> mPointers;
    int mFrames = 0;
};

/// Zeroes the first frames samples of the first channels channels (null channels are skipped).
void ClearChannelBuffers(double* const* buffer, int frames, int channels) noexcept;
/// For each of the first channels channels, copies frames samples from source to destination
/// starting at sample offset of both; a channel is skipped when either pointer is null.
void CopyChannelBuffers(const double* const* source, double* const* destination, int frames, int channels,
                        int offset) noexcept;
/// The same for one channel.
void CopyChannelBuffer(const double* source, double* destination, int frames, int offset) noexcept;
