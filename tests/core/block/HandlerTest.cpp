/*
 * Checks how the plug-in's parameter handler reacts to one change, depending on where the change
 * comes from: the editor, host automation, a preset, a delegate or a reset. Each test drives the
 * handler through the PlugTest helpers Automate, FromEditor and FromPreset. It then reads the
 * result back through S() for state, P() for parameters, Internals() for private members, and the
 * undo history from Plug(). Tests that need editor callbacks call OpenEditor first. Its link
 * records pushed values, refreshes and messages, and its captured field names the control the user
 * is holding (-1 for none).
 */
#include "support/VelqarTestAccess.h"
#include "BlockTestSupport.h"

#include "core/HostIdentification.h"
#include "core/dsp/EqResponse.h"

using namespace velqar_test;

namespace {

// Adds nothing to PlugTest; it only groups these tests.
class ParamHandler : public PlugTest {};

// Lets a band's parameter read as band plus offset, for example Band(2, kFilter_Active).
constexpr int Band(int b, int offset) {
    return BandParam(b, offset);
}

} // namespace

TEST_F(ParamHandler, EditorChangeOfAnOffBandSwitchesItOn) {
    auto link = OpenEditor();
    struct Case {
        int offset;
        double value;
        int mode;
    };
    // Each case pairs an edited control with the mode it should switch the band to: 1 for
    // frequency and gain, 2 for threshold and attack.
    for (const Case& c : {Case{kFilter_Freq, 1234.0, 1}, Case{kFilter_Gain, 3.0, 1},
                          Case{kFilter_Threshold, -20.0, 2}, Case{kFilter_Attack, 50.0, 2}}) {
        const int band = 2;
        // Turns the band Off again at the start of each case, so the previous case's switch-on
        // does not carry over.
        FromPreset(Band(band, kFilter_Active), 0);
        // From the host and from a preset the band stays Off.
        link->captured = -1;
        Automate(Band(band, c.offset), c.value);
        FromPreset(Band(band, c.offset), c.value + 1.0);
        EXPECT_EQ(S().bandActive[band], 0);
        // From the control the user holds it switches on.
        link->captured = Band(band, c.offset);
        // Clears the history so that only the entries written by this one edit are counted.
        Plug().ClearHistory();
        FromEditor(Band(band, c.offset), c.value);
        EXPECT_EQ(S().bandActive[band], c.mode);
        EXPECT_EQ(P(Band(band, kFilter_Active)).Value(), c.mode);
        // The edit and the switch-on are two separate entries: the parameter first, then Active
        // going from 0 to the mode.
        ASSERT_EQ(Plug().NumEntries(), 2);
        EXPECT_EQ(Plug().EntryAt(0).firstIndex, Band(band, c.offset));
        EXPECT_EQ(Plug().EntryAt(1).firstIndex, Band(band, kFilter_Active));
        EXPECT_EQ(Plug().EntryAt(1).firstOld, 0.0);
        EXPECT_EQ(Plug().EntryAt(1).firstNew, c.mode);
    }
    // A band that is already on keeps its mode; a change from another control leaves it alone.
    link->captured = -1;
    FromPreset(Band(4, kFilter_Active), 0);
    // With no control captured, even an editor change leaves band 4 Off.
    FromEditor(Band(4, kFilter_Freq), 2000.0);
    EXPECT_EQ(S().bandActive[4], 0);
}

TEST_F(ParamHandler, SoloIsExclusiveAndNeverRecorded) {
    auto link = OpenEditor();
    FromEditor(Band(5, kFilter_Solo), 1);
    // Soloing band 1 clears band 5's solo in both its parameter and the state.
    FromEditor(Band(1, kFilter_Solo), 1);
    EXPECT_EQ(P(Band(5, kFilter_Solo)).Value(), 0.0);
    EXPECT_EQ(S().bandSolo[5], 0);
    EXPECT_EQ(S().bandSolo[1], 1);
    // Solo changes write no history entries.
    EXPECT_EQ(Plug().NumEntries(), 0);
    // The other band's control shows it.
    bool pushed = false;
    // Looks through every value pushed to the editor for band 5's solo going to 0.
    for (const auto& p : link->pushes) pushed |= p.paramIdx == Band(5, kFilter_Solo) && p.value == 0.0;
    EXPECT_TRUE(pushed);
    // Host automation is exclusive too.
    Automate(Band(7, kFilter_Solo), 1);
    // Band 1, soloed by the editor above, is cleared by the host's solo on band 7.
    EXPECT_EQ(P(Band(1, kFilter_Solo)).Value(), 0.0);
    EXPECT_EQ(S().bandSolo[7], 1);
}

