/*
 * Keeps a ring of per-channel sample blocks and turns the newest FFT-length window of each enabled
 * channel into smoothed and max-hold magnitude spectra, plus an optional post-over-pre ratio.
 * Configure sizes every buffer and must come first. Each frame, the caller writes into
 * NewestBlock, then calls AnalyzeFrame, which reads the blocks in order_ (oldest first),
 * transforms and smooths them, and rotates order_ so the oldest block is the next to be
 * overwritten. Changing the times or the sample rate takes effect only after UpdateBallistics
 * runs.
 */
#include "spectrum/SpectrumAnalyzerEngine.h"

#include "numeric/AnalyserKernels.h"
#include "numeric/Window.h"

#include <algorithm>
#include <cmath>

using velqar::numeric::FftPlan;
using velqar::numeric::IsPowerOfTwo;

float SpectrumAnalyzerEngine::LevelGainForBins(int bins) {
    switch (bins) {
    case 2048:
        return static_cast<float>(std::pow(10.0, 0.35));
    case 4096:
        return static_cast<float>(std::pow(10.0, 0.5));
    case 8192:
        return static_cast<float>(std::pow(10.0, 0.65));
    case 16384:
        return static_cast<float>(std::pow(10.0, 0.8));
    case 32768:
        return static_cast<float>(std::pow(10.0, 0.95));
    default:
        return static_cast<float>(std::pow(10.0, 0.2));
    }
}

void SpectrumAnalyzerEngine::Release() {
    channelEnable_.clear();
    ring_.clear();
    order_.clear();
    window_.clear();
    fft_.clear();
    smoothed_.clear();
    maxHold_.clear();
    delta_.clear();
    levels_.clear();
    previous_.clear();
    plan_ = nullptr;
    // Release empties the buffers and resets the sizes to zero, so Configured() is false until the
    // next successful Configure.
    channels_ = blocks_ = blockSize_ = fftLength_ = bins_ = 0;
}

void SpectrumAnalyzerEngine::Configure(int channels, int blockSize, int bins) {
    // An identical configuration returns before Release, so the history and spectra are kept.
    // Invalid values also return early and leave the previous configuration in place.
    if (channels == channels_ && blockSize == blockSize_ && bins == bins_) return;
    if (channels < 1 || channels > 64 || blockSize < 1 || bins < 2 || bins > kMaxBins ||
        !IsPowerOfTwo(bins) || (2 * bins) % blockSize != 0)
        return;
    Release();
    channels_ = channels;
    blockSize_ = blockSize;
    bins_ = bins;
    fftLength_ = 2 * bins;
    // The window spans exactly blocks_ blocks. For example, 4096 bins give an FFT length of 8192,
    // so 1024-sample blocks give 8 blocks.
    blocks_ = fftLength_ / blockSize;

    channelEnable_.assign(static_cast<std::size_t>(channels), 0);
    // The ring is laid out block-major: block b of channel c starts at (b * channels + c) *
    // blockSize, as BlockOffset computes.
    ring_.assign(static_cast<std::size_t>(blocks_) * channels * blockSize, 0.0f);
    order_.resize(static_cast<std::size_t>(blocks_));
    for (int b = 0; b < blocks_; ++b) order_[b] = b;
    window_.resize(static_cast<std::size_t>(fftLength_));
    fft_.assign(static_cast<std::size_t>(fftLength_) + 2, 0.0f);
    smoothed_.resize(static_cast<std::size_t>(channels) * bins);
    maxHold_.resize(static_cast<std::size_t>(channels) * bins);
    delta_.resize(static_cast<std::size_t>(bins));
    levels_.assign(static_cast<std::size_t>(bins), 0.0f);
    previous_.assign(2 * static_cast<std::size_t>(bins), 0.0f);
    deltaEnabled_ = false;
    deltaCap_ = false;
    plan_ = FftPlan<float>::Shared(bins);

    Clear();
    velqar::numeric::MakeWindow(window_.data(), fftLength_, velqar::numeric::kWindowFlatTop, true);
    levelGain_ = LevelGainForBins(bins);
    UpdateBallistics();
}

