/*
 * Extends the shared frame stage with band values, smoothed and averaged spectra, and a ring of
 * two seconds of samples per input channel. Process analyses one chosen channel or the sum
 * directly through PushSample and keeps per-band means or maxima. FeedRing instead stores samples
 * in the ring, and AnalyseRing or AnalyseRingFast later drain it in blocks of N or N / 8, updating
 * per-bin attack/release smoothing and averages. Band frequencies come from the R80 table through
 * the step code the band mode selects, and SetTimeConstant sets the coefficients the ring analysis
 * uses.
 */
#include "analysis/CMFFT1.h"

#include "analysis/BandTables.h"

#include <algorithm>
#include <cmath>

namespace {

// Two below the int maximum, so the increment in CountFrame cannot overflow before the counter
// wraps to 1.
constexpr int kFrameCounterLimit = 2147483645;

void Zero(std::vector<double>& v) {
    std::fill(v.begin(), v.end(), 0.0);
}

} // namespace

CMFFT1::CMFFT1() {
    // Attack and release start equal until SetTimeConstant sets them.
    release_ = std::pow(10.0, -10000.0 / sampleRate_);
    attack_ = release_;
    Rebuild();
}

void CMFFT1::Rebuild() {
    RebuildFrame(10, std::exp(1.266421801146725)); // flat top, gain 10^0.55

    // Twice the truncated sample rate per input channel; FeedRing writes only into the channels
    // the ring was built for.
    ringLength_ = 2 * static_cast<int>(std::trunc(sampleRate_));
    ring_.assign(static_cast<std::size_t>(inputChannels_), std::vector<double>(ringLength_, 0.0));
    ringWrite_ = 0;
    ringFill_ = 0;

    bandsPerOctave_ = BandsPerOctaveOfMode(bandMode_);
    // R10, R20, R40, R80 for 3, 6, 12, 24 bands per octave; R10 for the other modes.
    const int stepCode = bandsPerOctave_ == 1 ? 0 : bandMode_ - 2;
    // With band mode 2 (step code 0) this gives 34 bands, 10 ... 16000 followed by 22050 as the
    // last.
    bandCount_ = R80Count(stepCode);
    bandFrequencies_.assign(static_cast<std::size_t>(bandCount_), 0.0);
    R80BandFrequencies(stepCode, bandFrequencies_.data());

    for (auto* v : {&smoothed_, &average_}) v->assign(n_, 0.0);
    for (auto& v : cleared_) v.assign(n_, 0.0);
    bandScratch_.assign(bandCount_, 0.0);
    for (auto* v : {&bandValues_, &clearedBand_, &smoothedBandValues_}) v->assign(bandCount_, 0.0);
    RestartCounting();
}

void CMFFT1::Reset() {
    // Clears the history, the ring and its positions as well as the statistics, so the next
    // spectra start from silence without resizing anything.
    Zero(history_);
    for (auto* v : {&magnitude_, &smoothed_, &average_, &bandScratch_}) Zero(*v);
    for (auto& v : cleared_) Zero(v);
    for (auto* v : {&bandValues_, &clearedBand_, &smoothedBandValues_}) Zero(*v);
    RestartCounting();
    position_ = 0;
    for (auto& channel : ring_) Zero(channel);
    ringWrite_ = 0;
    ringFill_ = 0;
}

void CMFFT1::SetTimeConstant(double seconds) {
    if (std::isnan(seconds)) return;
    // Times below 1 ms are raised to 1 ms and clamped_ records it. Above 9.998 s the hold is
    // infinite, and smoothing becomes a running maximum.
    clamped_ = seconds < 0.001;
    if (clamped_) seconds = 0.001;
    timeConstant_ = seconds;
    if (seconds > 9.998) {
        infiniteHold_ = true;
        release_ = 1.0;
        attack_ = 0.0;
        return;
    }
    infiniteHold_ = false;
    // Per-frame coefficients: with N 4096, fs 48000 and 1 s, release is 10^(-0.0853), about 0.822.
    // Attack uses a tenth of the time, 10^(-0.853), about 0.140, so rises are followed much faster
    // than falls. Both use the N and rate current at this call.
    release_ = std::pow(10.0, -n_ / (sampleRate_ * seconds));
    attack_ = std::pow(10.0, -n_ / (sampleRate_ * (seconds / 10.0)));
}

void CMFFT1::SetSampleRate(double sampleRate) {
    if (!(sampleRate >= 1.0) || !std::isfinite(sampleRate) || sampleRate > 1e7) return;
    sampleRate_ = sampleRate;
    Rebuild();
}

