#pragma once

#include "analysis/CPluginProcessor.h"

#include <vector>

// The frame stage that the FFT analysers share. The processor passes its input through; the analysed
// signal fills a history of the last 2N samples, and every N new samples the magnitude spectrum of that
// history through the analyser's window is taken (N bins).
class CFrameAnalyser : public CPluginProcessor {
public:
    // A new channel count rebuilds the analyser.
    void SetInputChannelCount(int count) override;
    void SetOutputChannelCount(int count) override;

    int Bins() const { return n_; }
    const std::vector<double>& Magnitude() const { return magnitude_; }

protected:
    // Sets up the analyser for the current N (and sample rate and channel counts).
    virtual void Rebuild() = 0;

    // Takes N from a size parameter and rebuilds; sizes that IsValidAnalyserBins refuses are ignored.
    void SetBins(double value);
    // Copies the inputs to the outputs (the channels both have) when both are given.
    void PassThrough(const double* const* inputs, double* const* outputs, int frames) const;
    // Sizes the frame for the current N: an empty history and spectrum, and the window of the given type
    // (MakeWindow, normalised) times gain.
    void RebuildFrame(int windowType, double gain);
    // Appends one sample to the history; after every N samples computes the magnitude spectrum, moves
    // the newer half of the history to the front and returns true.
    bool PushSample(double sample);
    // The magnitude spectrum of the history through the window.
    void ComputeMagnitude();
    // Moves the newer half of the history to the front.
    void ShiftHistory();

    int n_ = 4096;
    int frameLength_ = 8192;
    int position_ = 0;
    std::vector<double> work_;
    std::vector<double> window_;
    std::vector<double> history_;
    std::vector<double> magnitude_;
};

// Accepts an analyser size: a power of two from 16 to 2^20.
bool IsValidAnalyserBins(double value);
