#pragma once

#include "numeric/Fft.h"

#include <cstdint>
#include <vector>

// The spectrum display's analyser: turns the stream of analyser blocks (pre, side chain, post; 1024
// samples each) into smoothed magnitude spectra, max-hold spectra and a post-versus-pre delta spectrum.
//
// Every analysis takes the last FFT-length samples of each enabled channel (the ring of blocks, oldest
// first) through a normalised flat-top window and a real FFT, scales the magnitudes by a level gain that
// depends on the resolution and smooths every bin with one-pole attack and release. The caller writes
// each new block into NewestBlock before AnalyzeFrame, which then advances the ring by one block.
// User-interface thread only; buffers are allocated by Configure and reused.
class SpectrumAnalyzerEngine {
public:
    // The smallest normal float: the floor of every magnitude and smoothed value (about -758 dB).
    static constexpr float kFloor = 1.17549435e-38f;
    static constexpr int kMaxBins = 1 << 20;

    SpectrumAnalyzerEngine() = default;

    // (Re)builds the buffers for channels C, blocks of blockSize samples and bins K (a power of two; FFT
    // length 2K, a multiple of the block size). The same values as now change nothing; values that cannot
    // be analysed (C below 1 or above 64, a block size below 1, K not a power of two from 2 to kMaxBins, 2K
    // not a multiple of the block size) are ignored.
    void Configure(int channels, int blockSize, int bins);
    // Empties the history and the spectra (the delta to 1.0, 0 dB).
    void Clear();
    // Recomputes the attack and release coefficients from the times, the sample rate and the block size.
    void UpdateBallistics();
    // Analyses the current window of every enabled channel with a display slope (dB per octave around
    // 1 kHz) and offset (dB), computes the delta (post, channel 2, over pre, channel 0; needs three
    // channels) when enabled and advances the ring by one block.
    void AnalyzeFrame(float slope, float offset);

    int Channels() const { return channels_; }
    int Blocks() const { return blocks_; }
    int BlockSize() const { return blockSize_; }
    int FftLength() const { return fftLength_; }
    int Bins() const { return bins_; }
    bool Configured() const { return bins_ > 0; }

    void SetChannelEnabled(int channel, bool enabled);
    bool ChannelEnabled(int channel) const;
    void SetDeltaEnabled(bool enabled) { deltaEnabled_ = enabled; }
    bool DeltaEnabled() const { return deltaEnabled_; }
    // true: the delta is limited to +120 dB; false: to 0 dB.
    void SetDeltaCap(bool cap) { deltaCap_ = cap; }
    bool DeltaCap() const { return deltaCap_; }

    // The block that receives the next frame's samples of a channel (block-size floats); null when the
    // engine is not configured or the channel is out of range.
    float* NewestBlock(int channel);
    // Block i of the window (0 the oldest) of a channel; null when out of range.
    const float* WindowBlock(int index, int channel) const;

    // Spectra of bins floats; null for a channel out of range or an unconfigured engine.
    const float* Smoothed(int channel) const;
    const float* MaxHold(int channel) const;
    const float* Delta() const { return delta_.empty() ? nullptr : delta_.data(); }
    const float* Window() const { return window_.empty() ? nullptr : window_.data(); }

    // Hz; values that are not positive are ignored.
    void SetSampleRate(float hz);
    float SampleRate() const { return sampleRate_; }
    // Milliseconds; negative times count as 0 (the bin follows its input at once).
    void SetAttackTime(float ms) { attackTime_ = ms > 0.0f ? ms : 0.0f; }
    void SetReleaseTime(float ms) { releaseTime_ = ms > 0.0f ? ms : 0.0f; }
    float AttackTime() const { return attackTime_; }
    float ReleaseTime() const { return releaseTime_; }
    float AttackCoefficient() const { return attack_; }
    float ReleaseCoefficient() const { return release_; }
    float LevelGain() const { return levelGain_; }

    bool NewSpectrum() const { return newSpectrum_; }
    void ClearNewSpectrum() { newSpectrum_ = false; }
    // Whether the last AnalyzeFrame changed any smoothed, max-hold or delta value (a steady input, such
    // as silence, leaves them as they were).
    bool LastFrameChanged() const { return changed_; }

    // The level gain for a bin count: 10^0.5 for 4096, +3 dB per doubling up to 32768, 10^0.35 for 2048
    // and 10^0.2 for anything else.
    static float LevelGainForBins(int bins);

private:
    void Release();
    std::size_t BlockOffset(int block, int channel) const {
        return (static_cast<std::size_t>(block) * channels_ + channel) * blockSize_;
    }

    int channels_ = 0;
    int blocks_ = 0;
    int blockSize_ = 0;
    int fftLength_ = 0;
    int bins_ = 0;
    std::vector<std::uint8_t> channelEnable_;
    bool deltaEnabled_ = false;
    bool deltaCap_ = false;
    std::vector<float> ring_; // blocks x channels blocks of block-size floats
    std::vector<int> order_;  // ring blocks from the oldest to the newest
    std::vector<float> window_;
    std::vector<float> fft_;      // FFT length + 2
    std::vector<float> smoothed_; // channels x bins
    std::vector<float> maxHold_;  // channels x bins
    std::vector<float> delta_;
    std::vector<float> levels_; // the newest unsmoothed levels of the channel being analysed
    std::vector<float> previous_; // a channel's smoothed and max-hold values before the frame
    const velqar::numeric::FftPlan<float>* plan_ = nullptr;
    float attack_ = 0.0f;
    float release_ = 0.0f;
    float sampleRate_ = 44100.0f;
    float levelGain_ = 1.0f;
    float attackTime_ = 0.0f;
    float releaseTime_ = 10.0f;
    bool newSpectrum_ = false;
    bool changed_ = false;
};
