#include "analysis/CFrameAnalyser.h"

#include "analysis/CProcessorChain.h"
#include "analysis/FftFunctions.h"
#include "numeric/Fft.h"

#include <algorithm>
#include <cmath>

bool IsValidAnalyserBins(double value) {
    if (!(value >= 16.0 && value <= 1048576.0)) return false;
    return velqar::numeric::IsPowerOfTwo(static_cast<long long>(value));
}

void CFrameAnalyser::SetInputChannelCount(int count) {
    inputChannels_ = std::max(0, count);
    Rebuild();
}

void CFrameAnalyser::SetOutputChannelCount(int count) {
    outputChannels_ = std::max(0, count);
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
    work_.assign(static_cast<std::size_t>(frameLength_) + 2, 0.0);
    window_ = MakeWindow(frameLength_, windowType, true);
    for (double& w : window_) w *= gain;
    history_.assign(static_cast<std::size_t>(frameLength_), 0.0);
    magnitude_.assign(n_, 0.0);
}

bool CFrameAnalyser::PushSample(double sample) {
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
    for (int k = 0; k < n_; ++k)
        magnitude_[k] = std::sqrt(work_[2 * k] * work_[2 * k] + work_[2 * k + 1] * work_[2 * k + 1]);
}

void CFrameAnalyser::ShiftHistory() {
    std::copy(history_.begin() + n_, history_.end(), history_.begin());
}
