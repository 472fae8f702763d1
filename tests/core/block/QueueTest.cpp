/*
 * Checks the analyser frame queue: the raw bytes of a freshly built frame, and a ring of four
 * slots that refuses pushes when full, hands frames back in order through a scratch frame, wraps
 * around, and can be emptied at once.
 */
#include "core/AnalyserFrameQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

TEST(SpectrumDataFrame, InitialBytes) {
    const SpectrumDataFrame f;
    unsigned char bytes[sizeof f];
    // Fields are read from a byte copy at fixed offsets, so the check binds the layout, not the
    // member names.
    std::memcpy(bytes, &f, sizeof f);
    int32_t v;
    std::memcpy(&v, bytes + 0, 4);
    EXPECT_EQ(v, -1);
    std::memcpy(&v, bytes + 4, 4);
    EXPECT_EQ(v, 3);
    std::memcpy(&v, bytes + 12300, 4);
    EXPECT_EQ(v, -1);
    std::memcpy(&v, bytes + 12304, 4);
    EXPECT_EQ(v, -1);
    float r;
    std::memcpy(&r, bytes + 12308, 4);
    EXPECT_EQ(r, -1.0f);
    EXPECT_EQ(bytes[12312], 0);
    std::memcpy(&v, bytes + 12316, 4);
    EXPECT_EQ(v, -1);
}

TEST(SpectrumDataQueue, HoldsFourFramesInOrder) {
    auto q = std::make_unique<SpectrumDataQueue>();
    SpectrumDataFrame f;
    for (int k = 0; k < 6; ++k) {
        f.samples[0][0] = static_cast<float>(k);
        // Pushes for k = 4 and 5 find all four slots full and return false.
        EXPECT_EQ(q->Push(f), k < 4) << k;
    }
    EXPECT_EQ(q->Size(), 4);
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(q->TakeFrame());
        EXPECT_EQ(q->ScratchFrame().samples[0][0], static_cast<float>(k));
    }
    EXPECT_FALSE(q->TakeFrame());
    // Around the ring several times.
    for (int k = 0; k < 12; ++k) {
        f.samples[0][0] = static_cast<float>(100 + k);
        ASSERT_TRUE(q->Push(f));
        ASSERT_TRUE(q->TakeFrame());
        EXPECT_EQ(q->ScratchFrame().samples[0][0], static_cast<float>(100 + k));
    }
    // Each round of 12 pushes one frame and takes it again, so the read and write slots end up
    // level.
    EXPECT_EQ(q->ReadSlot(), q->WriteSlot());
    q->Push(f);
    q->Push(f);
    // Two frames are queued and then dropped together.
    q->DiscardAll();
    EXPECT_TRUE(q->Empty());
    EXPECT_FALSE(q->TakeFrame());
}
