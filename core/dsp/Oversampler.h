#pragma once

#include "platform/dsp/CDSPResampler24_44k.h"

#include <array>
#include <memory>
#include <vector>

// The converter pairs around the oversampled bands: per input channel an
// up-converter from the host rate to factor × host rate, per output channel a
// down-converter back, with the buffers between them, and the latency each
// factor adds (measured on the converters).
//
// Converters exist for the factors that can be selected, 1, 2 and 4 (up to the
// maximum factor of the build); higher factors are ignored.
//
// Threads: Build, SetFactor and Release run only while no audio block runs
// (the engine's owner); the conversions run on the audio thread.
class Oversampler {
public:
    static constexpr int kHighestFactor = 4;
    static constexpr int kFactorSlots = 9; // factors 1, 2, 4, ..., 256

    Oversampler() = default;
    Oversampler(const Oversampler&) = delete;
    Oversampler& operator=(const Oversampler&) = delete;

    // Builds (or keeps, when block size and trunc(rate) are unchanged) the
    // converters and buffers, then selects the factor.
    void Build(int factor, int maxFactor, double sampleRate, int blockSize, int inputChannels,
               int outputChannels, int workChannels);
    // Selects the converters of a factor and resets every converter; the factor
    // already selected and factors above the maximum (or above 4) change nothing.
    // The selected converters then start as if they had run on silence, so that
    // from the first block on every conversion returns a full block and the
    // output is the input delayed by exactly Latency() samples.
    void SetFactor(int factor);
    // Destroys all converters and frees all buffers.
    void Release();

    // -1 until a factor is selected after a build.
    int Factor() const noexcept { return mFactor; }
    int MaxFactor() const noexcept { return mMaxFactor; }
    double SampleRate() const noexcept { return mSampleRate; }
    int BlockSize() const noexcept { return mBlockSize; }
    int MaxOversampledLength() const noexcept { return mMaxLength; }
    int InputChannels() const noexcept { return mInputs; }
    int OutputChannels() const noexcept { return mOutputs; }
    bool IsBuilt() const noexcept { return !mInputBuffers.empty() || !mOutputBuffers.empty(); }

    // Latency in host samples of the selected factor (0 while none is selected).
    int Latency() const noexcept;
    // Latency of a factor 1, 2, 4, ... 256 (0 for factors without converters).
    int LatencyOf(int factor) const noexcept;

    // Copies n samples into input channel ch's buffer and converts them with the
    // channel's up-converter; returns the count of oversampled samples (at first 0),
    // or -1 for a block longer than the build's block size or a channel without converter.
    int UpConvert(int ch, const double* in, int n) noexcept;
    // The result of the channel's last up-conversion.
    const double* UpOutput(int ch) const noexcept { return mUpOutputs[static_cast<std::size_t>(ch)]; }
    // The buffer of output channel ch (MaxOversampledLength samples, 64-byte aligned) that the bands fill.
    double* OutputBuffer(int ch) noexcept { return mOutputBuffers[static_cast<std::size_t>(ch)].data; }
    double* const* OutputBuffers() noexcept { return mOutputStarts.data(); }
    // Converts n samples of output channel ch's buffer back to the host rate;
    // returns the count (fewer than the host block while the converter fills), or -1
    // for more samples than the converter takes or a channel without converter.
    int DownConvert(int ch, int n) noexcept;
    const double* DownOutput(int ch) const noexcept { return mDownOutputs[static_cast<std::size_t>(ch)]; }
    // The work buffer: one channel of MaxOversampledLength samples per work channel.
    double* WorkBuffer(int ch) noexcept { return mWork[static_cast<std::size_t>(ch)].data; }

    // The converters of the selected factor.
    r8b::CDSPResampler24_44k& UpConverter(int ch) noexcept {
        return *(*mCurrentUp)[static_cast<std::size_t>(ch)];
    }
    r8b::CDSPResampler24_44k& DownConverter(int ch) noexcept {
        return *(*mCurrentDown)[static_cast<std::size_t>(ch)];
    }
    // Number of converters built (all factors and channels).
    int ConverterCount() const noexcept;

private:
    // Doubles starting on a 64-byte boundary.
    struct AlignedBuffer {
        std::vector<double> storage;
        double* data = nullptr;
        void Allocate(int length);
    };
    using ConverterList = std::vector<std::unique_ptr<r8b::CDSPResampler24_44k>>;

    // Runs the selected converters on silence from before the start until they
    // give out a full block for every block they take.
    void PrimeConverters() noexcept;
    static int SlotOf(int factor) noexcept; // log2 of a power of two 1 ... 256, else -1
    static int MeasureLatency(r8b::CDSPResampler24_44k& down, int factor);

    int mFactor = -1;
    int mMaxFactor = 0;
    double mSampleRate = 0.0;
    int mBlockSize = 0;
    int mInputs = 0;
    int mOutputs = 0;
    int mWorkChannels = 0;
    int mMaxLength = 0;
    std::vector<const double*> mUpOutputs;
    std::vector<const double*> mDownOutputs;
    std::vector<AlignedBuffer> mWork;
    std::vector<AlignedBuffer> mInputBuffers;
    std::vector<AlignedBuffer> mOutputBuffers;
    std::vector<double*> mOutputStarts;
    std::array<ConverterList, kFactorSlots> mUp;
    std::array<ConverterList, kFactorSlots> mDown;
    ConverterList* mCurrentUp = &mUp[0];
    ConverterList* mCurrentDown = &mDown[0];
    std::array<int, kFactorSlots> mLatency{};
};
