#include "core/dsp/PeakHold.h"

#include <gtest/gtest.h>

TEST(PeakHold, HoldsPeakForHoldLengthThenDropsAtOnce) {
    PeakHold h;
    h.SetTiming(0.0, 0.0, 10);
    h.Clear();
    EXPECT_DOUBLE_EQ(h.Process(-0.8), 0.8);
    EXPECT_EQ(h.CurrentState(), PeakHold::kHolding);
    // Ten more samples below the peak: still held.
    for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(h.Process(0.2), 0.8) << i;
    // The eleventh exceeds the hold length: released to the current value.
    EXPECT_DOUBLE_EQ(h.Process(0.2), 0.2);
    EXPECT_EQ(h.CurrentState(), PeakHold::kReleasing);
    EXPECT_DOUBLE_EQ(h.Process(0.1), 0.1);
    EXPECT_DOUBLE_EQ(h.Maximum(), 0.8);
}

TEST(PeakHold, ReleaseAndAttackCoefficientsAndFloor) {
    PeakHold h;
    h.SetTiming(0.5, 0.5, 0);
    h.Clear();
    EXPECT_DOUBLE_EQ(h.Process(1.0), 0.5); // (0 - 1)*0.5 + 1
    EXPECT_DOUBLE_EQ(h.Process(1.0), 0.75);
    EXPECT_DOUBLE_EQ(h.Process(0.0), 0.375); // counter 1 > 0: releasing
    EXPECT_DOUBLE_EQ(h.Process(0.0), 0.1875);
    for (int i = 0; i < 40; ++i) h.Process(0.0);
    EXPECT_EQ(h.Envelope(), 0.0); // below 1e-8 snaps to 0
}

TEST(PeakHold, IdleStateDoesNotMove) {
    PeakHold h;
    h.SetTiming(0.0, 0.9, 0);
    h.Clear();
    EXPECT_EQ(h.Process(0.0), 0.0);
    EXPECT_EQ(h.CurrentState(), PeakHold::kIdle);
}

TEST(PeakHold, InvertedHoldsDeepestReduction) {
    PeakHold h;
    h.SetTiming(0.0, 0.0, 3);
    h.SetInverted(true);
    h.Clear();
    EXPECT_DOUBLE_EQ(h.Process(0.5), 0.5); // depth 0.5
    EXPECT_DOUBLE_EQ(h.Process(0.9), 0.5); // shallower: held
    EXPECT_DOUBLE_EQ(h.HeldValue(), 0.5);
    EXPECT_DOUBLE_EQ(h.Envelope(), 0.5);
    EXPECT_DOUBLE_EQ(h.Process(2.0), 0.5); // above 1 counts as no reduction
    EXPECT_DOUBLE_EQ(h.Process(1.0), 0.5);
    EXPECT_DOUBLE_EQ(h.Process(1.0), 1.0); // hold over: back to no reduction
    EXPECT_DOUBLE_EQ(h.Maximum(), 0.5);
    h.Clear();
    EXPECT_EQ(h.Envelope(), 0.0);
    EXPECT_EQ(h.Maximum(), 0.0);
    EXPECT_EQ(h.CurrentState(), PeakHold::kIdle);
}
