#pragma once

#include "core/dsp/DelayLine.h"
#include "core/dsp/KWeightingStage.h"
#include "core/dsp/MeanSquareWindow.h"
#include "core/dsp/PeakHold.h"
#include "core/dsp/SharedValue.h"
#include "core/dsp/VuFilter.h"

#include <array>
#include <atomic>

// One main level meter: measures two channels (A, B) per sample in one of the
// "Main Meter Mode" modes and keeps a reading for the editor, the display gain
// that turns it into the shown level, and a held reading.
//
// Threads: SetMode and Configure replace buffers and run only while no audio
// block runs (the engine's owner). Process and ProcessBlock run on the
// audio thread. The editor reads Reading, DisplayGain and the held reading at any
// time, and asks for a reset with RequestReset, which the next Process or
// ProcessBlock carries out.
class LevelMeter {
public:
    // "Main Meter Mode" indices.
    enum Mode : int { kPeak = 0, kRms = 1, kEbuMomentary = 2, kEbuShortTerm = 3, kVu = 4 };
    // Measurement codes: 0 root of one sample's A² + B² (after construction), 1 RMS,
    // 2 and 3 K-weighted loudness, 4 VU, 5 rectified average, 6 peak, 7 fast VU.
    enum Code : int {
        kCodeInstant = 0,
        kCodeRms = 1,
        kCodeLoudnessMomentary = 2,
        kCodeLoudnessShortTerm = 3,
        kCodeVu = 4,
        kCodeAverage = 5,
        kCodePeak = 6,
        kCodeFastVu = 7
    };
    // Channel select of Process: 0 both, 1 and 3 only A, 2 and 4 only B.
    enum Select : int { kBoth = 0, kLeft = 1, kRight = 2, kMid = 3, kSide = 4 };

    static constexpr double kFloorDb = -144.0;

    LevelMeter();

    // Selects a "Main Meter Mode" (other values measure peaks) for the sample
    // rate, resets the measurement and sets the held reading to a 3-second hold.
    // The spare argument has no effect. Allocates only when Fits is false.
    void SetMode(int type, double fs, int spare = 100);
    // The window storage a "Main Meter Mode" needs at a rate (0 for the modes without a window).
    static int WindowSamples(int type, double fs) noexcept;
    // Whether SetMode(type, fs) can run without allocating (storage prepared by an earlier SetMode).
    bool Fits(int type, double fs) const noexcept {
        return mWindow.Capacity() >= WindowSamples(type, fs) && mDelays[0].Capacity() >= 1 &&
               mDelays[1].Capacity() >= 1;
    }
    // window, attack, hold and release in seconds, display offset in dB, input delay in ms. Storage
    // is prepared for the measurement the code selects only; it grows when too small and is kept.
    void Configure(double windowSeconds, double attackSeconds, double holdSeconds, double releaseSeconds,
                   double offsetDb, double fs, int code, double delayMs);

    // One sample.
    void Process(double a, double b, int select) noexcept;
    // n samples; after each, the held reading takes the displayed level (reading × display gain)
    // and `clip` takes 1 when that is above 1, else 0. The same values as Process and the two
    // holds sample by sample; the reading and the holds are published once, at the end.
    void ProcessBlock(const double* a, const double* b, int n, int select, PeakHold& clip) noexcept;
    // ProcessBlock on two meters (each with its own channels, select and clip hold) with their
    // per-sample steps interleaved, which keeps the processor busier than one meter after the other.
    static void ProcessBlockPair(LevelMeter& first, const double* a1, const double* b1, int select1,
                                 PeakHold& clip1, LevelMeter& second, const double* a2, const double* b2,
                                 int select2, PeakHold& clip2, int n) noexcept;

    // Clears the measurement; the held reading, the delays and the coefficients stay.
    // Only while Process cannot run (the engine's owner).
    void Reset() noexcept;
    // From any thread: the next Process first clears the measurement and the held reading.
    void RequestReset() noexcept { mResetRequested.store(true, std::memory_order_release); }

    double Reading() const noexcept { return mReading.Get(); }
    double DisplayGain() const noexcept { return mDisplayGain.Get(); }
    double DisplayOffsetDb() const noexcept { return mDisplayOffset.Get(); }
    PeakHold& HeldReading() noexcept { return mHeld; }
    const PeakHold& HeldReading() const noexcept { return mHeld; }

    int MeterCode() const noexcept { return mCode; }
    double Envelope() const noexcept { return mEnvelope; }
    double MaximumEnvelope() const noexcept { return mMaximum; }
    double AttackCoefficient() const noexcept { return mAttack; }
    double ReleaseCoefficient() const noexcept { return mRelease; }
    int HoldLength() const noexcept { return mHoldLength; }
    // The last loudness in LUFS of the EBU modes (-144 before the first).
    double LoudnessLufs() const noexcept { return mWindow.LoudnessDb(); }
    const MeanSquareWindow& Window() const noexcept { return mWindow; }
    const KWeightingStage& Stage(int index) const noexcept {
        return mStages[static_cast<std::size_t>(index)];
    }
    const DelayLine& Delay(int channel) const noexcept { return mDelays[static_cast<std::size_t>(channel)]; }

private:
    // Samples per step of ProcessBlock (levels kept on the stack).
    static constexpr int kChunk = 128;

    void TakeResetRequest() noexcept;
    // The level of one sample before the ballistics (input delays included).
    double MeasureSample(double a, double b, int select) noexcept;
    // Ballistics, held reading and clip hold of the displayed level, sample by sample, in locals.
    class Follower;

    // The levels of n <= kChunk samples.
    void MeasureChunk(const double* a, const double* b, int n, int select, double* level) noexcept;
    // Only: 0 both channels, 1 only A, 2 only B.
    static int OnlyOf(int select) noexcept {
        return (select == kLeft || select == kMid) ? 1 : (select == kRight || select == kSide) ? 2 : 0;
    }
    template <int Only>
    void MeasureChunk(const double* a, const double* b, int n, int select, double* level) noexcept;
    // Both meters' chunks at once (Only1 and Only2 as Only).
    template <int Only1, int Only2>
    static void MeasureChunkPair(LevelMeter& p, const double* a1, const double* b1, LevelMeter& q,
                                 const double* a2, const double* b2, int n, int select1, int select2,
                                 double* level1, double* level2) noexcept;
    // The levels of the EBU modes from the window means in `level` (in place).
    void LoudnessLevels(double* level, int n) noexcept;
    void ApplyBallistics(double x) noexcept;

    double mAttack = 0.0;
    double mRelease = 0.0;
    int mHoldLength = 0;
    int mHoldCounter = 0;
    int mBallisticsState = 0; // 0 rising, 1 holding, 2 releasing
    double mEnvelope = 0.0;
    double mMaximum = 0.0;
    SharedValue<double> mReading;
    std::array<KWeightingStage, 4> mStages; // stage 1 A, stage 2 A, stage 1 B, stage 2 B
    MeanSquareWindow mWindow;
    VuFilter mVu;
    MeanSquareWindow mAverage;
    VuFilter mFastVu;
    int mCode = kCodeInstant;
    SharedValue<double> mDisplayGain{1.0};
    SharedValue<double> mDisplayOffset{0.0};
    std::array<DelayLine, 2> mDelays;
    PeakHold mHeld;
    std::atomic<bool> mResetRequested{false};
};
