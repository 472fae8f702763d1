#pragma once

#include "core/dsp/BandDesign.h"
#include "core/dsp/BiquadSection.h"
#include "core/dsp/DynamicSection.h"
#include "core/dsp/GainSmoother.h"
#include "core/dsp/PeakHold.h"
#include "core/dsp/SectionCascade.h"
#include "core/dsp/SharedValue.h"

#include <atomic>
#include <cstdint>

// One band of the equaliser: its filters (designed from the band settings),
// the level detector and gain computer of a dynamic band, and the band's
// meters. The plug-in keeps two sets of eight: the audio set, which runs, and
// the display set, which holds the same design for the EQ display.
//
// Threads: Prepare, Configure, Adopt and ProcessSample of the audio set run only
// on the engine's owner (a block, or a writer that holds the engine), which
// adopts designs made by other threads (BandDesign); the display
// set is configured under the plug-in's main lock and never runs. The
// meters, holds, configured type, section coefficients and the display-read
// flag may be read from the user-interface thread at any time.
class BandProcessor {
public:
    // Band types (the "Type" parameter).
    enum Type : int {
        kLowShelf = 0,
        kPeak = 1,
        kHighShelf = 2,
        kLowCut6 = 3,
        kLowCut12 = 4,
        kLowCut24 = 5,
        kLowCut48 = 6,
        kHighCut6 = 7,
        kHighCut12 = 8,
        kHighCut24 = 9,
        kHighCut48 = 10,
    };
    // Channel modes (the "ChMode" parameter).
    enum ChannelMode : int { kAll = 0, kLeft = 1, kRight = 2, kMid = 3, kSide = 4 };

    static constexpr bool IsCutType(int type) noexcept { return type >= kLowCut6 && type <= kHighCut48; }

    BandProcessor();

    // Makes the band ready for a processing rate: gain computer to unity,
    // meters set up, every filter cleared, smoother at 0. Configure must follow.
    void Prepare(double fs);

    // Designs every filter and the gain-computer coefficients. Filter state,
    // the dynamic gain and the smoother carry over, so a change glides. What
    // the arguments leave as they were since the last Configure (after
    // Prepare) is not designed again: the band ends exactly as a design of
    // everything would leave it.
    // Configure is BandDesign::Design into the band's own design followed by Adopt.
    void Configure(double thresholdDb, double ratio, double attackMs, double releaseMs, double rangeDb,
                   int type, double freq, double q, double gainDb);
    // Configure again with the last Configure's settings (nothing is designed; the meters start
    // again as after every Configure). Nothing before the first Configure since Prepare.
    void Reconfigure();
    // Takes a design made elsewhere (another thread, the same rate) exactly as Configure with its
    // settings would design the band; no design is computed. False, with the band unchanged, for
    // a design that is not valid or was made for another rate.
    bool Adopt(const BandDesign& design);
    bool Configured() const noexcept { return mConfigured; }
    const BandDesign::Settings& LastSettings() const noexcept { return mLastArgs; }

    struct Output {
        double a, b;
    };

    // One sample at the processing rate. The results are stored as
    // OutputA()/OutputB() and also returned.
    Output ProcessSample(double inA, double inB, double detA, double detB, int channelMode, bool isStatic,
                         bool soloListen, bool detectorFilter) noexcept {
        // Three common cases on both channels, with exactly the arithmetic of
        // the full step: a cut band, a dynamic shelf or peak band, and a
        // static shelf or peak band whose smoothed gain has settled (its
        // filter no longer changes).
        if (channelMode == kAll && !soloListen) {
            if (mRunCut) {
                mOutA = mCascade[0].Process(inA);
                mOutB = mCascade[1].Process(inB);
                return {mOutA, mOutB};
            }
            if (!isStatic) return ProcessDynamicBoth(inA, inB, detA, detB, detectorFilter);
            if (mStaticSettled) {
                mAudio[0].FilterPairReady(inA, mAudio[1], inB);
                mOutA = inA;
                mOutB = inB;
                return {inA, inB};
            }
        }
        return ProcessSampleFull(inA, inB, detA, detB, channelMode, isStatic, soloListen, detectorFilter);
    }

    // The band over a block, in place: a[i] and b[i] are the band's inputs at
    // sample i and become its outputs; detA and detB are the detector inputs,
    // or null for the band's own inputs. The same results, outputs, meters
    // and states as ProcessSample on each sample in turn; the live display
    // section follows the gain of the block's last sample.
    void ProcessBlock(double* a, double* b, const double* detA, const double* detB, int n, int channelMode,
                      bool isStatic, bool soloListen, bool detectorFilter) noexcept;

    // Gain computer and band meters for one detector level.
    void ComputeGain(double level, bool bypass) noexcept;

    // Meters and holds back to their start values (gain, smoother and filter
    // states are not touched).
    void ResetState() noexcept;

    // Display-read flag: while set, the audio thread leaves the live display
    // section's working coefficients alone.
    void SetDisplayRead(bool on) noexcept { mDisplayRead.store(on ? 1 : 0, std::memory_order_release); }
    bool IsDisplayRead() const noexcept { return mDisplayRead.load(std::memory_order_acquire) != 0; }

