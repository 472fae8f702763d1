#pragma once

#include "core/dsp/LevelMeter.h"
#include "core/dsp/PeakHold.h"

// The two main meters with their clip holds, as the audio block feeds them.
// Which meter sees which signal follows "Main Meter Channel Mode". After each
// measurement the meter's held reading takes the displayed level
// (reading × display gain) and the clip hold takes 1 when it is above 0 dB.
struct MainMeters {
    enum ChannelMode : int {
        kInOut = 0,
        kInLeftRight = 1,
        kOutLeftRight = 2,
        kInMidSide = 3,
        kOutMidSide = 4,
        kOff = 5
    };

    LevelMeter& meter1;
    LevelMeter& meter2;
    PeakHold& clip1;
    PeakHold& clip2;

    // The input after the input delay, once per sample.
    void FeedInput(int channelMode, double left, double right) noexcept;
    // The output after the output gain, once per sample.
    void FeedOutput(int channelMode, double left, double right) noexcept;

    // The same for n samples at once (the meters publish their values at the end).
    void FeedInputBlock(int channelMode, const double* left, const double* right, int n) noexcept;
    void FeedOutputBlock(int channelMode, const double* left, const double* right, int n) noexcept;
    // FeedInputBlock and FeedOutputBlock of the same block in one pass.
    void FeedBlock(int channelMode, const double* inLeft, const double* inRight, const double* outLeft,
                   const double* outRight, int n) noexcept;

    // A clip hold: lit at once, held for 3 seconds, then fading (20 dB in 0.1 s).
    static void SetupClipHold(PeakHold& hold, double fs) noexcept;
};