void SpectrumAnalyzerEngine::Clear() {
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    std::fill(smoothed_.begin(), smoothed_.end(), 0.0f);
    std::fill(maxHold_.begin(), maxHold_.end(), 0.0f);
    // A delta of 1.0 is a ratio of 0 dB, meaning post equals pre.
    std::fill(delta_.begin(), delta_.end(), 1.0f);
}

void SpectrumAnalyzerEngine::UpdateBallistics() {
    double k = 1.0;
    switch (blockSize_) {
    case 512:
        k = 1.0;
        break;
    case 1024:
        k = 0.5;
        break;
    case 2048:
        k = 0.25;
        break;
    case 4096:
        k = 0.125;
        break;
    case 8192:
        k = 0.0625;
        break;
    default:
        k = 1.0;
        break;
    }
    // The coefficient is 10^(-1/frames), with frames = ms / 1000 * c. For example, 44100 Hz with
    // 1024-sample blocks gives c = 441, and a 10 ms release gives frames = 4.41 and a coefficient
    // of about 0.593. A time of zero gives frames = 0 and a coefficient of 0, so the bin follows
    // its input at once.
    const double c = static_cast<double>(sampleRate_) * 0.02 * k;
    const auto coefficient = [c](float ms) {
        const double frames = ms / 1000.0 * c;
        return frames > 0.0 ? static_cast<float>(std::pow(10.0, -1.0 / frames)) : 0.0f;
    };
    attack_ = coefficient(attackTime_);
    release_ = coefficient(releaseTime_);
}

void SpectrumAnalyzerEngine::SetSampleRate(float hz) {
    if (hz > 0.0f && std::isfinite(hz)) sampleRate_ = hz;
}

void SpectrumAnalyzerEngine::SetChannelEnabled(int channel, bool enabled) {
    if (channel >= 0 && channel < channels_) channelEnable_[channel] = enabled ? 1 : 0;
}

bool SpectrumAnalyzerEngine::ChannelEnabled(int channel) const {
    return channel >= 0 && channel < channels_ && channelEnable_[channel] != 0;
}

float* SpectrumAnalyzerEngine::NewestBlock(int channel) {
    if (channel < 0 || channel >= channels_ || blocks_ == 0) return nullptr;
    // Before the first analysis, order_.back() is the last block position. After each rotate, it
    // is the block that was oldest, so new samples replace the oldest history.
    return ring_.data() + BlockOffset(order_.back(), channel);
}

const float* SpectrumAnalyzerEngine::WindowBlock(int index, int channel) const {
    if (channel < 0 || channel >= channels_ || index < 0 || index >= blocks_) return nullptr;
    return ring_.data() + BlockOffset(order_[index], channel);
}

const float* SpectrumAnalyzerEngine::Smoothed(int channel) const {
    if (channel < 0 || channel >= channels_) return nullptr;
    return smoothed_.data() + static_cast<std::size_t>(channel) * bins_;
}

const float* SpectrumAnalyzerEngine::MaxHold(int channel) const {
    if (channel < 0 || channel >= channels_) return nullptr;
    return maxHold_.data() + static_cast<std::size_t>(channel) * bins_;
}

namespace {
// Whether two spectra differ in a value that can be seen: levels below -300 dB (the floor of silence,
// where the filters' tiny offsets keep changing) count as equal.
bool Differ(const float* a, const float* b, int n) {
    // An amplitude of 1e-15 corresponds to -300 dB.
    constexpr float kInvisible = 1e-15f;
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i] && (a[i] >= kInvisible || b[i] >= kInvisible)) return true;
    return false;
}
} // namespace

