// The idle tick's steps, the meter read-outs and the control state refresh through the production
// editor link, and calls from other threads carried out by the next tick.

#include "support/VelqarTestAccess.h"
#include "EditorLinkFixture.h"

#include "editor/VelqarMeterReadouts.h"

#include <cmath>
#include <functional>
#include <string>
#include <thread>

using namespace velqar::test;

namespace {

// Turns decibels into a linear amplitude ratio, for example Db(-6) is about 0.501 and Db(20) is
// 10.
double Db(double d) {
    return std::pow(10.0, d / 20.0);
}

} // namespace

// --- idle tasks ------------------------------------------------------------------------------------

TEST_F(EditorLinkFixture, LatencyIsReportedByTheTickWithTheEditorClosed) {
    host.SetHostName("Bitwig Studio");
    host.ClearRecords();
    // Switching on 2x oversampling gives a nonzero pending latency while no editor exists.
    Restore(kos_mode, 1); // 2x oversampling adds latency
    const int pending = Plug().PendingLatency();
    ASSERT_GT(pending, 0);
    EXPECT_FALSE(Plug().EditorExists());
    // The tick runs with the editor closed, reports the pending latency to the host and also
    // applies it as the plug's latency.
    Tick();
    ASSERT_FALSE(host.LatencyReports().empty());
    EXPECT_EQ(host.LatencyReports().back(), pending);
    EXPECT_EQ(Plug().GetLatency(), pending);
}

// While a popup menu is open, the tick leaves the width at 1364 and keeps the resize pending. The
// first tick after the menu closes applies 1500 and clears the flag.
TEST_F(EditorLinkFixture, ResizeWaitsWhileAPopupMenuIsOpen) {
    Open();
    iplug::igraphics::IPopupMenu menu;
    menu.AddItem("item");
    g->GetPopupMenuControl()->Open(menu, IRECT(10, 10, 20, 20));
    Restore(kGuiWidth, 1500);
    Tick();
    EXPECT_EQ(g->Width(), 1364);
    EXPECT_TRUE(Internals(Plug()).mResizePending);
    g->GetPopupMenuControl()->Close();
    Tick();
    EXPECT_EQ(g->Width(), 1500);
    EXPECT_FALSE(Internals(Plug()).mResizePending);
}

TEST_F(EditorLinkFixture, UndoAndRedoButtonsFollowTheHistory) {
    Open();
    // Raises the meter refresh flag, ticks, and returns the (undo, redo) button values.
    const auto buttons = [&] {
        Internals(Plug()).mMeterRefreshFlag = true;
        Tick();
        return std::pair(C(Ix().undoButton)->GetValue(), C(Ix().redoButton)->GetValue());
    };
    EXPECT_EQ(buttons(), std::pair(0.0, 0.0));
    Plug().SendParameterValueFromUI(kOutputGain, 0.7);
    // One change sent from the UI makes one entry, so undo lights up and redo does not; Undo then
    // swaps the two.
    EXPECT_EQ(buttons(), std::pair(1.0, 0.0));
    Plug().Undo();
    EXPECT_EQ(buttons(), std::pair(0.0, 1.0));
}

TEST_F(EditorLinkFixture, FreezeLedShowsAFrozenGainWhileTheMatcherIsOff) {
    Open();
    const auto led = [&] {
        Tick();
        return C(Ix().loudnessMatchLed)->GetValue();
    };
    // With mode 0, a gain of 0.05 leaves the LED off and -0.2 turns it on; switching to mode 1
    // turns it off again.
    Restore(kVarnelLiteMode, 0);
    Restore(kVarnelLiteGain, 0.05);
    EXPECT_EQ(led(), 0.0);
    Restore(kVarnelLiteGain, -0.2);
    EXPECT_EQ(led(), 1.0);
    Restore(kVarnelLiteMode, 1); // "Varnel Lite fast"
    EXPECT_EQ(led(), 0.0);
}

TEST_F(EditorLinkFixture, FourQueuedFramesAreDeliveredOldestFirstInOneTick) {
    Open();
    SpectrumDataFrame frame;
    frame.Complete(48000.0);
    for (int i = 1; i <= 4; ++i) {
        // Each frame is marked by its first sample, so the delivery order can be read from
        // firstSamples.
        frame.samples[0][0] = static_cast<float>(i);
        ASSERT_TRUE(Internals(Plug()).mSpectrumQueue.Push(frame));
    }
    EXPECT_FALSE(Internals(Plug()).mSpectrumQueue.Push(frame)); // five slots, one kept free
    Tick();
    EXPECT_EQ(display->firstSamples, (std::vector<float>{1.f, 2.f, 3.f, 4.f}));
    EXPECT_TRUE(Internals(Plug()).mSpectrumQueue.Empty());
}