    double OutputA() const noexcept { return mOutA; }
    double OutputB() const noexcept { return mOutB; }

    // Configuration read-outs.
    int GetType() const noexcept { return mType.Get(); }
    double SampleRate() const noexcept { return mFs; }
    double GainDb() const noexcept { return mGainDb; }
    double StaticGain() const noexcept { return mStaticGain; }
    double Threshold() const noexcept { return mThreshold; }
    double Ratio() const noexcept { return mRatio; }
    double SlopeExponent() const noexcept { return mSlopeExponent; }
    double KneeFactor() const noexcept { return mKneeFactor; }
    double AttackCoefficient() const noexcept { return mAttackCoef; }
    double ReleaseCoefficient() const noexcept { return mReleaseCoef; }
    double RangeLimit() const noexcept { return mRangeLimit; }
    const GainSmoother& Smoother() const noexcept { return mSmoother; }

    // Gain computer and meter read-outs (the editor reads these without a lock).
    double CurrentGain() const noexcept { return mGainShared.Get(); }
    double LastDetectorLevel() const noexcept { return mLastLevel.Get(); }
    double DetectorLevel() const noexcept { return mDetectorMeter.Get(); }
    double DetectorMaximum() const noexcept { return mDetectorMax.Get(); }
    double GainReductionMeter() const noexcept { return mReductionMeter.Get(); }
    double GainPeak() const noexcept { return mGainPeak.Get(); }
    const PeakHold& DetectorHold() const noexcept { return mDetectorHold; }
    const PeakHold& GainReductionHold() const noexcept { return mReductionHold; }

    // Filter sections, for the EQ display.
    BiquadSection& DetectorFilter(int channel) noexcept { return mDetector[channel & 1]; }
    const BiquadSection& DetectorFilter(int channel) const noexcept { return mDetector[channel & 1]; }
    const BiquadSection& SoloFilter(int channel) const noexcept { return mSolo[channel & 1]; }
    SectionCascade& Cascade(int channel) noexcept { return mCascade[channel & 1]; }
    const SectionCascade& Cascade(int channel) const noexcept { return mCascade[channel & 1]; }
    const DynamicSection& AudioSection(int channel) const noexcept { return mAudio[channel & 1]; }
    const DynamicSection& LiveDisplaySection() const noexcept { return mLiveDisplay; }
    const DynamicSection& StaticDisplaySection() const noexcept { return mStaticDisplay; }

private:
    void ResetMeters() noexcept;
    double RunGainComputer(double level, bool bypass) noexcept;
    Output ProcessSampleFull(double inA, double inB, double detA, double detB, int channelMode, bool isStatic,
                             bool soloListen, bool detectorFilter) noexcept;
    Output ProcessDynamicBoth(double inA, double inB, double detA, double detB, bool detectorFilter) noexcept;
    void ProcessDynamicBlock(double* a, double* b, const double* detA, const double* detB, int n,
                             bool detectorFilter) noexcept;

    // Gain computer (the gain below the threshold is always 1).
    double mSlopeExponent = 0.0; // 1/R - 1
    double mKneeFactor = 1.0;    // T^(1 - 1/R)
    double mGain = 1.0;          // current dynamic gain
    SharedValue<double> mLastLevel;
    double mFs = 44100.0;
    double mThreshold = 1.0, mRatio = 1.0, mAttackCoef = 0.0, mReleaseCoef = 0.0;
    double mRangeLimit = 1.0, mRangeLimitInverse = 1.0;

    // Meters.
    SharedValue<double> mGainPeak{1.0};
    SharedValue<double> mReductionMeter{1.0};
    double mReductionRise = 1.0;
    SharedValue<double> mDetectorMeter;
    double mDetectorAttack = 0.0, mDetectorRelease = 0.0;
    SharedValue<double> mDetectorMax;
    PeakHold mDetectorHold;
    PeakHold mReductionHold;
    SharedValue<double> mGainShared{1.0}; // copy of the dynamic gain for the band step and read-outs

    BiquadSection mDetector[2];
    BiquadSection mSolo[2];
    DynamicSection mAudio[2]; // channel B runs with channel A's working coefficients
    DynamicSection mLiveDisplay;
    DynamicSection mStaticDisplay;
    SectionCascade mCascade[2];

    // The settings of the last Configure or Adopt since Prepare (valid when mConfigured is set).
    BandDesign::Settings mLastArgs{};
    bool mConfigured = false;
    // What Configure designs into before the band adopts it.
    BandDesign mOwnDesign;

    double mGainDb = 0.0;
    double mStaticGain = 1.0;
    std::atomic<std::uint8_t> mDisplayRead{0};
    GainSmoother mSmoother;
    SharedValue<int> mType{0};
    int mRunType = 0;
    bool mRunCut = false;        // the configured type is a cut
    bool mStaticSettled = false; // static All step: smoother and filter settled
    double mOutA = 0.0, mOutB = 0.0;
};
