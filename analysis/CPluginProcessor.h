#pragma once

#include <cstddef>
#include <cstdio>

// The common interface of the analysis library's audio processors. A processor works on blocks of
// planar double channels; a chain (CProcessorChain) runs several of them one after another.
//
// Channel arrays: inputs[c] and outputs[c] point to frame-count doubles each; a null entry is a
// missing channel.
class CPluginProcessor {
public:
    CPluginProcessor() = default;
    CPluginProcessor(const CPluginProcessor&) = delete;
    CPluginProcessor& operator=(const CPluginProcessor&) = delete;

    // Closes the log file when logging is on.
    virtual ~CPluginProcessor();

    virtual void Process(const double* const* inputs, double* const* outputs, int frames) = 0;
    virtual void SetInputChannelCount(int count) = 0;
    virtual void SetOutputChannelCount(int count) = 0;
    virtual void SetSampleRate(double sampleRate) = 0;
    virtual int ParameterCount() const = 0;
    virtual void SetParameter(int id, double value) = 0;
    virtual void FirstHook() {}
    virtual void SecondHook() {}
    virtual double GetParameter(int id) const = 0;
    virtual double Information(int id) const { return 0.0; }
    virtual double* Buffer(int id) { return nullptr; }
    virtual int Query() const { return 0; }
    // The processor's name (a constant text).
    virtual const char* Name() const = 0;
    virtual void SetEnabled(bool enabled) { enabled_ = enabled; }
    virtual bool Enabled() const { return enabled_; }
    virtual void SetSecondFlag(bool flag) { secondFlag_ = flag; }
    virtual bool SecondFlag() const { return secondFlag_; }
    virtual void ThirdHook() {}

    // Copies the name with its terminating zero into buffer, cut to size - 1 characters.
    void CopyName(char* buffer, std::size_t size) const;

    int InputChannelCount() const { return inputChannels_; }
    int OutputChannelCount() const { return outputChannels_; }
    double SampleRate() const { return sampleRate_; }

protected:
    // Hands a log file to the processor, which closes it on destruction.
    void AttachLogFile(std::FILE* file);

    int inputChannels_ = 2;
    int outputChannels_ = 2;
    double sampleRate_ = 44100.0;

private:
    bool logEnabled_ = false;
    std::FILE* logFile_ = nullptr;
    bool enabled_ = true;
    bool secondFlag_ = false;
};