// A host that hides the editor's window (Ardour does on close) keeps its timer running: the frames are
// taken off the queue but the analyser gets none, and the other steps wait, until the window shows
// again.
TEST_F(EditorLinkFixture, WhileTheWindowIsHiddenFramesAreDroppedAndTheRestWaits) {
    Open();
    SpectrumDataFrame frame;
    frame.Complete(48000.0);
    const auto push = [&](float first) {
        frame.samples[0][0] = first;
        ASSERT_TRUE(Internals(Plug()).mSpectrumQueue.Push(frame));
    };
    // The window is hidden, and then two frames, the refresh flag and a resize are queued together
    // before one tick.
    g->SetShown(false);
    push(1.f);
    push(2.f);
    Internals(Plug()).mMeterRefreshFlag = true;
    Restore(kGuiWidth, 1500);
    Tick();
    EXPECT_TRUE(display->firstSamples.empty());
    EXPECT_TRUE(Internals(Plug()).mSpectrumQueue.Empty());
    // The refresh and the resize stay pending while the window is hidden; only the queue is
    // drained.
    EXPECT_TRUE(Internals(Plug()).mMeterRefreshFlag);
    EXPECT_EQ(g->Width(), 1364);
    g->SetShown(true);
    push(3.f);
    Tick();
    // Only the frame pushed after the window showed again arrives, and the same tick clears the
    // refresh flag and applies the width.
    EXPECT_EQ(display->firstSamples, (std::vector<float>{3.f}));
    EXPECT_FALSE(Internals(Plug()).mMeterRefreshFlag);
    EXPECT_EQ(g->Width(), 1500);
}

// --- meter read-outs -------------------------------------------------------------------------------