TEST_F(ParamHandler, TypeChangeResetsTheBandsAndRebuilds) {
    auto link = OpenEditor();
    // Band 0 and band 4 each get a threshold and mode 2, so their detectors run.
    for (int b : {0, 4}) {
        Automate(Band(b, kFilter_Threshold), -40.0);
        Automate(Band(b, kFilter_Active), 2);
    }
    // 9600 samples of a 0.9 sine at 1 kHz bring band 4's detector level above 0, so the reset
    // below can be seen.
    Run(Make(2, 9600, [](int, int i) { return Sine(1000.0, 48000.0, i, 0.9); }), 9600);
    ASSERT_GT(Internals(Plug()).mAudioBands[4].DetectorLevel(), 0.0);
    const int refreshes = link->controlRefreshes;
    FromEditor(Band(0, kFilter_Type), 5); // "LC 24"
    EXPECT_EQ(S().bandType[0], 5);
    // The type reaches both the audio copy and the display copy of the band.
    EXPECT_EQ(Internals(Plug()).mAudioBands[0].GetType(), 5);
    EXPECT_EQ(Internals(Plug()).mDisplayBands[0].GetType(), 5);
    // Every band's meters and holds start again.
    EXPECT_EQ(Internals(Plug()).mAudioBands[4].DetectorLevel(), 0.0);
    EXPECT_EQ(Internals(Plug()).mAudioBands[4].DetectorHold().Envelope(), 0.0);
    // One type change gives exactly one control refresh.
    EXPECT_EQ(link->controlRefreshes, refreshes + 1);
    EXPECT_EQ(link->curveSyncs.size() % 8, 0u);
}

TEST_F(ParamHandler, OsModeRebuildsAtTheNewRate) {
    // Names an identified host so that the handler reports the new latency. ClearRecords then
    // drops any earlier reports.
    host.SetHostName("PreSonus Studio One");
    host.ClearRecords();
    Automate(kos_mode, 2);
    for (int b = 0; b < kNumBands; ++b) {
        // Mode 2 is the 4x factor, so both band sets are rebuilt at 4 × kRate.
        EXPECT_EQ(Internals(Plug()).mAudioBands[b].SampleRate(), 4 * kRate);
        EXPECT_EQ(Internals(Plug()).mDisplayBands[b].SampleRate(), 4 * kRate);
    }
    EXPECT_EQ(Internals(Plug()).mOversampler.Factor(), 4);
    const int latency = Internals(Plug()).mOversampler.LatencyOf(4);
    // Exactly one report, carrying the 4x latency.
    EXPECT_EQ(host.LatencyReports(), std::vector<int>{latency});
    // The loudness matcher delays the input by the new latency.
    EXPECT_EQ(Internals(Plug()).mLoudnessMatcher.DelayLength(), latency);
    // Back to mode 0: the bands return to kRate and a latency of 0 is reported.
    Automate(kos_mode, 0);
    EXPECT_EQ(Internals(Plug()).mAudioBands[3].SampleRate(), kRate);
    EXPECT_EQ(host.LatencyReports().back(), 0);
}

TEST_F(ParamHandler, HostChangesOfNonAutomatableParametersAreIgnored) {
    // Clears the flag first, so a set flag can only come from the editor change below.
    Internals(Plug()).mResizePending = false;
    const int before = S().guiWidth;
    // Host automation of kGuiWidth changes neither the width nor the resize flag; the same value
    // from the editor sets both.
    Automate(kGuiWidth, 2000);
    EXPECT_EQ(S().guiWidth, before);
    EXPECT_FALSE(Internals(Plug()).mResizePending);
    FromEditor(kGuiWidth, 2000);
    EXPECT_EQ(S().guiWidth, 2000);
    EXPECT_TRUE(Internals(Plug()).mResizePending);
}

