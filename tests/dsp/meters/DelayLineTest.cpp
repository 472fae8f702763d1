/*
 * Checks the delay line through its calls: Allocate takes a capacity and a starting length, each
 * output is the input from that many calls earlier with zeros before it, SetLength clamps into 0
 * to capacity, and a zero capacity becomes one slot.
 */
#include "core/dsp/DelayLine.h"

#include <gtest/gtest.h>

TEST(DelayLine, DelaysByItsLength) {
    DelayLine d;
    d.Allocate(16, 3);
    std::vector<double> out;
    // With length 3, input i comes out on call i + 3.
    for (int i = 1; i <= 8; ++i) out.push_back(d.Process(i));
    EXPECT_EQ(out, (std::vector<double>{0, 0, 0, 1, 2, 3, 4, 5}));
}

TEST(DelayLine, LengthZeroPassesThroughAndLengthIsCapped) {
    DelayLine d;
    d.Allocate(4);
    EXPECT_EQ(d.Process(7.5), 7.5);
    d.SetLength(10);
    EXPECT_EQ(d.Length(), 4);
    d.SetLength(-2);
    EXPECT_EQ(d.Length(), 0);
    DelayLine empty;
    empty.Allocate(0, 5);
    EXPECT_EQ(empty.Capacity(), 1);
    EXPECT_EQ(empty.Length(), 1);
}

TEST(DelayLine, ShorteningBelowThePositionStaysInside) {
    DelayLine d;
    d.Allocate(10, 10);
    for (int i = 0; i < 7; ++i) d.Process(i);
    d.SetLength(3);
    for (int i = 0; i < 20; ++i) {
        d.Process(100 + i);
        ASSERT_LT(d.Position(), 3);
    }
    // From then on it is an ordinary delay of 3.
    EXPECT_EQ(d.Process(1.0), 117.0);
}