TEST(MeterReadouts, BandStrips) {
    using velqar::editor::BandMeterInput;
    // Each row gives the raw band readings, bypass and GR scale mode, the expected bar and peak
    // positions and the two texts.
    struct Row {
        const char* name;
        BandMeterInput in;
        bool bypassed;
        int grMode;
        double levelMeter, levelPeak, grMeter, grPeak;
        const char *levelText, *grText;
    };
    const BandMeterInput silent{};
    BandMeterInput measured;
    measured.detector = measured.detectorHold = measured.detectorMax = Db(-6.0);
    measured.reduction = measured.reductionHold = measured.gainPeak = Db(-10.0);
    BandMeterInput deep = measured;
    deep.reduction = deep.reductionHold = Db(-20.0);
    // Position the rows expect for a -6 dB level reading.
    const double level6 = 54.0 / 72.0;
    // The GR values work out as 1 - reduction / span with spans of 60, 30 and 15 dB for modes 0 to
    // 2: 10 dB gives 5/6, 2/3 and 1/3. At 20 dB in mode 2 the result would go below 0, so it pins
    // at 0. Bypass shows the silent values.
    const Row rows[] = {
        {"never saw a signal", silent, false, 0, 0.0, 0.0, 1.0, 1.0, "-inf", "0.0"},
        {"GR 10 dB at 12dB", measured, false, 0, level6, level6, 5.0 / 6.0, 5.0 / 6.0, "-6.0", "-10.0"},
        {"GR 10 dB at 6dB", measured, false, 1, level6, level6, 2.0 / 3.0, 2.0 / 3.0, "-6.0", "-10.0"},
        {"GR 10 dB at 3dB", measured, false, 2, level6, level6, 1.0 / 3.0, 1.0 / 3.0, "-6.0", "-10.0"},
        {"GR 20 dB at 3dB pins", deep, false, 2, level6, level6, 0.0, 0.0, "-6.0", "-10.0"},
        {"bypass", measured, true, 2, 0.0, 0.0, 1.0, 1.0, "-inf", "0.0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto v = velqar::editor::ComputeBandMeterView(r.in, r.bypassed, r.grMode);
        EXPECT_NEAR(v.levelMeter, r.levelMeter, 1e-9);
        EXPECT_NEAR(v.levelPeak, r.levelPeak, 1e-9);
        EXPECT_NEAR(v.grMeter, r.grMeter, 1e-9);
        EXPECT_NEAR(v.grPeak, r.grPeak, 1e-9);
        EXPECT_EQ(v.levelText, r.levelText);
        EXPECT_EQ(v.grText, r.grText);
    }
    // The stored readings ignore bypass and scale.
    const auto v = velqar::editor::ComputeBandMeterView(measured, true, 2);
    EXPECT_NEAR(v.levelDb, -6.0, 1e-9);
    EXPECT_NEAR(v.grDb, -10.0, 1e-9);
    EXPECT_NEAR(v.grHeldDb, -10.0, 1e-9);
}

TEST(MeterReadouts, MainMeters) {
    struct Row {
        const char* name;
        double reading, held, clip;
        double bar, peakLine;
        const char* text;
    };
    // The last row feeds NaN as the reading and the held value, and expects the same view as
    // silence.
    const double nan = std::nan("");
    // The text is rounded to one decimal: -99.9 dB shows as "-inf" and -99.8 dB does not. In the
    // -70 dB row the text and the peak line follow the held -6 dB, not the reading, and the LED
    // always repeats the clip argument.
    const Row rows[] = {
        {"silence", 0.0, 0.0, 0.0, 0.0, 0.0, "-inf"},
        {"rounds to -99.9", Db(-99.9), Db(-99.9), 0.0, 0.0, 0.0, "-inf"},
        {"rounds to -99.8", Db(-99.8), Db(-99.8), 0.0, 0.0, 0.0, "-99.8"},
        {"+15 dB at the top", Db(15.0), Db(15.0), 1.0, 1.0, 1.0, "15.0"},
        {"-70 dB at the bottom", Db(-70.0), Db(-6.0), 0.5, 0.0, 54.0 / 72.0, "-6.0"},
        {"not a number", nan, nan, 0.25, 0.0, 0.0, "-inf"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto v = velqar::editor::ComputeMainMeterView(r.reading, 1.0, r.held, r.clip);
        EXPECT_NEAR(v.bar, r.bar, 1e-9);
        EXPECT_NEAR(v.peakLine, r.peakLine, 1e-9);
        EXPECT_EQ(v.text, r.text);
        EXPECT_EQ(v.led, r.clip);
    }
}

// After one refresh tick with no audio, every read-out shows the silent values from the "never saw
// a signal" row.
TEST_F(EditorLinkFixture, ReadoutsReachTheRecordedControls) {
    Open();
    Internals(Plug()).mMeterRefreshFlag = true;
    Tick();
    for (int m = 0; m < 2; ++m)
        EXPECT_EQ(dynamic_cast<ITextControl*>(C(Ix().MainMeter(m, kMainMeter_Readout)))->GetStr(), "-inf");
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(dynamic_cast<ITextControl*>(C(Ix().bandLevelReadouts[static_cast<size_t>(b)]))->GetStr(), "-inf");
        EXPECT_EQ(dynamic_cast<ITextControl*>(C(Ix().bandGrReadouts[static_cast<size_t>(b)]))->GetStr(), "0.0");
        EXPECT_EQ(C(Ix().bandGrMeters[static_cast<size_t>(b)])->GetValue(), 1.0);
    }
}

// --- control state refresh -----------------------------------------------------------------------------

TEST_F(EditorLinkFixture, RefreshFollowsTheSettings) {
    // The rows run in order, each through Restore and then RefreshControlStates, and later rows
    // start from the state the earlier ones left. Large Scope off follows Large Scope on, and Peak
    // EQ follows the high cut on band 3.
    Open();
    const EditorControlIndices& ix = Ix();
    const auto hidden = [&](int i) { return C(i)->IsHidden(); };
    const auto disabled = [&](int i) { return C(i)->IsDisabled(); };
    struct Row {
        const char* name;
        int param;
        double value;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"Large Scope on", kLargeScope, 1,
         [&] {
             for (int p : {kPanel_Bottom, kPanel_Separator, kPanel_Middle, kPanel_SpectrumFrameCompact})
                 EXPECT_TRUE(hidden(ix.panels[static_cast<size_t>(p)])) << p;
             EXPECT_FALSE(hidden(ix.panels[kPanel_LargeView]));
             EXPECT_FALSE(hidden(ix.panels[kPanel_SpectrumFrameLarge]));
             for (int i : ix.stripRun) EXPECT_TRUE(hidden(i));
             for (int i : ix.compactCurveSwitches) EXPECT_TRUE(hidden(i));
             for (int i : ix.largeCurveSwitches) EXPECT_FALSE(hidden(i));
             EXPECT_TRUE(hidden(ix.bandAreaOverlay));
             // With Large Scope on, the display reaches down to y 708; with it off, it ends at y
             // 428.
             EXPECT_EQ(display->GetRECT(), IRECT(92, 84, 1266, 708));
         }},
        {"Large Scope off highlights the current band", kLargeScope, 0,
         [&] {
             EXPECT_FALSE(hidden(ix.panels[kPanel_Bottom]));
             EXPECT_TRUE(hidden(ix.panels[kPanel_LargeView]));
             for (int i : ix.stripRun) EXPECT_FALSE(hidden(i));
             EXPECT_EQ(display->GetRECT(), IRECT(92, 84, 1266, 428));
             for (int b = 0; b < 8; ++b)
                 EXPECT_EQ(C(ix.bandFrames[static_cast<size_t>(b)])->GetValue(), b == 2 ? 1.0 : 0.0) << b;
         }},
        {"HC 24 on band 3", BandParam(2, kFilter_Type), 9,
         [&] {
             for (int i : ix.gainAndDynamics[2]) EXPECT_TRUE(disabled(i));
             // The others follow their own types (band 1 starts as a low cut, band 8 as a high cut).
             for (int b = 0; b < 8; ++b) {
                 // A band counts as a cut here when its type is 3 or higher; its gain and dynamics
                 // controls are then disabled, while its frequency control stays enabled.
                 const bool cut = Plug().Settings().bandType[static_cast<size_t>(b)] >= 3;
                 for (int i : ix.gainAndDynamics[static_cast<size_t>(b)]) EXPECT_EQ(disabled(i), cut) << b;
             }
             EXPECT_FALSE(disabled(ix.StripControl(2, kStrip_Freq)));
         }},
        {"Peak EQ on band 3", BandParam(2, kFilter_Type), 1,
         [&] {
             for (int i : ix.gainAndDynamics[2]) EXPECT_FALSE(disabled(i));
         }},
        {"main meters off", kMainMeterChannelMode, 5,
         [&] {
             for (int m = 0; m < 2; ++m) {
                 for (int c : {kMainMeter_Bar, kMainMeter_PeakLine, kMainMeter_Readout})
                     EXPECT_TRUE(disabled(ix.MainMeter(m, c)));
                 // With the main meter mode at 5, the bars, peak lines and read-outs are disabled
                 // but the peak LEDs stay enabled.
                 EXPECT_FALSE(disabled(ix.MainMeter(m, kMainMeter_PeakLed)));
             }
             EXPECT_TRUE(disabled(meterModeSelector));
         }},
        {"main meters on", kMainMeterChannelMode, 0,
         [&] {
             EXPECT_FALSE(disabled(ix.MainMeter(1, kMainMeter_Bar)));
             EXPECT_FALSE(disabled(meterModeSelector));
         }},
    };
    // Band index 2 is made current before the rows run, so the highlight row and the band 3 rows
    // refer to the same band.
    Restore(kCurrentFilterNr, 2);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restore(r.param, r.value);
        Plug().RefreshControlStates();
        r.check();
    }
}

