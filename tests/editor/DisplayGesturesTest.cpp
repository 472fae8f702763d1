// Band editing on the graph, through the open editor of a real plug-in: the gestures on the spectrum
// display, the handler's dispatch of them, the band commands with their undo entries, and the audio.

#include "support/VelqarTestAccess.h"
#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "platform/graphics/IGraphics.h"
#include "spectrum/IVSpectrumControlExt.h"
#include "support/TempDataHome.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>

using iplug::igraphics::IControl;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IVSpectrumControlExt;

namespace {

// Sample rate and block size given to the host in SetUp; level2k also uses kRate to generate its
// sine and kBlock to size each block it processes.
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Builds a left-button modifier set from a key string where each 'S', 'C' or 'A' turns on Shift,
// Ctrl or Alt and any other character is ignored, so Left("CA") is a Ctrl+Alt left press and
// Left() is a plain left press.
IMouseMod Left(const char* keys = "") {
    IMouseMod m(true);
    for (const char* k = keys; *k; ++k) {
        if (*k == 'S') m.S = true;
        if (*k == 'C') m.C = true;
        if (*k == 'A') m.A = true;
    }
    return m;
}

// Each test gets a fresh data home and host, an open editor and the spectrum display. SetUp sets
// up the host and installs the editor callbacks before OpenEditor, and clears the history last so
// that the undo counts checked by the tests start at zero.
struct SpectrumCommands : ::testing::Test {
    // Declared before host, so it is constructed before the host and destroyed after it.
    velqar_test::TempDataHome home;
    velqar_test::TestHost host;
    Velqar* plug = nullptr;
    IVSpectrumControlExt* d = nullptr;

    void SetUp() override {
        ASSERT_TRUE(host.Create());
        plug = &host.Plug();
        host.Setup(kRate, kBlock);
        plug->InstallEditorCallbacks();
        plug->OpenEditor(nullptr);
        d = plug->SpectrumControl();
        ASSERT_NE(d, nullptr) << "the layout attaches the spectrum display with tag 6";
        ASSERT_TRUE(plug->ControlsBuilt());
        // Anything recorded while the editor was being built is dropped here, so Entries() counts
        // only what a test does.
        plug->ClearHistory();
    }
    void TearDown() override {
        // plug stays null when host creation fails in SetUp, and then there is no editor to close.
        if (plug) plug->CloseEditor();
    }

