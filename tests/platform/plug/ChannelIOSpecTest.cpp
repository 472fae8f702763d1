/*
 * Checks that ParseChannelIOSpec reads space-separated configurations, each inputs-dash-outputs
 * with dot-separated per-bus channel counts, into IOConfig lists, and that anything malformed
 * yields no result.
 */
#include "platform/plug/ChannelIOSpec.h"

#include <gtest/gtest.h>

using iplug::IOConfig;
using iplug::ParseChannelIOSpec;

TEST(ChannelIOSpec, ParsesTheFormatsConfigurations) {
    auto vst3 = ParseChannelIOSpec("1.1-1 1.2-1 2.2-2");
    ASSERT_TRUE(vst3);
    ASSERT_EQ(vst3->size(), 3u);
    EXPECT_EQ((*vst3)[0], (IOConfig{{1, 1}, {1}}));
    EXPECT_EQ((*vst3)[1], (IOConfig{{1, 2}, {1}}));
    EXPECT_EQ((*vst3)[2], (IOConfig{{2, 2}, {2}}));
    // Input channels are summed over a configuration's buses: 1+1, 1+2 and 2+2 give 2, 3 and 4, so
    // the maximum is 4.
    EXPECT_EQ(iplug::MaxNChannels(*vst3, iplug::kInput), 4);
    EXPECT_EQ(iplug::MaxNChannels(*vst3, iplug::kOutput), 2);
    EXPECT_EQ(iplug::MaxNBuses(*vst3, iplug::kInput), 2);
    EXPECT_EQ((*vst3)[1].NChansOnBus(iplug::kInput, 1), 2);
    // The 1.2 configuration has only buses 0 and 1, so bus 2 reports 0 channels.
    EXPECT_EQ((*vst3)[1].NChansOnBus(iplug::kInput, 2), 0);

    auto aax = ParseChannelIOSpec("1.1-1 2.1-2");
    ASSERT_TRUE(aax);
    EXPECT_EQ(iplug::MaxNChannels(*aax, iplug::kInput), 3);

    auto plain = ParseChannelIOSpec("  2-2  ");
    ASSERT_TRUE(plain);
    EXPECT_EQ((*plain)[0], (IOConfig{{2}, {2}}));
}

TEST(ChannelIOSpec, RejectsMalformedTexts) {
    // Besides broken syntax, 0 and 65 channels are refused.
    for (const char* text : {"", "   ", "2", "2-", "-2", "2--2", "2-2-2", "1..1-1", "a-1", "1.1-1 x", "0-2",
                             "65-1", "1.-1", "2- 2", "1,1-1"})
        EXPECT_FALSE(ParseChannelIOSpec(text)) << '"' << text << '"';
}