void SpectrumAnalyzerEngine::AnalyzeFrame(float slope, float offset) {
    if (!Configured() || plan_ == nullptr) return;
    const bool tilted = slope != 0.0f || offset != 0.0f;
    // The last bin maps to half the sample rate. For example, 44100 Hz with 4096 bins gives about
    // 5.385 Hz per bin.
    const float hzPerBin = bins_ > 1 ? (sampleRate_ / 2.0f) / static_cast<float>(bins_ - 1) : 0.0f;
    const float log2Of1000 = std::log2(1000.0f);
    float* buffer = fft_.data();
    bool changed = false;

    for (int c = 0; c < channels_; ++c) {
        if (channelEnable_[c] == 0) continue;
        for (int b = 0; b < blocks_; ++b) {
            const float* block = ring_.data() + BlockOffset(order_[b], c);
            // The blocks are copied oldest first, end to end, filling fftLength_ floats in time
            // order.
            std::copy(block, block + blockSize_, buffer + static_cast<std::size_t>(b) * blockSize_);
        }
        for (int i = 0; i < fftLength_; ++i) buffer[i] *= window_[i];
        buffer[fftLength_] = 0.0f;
        buffer[fftLength_ + 1] = 0.0f;
        plan_->RealForward(buffer);

        float* smoothed = smoothed_.data() + static_cast<std::size_t>(c) * bins_;
        float* held = maxHold_.data() + static_cast<std::size_t>(c) * bins_;
        float* x = levels_.data();
        velqar::numeric::MagnitudesWithFloor(buffer, bins_, levelGain_, kFloor, x);
        if (tilted) {
            for (int k = 0; k < bins_; ++k) {
                // 8.685889 is 20 / ln 10, which turns an amplitude into dB, and 0.115129255 is its
                // inverse. The frequency is clamped to 1 Hz, so bin 0 sits about 9.97 octaves
                // below 1 kHz. A slope of 4.5 dB per octave adds 4.5 dB at 2000 Hz.
                const float level = 8.685889f * std::log(x[k]);
                const float f = std::max(1.0f, static_cast<float>(k) * hzPerBin);
                const float tiltedLevel = level + slope * (std::log2(f) - log2Of1000) + offset;
                x[k] = std::max(kFloor, std::exp(tiltedLevel * 0.115129255f));
            }
        }
        // The values from before the frame are saved so that Differ can tell whether smoothing
        // moved anything visible.
        std::copy(smoothed, smoothed + bins_, previous_.begin());
        std::copy(held, held + bins_, previous_.begin() + bins_);
        velqar::numeric::SmoothAndHold(smoothed, held, x, bins_, attack_, release_, kFloor);
        // Once changed is true, short-circuiting skips the comparisons for the remaining channels.
        changed = changed || Differ(smoothed, previous_.data(), bins_) || Differ(held, previous_.data() + bins_, bins_);
    }

    if (deltaEnabled_ && channels_ >= 3) {
        // 10^((max(-120, P) - max(-120, Q)) / 20), limited to +120 dB or 0 dB, as a ratio of levels.
        const double floor = 1e-6;
        const double limit = deltaCap_ ? 1e6 : 1.0;
        const float* post = smoothed_.data() + 2 * static_cast<std::size_t>(bins_);
        const float* pre = smoothed_.data();
        // For example, with the cap on, post 0.5 over pre 0.25 gives 2 (+6 dB). With the cap off,
        // the same ratio is limited to 1. Channels 0 and 2 are read even when disabled, so in that
        // case they hold their last smoothed values.
        for (int k = 0; k < bins_; ++k) {
            const double p = std::max<double>(floor, post[k]);
            const double q = std::max<double>(floor, pre[k]);
            const float ratio = static_cast<float>(std::min(limit, p / q));
            changed = changed || ratio != delta_[k];
            delta_[k] = ratio;
        }
    }

    // Rotating left moves the oldest block to the back, where NewestBlock hands it out for the
    // next frame's samples.
    std::rotate(order_.begin(), order_.begin() + 1, order_.end());
    newSpectrum_ = true;
    changed_ = changed;
}