    // Places band b's handle around (x, y), as the painting does.
    void Handle(int b, float x, float y) {
        // Writes an 18-pixel square centred on the point, so Handle(3, 500, 200) stores {491, 191,
        // 509, 209} and a press at (500, 200) lands on band 3.
        plug->BandHandleRects()[static_cast<size_t>(b)] = {x - 9, y - 9, x + 9, y + 9};
    }
    double Value(int band, int offset) { return plug->GetParam(BandParam(band, offset))->Value(); }
    void SetBand(int band, int offset, double value) {
        plug->GetParam(BandParam(band, offset))->Set(value);
        // The parameter is set first, then OnParamChange runs with kReset so the plug's own
        // settings follow the new value; DragTable relies on this when it reads
        // Settings().bandFreq.
        plug->OnParamChange(BandParam(band, offset), iplug::kReset, -1);
    }
    // A drag on the plot from (x, y) by (dx, dy) in one step.
    void Drag(float x, float y, float dx, float dy, const IMouseMod& mod) {
        // The hover comes first so that the display sees the pointer over the handle before the
        // press. The drag then covers the whole delta in one call, and the release carries no
        // buttons.
        d->OnMouseOver(x, y, IMouseMod());
        d->OnMouseDown(x, y, mod);
        d->OnMouseDrag(x + dx, y + dy, dx, dy, mod);
        d->OnMouseUp(x + dx, y + dy, IMouseMod());
    }
    // The sign is flipped because screen y grows downwards, so raising the level gives a negative
    // dy. For example, with a 36 dB view span on a 360-pixel plot, 3 dB gives -30 pixels.
    float PixelsForDb(float db) { return -db / d->EqAxisView().viewSpan * d->PlotRect().H(); }
    // Horizontal pixels for a frequency step in decades. Half a decade on a 3-decade view 1170
    // pixels wide gives 195 pixels, and it multiplies the frequency by sqrt(10), which is about
    // 3.162.
    float PixelsForDecades(float decades) {
        return decades / d->FrequencyAxisView().viewSpan * d->PlotRect().W();
    }
    int Entries() { return plug->NumEntries(); }
};

// Only an unmodified left press selects a band, and the selection then reaches the parameter, the
// plug's settings and the display's band link together.
TEST_F(SpectrumCommands, LeftClickSelectsTheBandWithoutModifiersOnly) {
    Handle(3, 500, 200);
    // A Shift press on the handle leaves the current band at its starting value of 0.
    d->OnMouseDown(500, 200, Left("S"));
    EXPECT_EQ(plug->GetParam(kCurrentFilterNr)->Int(), 0) << "Shift: nothing";
    d->OnMouseDown(500, 200, Left());
    EXPECT_EQ(plug->GetParam(kCurrentFilterNr)->Int(), 3);
    EXPECT_EQ(plug->Settings().currentFilterNr, 3);
    EXPECT_EQ(d->BandLink().currentBand, 3);
}

// Each row sets band 2 up the same way, clears the history and drags half a decade to the right
// and 3 dB up. The row then checks which values moved and which parameter indices the single undo
// entry holds.
TEST_F(SpectrumCommands, DragTable) {
    struct Case {
        const char* name;
        int type;   // band type
        int active; // band mode
        const char* keys;
        double gain, freqFactor, threshold, range; // expected changes
        // -1 marks an empty slot in the undo entry, and -2 marks a row that must record no entry
        // at all.
        int undoFirst, undoSecond;                 // offsets in the undo entry (-1 none)
    };
    const Case cases[] = {
        {"peak", 1, 1, "", 3.0, std::sqrt(10.0), 0, 0, kFilter_Gain, kFilter_Freq},
        {"cut keeps its gain", 4, 1, "", 0.0, std::sqrt(10.0), 0, 0, -1, kFilter_Freq},
        {"Ctrl drags the range", 1, 2, "C", 0.0, 1.0, 0, 3.0, kFilter_MaxGR, -1},
        {"Alt drags the threshold", 1, 2, "A", 0.0, 1.0, 3.0, 0, kFilter_Threshold, -1},
        {"Shift does nothing", 1, 1, "S", 0.0, 1.0, 0, 0, -2, -2},
    };
    const int b = 2;
    for (const Case& c : cases) {
        SetBand(b, kFilter_Type, c.type);
        SetBand(b, kFilter_Active, c.active);
        SetBand(b, kFilter_Freq, 1000.0);
        SetBand(b, kFilter_Gain, 0.0);
        SetBand(b, kFilter_Threshold, -20.0);
        SetBand(b, kFilter_MaxGR, -12.0);
        plug->ClearHistory();
        Handle(b, 600, 250);
        // Worked numbers for the peak row: gain goes from 0 to 3 dB and frequency from 1000 to
        // about 3162.28 Hz. With Ctrl the range goes from -12 to -9 dB, and with Alt the threshold
        // goes from -20 to -17 dB.
        Drag(600, 250, PixelsForDecades(0.5f), PixelsForDb(3.f), Left(c.keys));
        EXPECT_NEAR(Value(b, kFilter_Gain), c.gain, 1e-3) << c.name;
        EXPECT_NEAR(Value(b, kFilter_Freq), 1000.0 * c.freqFactor, 0.05) << c.name;
        EXPECT_NEAR(Value(b, kFilter_Threshold), -20.0 + c.threshold, 1e-3) << c.name;
        EXPECT_NEAR(Value(b, kFilter_MaxGR), -12.0 + c.range, 1e-3) << c.name;
        // The settings keep the frequency rounded to three decimals, so 3162.2777 Hz is stored as
        // 3162.278.
        EXPECT_NEAR(plug->Settings().bandFreq[b], std::floor(Value(b, kFilter_Freq) * 1000 + 0.5) / 1000,
                    1e-9);
        // The Shift row expects an empty history and skips the checks on the entry's indices.
        if (c.undoFirst == -2) {
            EXPECT_EQ(Entries(), 0) << c.name;
            continue;
        }
        ASSERT_EQ(Entries(), 1) << c.name << ": one entry for the whole drag";
        // One entry holds up to two parameter indices. The cut row records only the frequency
        // because its gain does not move.
        const auto e = plug->EntryAt(0);
        EXPECT_EQ(e.firstIndex, c.undoFirst < 0 ? -1 : BandParam(b, c.undoFirst)) << c.name;
        EXPECT_EQ(e.secondIndex, c.undoSecond < 0 ? -1 : BandParam(b, c.undoSecond)) << c.name;
    }
}

// With the band Off, a drag updates only the filter used for drawing; the filter in the audio path
// keeps its coefficients.
TEST_F(SpectrumCommands, DraggingAnOffBandRebuildsOnlyItsDisplayFilter) {
    const int b = 4;
    SetBand(b, kFilter_Active, 0);
    SetBand(b, kFilter_Type, 1);
    SetBand(b, kFilter_Gain, 0.0);
    // Only the b0 coefficient of each filter set is compared, before and after the drag.
    const auto audioBefore = Internals(*plug).mAudioBands[b].StaticDisplaySection().StaticSet();
    const auto displayBefore = Internals(*plug).mDisplayBands[b].StaticDisplaySection().StaticSet();
    Handle(b, 700, 250);
    Drag(700, 250, 0, PixelsForDb(6.f), Left());
    EXPECT_NEAR(Value(b, kFilter_Gain), 6.0, 1e-3);
    EXPECT_EQ(Internals(*plug).mAudioBands[b].StaticDisplaySection().StaticSet().b0, audioBefore.b0);
    EXPECT_NE(Internals(*plug).mDisplayBands[b].StaticDisplaySection().StaticSet().b0, displayBefore.b0);
}

// The rows check the step sizes. Q goes from 0.7 to 0.8 for one wheel unit, and to 0.71 with
// Shift. Ctrl lowers the source channel by one and stops at 0, yet still records an entry. Alt
// with a delta of 2 raises the range from -12 to -10 dB. A cut band's Q stays put and nothing is
// recorded.
TEST_F(SpectrumCommands, WheelTable) {
    struct Case {
        const char* name;
        int type, channel;
        const char* keys;
        float delta;
        double q; // expected Q
        int ch;   // expected channel
        double range;
        int entries;
    };
    const Case cases[] = {
        {"Q up", 1, 0, "", 1.f, 0.8, 0, -12.0, 1},
        {"Q fine", 1, 0, "S", 1.f, 0.71, 0, -12.0, 1},
        {"cut has no Q", 4, 0, "", 1.f, 0.7, 0, -12.0, 0},
        {"channel down", 1, 1, "C", 1.f, 0.7, 0, -12.0, 1},
        {"channel stays at 0 but is recorded", 1, 0, "C", 1.f, 0.7, 0, -12.0, 1},
        {"Alt raises the range", 1, 0, "A", 2.f, 0.7, 0, -10.0, 1},
    };
    const int b = 1;
    for (const Case& c : cases) {
        SetBand(b, kFilter_Type, c.type);
        SetBand(b, kFilter_Source, c.channel);
        SetBand(b, kFilter_Q, 0.7);
        SetBand(b, kFilter_MaxGR, -12.0);
        // The band is left Off, so the wheel also edits bands that are not active.
        SetBand(b, kFilter_Active, 0);
        plug->ClearHistory();
        Handle(b, 400, 300);
        IMouseMod mod = Left(c.keys);
        // A wheel event carries no pressed button, so the left flag set by Left is cleared.
        mod.L = false;
        d->OnMouseWheel(400, 300, mod, c.delta);
        EXPECT_NEAR(Value(b, kFilter_Q), c.q, 1e-9) << c.name;
        EXPECT_EQ(Value(b, kFilter_Source), c.ch) << c.name;
        EXPECT_NEAR(Value(b, kFilter_MaxGR), c.range, 1e-9) << c.name;
        EXPECT_EQ(Entries(), c.entries) << c.name;
    }
}

TEST_F(SpectrumCommands, DoubleClicksCycleAndReset) {
    const int b = 5;
    SetBand(b, kFilter_Active, 0);
    Handle(b, 800, 300);
    // The mode cycles 0 to 1 to 2 and then back to 0.
    for (int expected : {1, 2, 0}) {
        d->OnMouseDblClick(800, 300, Left());
        EXPECT_EQ(Value(b, kFilter_Active), expected);
    }
    EXPECT_EQ(Entries(), 3) << "each step is an entry of its own";
    d->OnMouseDblClick(800, 300, Left("A"));
    EXPECT_EQ(Value(b, kFilter_Active), 0) << "Alt: nothing";

    // The count is still 3 after these SetBand calls and the Ctrl reset, so neither of them adds
    // an entry.
    SetBand(b, kFilter_Freq, 1234.0);
    SetBand(b, kFilter_Gain, 5.0);
    SetBand(b, kFilter_Solo, 1);
    d->OnMouseDblClick(800, 300, Left("C"));
    EXPECT_NEAR(Value(b, kFilter_Freq), plug->GetParam(BandParam(b, kFilter_Freq))->GetDefault(), 1e-6);
    EXPECT_EQ(Value(b, kFilter_Gain), 0.0);
    EXPECT_EQ(Value(b, kFilter_Solo), 1) << "Solo keeps its value";
    EXPECT_EQ(Entries(), 3) << "a reset records nothing";
}

TEST_F(SpectrumCommands, MenuCommands) {
    const int b = 0;
    Handle(b, 300, 200);
    // Installs a script that picks the given menu path, then sends a right press (left off, right
    // on) on the band's handle to open its menu. The script is detached again before this local
    // goes out of scope.
    auto choose = [&](std::vector<std::string> path) {
        iplug::igraphics::IUIScript script;
        plug->GetUI()->SetScript(&script);
        script.ChooseMenuItem(std::move(path));
        d->OnMouseDown(300, 200, IMouseMod(false, true));
        plug->GetUI()->SetScript(nullptr);
    };
    SetBand(b, kFilter_Active, 1);
    SetBand(b, kFilter_Gain, 4.0);
    SetBand(b, kFilter_Freq, 500.0);
    // Move Out turns the band Off, puts its frequency at the parameter's maximum and zeroes its
    // gain.
    choose({"Move Out"});
    EXPECT_EQ(Value(b, kFilter_Active), 0);
    EXPECT_NEAR(Value(b, kFilter_Freq), plug->GetParam(BandParam(b, kFilter_Freq))->GetMax(), 1e-6);
    EXPECT_EQ(Value(b, kFilter_Gain), 0.0);

    for (int band = 0; band < kNumBands; ++band) SetBand(band, kFilter_Gain, 0.0);
    plug->ClearHistory();
    // Eight entries are expected even though every gain was already 0.
    choose({"Invert Gain All"});
    EXPECT_EQ(Entries(), 8) << "recorded even though no gain changed";

    SetBand(b, kFilter_Gain, 2.5);
    choose({"Invert Gain"});
    EXPECT_EQ(Value(b, kFilter_Gain), -2.5);
    // Type value 4 is the same cut type that DragTable uses.
    choose({"Type", "LC 12"});
    EXPECT_EQ(Value(b, kFilter_Type), 4);
    choose({"Mode", "Dynamic"});
    EXPECT_EQ(Value(b, kFilter_Active), 2);
    // The count is saved first, so the Solo check compares against the count after the earlier
    // menu commands.
    const int entries = Entries();
    choose({"Solo"});
    EXPECT_EQ(Value(b, kFilter_Solo), 1);
    EXPECT_EQ(Entries(), entries) << "solo from the menu is not recorded";
}

TEST_F(SpectrumCommands, CurveSwitchesFollowTheBands) {
    // Encodes the five curve switches as a string in the order All, Left, Right, Mid, Side, so
    // "10000" means that only All is on.
    auto shown = [this] {
        std::string s;
        for (int i : {kShowCurveAll, kShowCurveLeft, kShowCurveRight, kShowCurveMid, kShowCurveSide})
            s += plug->GetParam(i)->Int() ? '1' : '0';
        return s;
    };
    for (int band = 0; band < kNumBands; ++band) SetBand(band, kFilter_Active, 0);
    plug->SyncCurveSwitchesNow(-1);
    EXPECT_EQ(shown(), "10000") << "no active band: the All curve";

    SetBand(2, kFilter_Active, 1);
    SetBand(2, kFilter_Source, 3);
    SetBand(6, kFilter_Active, 2);
    SetBand(6, kFilter_Source, 1);
    plug->SyncCurveSwitchesNow(-1);
    // In these cases source 1 switches on the Left curve and source 3 the Mid curve.
    EXPECT_EQ(shown(), "01010");

    plug->GetParam(kShowOnlySelectedCurve)->Set(1);
    plug->OnParamChange(kShowOnlySelectedCurve, iplug::kReset, -1);
    // With only the selected curve shown, the argument is the band index, and -1 means the pointer
    // is over no band.
    plug->SyncCurveSwitchesNow(2);
    EXPECT_EQ(shown(), "00010") << "only the selected band's Mid curve";
    plug->SyncCurveSwitchesNow(4);
    EXPECT_EQ(shown(), "00010") << "an Off band changes nothing";
    plug->SyncCurveSwitchesNow(-1);
    EXPECT_EQ(shown(), "00000") << "empty space hides every summed curve";
}

// Only an Alt press starts listening. The listen frequency is the pointer's frequency capped at 22
// kHz, and the level stays at or below 30 dB. Releasing the button clears both the plug's flag and
// the gesture's flag.
TEST_F(SpectrumCommands, ListeningNeedsAltAndStopsOnRelease) {
    const float x = 1200, y = 100; // near the top right of the plot: high frequency and level
    d->OnMouseDown(x, y, Left());
    EXPECT_FALSE(Internals(*plug).mListening.load()) << "no Alt: no listening";
    d->OnMouseDown(x, y, Left("A"));
    EXPECT_TRUE(Internals(*plug).mListening.load());
    EXPECT_EQ(d->Gesture().listening, 1);
    EXPECT_LE(static_cast<double>(Internals(*plug).mListenFrequency), 22000.0);
    EXPECT_NEAR(Internals(*plug).mListenFrequency, std::min(22000.0, static_cast<double>(d->Gesture().pointerFrequency)),
                1e-3);
    EXPECT_LE(static_cast<double>(Internals(*plug).mListenLevelDb), 30.0);
    d->OnMouseUp(x, y, IMouseMod());
    EXPECT_FALSE(Internals(*plug).mListening.load());
    EXPECT_EQ(d->Gesture().listening, 0);
}

// After the host is set up again at 32 kHz, the listen frequency is capped at 0.49 of that rate,
// which is 15680 Hz, even though the pointer is above 20 kHz.
TEST_F(SpectrumCommands, ListenFrequencyStaysBelowTheProcessingNyquist) {
    host.Setup(32000.0, kBlock);
    // Zoom the frequency view to its top so that the pointer lies far above 16 kHz.
    d->OnMouseDown(1250, 200, Left("A"));
    ASSERT_GT(d->Gesture().pointerFrequency, 20000.f);
    EXPECT_NEAR(Internals(*plug).mListenFrequency, 0.49 * 32000.0, 1e-9);
}

// A plain control attached under the spectrum tag does not count as the display, so a spectrum
// command finds nothing to act on. It records no entry and leaves the current band as it was.
TEST_F(SpectrumCommands, AForeignControlWithTheDisplaysTagDoesNothing) {
    struct Foreign : IControl {
        using IControl::IControl;
        void Draw(iplug::igraphics::IGraphics&) override {}
    };
    plug->GetUI()->RemoveAllControls();
    // The display is no longer attached, so its pointer is dropped.
    d = nullptr;
    plug->GetUI()->AttachControl(std::make_unique<Foreign>(iplug::igraphics::IRECT(0, 0, 10, 10)),
                                 kCtrlTag_Spectrum);
    const auto before = plug->GetParam(kCurrentFilterNr)->Value();
    plug->OnParamChange(kMsg_SpectrumCommand, iplug::kUI, -1);
    EXPECT_EQ(plug->SpectrumControl(), nullptr);
    EXPECT_EQ(Entries(), 0);
    EXPECT_EQ(plug->GetParam(kCurrentFilterNr)->Value(), before);
}

TEST_F(SpectrumCommands, DraggingAHandleChangesTheSoundAndUndoRestoresIt) {
    const int b = 1;
    SetBand(b, kFilter_Type, 1);
    SetBand(b, kFilter_Active, 1);
    SetBand(b, kFilter_Freq, 1000.0);
    SetBand(b, kFilter_Gain, 0.0);
    SetBand(b, kFilter_Q, 1.0);
    plug->ClearHistory();
    // Peak level of a 2 kHz tone after the band has settled.
    auto level2k = [this] {
        std::vector<std::vector<double>> in(2, std::vector<double>(kBlock)), out;
        // Static, so the sine's phase carries on from one call to the next.
        static long long t = 0;
        double peak = 0.0;
        for (int block = 0; block < 40; ++block) {
            for (int i = 0; i < kBlock; ++i, ++t)
                in[0][i] = in[1][i] = 0.25 * std::sin(2.0 * M_PI * 2000.0 * double(t) / kRate);
            host.Process(in, out, kBlock);
            if (block >= 30)
                for (double v : out[0]) peak = std::max(peak, std::fabs(v));
        }
        return 20.0 * std::log10(peak / 0.25);
    };
    EXPECT_NEAR(level2k(), 0.0, 0.05);

    Handle(b, 500, 250);
    // A step of log10(2), about 0.301 decades, doubles the frequency from 1000 to 2000 Hz, while
    // the band's gain rises by 6 dB.
    Drag(500, 250, PixelsForDecades(std::log10(2.f)), PixelsForDb(6.f), Left());
    EXPECT_NEAR(Value(b, kFilter_Freq), 2000.0, 0.5);
    EXPECT_NEAR(Value(b, kFilter_Gain), 6.0, 1e-3);
    EXPECT_NEAR(level2k(), 6.0, 0.1) << "the peak moved onto the tone";

    ASSERT_EQ(Entries(), 1);
    // One undo puts back both the frequency and the gain, because the drag recorded them as a
    // single entry.
    plug->Undo();
    EXPECT_NEAR(Value(b, kFilter_Freq), 1000.0, 1e-6);
    EXPECT_NEAR(Value(b, kFilter_Gain), 0.0, 1e-9);
    EXPECT_NEAR(level2k(), 0.0, 0.05);
}

} // namespace
