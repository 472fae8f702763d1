#pragma once

#include "platform/plug/AudioThread.h"
#include "platform/plug/ChannelIOSpec.h"
#include "platform/plug/FlushDenormals.h"
#include "platform/plug/IPlugConfig.h"

#include <atomic>
#include <vector>

namespace iplug {

/// The processing part: sample rate, block size, channel connections, bypass and offline flags,
/// latency, and the block and reset hooks.
class IPlugProcessor {
public:
    static constexpr double kDefaultSampleRate = 44100.0;

    explicit IPlugProcessor(const Config& config);
    virtual ~IPlugProcessor();
    IPlugProcessor(const IPlugProcessor&) = delete;
    IPlugProcessor& operator=(const IPlugProcessor&) = delete;

    // --- hooks the product overrides (audio thread / the reset's thread) ----------------------
    /// inputs: the main input's channels followed by the side chain's; outputs: the output channels.
    /// NChannelsConnected tells how many of each are live. The default copies inputs to outputs.
    virtual void ProcessBlock(double** inputs, double** outputs, int nFrames);
    virtual void OnReset() {}

    // --- driven by the format wrapper ----------------------------------------------------------
    void SetSampleRate(double sampleRate) { mSampleRate.store(sampleRate, std::memory_order_relaxed); }
    void SetBlockSize(int blockSize) { mBlockSize.store(blockSize, std::memory_order_relaxed); }
    /// The first n channels of a direction are connected (clamped to the channel count).
    void SetChannelConnections(ERoute direction, int nConnected);
    void SetBypassed(bool bypassed) { mBypassed.store(bypassed, std::memory_order_relaxed); }
    void SetRenderingOffline(bool offline) { mRenderingOffline.store(offline, std::memory_order_relaxed); }
    /// One audio block: runs ProcessBlock, without subnormal numbers (FlushDenormalsScope). The
    /// arrays hold MaxNChannels pointers each (at least the connected ones).
    void ProcessBuffers(double** inputs, double** outputs, int nFrames) {
        AudioThreadScope audio;
        FlushDenormalsScope flush;
        ProcessBlock(inputs, outputs, nFrames);
    }
    /// Processing (re)starts: runs OnReset.
    void ResetProcessor() { OnReset(); }

    // --- processing context -------------------------------------------------------------------
    double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
    int GetBlockSize() const { return mBlockSize.load(std::memory_order_relaxed); }
    int NChannelsConnected(ERoute direction) const;
    int NInChansConnected() const { return NChannelsConnected(kInput); }
    int NOutChansConnected() const { return NChannelsConnected(kOutput); }
    /// Channels of the widest configuration of the direction.
    int MaxNChannels(ERoute direction) const;
    bool GetBypassed() const { return mBypassed.load(std::memory_order_relaxed); }
    bool GetRenderingOffline() const { return mRenderingOffline.load(std::memory_order_relaxed); }
    const std::vector<IOConfig>& GetIOConfigs() const { return mIOConfigs; }
    int NIOConfigs() const { return static_cast<int>(mIOConfigs.size()); }
    /// Whether a channel configuration matches (input and output channel counts over all buses).
    bool LegalIO(int nInputs, int nOutputs) const;

    int GetLatency() const { return mLatency.load(std::memory_order_relaxed); }
    /// Sets the latency the host is told; the plug-in base informs the host.
    virtual void SetLatency(int samples) { mLatency.store(samples, std::memory_order_relaxed); }

private:
    std::vector<IOConfig> mIOConfigs;
    int mMaxChannels[2] = {0, 0};
    std::atomic<double> mSampleRate{kDefaultSampleRate};
    std::atomic<int> mBlockSize{0};
    std::atomic<int> mConnected[2] = {0, 0};
    std::atomic<bool> mBypassed{false};
    std::atomic<bool> mRenderingOffline{false};
    std::atomic<int> mLatency{0};
};

} // namespace iplug