void CMFFT1::SetParameter(int id, double value) {
    // NaN is refused for every parameter; infinite values reach IntegerParameter, which clamps
    // them.
    if (std::isnan(value)) return;
    switch (id) {
    case 0:
        SetBins(value);
        return;
    case 1:
        bandMode_ = IntegerParameter(value);
        Rebuild();
        return;
    case 2:
        averagingMode_ = IntegerParameter(value);
        Rebuild();
        return;
    case 3:
        // The selection takes effect at the next sample without a rebuild: -1 sums all channels,
        // and an index out of range yields silence.
        channel_ = IntegerParameter(value);
        return;
    case 4:
        Reset();
        return;
    case 15:
        SetTimeConstant(value);
        return;
    case 19:
        delayLength_ = std::clamp(IntegerParameter(value), 0, kDelayCapacity);
        return;
    default:
        return;
    }
}

double CMFFT1::GetParameter(int id) const {
    return id == 2 ? averagingMode_ : CFrameAnalyser::GetParameter(id);
}

double CMFFT1::Information(int id) const {
    return FrameInformation(id, {kInfoBandMode, kInfoBins, kInfoNewData, kInfoBandCount});
}

double* CMFFT1::Buffer(int id) {
    switch (id) {
    case kBufferMagnitude:
        return magnitude_.data();
    case kBufferCleared1:
        return cleared_[0].data();
    case kBufferCleared2:
        return cleared_[1].data();
    case kBufferBandFrequencies:
        return bandFrequenciesCopy_.data();
    case kBufferBandValues:
        return bandValues_.data();
    case kBufferSmoothedBandValues:
        return smoothedBandValues_.data();
    case kBufferClearedBand:
        return clearedBand_.data();
    case kBufferSmoothed:
        return smoothed_.data();
    case kBufferAverage:
        return average_.data();
    default:
        return nullptr;
    }
}

double CMFFT1::AnalysedSample(const double* const* inputs, int frame) const {
    if (channel_ == -1) return SummedInput(inputs, frame);
    if (inputs == nullptr) return 0.0;
    // A missing channel buffer reads as 0 as well.
    if (channel_ >= 0 && channel_ < inputChannels_ && inputs[channel_] != nullptr)
        return inputs[channel_][frame];
    return 0.0;
}

double CMFFT1::RingSample(int frame) const {
    const int channels = static_cast<int>(ring_.size());
    if (channel_ == -1) {
        double sum = 0.0;
        for (int c = 0; c < channels; ++c) sum += ring_[c][frame];
        return sum;
    }
    return channel_ >= 0 && channel_ < channels ? ring_[channel_][frame] : 0.0;
}

void CMFFT1::CountFrame() {
    // Wrapping to 1 restarts the weighting of the cumulative means: the next frame counts as the
    // first.
    frameCounter_ = frameCounter_ >= kFrameCounterLimit ? 1 : frameCounter_ + 1;
    newData_ = 1;
}

void CMFFT1::Process(const double* const* inputs, double* const* outputs, int frames) {
    if (frames <= 0) return;
    PassThrough(inputs, outputs, frames);
    for (int f = 0; f < frames; ++f) {
        if (!PushSample(AnalysedSample(inputs, f))) continue;
        // Inner averaging: every band, the first and last included, averages the bins between its
        // neighbours.
        BandAverageInner(magnitude_.data(), n_, bandFrequencies_.data(), bandCount_, bandScratch_.data(),
                         sampleRate_);
        const double b = std::pow(10.0, -n_ / (timeConstant_ * sampleRate_));
        // count is 1 on the first frame after a restart, so the mean takes d outright; after
        // values 2 and 4 it is 3.
        const double count = frameCounter_;
        for (int i = 0; i < bandCount_; ++i) {
            const double d = bandScratch_[i];
            // Mode 2 keeps a cumulative mean and an exponentially smoothed value, mode 3 a running
            // maximum, and other modes leave the band values unchanged.
            if (averagingMode_ == 2) {
                bandValues_[i] = ((count - 1.0) * bandValues_[i] + d) / count;
                smoothedBandValues_[i] = (smoothedBandValues_[i] - d) * b + d;
            } else if (averagingMode_ == 3) {
                bandValues_[i] = std::max(bandValues_[i], d);
            }
        }
        CountFrame();
    }
}

