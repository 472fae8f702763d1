#include "core/dsp/LevelMeter.h"
#include "core/dsp/LoudnessMatcher.h"
#include "core/dsp/MainMeterFeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// The audio thread measures while the editor reads the read-outs, asks for
// meter resets and freezes the matcher's gain, as the editor does without the lock.
TEST(MeterThreads, EditorReadsAndResetsWhileTheAudioThreadMeasures) {
    LevelMeter m1, m2;
    PeakHold clip1, clip2;
    m1.SetMode(LevelMeter::kRms, 48000.0);
    m2.SetMode(LevelMeter::kEbuMomentary, 48000.0);
    MainMeters::SetupClipHold(clip1, 48000.0);
    MainMeters::SetupClipHold(clip2, 48000.0);
    MainMeters meters{m1, m2, clip1, clip2};
    LoudnessMatcher matcher;
    matcher.Setup(LoudnessMatcher::kFast, 0, 48000.0, 12.0);

    std::atomic<bool> running{true};
    std::thread audio([&] {
        long i = 0;
        // Goes on for a while after the last reset request, so that the readings rebuild
        // whatever the scheduling.
        long after = 0;
        while (running.load(std::memory_order_relaxed) || i < 20000 || after++ < 2000) {
            const double x = 1.2 * std::sin(0.05 * static_cast<double>(i));
            meters.FeedInput(MainMeters::kInOut, x, -x);
            meters.FeedOutput(MainMeters::kInOut, 0.5 * x, 0.5 * x);
            matcher.Process(x, x, 0.5 * x, 0.5 * x, true);
            ++i;
        }
    });
    double seen = 0.0;
    for (int k = 0; k < 2000; ++k) {
        seen += m1.Reading() * m1.DisplayGain() + m2.HeldReading().HeldValue() + clip1.Envelope();
        seen += matcher.MatchingGainDb() + matcher.FixedGainDb();
        if (k % 100 == 0) {
            m1.RequestReset();
            m2.RequestReset();
        }
        if (k == 1500) matcher.SetFixedGainDb(matcher.MatchingGainDb());
    }
    running.store(false);
    audio.join();
    EXPECT_TRUE(std::isfinite(seen));
    EXPECT_GT(m1.Reading(), 0.0);
    EXPECT_NEAR(matcher.MatchingGainDb(), 20.0 * std::log10(2.0), 0.5);
}
