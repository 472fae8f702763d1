/*
 * Builds, selects and runs the resampler pairs. Build allocates 64-byte-aligned buffers and, for
 * factors 1, 2 and 4 up to the maximum, one up-converter per input and one down-converter per
 * output, measuring each factor's latency. SetFactor points the current lists at one slot, clears
 * every converter and primes the selected ones on silence. On the audio thread, UpConvert and
 * DownConvert run the selected converters and keep each channel's result pointer for UpOutput and
 * DownOutput.
 */
#include "core/dsp/Oversampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr double kAttenuationDb = 136.32;
// A converter that stays silent longer than this is broken; the measurement stops there.
constexpr int kLatencyProbeLimit = 1 << 20;

// The transition band argument of every converter: 10 above 44100 Hz, and 3 at or below it.
double TransitionBand(double sampleRate) {
    return sampleRate > 44100.0 ? 10.0 : 3.0;
}

} // namespace

void Oversampler::AlignedBuffer::Allocate(int length) {
    // 64 bytes more than needed; the data starts at the first 64-byte boundary.
    storage.assign(static_cast<std::size_t>(std::max(1, length)) + 8, 0.0);
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    // This is the distance in bytes to the next 64-byte boundary, counted in doubles. An address
    // at 40 modulo 64 skips 24 bytes (three doubles), and an aligned address skips none; the 8
    // extra doubles cover the most that can be skipped.
    const std::size_t skip = ((64 - address % 64) % 64) / sizeof(double);
    data = storage.data() + skip;
}

int Oversampler::SlotOf(int factor) noexcept {
    // Factor 4 gives slot 2; a factor that is not a power of two up to 256, such as 3, gives -1.
    for (int s = 0; s < kFactorSlots; ++s)
        if (factor == 1 << s) return s;
    return -1;
}

void Oversampler::Build(int factor, int maxFactor, double sampleRate, int blockSize, int inputChannels,
                        int outputChannels, int workChannels) {
    // Returns at once, leaving any earlier build and factor as they were.
    if (maxFactor > 256) return;
    // A block size of 0 would leave the converters without room for a sample.
    const int n = std::max(1, blockSize);
    // Only a changed block size or integer part of the rate rebuilds, so 44100.2 and 44100.7 count
    // as the same. A change of channel counts or maximum factor alone keeps the old build.
    if (!IsBuilt() || n != mBlockSize || std::trunc(sampleRate) != std::trunc(mSampleRate)) {
        Release();
        mMaxFactor = maxFactor;
        mSampleRate = sampleRate;
        mInputs = std::max(0, inputChannels);
        mOutputs = std::max(0, outputChannels);
        mWorkChannels = std::max(0, workChannels);
        mBlockSize = n;
        // Only factors up to 4 are ever run, so the buffers need no more.
        mMaxLength = std::clamp(maxFactor, 1, kHighestFactor) * n;

        mUpOutputs.assign(static_cast<std::size_t>(mInputs), nullptr);
        mDownOutputs.assign(static_cast<std::size_t>(mOutputs), nullptr);
        mWork.resize(static_cast<std::size_t>(mWorkChannels));
        for (AlignedBuffer& b : mWork) b.Allocate(mMaxLength);

        const double tb = TransitionBand(sampleRate);
        mInputBuffers.resize(static_cast<std::size_t>(mInputs));
        for (AlignedBuffer& b : mInputBuffers) b.Allocate(n);
        mOutputBuffers.resize(static_cast<std::size_t>(mOutputs));
        for (AlignedBuffer& b : mOutputBuffers) {
            b.Allocate(mMaxLength);
            mOutputStarts.push_back(b.data);
        }

        mLatency.fill(0);
        for (int slot = 0; slot < kFactorSlots; ++slot) {
            const int k = 1 << slot;
            // Factor 1 is always built, and 2 and 4 only when within the maximum; with maxFactor
            // 2, only slots 0 and 1 exist.
            if (k > kHighestFactor || (k > 1 && k > maxFactor)) continue;
            for (int ch = 0; ch < mInputs; ++ch) {
                mUp[slot].push_back(std::make_unique<r8b::CDSPResampler24_44k>(sampleRate, k * sampleRate, n,
                                                                               tb, kAttenuationDb));
                mUp[slot].back()->clear();
            }
            for (int ch = 0; ch < mOutputs; ++ch) {
                mDown[slot].push_back(std::make_unique<r8b::CDSPResampler24_44k>(k * sampleRate, sampleRate,
                                                                                 k * n, tb, kAttenuationDb));
                mDown[slot].back()->clear();
                // Every output channel writes the same slot, so the last channel's measurement
                // stands; slot 0 keeps latency 0.
                if (k > 1) mLatency[static_cast<std::size_t>(slot)] = MeasureLatency(*mDown[slot].back(), k);
            }
        }
        mCurrentUp = &mUp[0];
        mCurrentDown = &mDown[0];
        // -1 matches no factor, so the SetFactor below always selects and primes after a rebuild.
        mFactor = -1;
    }
    SetFactor(factor);
}

int Oversampler::MeasureLatency(r8b::CDSPResampler24_44k& down, int factor) {
    // Feed single zeros and count the calls that return nothing.
    const double zero = 0.0;
    double* out = nullptr;
    int count = 0;
    while (count < kLatencyProbeLimit && down.process(&zero, 1, out) == 0) ++count;
    down.clear();
    // The silent calls count oversampled samples of the down-converter. Dividing by the factor
    // gives host samples, and doubling adds the up-converter of the pair; for example, 100 silent
    // calls at factor 4 give 50.
    return count * 2 / factor;
}

