/*
 * Holds the sample history, window and spectrum that the FFT analysers share. PushSample fills the
 * newer half of a 2N history. After every N samples ComputeMagnitude windows the whole history
 * into work_ and takes its magnitude, and ShiftHistory moves the newer half down, so consecutive
 * spectra overlap by N samples. RebuildFrame must run before PushSample, since it sizes every
 * buffer for the current N.
 */
#include "analysis/CFrameAnalyser.h"

#include "analysis/CProcessorChain.h"
#include "analysis/FftFunctions.h"
#include "numeric/Fft.h"

#include <algorithm>
#include <cmath>

bool IsValidAnalyserBins(double value) {
    // The range test comes first so that NaN and huge values are refused before the cast to long
    // long.
    if (!(value >= 16.0 && value <= 1048576.0)) return false;
    return velqar::numeric::IsPowerOfTwo(static_cast<long long>(value));
}

void CFrameAnalyser::SetInputChannelCount(int count) {
    // Input channels feed the analysed signal and the per-channel rings of derived analysers, so
    // the analyser is rebuilt; output channels only bound PassThrough and need no rebuild.
    inputChannels_ = std::max(0, count);
    Rebuild();
}

void CFrameAnalyser::SetOutputChannelCount(int count) {
    outputChannels_ = std::max(0, count);
}

double CFrameAnalyser::GetParameter(int id) const {
    switch (id) {
    case 0:
        return n_;
    case 1:
        return bandMode_;
    default:
        return 0.0;
    }
}

void CFrameAnalyser::SetBins(double value) {
    if (!IsValidAnalyserBins(value)) return;
    n_ = static_cast<int>(value);
    Rebuild();
}

void CFrameAnalyser::PassThrough(const double* const* inputs, double* const* outputs, int frames) const {
    if (inputs != nullptr && outputs != nullptr)
        CProcessorChain::CopyChannelBuffers(inputs, outputs, std::min(inputChannels_, outputChannels_),
                                            frames);
}

void CFrameAnalyser::RebuildFrame(int windowType, double gain) {
    frameLength_ = 2 * n_;
    position_ = 0;
    // Two entries past the frame are kept and zeroed before each transform in ComputeMagnitude.
    work_.assign(static_cast<std::size_t>(frameLength_) + 2, 0.0);
    window_ = MakeWindow(frameLength_, windowType, true);
    for (double& w : window_) w *= gain;
    history_.assign(static_cast<std::size_t>(frameLength_), 0.0);
    magnitude_.assign(n_, 0.0);
}

bool CFrameAnalyser::PushSample(double sample) {
    // New samples go into the upper half, indices N ... 2N - 1: with N 16 they land at 16 ... 31,
    // and the sixteenth triggers a spectrum.
    history_[static_cast<std::size_t>(n_ + position_)] = sample;
    if (++position_ < n_) return false;
    position_ = 0;
    ComputeMagnitude();
    ShiftHistory();
    return true;
}

void CFrameAnalyser::ComputeMagnitude() {
    for (int i = 0; i < frameLength_; ++i) work_[i] = history_[i] * window_[i];
    work_[frameLength_] = 0.0;
    work_[frameLength_ + 1] = 0.0;
    RealFft(work_.data(), frameLength_, 1);
    // Only the first N value pairs of the transform are read, one magnitude per bin.
    for (int k = 0; k < n_; ++k)
        magnitude_[k] = std::sqrt(work_[2 * k] * work_[2 * k] + work_[2 * k + 1] * work_[2 * k + 1]);
}

void CFrameAnalyser::ShiftHistory() {
    std::copy(history_.begin() + n_, history_.end(), history_.begin());
}

double CFrameAnalyser::SummedInput(const double* const* inputs, int frame) const {
    double sum = 0.0;
    if (inputs != nullptr) {
        for (int c = 0; c < inputChannels_; ++c) {
            if (inputs[c] != nullptr) sum += inputs[c][frame];
        }
    }
    return sum;
}

void CFrameAnalyser::RestartCounting() {
    bandFrequenciesCopy_ = bandFrequencies_;
    // frameCounter_ starts at 1 because the averages divide by it, so the first frame's average
    // equals that frame.
    frameCounter_ = 1;
    newData_ = 0;
}

double CFrameAnalyser::FrameInformation(int id, const InformationIds& ids) const {
    if (id == ids.bandMode) return bandMode_;
    if (id == ids.bins) return n_;
    if (id == ids.newData) return newData_;
    if (id == ids.bandCount) return bandCount_;
    return 0.0;
}

int CFrameAnalyser::IntegerParameter(double value) {
    // Clamping first keeps the cast within int; callers refuse NaN before calling.
    return static_cast<int>(std::clamp(value, -1e9, 1e9));
}