void CMFFT1::FeedRing(const double* const* channels, int frames, bool midSide, bool analyse) {
    if (channels != nullptr && ringLength_ > 0) {
        const int count = static_cast<int>(ring_.size());
        // Writing stops once the ring is full; further frames of this call are dropped until the
        // analysis frees room.
        for (int f = 0; f < frames && ringFill_ < ringLength_; ++f) {
            for (int c = 0; c < count; ++c)
                ring_[c][ringWrite_] = channels[c] != nullptr ? channels[c][f] : 0.0;
            // Mid/side replaces the first two channels in the ring by (l + r) / 2 and (l - r) / 2,
            // so channel 0 then reads mid and channel 1 side: l 1 and r 0.5 give 0.75 and 0.25.
            if (midSide && count >= 2) {
                const double l = ring_[0][ringWrite_];
                const double r = ring_[1][ringWrite_];
                ring_[0][ringWrite_] = (l + r) / 2.0;
                ring_[1][ringWrite_] = (l - r) / 2.0;
            }
            ringWrite_ = ringWrite_ + 1 == ringLength_ ? 0 : ringWrite_ + 1;
            ++ringFill_;
        }
    }
    if (analyse) AnalyseRing();
}

void CMFFT1::AnalyseRing() {
    // Only whole blocks of N are drained, and more than N samples must be buffered. The oldest
    // unread sample lies ringFill_ behind the write position: with length 96000, write 100 and
    // fill 5000, reading starts at 91100.
    while (ringFill_ > n_) {
        int read = (ringWrite_ - ringFill_ + ringLength_) % ringLength_;
        for (int i = 0; i < n_; ++i) {
            history_[static_cast<std::size_t>(n_ + i)] = RingSample(read);
            read = read + 1 == ringLength_ ? 0 : read + 1;
        }
        ComputeMagnitude();
        ShiftHistory();
        const double count = frameCounter_;
        for (int k = 0; k < n_; ++k) {
            const double m = magnitude_[k];
            double& s = smoothed_[k];
            // The smoothed value moves toward m by the attack factor when m is above it and by the
            // release factor otherwise; smaller factors follow faster.
            if (infiniteHold_)
                s = std::max(s, m);
            else
                s = (s - m) * (m > s ? attack_ : release_) + m;
            average_[k] = ((count - 1.0) * average_[k] + m) / count;
        }
        CountFrame();
        // The consumed block leaves the fill count; its samples stay in the ring until
        // overwritten.
        ringFill_ -= n_;
    }
}

void CMFFT1::AnalyseRingFast(int a) {
    // A hop of N / 8 new samples per spectrum, so consecutive spectra share seven eighths of the
    // 2N history. The whole history moves down by hop, and the newest hop samples go at its end.
    const int hop = n_ / 8;
    const double exponent = -(a / 8.0);
    // With a 8, time constant 1 s and fs 48000, fall is 10^(-1/480), about 0.9952. rise uses half
    // the time, 10^(-1/240), about 0.9904.
    const double fall = std::pow(10.0, exponent / (timeConstant_ / 100.0 * sampleRate_));
    const double rise = std::pow(10.0, exponent / (timeConstant_ / 200.0 * sampleRate_));
    while (hop > 0 && ringFill_ > hop) {
        std::copy(history_.begin() + hop, history_.end(), history_.begin());
        int read = (ringWrite_ - ringFill_ + ringLength_) % ringLength_;
        for (int i = frameLength_ - hop; i < frameLength_; ++i) {
            history_[static_cast<std::size_t>(i)] = RingSample(read);
            read = read + 1 == ringLength_ ? 0 : read + 1;
        }
        ComputeMagnitude();
        const double count = frameCounter_;
        for (int k = 0; k < n_; ++k) {
            const double v = magnitude_[k];
            double& s = smoothed_[k];
            if (infiniteHold_)
                s = std::max(s, v);
            else
                s = v - (v - s) * (v > s ? rise : fall);
            average_[k] = ((count - 1.0) * average_[k] + v) / count;
        }
        CountFrame();
        ringFill_ -= hop;
    }
    // Band values are refreshed once after the loop from the smoothed and averaged spectra, even
    // when no hop was taken.
    BandAverageInner(smoothed_.data(), n_, bandFrequencies_.data(), bandCount_, smoothedBandValues_.data(),
                     sampleRate_);
    BandAverageInner(average_.data(), n_, bandFrequencies_.data(), bandCount_, bandValues_.data(),
                     sampleRate_);
}
