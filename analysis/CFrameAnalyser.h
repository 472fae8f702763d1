#pragma once

#include "analysis/CPluginProcessor.h"

#include <vector>

// The frame stage that the FFT analysers share. The processor passes its input through; the analysed
// signal fills a history of the last 2N samples, and every N new samples the magnitude spectrum of that
// history through the analyser's window is taken (N bins), which the analyser reduces to bands. Parameters
// 0 (N) and 1 (band mode) are the same in every analyser.
class CFrameAnalyser : public CPluginProcessor {
public:
    // A new channel count rebuilds the analyser.
    void SetInputChannelCount(int count) override;
    void SetOutputChannelCount(int count) override;

    // Parameter 0: N; 1: the band mode; others 0.
    double GetParameter(int id) const override;

    int Bins() const { return n_; }
    const std::vector<double>& Magnitude() const { return magnitude_; }
    int BandCount() const { return bandCount_; }
    const std::vector<double>& BandFrequencies() const { return bandFrequencies_; }
    bool NewData() const { return newData_ != 0; }

protected:
    // The ids under which an analyser reports its band mode, N, the new-data flag and the band count.
    struct InformationIds {
        int bandMode;
        int bins;
        int newData;
        int bandCount;
    };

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
    // The sum of the given input channels at frame (0 without inputs).
    double SummedInput(const double* const* inputs, int frame) const;
    // Starts counting frames anew: frame counter 1, no new data, and the band frequencies handed out
    // copied afresh.
    void RestartCounting();
    // The band mode, N, the new-data flag or the band count under the analyser's ids; others 0.
    double FrameInformation(int id, const InformationIds& ids) const;
    // An integer parameter from its value (not NaN), clamped to +-1e9.
    static int IntegerParameter(double value);

    int n_ = 4096;
    int frameLength_ = 8192;
    int position_ = 0;
    std::vector<double> work_;
    std::vector<double> window_;
    std::vector<double> history_;
    std::vector<double> magnitude_;

    int bandMode_ = 0;
    int bandsPerOctave_ = 1;
    int bandCount_ = 0;
    std::vector<double> bandFrequencies_;
    std::vector<double> bandFrequenciesCopy_; // the copy that Buffer hands out
    int frameCounter_ = 1;
    int newData_ = 0;
};

// Accepts an analyser size: a power of two from 16 to 2^20.
bool IsValidAnalyserBins(double value);
