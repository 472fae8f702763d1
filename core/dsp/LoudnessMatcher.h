#pragma once

#include "core/dsp/DelayLine.h"
#include "core/dsp/SharedValue.h"

// "Varnel Lite": the gain that brings the output to the loudness of the dry
// input. In the fast and slow modes it compares the smoothed powers of both
// (the input's power delayed by the plug-in latency) and returns the
// difference, limited to ± the limit; when off it returns the fixed gain.
//
// Threads: Setup replaces the delay storage and runs only while no audio block
// runs (the engine's owner). Process runs on the audio thread. The matching
// gain and the fixed gain may be read and written from any thread.
class LoudnessMatcher {
public:
    enum Mode : int { kOff = 0, kFast = 1, kSlow = 2 };

    // Allocates only when the delay is longer than the storage prepared (ReserveDelay or an
    // earlier Setup).
    void Setup(int mode, int delaySamples, double fs, double limitDb);
    // Prepares storage for delays of up to `samples` (off the audio thread); the delay stays.
    void ReserveDelay(int samples) { mDelay.Reserve(samples); }

    // One sample: dry input (a, b) and output (c, d); returns the linear gain.
    double Process(double a, double b, double c, double d, bool stereo) noexcept;

    int CurrentMode() const noexcept { return mMode; }
    double MatchingGainDb() const noexcept { return mMatchingGain.Get(); }
    double FixedGainDb() const noexcept { return mFixedGain.Get(); }
    void SetFixedGainDb(double db) noexcept { mFixedGain.Set(db); }
    double LimitDb() const noexcept { return mLimit; }
    int DelayLength() const noexcept { return mDelay.Length(); }
    double Coefficient() const noexcept { return mInput.rise; }

    // Time constant in seconds of a mode.
    static double TimeConstant(int mode) noexcept;

private:
    struct Smoother {
        double rise = 0.0;
        double fall = 0.0;
        double power = 0.0;
        double maximum = 0.0;
        // Two smoothing steps (one when silent); returns the level in dB.
        double Step(double p) noexcept;
    };

    Smoother mInput;
    Smoother mOutput;
    DelayLine mDelay;
    int mMode = kOff;
    SharedValue<double> mMatchingGain{0.0};
    SharedValue<double> mFixedGain{0.0};
    double mLimit = 12.0;
};
