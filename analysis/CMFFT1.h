#pragma once

#include "analysis/CFrameAnalyser.h"

#include <vector>

// R80-band FFT analyser ("CMFFT1"). Passes its input through and analyses the sum of its input channels
// or one selected channel: every N new samples a magnitude spectrum of the last 2N samples through a
// flat-top window, reduced to bands on the Renard R80 series (3, 6, 12 or 24 per octave), averaged or
// held. A second path analyses audio fed into a two-second ring, with a hop of N or N/8, keeping a
// smoothed spectrum (separate attack and release) and a running average.
//
// Parameters: 0 N (a power of two from 16 to 2^20; other values are ignored), 1 band mode (2: 3 bands
// per octave, 3: 6, 4: 12, 5: 24, others 3 with 1 stored as bands per octave), 2 averaging mode (2:
// running average with smoothing, 3: maximum hold), 3 analysed channel (-1: the sum), 4 reset, 15 time
// constant T in seconds, 19 length of the two delay buffers.
class CMFFT1 : public CFrameAnalyser {
public:
    enum Info { kInfoBandMode = 1, kInfoBins = 6, kInfoNewData = 10, kInfoBandCount = 11 };
    enum BufferId {
        kBufferMagnitude = 7,
        kBufferCleared1 = 8,
        kBufferCleared2 = 9,
        kBufferBandFrequencies = 12,
        kBufferBandValues = 13,
        kBufferSmoothedBandValues = 14,
        kBufferClearedBand = 16,
        kBufferSmoothed = 17,
        kBufferAverage = 18,
    };
    static constexpr int kDelayCapacity = 65536;

    CMFFT1();

    void Process(const double* const* inputs, double* const* outputs, int frames) override;
    // Rates that are not positive are ignored.
    void SetSampleRate(double sampleRate) override;
    int ParameterCount() const override { return 5; }
    void SetParameter(int id, double value) override;
    // Parameter 2: the averaging mode; the others as every frame analyser.
    double GetParameter(int id) const override;
    double Information(int id) const override;
    double* Buffer(int id) override;
    const char* Name() const override { return "CMFFT1"; }

    // Stores frames into the ring while it has room (channel c of the ring from channels[c]; with
    // midSide and at least two channels (L + R) / 2 and (L - R) / 2 into ring channels 0 and 1), then
    // with analyse set runs AnalyseRing.
    void FeedRing(const double* const* channels, int frames, bool midSide, bool analyse);
    // Analyses the ring in hops of N while more than N frames wait; the rest stays for later.
    void AnalyseRing();
    // As AnalyseRing with a hop of N/8; a (the display's refresh hop, trunc(fs) / 60) sets the smoothing.
    void AnalyseRingFast(int a);

    int BandsPerOctave() const { return bandsPerOctave_; }
    const std::vector<double>& Smoothed() const { return smoothed_; }
    const std::vector<double>& Average() const { return average_; }
    const std::vector<double>& BandValues() const { return bandValues_; }
    const std::vector<double>& SmoothedBandValues() const { return smoothedBandValues_; }
    double TimeConstant() const { return timeConstant_; }
    double AttackCoefficient() const { return attack_; }
    double ReleaseCoefficient() const { return release_; }
    bool InfiniteHold() const { return infiniteHold_; }
    bool Clamped() const { return clamped_; }
    int RingLength() const { return ringLength_; }
    int RingFill() const { return ringFill_; }
    int DelayLength() const { return delayLength_; }

private:
    void Rebuild() override;
    void Reset();
    void SetTimeConstant(double seconds);
    double AnalysedSample(const double* const* inputs, int frame) const;
    double RingSample(int frame) const;
    void CountFrame();

    int averagingMode_ = 0;
    int channel_ = -1;

    std::vector<std::vector<double>> ring_;
    int ringLength_ = 0;
    int ringWrite_ = 0;
    int ringFill_ = 0;

    std::vector<double> smoothed_, average_, bandScratch_;
    std::vector<double> cleared_[2]; // the two cleared spectra that Buffer hands out

    double timeConstant_ = 1.0;
    double release_ = 0.0;
    double attack_ = 0.0;
    bool infiniteHold_ = false;
    bool clamped_ = false;

    std::vector<double> bandValues_, clearedBand_, smoothedBandValues_;

    // The length set for the two delay lines; nothing delays by it, so no buffer is kept.
    int delayLength_ = 0;
};
