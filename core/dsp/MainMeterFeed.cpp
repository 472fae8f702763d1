#include "core/dsp/MainMeterFeed.h"

#include <cmath>

namespace {

void Measure(LevelMeter& meter, PeakHold& clip, double a, double b, int select) noexcept {
    meter.Process(a, b, select);
    const double shown = meter.Reading() * meter.DisplayGain();
    meter.HeldReading().Process(shown);
    clip.Process(shown > 1.0 ? 1.0 : 0.0);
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
    default:
        break;
    }
}

void MainMeters::FeedOutput(int channelMode, double left, double right) noexcept {
    switch (channelMode) {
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

void MainMeters::SetupClipHold(PeakHold& hold, double fs) noexcept {
    hold.SetTiming(0.0, std::pow(10.0, -1.0 / (0.1 * fs)), static_cast<int>(3.0 * fs));
}
