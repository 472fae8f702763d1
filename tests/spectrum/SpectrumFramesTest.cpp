// Analyser frames reaching the display, and the display settings taken from the parameter mirror.
#include "DisplayFixture.h"

#include "core/VelqarSettings.h"
#include "spectrum/SpectrumDisplaySettings.h"

#include <cmath>

using namespace velqar::test;

namespace {

struct FramesTest : DisplayFixture {
    SpectrumDataFrame frame;

    // Every channel gets a sine with its own amplitude (0.1, 0.2 and 0.3). Sample 0 of each sine
    // is zero, but sample 10 (sin 0.5) is not.
    FramesTest() {
        frame.Complete(48000.0);
        frame.controlTag = 6;
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < SpectrumDataFrame::kSamples; ++i)
                frame.samples[c][i] = static_cast<float>(c + 1) * 0.1f * std::sin(0.05f * static_cast<float>(i));
    }
    // The defaults are tag 0 and the full size of a frame. The tests pass other tags and sizes to
    // check which messages the display drops.
    void Send(int tag = 0, int size = static_cast<int>(sizeof(SpectrumDataFrame))) {
        d->OnMsgFromDelegate(tag, size, &frame);
    }
    // The block the last frame filled (the ring has advanced by one since).
    const float* Newest(int c) const {
        const auto& a = d->Analyzer();
        return a.WindowBlock(a.Blocks() - 2, c);
    }
    // A channel counts as fed when sample 10 of its newest block is non-zero. A block with nothing
    // written to it holds zeros, as the resolution test checks.
    bool Fed(int c) const { return Newest(c)[10] != 0.f; }
};

} // namespace

// A frame whose rate is -1 is neither stored nor analysed: the stored rate stays -1 and no
// spectrum is flagged.
TEST_F(FramesTest, TheFirstFrameWithoutARateIsNotAnalysed) {
    d->Settings().showChannel = {true, true, true};
    frame.sampleRate = -1.f;
    Send();
    EXPECT_EQ(d->LastFrame().sampleRate, -1.f);
    EXPECT_FALSE(d->Analyzer().NewSpectrum());
    EXPECT_FALSE(Fed(0));
}

TEST_F(FramesTest, IgnoredMessages) {
    d->Settings().showChannel = {true, true, true};
    // A message with a non-zero tag is dropped, and so is any message that arrives while the
    // display is disabled.
    Send(1);
    EXPECT_FALSE(d->Analyzer().NewSpectrum());
    d->SetDisabled(true);
    Send();
    EXPECT_FALSE(d->Analyzer().NewSpectrum());
    d->SetDisabled(false);
    // A short message neither replaces the frame nor analyses the old one again.
    Send();
    ASSERT_TRUE(d->Analyzer().NewSpectrum());
    // The flag is cleared first so that the short message below can be seen to raise no new
    // spectrum.
    d->Analyzer().ClearNewSpectrum();
    const float before = Newest(0)[10];
    frame.samples[0][10] = 0.5f;
    // 100 bytes is less than a whole frame, so the changed sample never reaches the analyser and
    // the newest block keeps its old value.
    Send(0, 100);
    EXPECT_FALSE(d->Analyzer().NewSpectrum());
    EXPECT_EQ(Newest(0)[10], before);
}

TEST_F(FramesTest, TheFrameRateBecomesTheAnalysersRate) {
    d->Settings().showChannel = {false, false, true};
    frame.sampleRate = 96000.f;
    Send();
    EXPECT_EQ(d->SampleRate(), 96000.f);
    EXPECT_EQ(d->Analyzer().SampleRate(), 96000.f);
    EXPECT_TRUE(d->Analyzer().NewSpectrum());
}

TEST_F(FramesTest, ChannelFeedTable) {
    struct Case {
        std::array<bool, 3> shown;
        bool delta;
        std::array<bool, 3> fed;
    };
    // Showing the delta feeds all three channels even when none is shown. Otherwise exactly the
    // shown channels are fed.
    const Case cases[] = {
        {{false, false, false}, false, {false, false, false}},
        {{true, false, false}, false, {true, false, false}},
        {{false, true, false}, false, {false, true, false}},
        {{false, false, true}, false, {false, false, true}},
        {{false, false, false}, true, {true, true, true}},
    };
    for (const Case& c : cases) {
        Build(1.f, true);
        d->Settings().showChannel = c.shown;
        d->Settings().showDelta = c.delta;
        // Changing showChannel or showDelta alone does not reach the analyser. This call applies
        // them before the frame is sent.
        d->SelectAnalyzerChannels();
        Send();
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(Fed(ch), c.fed[static_cast<size_t>(ch)]) << "channel " << ch;
        // Channel 1 is analysed only while the side chain is shown.
        EXPECT_EQ(d->Analyzer().ChannelEnabled(1), c.shown[1]);
        EXPECT_EQ(d->Analyzer().ChannelEnabled(0), c.shown[0] || c.delta);
        // The delta stays enabled and capped in every case, even when it is not shown.
        EXPECT_TRUE(d->Analyzer().DeltaEnabled());
        EXPECT_TRUE(d->Analyzer().DeltaCap());
    }
}

