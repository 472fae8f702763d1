/*
 * Marks the audio thread with a thread-local nesting depth, provides the default pass-through
 * block, and keeps the count of connected channels within the widest configuration parsed from the
 * channel string.
 */
#include "platform/plug/IPlugProcessor.h"

#include <algorithm>
#include <cstring>

namespace iplug {

namespace {
// Initial-exec: in the static thread-local storage every thread starts with, so that a module loaded
// with dlopen never has the C library allocate it at a thread's first use (an audio thread's first
// block included).
[[gnu::tls_model("initial-exec")]] thread_local int tAudioDepth = 0;
} // namespace

// A depth rather than a flag, so nested scopes keep the thread marked until the outermost one
// ends.
AudioThreadScope::AudioThreadScope() noexcept {
    ++tAudioDepth;
}

AudioThreadScope::~AudioThreadScope() {
    --tAudioDepth;
}

bool IsAudioThread() noexcept {
    return tAudioDepth > 0;
}

IPlugProcessor::IPlugProcessor(const Config& config)
    : mIOConfigs(ParseChannelIOSpec(config.channelIOStr).value_or(std::vector<IOConfig>{})) {
    mMaxChannels[kInput] = iplug::MaxNChannels(mIOConfigs, kInput);
    mMaxChannels[kOutput] = iplug::MaxNChannels(mIOConfigs, kOutput);
    mLatency.store(config.latency, std::memory_order_relaxed);
}

IPlugProcessor::~IPlugProcessor() = default;

// Outputs without a matching connected input are zeroed, null outputs are skipped, and an in-place
// buffer is left alone; memmove tolerates overlapping buffers.
void IPlugProcessor::ProcessBlock(double** inputs, double** outputs, int nFrames) {
    const int nOut = NOutChansConnected();
    const int nIn = NInChansConnected();
    for (int c = 0; c < nOut; ++c) {
        if (!outputs[c]) continue;
        if (c < nIn && inputs[c]) {
            if (inputs[c] != outputs[c])
                std::memmove(outputs[c], inputs[c], sizeof(double) * static_cast<size_t>(nFrames));
        } else {
            std::fill(outputs[c], outputs[c] + nFrames, 0.0);
        }
    }
}

void IPlugProcessor::SetChannelConnections(ERoute direction, int nConnected) {
    // Clamped, so a count of 5 against a widest configuration of 2 stores 2, and a negative count
    // stores 0.
    mConnected[direction].store(std::clamp(nConnected, 0, mMaxChannels[direction]),
                                std::memory_order_relaxed);
}

int IPlugProcessor::NChannelsConnected(ERoute direction) const {
    return mConnected[direction].load(std::memory_order_relaxed);
}

int IPlugProcessor::MaxNChannels(ERoute direction) const {
    return mMaxChannels[direction];
}

bool IPlugProcessor::LegalIO(int nInputs, int nOutputs) const {
    // Both counts must match the same configuration exactly.
    return std::any_of(mIOConfigs.begin(), mIOConfigs.end(), [&](const IOConfig& c) {
        return c.NChannels(kInput) == nInputs && c.NChannels(kOutput) == nOutputs;
    });
}

} // namespace iplug
