// The spectrum display's construction: defaults, range tables and the band link.
#include "spectrum/IVSpectrumControlExt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace iplug::igraphics;

namespace {

// Builds each display with the same rect, sample rate 48000 and 4096 bins; only the band link
// pointer varies, so the construction tests can compare a display with a link against one without.
std::unique_ptr<IVSpectrumControlExt> MakeDisplay(const SpectrumBandLink* link = nullptr) {
    return std::make_unique<IVSpectrumControlExt>(1, IRECT(92, 84, 1266, 428), std::vector<int>{118, 117, 159, 119, 123},
                                                  nullptr, nullptr, nullptr, link, nullptr, "IVSpectrumControlQV1",
                                                  IVStyle{}, true, false, 48000.f, 4096);
}

} // namespace

// The plot rect is the control's rect moved in by 4 on every side (92 to 96, 84 to 88, 1266 to
// 1262, 428 to 424). The frequency view runs from 10 Hz up to half the 48000 rate, and the
// magnitude and EQ views span -144 to 12 dB and -84 to 60 dB.
TEST(SpectrumDisplayConstruction, DefaultViewsAreTheFullRanges) {
    auto d = MakeDisplay();
    EXPECT_NEAR(d->FrequencyAxisView().viewLow, 10.f, 1e-3);
    EXPECT_NEAR(d->FrequencyAxisView().viewHigh, 24000.f, 0.1);
    EXPECT_NEAR(d->FrequencyAxisView().viewHighLog, std::log10(24000.f), 1e-6);
    EXPECT_NEAR(d->MagnitudeAxisView().viewLow, -144.f, 1e-4);
    EXPECT_NEAR(d->MagnitudeAxisView().viewHigh, 12.f, 1e-4);
    EXPECT_NEAR(d->EqAxisView().viewLow, -84.f, 1e-4);
    EXPECT_NEAR(d->EqAxisView().viewHigh, 60.f, 1e-4);
    EXPECT_NEAR(d->Percents().eqOffset, 41.6667f, 1e-3);
    EXPECT_EQ(d->PlotRect(), IRECT(96, 88, 1262, 424));
    EXPECT_EQ(d->ChannelFillColor(0), IColor(127, 0, 0, 0));
    EXPECT_EQ(d->EqCurveColor(0), IColor(255, 245, 186, 43));
    EXPECT_EQ(d->Analyzer().Bins(), 4096);
    EXPECT_EQ(d->Analyzer().SampleRate(), 48000.f);
    // No frame has been sent yet, so the stored frame's rate still reads -1.
    EXPECT_EQ(d->LastFrame().sampleRate, -1.f);
    EXPECT_TRUE(d->Settings().grid);
    EXPECT_FALSE(d->Settings().drawBackground);
    EXPECT_EQ(d->Settings().curveStyle, 1);
    EXPECT_EQ(d->ReleaseTime(), 80.f);
}

// With a null link the integer fields read -1, active is false and handleRects is null; code that
// reads BandLink() without checking HasBandLink() sees these values.
TEST(SpectrumDisplayConstruction, WithoutBandLinkTheBandIntegersStayUnset) {
    auto d = MakeDisplay();
    EXPECT_FALSE(d->HasBandLink());
    EXPECT_EQ(d->BandLink().notifyMessage, -1);
    EXPECT_EQ(d->BandLink().bandCount, -1);
    EXPECT_EQ(d->BandLink().currentBand, -1);
    EXPECT_FALSE(d->BandLink().active);
    EXPECT_EQ(d->BandLink().handleRects, nullptr);
}