TEST_F(EditorLinkFixture, CallsFromOtherThreadsWaitForTheTick) {
    Open();
    // Changes made from another thread leave the controls and tooltips as they were after the
    // join; only the next tick applies them.
    std::thread host([&] {
        Restore(kLargeScope, 1);
        Restore(kToggleTooltips, 0);
        Plug().ApplySpectrumSettings();
    });
    host.join();
    EXPECT_FALSE(C(Ix().stripRun[0])->IsHidden());
    EXPECT_TRUE(g->TooltipsEnabled());
    Tick();
    EXPECT_TRUE(C(Ix().stripRun[0])->IsHidden());
    EXPECT_FALSE(g->TooltipsEnabled());
}

TEST_F(EditorLinkFixture, ClosingTheEditorForgetsItsControls) {
    Open();
    EXPECT_TRUE(Plug().ControlsBuilt());
    Plug().CloseEditor();
    EXPECT_FALSE(Plug().ControlsBuilt());
    // These calls come without expectations: with no editor, and with indices of NControls() or
    // -1, the test only needs them to return without effect.
    Plug().SetControlValueIfChanged(0, 1.0); // no editor: nothing
    Plug().RefreshControlStates();
    Open();
    Plug().SetControlValueIfChanged(g->NControls(), 1.0); // outside the list: nothing
    Plug().SetControlValueIfChanged(-1, 1.0);
}
