#include "core/dsp/LevelMeter.h"
#include "core/dsp/MainMeterFeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// The audio thread feeds the main meters a block at a time (both meters side by side) while the
// editor reads the readings, held readings and clip holds and asks for resets.
TEST(MeterThreads, EditorReadsAndResetsWhileBlocksAreMeasured) {
    LevelMeter m1, m2;
    PeakHold clip1, clip2;
    m1.SetMode(LevelMeter::kVu, 48000.0);
    m2.SetMode(LevelMeter::kEbuShortTerm, 48000.0);
    MainMeters::SetupClipHold(clip1, 48000.0);
    MainMeters::SetupClipHold(clip2, 48000.0);
    MainMeters meters{m1, m2, clip1, clip2};

    std::vector<double> left(256), right(256);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = 1.2 * std::sin(0.05 * static_cast<double>(i));
        right[i] = -0.5 * left[i];
    }
    std::atomic<bool> running{true};
    std::thread audio([&] {
        int blocks = 0;
        // Goes on for a few blocks after the last reset request, so that the readings rebuild
        // whatever the scheduling.
        int after = 0;
        while (running.load(std::memory_order_relaxed) || blocks < 100 || after++ < 10) {
            meters.FeedBlock(blocks % 2 == 0 ? MainMeters::kInOut : MainMeters::kInMidSide, left.data(),
                             right.data(), right.data(), left.data(), static_cast<int>(left.size()));
            ++blocks;
        }
    });
    double seen = 0.0;
    for (int k = 0; k < 2000; ++k) {
        seen += m1.Reading() * m1.DisplayGain() + m2.HeldReading().HeldValue() + m1.HeldReading().Maximum();
        seen += clip1.Envelope() + clip2.HeldValue() + static_cast<double>(clip2.CurrentState());
        if (k % 100 == 0) {
            m1.RequestReset();
            m2.RequestReset();
        }
    }
    running.store(false);
    audio.join();
    EXPECT_TRUE(std::isfinite(seen));
    EXPECT_GT(m1.Reading(), 0.0);
    EXPECT_GT(clip1.Maximum(), 0.0);
}
