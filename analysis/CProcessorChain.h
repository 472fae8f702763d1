#pragma once

#include "analysis/CPluginProcessor.h"

#include <memory>
#include <vector>

// sin(x) / x, and 1 where |x| < 1e-14.
double sinc(double x);

// Runs a list of processors on one block after another; owns the processors.
//
// Process copies the input into work arrays (one per input channel of the chain), runs every enabled
// processor from the work arrays into the chain's outputs and copies the outputs back into the work
// arrays, so that each processor receives the previous one's output. Without processors the input is
// copied to the outputs; when every processor is disabled the outputs are left as they are.
class CProcessorChain {
public:
    CProcessorChain() = default;
    CProcessorChain(const CProcessorChain&) = delete;
    CProcessorChain& operator=(const CProcessorChain&) = delete;

    // Takes ownership; the cursor moves to the new processor. A null processor is not added.
    void Append(std::unique_ptr<CPluginProcessor> processor);
    // Walks the cursor to index, stopping at the first or last processor, and returns the processor
    // there; null when the chain is empty.
    CPluginProcessor* ProcessorAt(int index);
    int Count() const { return static_cast<int>(processors_.size()); }

    // Copies channel c of inputs to channel c of outputs for c < count, skipping missing channels.
    static void CopyChannelBuffers(const double* const* inputs, double* const* outputs, int count,
                                   int frames);

    // Stores the channel counts and the rate and passes them to every processor in order.
    void SetUp(int inputs, int outputs, double sampleRate);
    void Process(const double* const* inputs, double* const* outputs, int frames);

    int InputChannelCount() const { return inputChannels_; }
    int OutputChannelCount() const { return outputChannels_; }
    double SampleRate() const { return sampleRate_; }

private:
    int inputChannels_ = 2;
    int outputChannels_ = 2;
    double sampleRate_ = 44100.0;
    std::vector<std::unique_ptr<CPluginProcessor>> processors_;
    int cursor_ = -1;
    std::vector<std::vector<double>> work_;
    std::vector<double*> workPointers_;
};