void Oversampler::SetFactor(int factor) {
    if (factor == mFactor || factor > mMaxFactor || factor > kHighestFactor) return;
    const int slot = SlotOf(factor);
    // A factor that is not a power of two, or is below 1, uses slot 0's converters, while mFactor
    // keeps the value asked for.
    const std::size_t s = static_cast<std::size_t>(slot < 0 ? 0 : slot);
    mCurrentUp = &mUp[s];
    mCurrentDown = &mDown[s];
    mFactor = factor;
    // Every slot is cleared, not only the selected one, so switching back to a factor starts its
    // converters fresh.
    for (ConverterList& list : mUp)
        for (auto& c : list) c->clear();
    for (ConverterList& list : mDown)
        for (auto& c : list) c->clear();
    PrimeConverters();
}

void Oversampler::PrimeConverters() noexcept {
    if (mFactor <= 1 || mBlockSize <= 0) return;
    // The converters withhold their first outputs while their filters fill, Latency() host
    // samples through an up-and-down pair. Silence fed ahead (one sample more than that) takes
    // them past it: a later input sample then leaves the pair exactly Latency() samples after it
    // came in, with the filters' whole response around it, and every block gives a full block.
    const int ahead = Latency() + 1;
    int upCount = 0;
    for (std::size_t ch = 0; ch < mCurrentUp->size(); ++ch) {
        double* zeros = mInputBuffers[ch].data;
        std::fill(zeros, zeros + mBlockSize, 0.0);
        int count = 0;
        for (int done = 0; done < ahead;) {
            const int n = std::min(mBlockSize, ahead - done);
            double* out = nullptr;
            count += std::max(0, (*mCurrentUp)[ch]->process(zeros, n, out));
            done += n;
        }
        // Every up-converter takes the same silence, so the last channel's output count stands for
        // all. With a Latency() of 50 and a block of 32, each one takes 32 and then 19 zeros.
        upCount = count;
    }
    // The down-converters take what the up-converters gave out for that silence (the bands leave
    // silence as it is).
    const int longest = mFactor * mBlockSize;
    for (std::size_t ch = 0; ch < mCurrentDown->size(); ++ch) {
        double* zeros = mOutputBuffers[ch].data;
        std::fill(zeros, zeros + longest, 0.0);
        for (int done = 0; done < upCount;) {
            const int n = std::min(longest, upCount - done);
            double* out = nullptr;
            (*mCurrentDown)[ch]->process(zeros, n, out);
            done += n;
        }
    }
}

void Oversampler::Release() {
    for (ConverterList& list : mUp) list.clear();
    for (ConverterList& list : mDown) list.clear();
    mCurrentUp = &mUp[0];
    mCurrentDown = &mDown[0];
    mUpOutputs.clear();
    mDownOutputs.clear();
    mWork.clear();
    mInputBuffers.clear();
    mOutputBuffers.clear();
    mOutputStarts.clear();
    mLatency.fill(0);
    // With the buffers cleared IsBuilt is false, so the next Build rebuilds; factor -1 makes
    // Latency() return 0.
    mFactor = -1;
    mMaxFactor = 0;
    mSampleRate = 0.0;
    mBlockSize = 0;
    mInputs = mOutputs = mWorkChannels = 0;
    mMaxLength = 0;
}

int Oversampler::Latency() const noexcept {
    if (mFactor < 0) return 0;
    const int slot = SlotOf(mFactor);
    return slot < 0 ? 0 : mLatency[static_cast<std::size_t>(slot)];
}

int Oversampler::LatencyOf(int factor) const noexcept {
    const int slot = SlotOf(factor);
    return slot < 0 ? 0 : mLatency[static_cast<std::size_t>(slot)];
}

int Oversampler::UpConvert(int ch, const double* in, int n) noexcept {
    if (ch < 0 || ch >= static_cast<int>(mCurrentUp->size()) || n < 0 || n > mBlockSize) return -1;
    AlignedBuffer& buffer = mInputBuffers[static_cast<std::size_t>(ch)];
    if (n > 0) std::memcpy(buffer.data, in, static_cast<std::size_t>(n) * sizeof(double));
    double* out = nullptr;
    const int count = (*mCurrentUp)[static_cast<std::size_t>(ch)]->process(buffer.data, n, out);
    mUpOutputs[static_cast<std::size_t>(ch)] = out;
    return count;
}

int Oversampler::DownConvert(int ch, int n) noexcept {
    if (ch < 0 || ch >= static_cast<int>(mCurrentDown->size())) return -1;
    double* out = nullptr;
    const int count = (*mCurrentDown)[static_cast<std::size_t>(ch)]->process(
        mOutputBuffers[static_cast<std::size_t>(ch)].data, n, out);
    mDownOutputs[static_cast<std::size_t>(ch)] = out;
    return count;
}

int Oversampler::ConverterCount() const noexcept {
    int count = 0;
    // Counts every slot: maxFactor 4 with two inputs and two outputs gives 3 × (2 + 2) = 12.
    for (const ConverterList& list : mUp) count += static_cast<int>(list.size());
    for (const ConverterList& list : mDown) count += static_cast<int>(list.size());
    return count;
}
