/*
 * Implements the processor chain: SetUp passes the channel counts and rate to every processor, and
 * Process moves one block through the enabled processors by way of per-channel work arrays, or
 * copies input to output when the chain is empty. Append and ProcessorAt share a cursor that
 * starts at -1 and stays inside the list once a processor exists.
 */
#include "analysis/CProcessorChain.h"

#include <algorithm>
#include <cmath>

double sinc(double x) {
    // The threshold avoids 0 / 0 at x = 0, where the limit of sin(x) / x is 1.
    return std::abs(x) < 1e-14 ? 1.0 : std::sin(x) / x;
}

void CProcessorChain::CopyChannelBuffers(const double* const* inputs, double* const* outputs, int count,
                                         int frames) {
    if (inputs == nullptr || outputs == nullptr || frames <= 0) return;
    for (int c = 0; c < count; ++c) {
        // Identical pointers are skipped, so a caller that processes in place does not copy a
        // channel onto itself.
        if (inputs[c] != nullptr && outputs[c] != nullptr && inputs[c] != outputs[c])
            std::copy(inputs[c], inputs[c] + frames, outputs[c]);
    }
}

void CProcessorChain::Append(std::unique_ptr<CPluginProcessor> processor) {
    if (!processor) return;
    processors_.push_back(std::move(processor));
    cursor_ = Count() - 1;
}

CPluginProcessor* CProcessorChain::ProcessorAt(int index) {
    // The cursor is -1 only before the first Append; an index of 7 in a chain of three processors
    // clamps to 2.
    if (cursor_ < 0 || processors_.empty()) return nullptr;
    cursor_ = std::clamp(index, 0, Count() - 1);
    return processors_[static_cast<std::size_t>(cursor_)].get();
}

void CProcessorChain::SetUp(int inputs, int outputs, double sampleRate) {
    inputChannels_ = inputs;
    outputChannels_ = outputs;
    sampleRate_ = sampleRate;
    for (const auto& p : processors_) {
        p->SetInputChannelCount(inputs);
        p->SetOutputChannelCount(outputs);
        p->SetSampleRate(sampleRate);
    }
}

void CProcessorChain::Process(const double* const* inputs, double* const* outputs, int frames) {
    if (frames <= 0 || inputs == nullptr || outputs == nullptr) return;
    const int channels = std::max(0, inputChannels_);
    if (processors_.empty()) {
        CopyChannelBuffers(inputs, outputs, std::min(channels, std::max(0, outputChannels_)), frames);
        return;
    }
    work_.resize(static_cast<std::size_t>(channels));
    workPointers_.resize(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        auto& w = work_[static_cast<std::size_t>(c)];
        // Each work array is zero-filled before the copy, so a missing input channel reaches the
        // processors as silence and not as the previous block.
        w.assign(static_cast<std::size_t>(frames), 0.0);
        if (inputs[c] != nullptr) std::copy(inputs[c], inputs[c] + frames, w.begin());
        workPointers_[static_cast<std::size_t>(c)] = w.data();
    }
    // Only channels present on both sides are copied back; with 2 inputs and 1 output, work
    // channel 1 keeps the original input for every processor.
    const int backCount = std::min(channels, std::max(0, outputChannels_));
    for (const auto& p : processors_) {
        if (!p->Enabled()) continue;
        // Every processor writes straight into the caller's outputs, so the last enabled
        // processor's result is what the caller receives.
        p->Process(workPointers_.data(), outputs, frames);
        for (int c = 0; c < backCount; ++c) {
            if (outputs[c] != nullptr) std::copy(outputs[c], outputs[c] + frames, work_[c].begin());
        }
    }
}
