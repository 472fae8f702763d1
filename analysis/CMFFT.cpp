/*
 * Adds per-bin statistics and two sets of band values to the shared frame stage. Process pushes
 * the summed input through PushSample. Each completed spectrum updates the running sum, average,
 * smoothed, maximum-hold and peak arrays in AnalyseFrame, and AnalyseBands then averages two of
 * them into bandA_ and bandB_ according to the band source. Rebuild resizes and clears every
 * array, so changing N, sample rate, band mode or band source discards all statistics.
 */
#include "analysis/CMFFT.h"

#include "analysis/BandTables.h"

#include <algorithm>
#include <cmath>

CMFFT::CMFFT() {
    Rebuild();
}

void CMFFT::Rebuild() {
    RebuildFrame(9, std::exp(0.9210340371976182)); // 4-term Blackman-Harris, gain 10^0.4
    for (auto* v : {&maxHold_, &peak_, &average_, &smoothed_, &sum_}) v->assign(n_, 0.0);

    bandsPerOctave_ = BandsPerOctaveOfMode(bandMode_);
    // The octaves from 10 Hz to 20481 Hz: log10(2048.1) / log10(2) is just above 11, so 11. With 3
    // bands per octave that gives 34 bands at 10 * 2^(i / 3), and the last, 20480, is then
    // replaced by 22000.
    const int octaves = static_cast<int>((std::log10(20481.0) - 1.0) / std::log10(2.0));
    bandCount_ = octaves * bandsPerOctave_ + 1;
    bandFrequencies_.resize(static_cast<std::size_t>(bandCount_));
    for (int i = 0; i < bandCount_; ++i)
        bandFrequencies_[i] = std::pow(10.0, 1.0 + i * std::log10(2.0) / bandsPerOctave_);
    bandFrequencies_.back() = 22000.0;

    bandA_.assign(bandCount_, 0.0);
    bandB_.assign(bandCount_, 0.0);
    RestartCounting();
}

// Clears the statistics and band values but leaves the history and the frame position as they are.
void CMFFT::Reset() {
    for (auto* v : {&magnitude_, &maxHold_, &peak_, &average_, &smoothed_, &sum_})
        std::fill(v->begin(), v->end(), 0.0);
    for (auto* v : {&bandA_, &bandB_}) std::fill(v->begin(), v->end(), 0.0);
    RestartCounting();
}

void CMFFT::SetSampleRate(double sampleRate) {
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return;
    sampleRate_ = sampleRate;
    Rebuild();
}

void CMFFT::SetParameter(int id, double value) {
    switch (id) {
    case 0:
        SetBins(value);
        return;
    case 1:
        // isfinite refuses both NaN and infinite values here, and IntegerParameter then clamps.
        if (!std::isfinite(value)) return;
        bandMode_ = IntegerParameter(value);
        Rebuild();
        return;
    case 2:
        if (!std::isfinite(value)) return;
        bandSource_ = IntegerParameter(value);
        // The band source changes no sizes, yet Rebuild clears all statistics.
        Rebuild();
        return;
    case 3:
        Reset();
        return;
    default:
        return;
    }
}

double CMFFT::GetParameter(int id) const {
    return id == 2 ? bandSource_ : CFrameAnalyser::GetParameter(id);
}

double CMFFT::Information(int id) const {
    return FrameInformation(id, {kInfoBandMode, kInfoBins, kInfoNewData, kInfoBandCount});
}

double* CMFFT::Buffer(int id) {
    switch (id) {
    case kBufferAverage:
    case kBufferAverageToo:
        return average_.data();
    case kBufferMaxHold:
        return maxHold_.data();
    case kBufferBandFrequencies:
        return bandFrequenciesCopy_.data();
    case kBufferBandValuesA:
        return bandA_.data();
    case kBufferBandValuesB:
        return bandB_.data();
    default:
        return nullptr;
    }
}

void CMFFT::Process(const double* const* inputs, double* const* outputs, int frames) {
    if (frames <= 0) return;
    PassThrough(inputs, outputs, frames);
    // Band values are computed only for band modes other than 0; under mode 0 the last ones stay.
    Analyse(inputs, frames, bandMode_ != 0);
}

void CMFFT::ProcessSpectrumOnly(const double* const* inputs, double* const* outputs, int frames) {
    if (frames <= 0) return;
    PassThrough(inputs, outputs, frames);
    Analyse(inputs, frames, false);
}

void CMFFT::Analyse(const double* const* inputs, int frames, bool bands) {
    for (int f = 0; f < frames; ++f) {
        if (!PushSample(SummedInput(inputs, f))) continue;
        AnalyseFrame();
        if (bands) AnalyseBands();
        newData_ = 1;
    }
}

void CMFFT::AnalyseFrame() {
    // The smoothing factor per frame: with N 4096 and fs 48000 it is 10^(-4096 / 480), about 3e-9,
    // so the smoothed spectrum follows the new one almost at once.
    const double b = std::pow(10.0, -n_ / (0.01 * sampleRate_));
    for (int k = 0; k < n_; ++k) {
        const double m = magnitude_[k];
        sum_[k] += m;
        // sum_ and frameCounter_ give a cumulative mean: after frames of 2 and 4 the average is 6
        // / 2 = 3.
        average_[k] = sum_[k] / frameCounter_;
        smoothed_[k] = (smoothed_[k] - m) * b + m;
        maxHold_[k] = std::max(maxHold_[k], m);
        // A bin that does not rise loses three quarters of its peak each frame, 1.0 becoming 0.25
        // and then 0.0625.
        peak_[k] = m > peak_[k] ? m : peak_[k] * 0.25;
    }
    ++frameCounter_;
}

void CMFFT::AnalyseBands() {
    switch (bandSource_) {
    case 0:
    case 2:
        BandAverage(average_.data(), n_, bandFrequencies_.data(), bandCount_, bandA_.data(), sampleRate_);
        BandAverage(smoothed_.data(), n_, bandFrequencies_.data(), bandCount_, bandB_.data(), sampleRate_);
        break;
    case 1:
    case 3:
        BandAverage(maxHold_.data(), n_, bandFrequencies_.data(), bandCount_, bandA_.data(), sampleRate_);
        BandAverage(peak_.data(), n_, bandFrequencies_.data(), bandCount_, bandB_.data(), sampleRate_);
        break;
    // Other band sources leave the band values unchanged.
    default:
        break;
    }
}
