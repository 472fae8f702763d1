/*
 * Routes the host's input and output samples into the two main meters and their clip holds by
 * channel mode, one sample at a time or one block at a time. A mode measures left and right
 * together, splits them over the two meters, or forms mid = (L + R) / 2 and side = (L - R) / 2
 * with mid on meter 1 and side on meter 2. In kInOut meter 1 takes the input and meter 2 the
 * output; every other mode uses one side only, and the feed of the other side does nothing.
 */
#include "core/dsp/MainMeterFeed.h"

#include <algorithm>
#include <cmath>

namespace {

// The meter processes the pair first, so the displayed level (reading times display gain) is its
// value after this sample. That level feeds the meter's held reading, and the clip hold gets 1
// above 1.0 and 0 otherwise. For example, a reading of 0.9 with a gain of 1.2 shows 1.08 and
// lights the clip.
void Measure(LevelMeter& meter, PeakHold& clip, double a, double b, int select) noexcept {
    meter.Process(a, b, select);
    const double shown = meter.Reading() * meter.DisplayGain();
    meter.HeldReading().Process(shown);
    clip.Process(shown > 1.0 ? 1.0 : 0.0);
}

// Mid and side of left and right, a stack-sized piece at a time, into both meters.
void MeasureMidSide(MainMeters& m, const double* left, const double* right, int n) noexcept {
    // Pieces of 256 keep mid and side on the stack: n = 600 runs as 256, 256 and 88, and n <= 0
    // runs nothing.
    constexpr int kPiece = 256;
    double mid[kPiece];
    double side[kPiece];
    for (int done = 0; done < n; done += kPiece) {
        const int count = std::min(kPiece, n - done);
        for (int i = 0; i < count; ++i) {
            mid[i] = (left[done + i] + right[done + i]) / 2.0;
            side[i] = (left[done + i] - right[done + i]) / 2.0;
        }
        LevelMeter::ProcessBlockPair(m.meter1, mid, side, LevelMeter::kMid, m.clip1, m.meter2, mid, side,
                                     LevelMeter::kSide, m.clip2, count);
    }
}

} // namespace

void MainMeters::FeedInput(int channelMode, double left, double right) noexcept {
    switch (channelMode) {
    case kInOut:
        Measure(meter1, clip1, left, right, LevelMeter::kBoth);
        break;
    case kInLeftRight:
        Measure(meter1, clip1, left, right, LevelMeter::kLeft);
        Measure(meter2, clip2, left, right, LevelMeter::kRight);
        break;
    case kInMidSide: {
        const double mid = (left + right) / 2.0;
        const double side = (left - right) / 2.0;
        Measure(meter1, clip1, mid, side, LevelMeter::kMid);
        Measure(meter2, clip2, mid, side, LevelMeter::kSide);
        break;
    }
    // kOutLeftRight, kOutMidSide, kOff and unknown values leave the meters untouched on the input
    // side.
    default:
        break;
    }
}

void MainMeters::FeedOutput(int channelMode, double left, double right) noexcept {
    switch (channelMode) {
    // In kInOut the output goes to meter 2, as the input goes to meter 1.
    case kInOut:
        Measure(meter2, clip2, left, right, LevelMeter::kBoth);
        break;
    case kOutLeftRight:
        Measure(meter1, clip1, left, right, LevelMeter::kLeft);
        Measure(meter2, clip2, left, right, LevelMeter::kRight);
        break;
    case kOutMidSide: {
        const double mid = (left + right) / 2.0;
        const double side = (left - right) / 2.0;
        Measure(meter1, clip1, mid, side, LevelMeter::kMid);
        Measure(meter2, clip2, mid, side, LevelMeter::kSide);
        break;
    }
    default:
        break;
    }
}

// Each meter runs with its own holds, so a whole block for meter 1 and then one for meter 2 (or
// the two interleaved) gives what alternating sample by sample gives.
void MainMeters::FeedInputBlock(int channelMode, const double* left, const double* right, int n) noexcept {
    switch (channelMode) {
    case kInOut:
        meter1.ProcessBlock(left, right, n, LevelMeter::kBoth, clip1);
        break;
    case kInLeftRight:
        LevelMeter::ProcessBlockPair(meter1, left, right, LevelMeter::kLeft, clip1, meter2, left, right,
                                     LevelMeter::kRight, clip2, n);
        break;
    case kInMidSide:
        MeasureMidSide(*this, left, right, n);
        break;
    default:
        break;
    }
}

void MainMeters::FeedOutputBlock(int channelMode, const double* left, const double* right, int n) noexcept {
    switch (channelMode) {
    case kInOut:
        meter2.ProcessBlock(left, right, n, LevelMeter::kBoth, clip2);
        break;
    case kOutLeftRight:
        LevelMeter::ProcessBlockPair(meter1, left, right, LevelMeter::kLeft, clip1, meter2, left, right,
                                     LevelMeter::kRight, clip2, n);
        break;
    case kOutMidSide:
        MeasureMidSide(*this, left, right, n);
        break;
    default:
        break;
    }
}

void MainMeters::FeedBlock(int channelMode, const double* inLeft, const double* inRight,
                           const double* outLeft, const double* outRight, int n) noexcept {
    switch (channelMode) {
    case kInOut:
        // kInOut steps both meters in one pass, meter 1 on the input and meter 2 on the output.
        LevelMeter::ProcessBlockPair(meter1, inLeft, inRight, LevelMeter::kBoth, clip1, meter2, outLeft,
                                     outRight, LevelMeter::kBoth, clip2, n);
        break;
    case kInLeftRight:
    case kInMidSide:
        FeedInputBlock(channelMode, inLeft, inRight, n);
        break;
    // The output modes and kOff go here, and FeedOutputBlock's default then ignores kOff and
    // unknown modes.
    default:
        FeedOutputBlock(channelMode, outLeft, outRight, n);
        break;
    }
}

void MainMeters::SetupClipHold(PeakHold& hold, double fs) noexcept {
    // Attack 0 makes the envelope jump straight to the input. The release coefficient raised to
    // the power 0.1 fs is 0.1: at 48000 Hz it is 10^(-1/4800), about 0.99952, so 4800 samples of
    // silence take a lit clip from 1 to 0.1, 20 dB down. The hold lasts trunc(3 fs) = 144000
    // samples.
    hold.SetTiming(0.0, std::pow(10.0, -1.0 / (0.1 * fs)), static_cast<int>(3.0 * fs));
}
