#pragma once

#include "analysis/CFrameAnalyser.h"

#include <vector>

// Octave-band FFT analyser ("MFFT"). Passes its input through and analyses the sum of its input
// channels: every N new samples a magnitude spectrum of the last 2N samples through a 4-term
// Blackman-Harris window, from which it keeps a running sum and average, a smoothed spectrum, a maximum
// hold and a decaying peak; optionally band values over 1, 3, 6, 12 or 24 bands per octave from 10 Hz to
// 22 kHz.
//
// Parameters: 0 N (a power of two from 16 to 2^20; other values are ignored), 1 band mode (0 or 1: one band
// per octave, 2: 3, 3: 6, 4: 12, 5: 24, others 1; band values are computed for modes other than 0),
// 2 band source (0, 2: average and smoothed; 1, 3: maximum hold and decaying peak), 3 reset.
class CMFFT : public CFrameAnalyser {
public:
    enum Info { kInfoBandMode = 1, kInfoBins = 5, kInfoNewData = 9, kInfoBandCount = 10 };
    enum BufferId {
        kBufferAverage = 6,
        kBufferMaxHold = 7,
        kBufferAverageToo = 8,
        kBufferBandFrequencies = 11,
        kBufferBandValuesA = 12,
        kBufferBandValuesB = 13,
    };

    CMFFT();

    void Process(const double* const* inputs, double* const* outputs, int frames) override;
    // Copies the input only when outputs are given and never computes band values.
    void ProcessSpectrumOnly(const double* const* inputs, double* const* outputs, int frames);
    // Rates that are not positive are ignored.
    void SetSampleRate(double sampleRate) override;
    int ParameterCount() const override { return 4; }
    void SetParameter(int id, double value) override;
    // Parameter 2: the band source; the others as every frame analyser.
    double GetParameter(int id) const override;
    double Information(int id) const override;
    double* Buffer(int id) override;
    const char* Name() const override { return "MFFT"; }

    const std::vector<double>& MaxHold() const { return maxHold_; }
    const std::vector<double>& DecayingPeak() const { return peak_; }
    const std::vector<double>& Average() const { return average_; }
    const std::vector<double>& Smoothed() const { return smoothed_; }
    const std::vector<double>& RunningSum() const { return sum_; }
    const std::vector<double>& BandValuesA() const { return bandA_; }
    const std::vector<double>& BandValuesB() const { return bandB_; }

private:
    void Rebuild() override;
    void Reset();
    void Analyse(const double* const* inputs, int frames, bool bands);
    void AnalyseFrame();
    void AnalyseBands();

    int bandSource_ = 0;
    std::vector<double> maxHold_, peak_, average_, smoothed_, sum_;
    std::vector<double> bandA_, bandB_;
};