TEST(SpectrumDisplayConstruction, BandLinkIsCopied) {
    std::array<SharedValue<int>, 8> active{};
    std::array<std::array<float, 4>, 8> rects{};
    SpectrumBandLink link;
    link.notifyMessage = 181;
    link.typeParam = 14;
    link.channelParam = 15;
    link.modeParam = 13;
    link.currentBand = 3;
    link.bandCount = 8;
    link.active = {active.data()};
    link.handleRects = rects.data();
    auto d = MakeDisplay(&link);
    // Changing the caller's struct after construction leaves the display at band 3, so the link is
    // held by value; the gesture state takes the same notify message, and slopeParam, never set
    // here, reads -1.
    link.currentBand = 5; // the display keeps its copy
    EXPECT_TRUE(d->HasBandLink());
    EXPECT_EQ(d->BandLink().currentBand, 3);
    EXPECT_EQ(d->BandLink().notifyMessage, 181);
    EXPECT_EQ(d->Gesture().notifyMessage, 181);
    EXPECT_EQ(d->BandLink().slopeParam, -1);
    // The pointers are kept as given: active and handleRects still point into the caller's arrays,
    // so those arrays must live at least as long as the display.
    EXPECT_EQ(&d->BandLink().active[2], &active[2]);
    EXPECT_EQ(d->BandLink().handleRects, rects.data());
}

// The lookups below rely on this order: index 0 is the piano keys, 3 the octaves and 4 the vocal
// set.
TEST(SpectrumDisplayConstruction, FourteenRangeSetsInOrder) {
    auto d = MakeDisplay();
    const std::vector<std::pair<std::string, size_t>> expected = {
        {"PianoKeys", 108}, {"General 1", 8},   {"General 2", 9},       {"Octaves", 9},     {"Vocal", 6},
        {"Bass Guitar", 6}, {"Electric Guitar", 5}, {"Acoustic Guitar", 5}, {"Piano", 7},   {"Strings", 5},
        {"Drums:Bass", 5},  {"Drums:Snare", 5}, {"Drums:Tom", 4},       {"Drums:HiHat Cymbals", 3}};
    ASSERT_EQ(d->RangeSets().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(d->RangeSets()[i]->name, expected[i].first);
        EXPECT_EQ(d->RangeSets()[i]->ranges.size(), expected[i].second) << expected[i].first;
    }
    const FrequencyRange& vocalMud = *d->RangeSets()[4]->ranges[1];
    EXPECT_EQ(vocalMud.name, "MUD");
    EXPECT_EQ(vocalMud.shortName, "MU");
    EXPECT_EQ(vocalMud.low, 200.0);
    EXPECT_EQ(vocalMud.high, 500.0);
    EXPECT_FALSE(vocalMud.isKey);
    // The first octave starts at 16.35 Hz, the same value as the C0 centre in the piano chart.
    EXPECT_EQ(d->RangeSets()[3]->ranges[0]->low, 16.35);
}