TEST_F(FramesTest, AResolutionChangeEmptiesTheHistory) {
    d->Settings().showChannel = {true, false, true};
    d->SelectAnalyzerChannels();
    for (int i = 0; i < 4; ++i) Send();
    // Asking for the resolution already in use keeps the history; a new bin count zeroes every
    // block of channel 0 but keeps the enabled channels and the 5 ms attack and 80 ms release.
    d->SetAnalyzerResolution(4096); // unchanged: the history stays
    EXPECT_TRUE(Fed(0));
    d->SetAnalyzerResolution(8192);
    EXPECT_EQ(d->Analyzer().Bins(), 8192);
    for (int b = 0; b < d->Analyzer().Blocks(); ++b)
        EXPECT_EQ(d->Analyzer().WindowBlock(b, 0)[10], 0.f);
    EXPECT_TRUE(d->Analyzer().ChannelEnabled(2));
    EXPECT_EQ(d->Analyzer().AttackTime(), 5.f);
    EXPECT_EQ(d->Analyzer().ReleaseTime(), 80.f);
}

TEST_F(FramesTest, SpeedAndSpectrogramTimes) {
    d->SetAnalyzerSpeed(150.f);
    EXPECT_EQ(d->Analyzer().AttackTime(), 5.f);
    EXPECT_EQ(d->Analyzer().ReleaseTime(), 150.f);
    d->Settings().showSpectrogram = true;
    d->SetAnalyzerSpeed(40.f);
    // While the spectrogram is shown, speed 40 gives the analyser no attack and a 1 ms release. At
    // 16384 bins the release drops to 0, but the display still reports the 40 it was asked for.
    EXPECT_EQ(d->Analyzer().AttackTime(), 0.f);
    EXPECT_EQ(d->Analyzer().ReleaseTime(), 1.f);
    d->SetAnalyzerResolution(16384);
    EXPECT_EQ(d->Analyzer().ReleaseTime(), 0.f);
    EXPECT_EQ(d->ReleaseTime(), 40.f);
}

// ---- settings from the parameter mirror ---------------------------------------------------------------

TEST_F(FramesTest, SettingsFromTheParameters) {
    VelqarSettings s;
    s.preFilterSpectrum = 1;
    s.postFilterSpectrum = 1;
    s.showFilterResponse = 0;
    s.showCurveAll = 0;
    s.showCurveMid = 1;
    s.showPreFilterCurves = 1;
    s.showEQInfo = 1;
    s.analyzerUpdateSpeed = 5;
    s.slope = 4.5;
    s.showMax = 1;
    s.spectrogramModeInplace = 2;
    s.spectrogramColorSet = 3;
    s.spectrogramColorInverted = 1;
    s.showAnalyzerGrid = 0;
    s.eqCheatSheet = 4;
    s.currentFilterNr = 6;
    s.analyzerResolution = 2;
    // Update speed 5 gives a 10000 ms release, and resolution 2 gives 16384 bins. With pre- and
    // post-filter spectra on, channels 0 and 2 are shown while channel 1 stays off.
    ApplySpectrumSettingsToDisplay(s, false, *d);
    const auto& sw = d->Settings();
    EXPECT_EQ(sw.showChannel, (std::array<bool, 3>{true, false, true}));
    EXPECT_FALSE(sw.showDelta);
    EXPECT_FALSE(sw.showFilterResponse);
    EXPECT_EQ(sw.showCurve, (std::array<bool, 5>{false, false, false, true, false}));
    EXPECT_TRUE(sw.showPreFilterCurves);
    EXPECT_TRUE(sw.showEqInfo);
    EXPECT_EQ(d->ReleaseTime(), 10000.f);
    EXPECT_EQ(sw.slope, 4.5f);
    EXPECT_TRUE(sw.showMax);
    EXPECT_EQ(sw.spectrogramModeInplace, 2);
    EXPECT_EQ(sw.spectrogramColorSet, 3);
    EXPECT_TRUE(sw.spectrogramInverted);
    EXPECT_FALSE(sw.grid);
    EXPECT_EQ(sw.eqCheatSheet, 4);
    EXPECT_EQ(d->BandLink().currentBand, 6);
    EXPECT_EQ(d->Analyzer().Bins(), 16384);
    EXPECT_FALSE(sw.frozen);
    EXPECT_EQ(d->ChannelLineColor(1), IColor(255, 100, 127, 100));
    EXPECT_EQ(d->ChannelFillColor(2), IColor(127, 100, 100, 127));
    EXPECT_TRUE(d->Analyzer().ChannelEnabled(0));
    EXPECT_FALSE(d->Analyzer().ChannelEnabled(1));

    // Curve types, speeds out of the list, and freezing by either bypass.
    struct Curve {
        int value, style, bands;
    };
    // Each pair maps a curve type to a style and bands per octave: 0 gives style 0 at 12, 2 gives
    // 2 at 12, 3 gives 3 at 6, 7 gives 3 at 48 and 8 gives 1 at 12.
    for (const Curve& c : {Curve{0, 0, 12}, Curve{2, 2, 12}, Curve{3, 3, 6}, Curve{7, 3, 48}, Curve{8, 1, 12}}) {
        s.spectrumCurveType = c.value;
        ApplySpectrumSettingsToDisplay(s, false, *d);
        EXPECT_EQ(sw.curveStyle, c.style) << c.value;
        EXPECT_EQ(sw.bandsPerOctave, c.bands) << c.value;
    }
    s.analyzerUpdateSpeed = 9;
    s.analyzerResolution = 7;
    // A speed of 9 (outside the list) gives a 10 ms release, and a resolution of 7 leaves the bin
    // count at 16384. Passing true as the second argument freezes the display.
    ApplySpectrumSettingsToDisplay(s, true, *d);
    EXPECT_EQ(d->ReleaseTime(), 10.f);
    EXPECT_EQ(d->Analyzer().Bins(), 16384);
    EXPECT_TRUE(sw.frozen);
    // With the second argument false, setting filterBypass still keeps the display frozen.
    s.filterBypass = 1;
    ApplySpectrumSettingsToDisplay(s, false, *d);
    EXPECT_TRUE(sw.frozen);
}
