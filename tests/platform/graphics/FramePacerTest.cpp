// The editor's paints leave the host's user-interface thread at least as much time as they take.

#include "platform/graphics/FramePacer.h"

#include <gtest/gtest.h>

using iplug::igraphics::FramePacer;
using namespace std::chrono_literals;

// Checks that FramePacer refuses a new paint until the time since the last paint ended is at least
// as long as that paint lasted. A paint that starts at t0 and lasts d therefore allows the next
// one from t0 + 2d. For example, a 28 ms paint blocks the 32 and 48 ms ticks and allows the one at
// 64 ms.
TEST(FramePacer, APaintKeepsTheNextOffForAsLongAsItTook) {
    const FramePacer::Clock::time_point t0{};
    const struct {
        const char* what;
        FramePacer::Clock::duration took, askedAfterStart;
        bool may;
    } cases[] = {
        {"a 5 ms paint, the next 16 ms timer tick", 5ms, 16ms, true},
        {"a 5 ms paint, just before twice its time", 5ms, 9ms, false},
        {"a 5 ms paint, at twice its time", 5ms, 10ms, true},
        {"a 28 ms paint, the next tick at 32 ms", 28ms, 32ms, false},
        {"a 28 ms paint, the tick at 48 ms", 28ms, 48ms, false},
        {"a 28 ms paint, the tick at 64 ms", 28ms, 64ms, true},
        {"a paint that took no time", 0ms, 0ms, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh pacer for each case, so the first MayPaint sees no earlier paint.
        FramePacer pacer;
        EXPECT_TRUE(pacer.MayPaint(t0)); // nothing painted yet
        pacer.Painted(t0, t0 + c.took);
        EXPECT_EQ(pacer.MayPaint(t0 + c.askedAfterStart), c.may);
    }
}