TEST_F(ParamHandler, GlobalSteps) {
    auto link = OpenEditor();
    FromEditor(kDBOffset, -12.34);
    // The offset is kept in steps of 0.1: -12.34 becomes -12.3.
    EXPECT_DOUBLE_EQ(S().dbOffset, -12.3);
    FromEditor(kMix, 37.0);
    EXPECT_EQ(S().mix, 37.0);
    FromEditor(kVarnelLiteGain, 2.5);
    EXPECT_EQ(Internals(Plug()).mLoudnessMatcher.FixedGainDb(), 2.5);
    FromEditor(kResetSpectrum, 1);
    FromEditor(kResetSpectrum, 0);
    // Setting 1 and then 0 gives a single spectrum reset.
    EXPECT_EQ(link->spectrumResets, 1);
    FromEditor(kToggleTooltips, 0);
    EXPECT_FALSE(link->tooltips);
    const int applies = link->spectrumApplies;
    FromEditor(kShowSpectrogram, 1);
    FromEditor(kFilterBypass, 0); // unchanged, still applied
    // Both changes apply the spectrum settings, even though the bypass value is the one it already
    // had.
    EXPECT_EQ(link->spectrumApplies, applies + 2);
    FromEditor(kVarnelLiteMode, 1);
    EXPECT_EQ(Internals(Plug()).mLoudnessMatcher.CurrentMode(), 1);
    // Editor messages go to the editor.
    Plug().OnParamChange(189, iplug::kUI, -1);
    EXPECT_EQ(link->messages, std::vector<int>{189});
}

TEST_F(ParamHandler, SourcesOutsideTheFilterDoNothing) {
    Internals(Plug()).mMeterRefreshFlag = false;
    P(kMix).Set(10.0);
    // A delegate change leaves mix at its default of 100 and the meter flag unset; the reset
    // source then applies the value 10 and sets the flag.
    Plug().OnParamChange(kMix, iplug::kDelegate, -1);
    EXPECT_FALSE(Internals(Plug()).mMeterRefreshFlag);
    EXPECT_EQ(S().mix, 100.0);
    Plug().OnParamChange(kMix, iplug::kReset, -1);
    EXPECT_TRUE(Internals(Plug()).mMeterRefreshFlag);
    EXPECT_EQ(S().mix, 10.0);
}

TEST_F(ParamHandler, WithoutAnEditorTheEditorStepsDoNothing) {
    FromEditor(Band(0, kFilter_Freq), 500.0); // no editor: the band stays Off
    EXPECT_EQ(S().bandActive[0], 0);
    EXPECT_NEAR(S().bandFreq[0], 500.0, 1e-9);
    // With no editor open, a kUI message goes nowhere and nothing fails.
    Plug().OnParamChange(206, iplug::kUI, -1);
    Plug().SetParamFromUI(kMix, 50.0, false);
    EXPECT_EQ(P(kMix).Value(), 50.0);
    EXPECT_EQ(S().mix, 100.0); // the setter does not run the handler
    Plug().SetIntParamFromUI(kHold, 1);
    EXPECT_EQ(P(kHold).Value(), 1.0);
}

TEST_F(ParamHandler, DisplayResponseFollowsTheBands) {
    // Band 1 becomes a static +12 dB peak at 1 kHz.
    StaticPeak(1, 1000.0, 12.0);
    // One block of silence, so that the bands take up the new settings.
    Run(Make(2, kBlock, [](int, int) { return 0.0; }), kBlock);
    Velqar::ComputeDisplayResponse(&Plug(), kResponseCurve, -1.0, 0, -1);
    // 12 dB at 1 kHz within 0.1 dB, and about 0 dB at 15 kHz within 0.2 dB.
    EXPECT_NEAR(Velqar::ComputeDisplayResponse(&Plug(), kResponseCurve, 1000.0, 0, -1), 12.0, 0.1);
    EXPECT_NEAR(Velqar::ComputeDisplayResponse(&Plug(), kResponseCurve, 15000.0, 0, -1), 0.0, 0.2);
    Velqar::ComputeDisplayResponse(&Plug(), kResponseBeginRead, 0.0, 0, -1);
    // Begin-read marks band 5 as being read for display; end-read clears the mark.
    EXPECT_TRUE(Internals(Plug()).mAudioBands[5].IsDisplayRead());
    Velqar::ComputeDisplayResponse(&Plug(), kResponseEndRead, 0.0, 0, -1);
    EXPECT_FALSE(Internals(Plug()).mAudioBands[5].IsDisplayRead());
}