TEST(SpectrumDisplayConstruction, PianoKeysMatchTheChart) {
    auto d = MakeDisplay();
    const auto& keys = d->RangeSets()[0]->ranges;
    struct Row {
        const char* name;
        double centre, low, high, drawLow, drawHigh;
        bool black;
    };
    const Row rows[] = {
        {"C0", 16.35, 15.88, 16.83, 15.88, 17.54, false},
        {"C#0/Db0", 17.32, 16.83, 17.83, 16.69, 18.43, true},
        {"A0", 27.5, 26.72, 28.31, 26.06, 28.77, false},
        {"C#4/Db4", 277.18, 269.29, 285.3, 267.08, 294.88, true},
        {"A4", 440, 427.47, 452.89, 417.03, 460.44, false},
        {"E5", 659.25, 640.48, 678.58, 619.69, 684.19, false},
        {"C8", 4186.01, 4066.84, 4308.67, 4066.84, 4490.16, false},
        {"A#8/Bb8", 7458.62, 7246.29, 7677.17, 7011.02, 7740.79, true},
        {"B8", 7902.13, 7677.17, 8133.68, 7366.87, 8133.68, false},
    };
    // Rows are found by name rather than by index, so this check does not depend on how the keys
    // are ordered.
    for (const Row& row : rows) {
        auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k->name == row.name; });
        ASSERT_NE(it, keys.end()) << row.name;
        const FrequencyRange& k = **it;
        // The chart's values exactly.
        EXPECT_EQ(k.centre, row.centre) << row.name;
        EXPECT_EQ(k.low, row.low) << row.name;
        EXPECT_EQ(k.high, row.high) << row.name;
        EXPECT_EQ(k.drawLow, row.drawLow) << row.name;
        EXPECT_EQ(k.drawHigh, row.drawHigh) << row.name;
        EXPECT_EQ(k.black, row.black) << row.name;
        EXPECT_TRUE(k.isKey);
        EXPECT_TRUE(k.shortName.empty());
    }
    // Each octave holds its seven white keys first, then its five black keys: index 6 is B0, index
    // 7 is C#0/Db0, and the last entry is the last black key of octave 8. Index 12 x 8 + 1 = 97 is
    // the second white key of octave 8.
    EXPECT_EQ(keys[6]->name, "B0");
    EXPECT_EQ(keys[7]->name, "C#0/Db0");
    EXPECT_EQ(keys.back()->name, "A#8/Bb8");
    EXPECT_EQ(keys[12 * 8 + 1]->centre, 4698.63); // D8
    EXPECT_EQ(keys[12 * 5 + 2]->centre, 659.25);  // E5

    // Every key: two decimals, its edges half a semitone from its centre, shared with the next key
    // up, and each value within a hundredth and a half of equal temperament (the chart's rounding
    // carried into the edges, and their own).
    const int kWhiteSemitone[7] = {0, 2, 4, 5, 7, 9, 11}, kBlackSemitone[5] = {1, 3, 6, 8, 10};
    // Rebuilds the keys in semitone order from the white and black tables. For example keys[12 x 4
    // + 7], the first black key of octave 4, goes to semitone 48 + 1 = 49.
    std::vector<const FrequencyRange*> bySemitone(108);
    for (int octave = 0; octave <= 8; ++octave) {
        for (int j = 0; j < 7; ++j) bySemitone[12 * octave + kWhiteSemitone[j]] = keys[12 * octave + j].get();
        for (int j = 0; j < 5; ++j) bySemitone[12 * octave + kBlackSemitone[j]] = keys[12 * octave + 7 + j].get();
    }
    for (int n = 0; n < 108; ++n) {
        const FrequencyRange& k = *bySemitone[n];
        // Semitone 57 (octave 4, semitone 9) is A4 at 440 Hz; n = 0 gives about 16.3516 Hz for C0.
        const double centre = 440.0 * std::pow(2.0, (n - 57) / 12.0);
        // This is the lower edge of the C in n's octave, half a semitone below it; for C0 it is
        // about 15.886 Hz. The drawn span of every key must lie within one octave from there.
        const double edgeOfC = 440.0 * std::pow(2.0, (12 * (n / 12) - 57) / 12.0) * std::pow(2.0, -1.0 / 24.0);
        EXPECT_NEAR(k.centre, centre, 0.015) << k.name;
        EXPECT_NEAR(k.low, centre * std::pow(2.0, -1.0 / 24.0), 0.015) << k.name;
        EXPECT_NEAR(k.high, centre * std::pow(2.0, 1.0 / 24.0), 0.015) << k.name;
        EXPECT_LT(k.drawLow, k.drawHigh) << k.name;
        EXPECT_GE(k.drawLow, edgeOfC - 0.015) << k.name;
        EXPECT_LE(k.drawHigh, 2.0 * edgeOfC + 0.015) << k.name;
        for (double v : {k.centre, k.low, k.high, k.drawLow, k.drawHigh})
            EXPECT_EQ(std::round(v * 100.0) / 100.0, v) << k.name;
        if (n + 1 < 108) {
            // Adjacent keys share their edge exactly, so the keys leave no gap and do not overlap;
            // for example C0's high of 16.83 is C#0's low.
            EXPECT_EQ(k.high, bySemitone[n + 1]->low) << k.name;
        }
    }
}
