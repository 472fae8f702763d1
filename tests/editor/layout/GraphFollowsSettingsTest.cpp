// The graph shows the bands as they are set, whoever set them, with no audio running: host automation,
// undo, a preset recall and a state restore repaint it at the next idle tick, and the painted handles and
// curves are the new ones. A set that changes nothing repaints nothing.
#include "tests/editor/layout/LayoutFixture.h"

#include "core/EditorIds.h"
#include "core/VelqarSettings.h"
#include "platform/graphics/IGraphicsCairo.h"
#include "platform/plug/IByteChunk.h"
#include "spectrum/IVSpectrumControlExt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using iplug::igraphics::IGraphicsCairo;
using iplug::igraphics::IRECT;
using iplug::igraphics::IVSpectrumControlExt;

constexpr int kBand = 3; // "band 4"
constexpr int kOther = 5;
int P(int band, int offset) { return kFirstBandParam + FILTER_PARAM * band + offset; }

enum Active { kOff = 0, kStatic = 1 };
enum Type { kLowShelf = 0, kPeak = 1, kHighShelf = 2 };

struct GraphFollows : velqar_test::LayoutFixture {
    IGraphicsCairo* g = nullptr;

    void OpenSettled() {
        g = dynamic_cast<IGraphicsCairo*>(&Open());
        ASSERT_NE(g, nullptr);
        g->Draw();
        Plug().OnIdleTick();
        g->DrawDirty();
        Plug().OnIdleTick();
        ASSERT_TRUE(g->DrawDirty().empty()) << "the editor settles with nothing playing";
    }
    IVSpectrumControlExt& Display() {
        return *dynamic_cast<IVSpectrumControlExt*>(g->GetControlWithTag(kCtrlTag_Spectrum));
    }
    // The idle tick, then the frame: whether the frame repainted the graph.
    bool TickRepaintsGraph() {
        Plug().OnIdleTick();
        const IRECT display = Display().GetRECT();
        for (const IRECT& r : g->DrawDirty())
            if (r.Intersects(display)) return true;
        return false;
    }
    void Host(int param, double plain) { host.Automate(param, Plug().GetParam(param)->ToNormalized(plain)); }

    float XOf(double hz) {
        const IRECT& plot = Display().PlotRect();
        return plot.L + Display().FrequencyToX(static_cast<float>(hz), plot.W());
    }
    float YOfEq(double db) {
        const IRECT& plot = Display().PlotRect();
        const auto& axis = Display().EqAxisView();
        return static_cast<float>(plot.B - (db - axis.viewLow) / axis.viewSpan * plot.H());
    }
    // Centre of a band's handle as the last paint placed it.
    std::pair<float, float> PaintedHandle(int band) {
        const auto& r = Plug().BandHandleRects()[static_cast<size_t>(band)];
        return {(r[0] + r[2]) / 2.f, (r[1] + r[3]) / 2.f};
    }
    // The summed curve for all channels as the last paint drew it: its y in the column of x.
    std::optional<float> SummedCurveAt(float x) {
        const std::vector<float>* curve = Display().PaintedEqCurve(Display().EqCurveColor(0));
        const auto column = static_cast<size_t>(std::floor(x - Display().PlotRect().L));
        if (curve == nullptr || column >= curve->size()) return std::nullopt;
        return (*curve)[column];
    }
    // Band 4 a static peak at 1 kHz, +12 dB, set from the host.
    void PeakAt1k() {
        Host(P(kBand, kFilter_Type), kPeak);
        Host(P(kBand, kFilter_Freq), 1000.0);
        Host(P(kBand, kFilter_Gain), 12.0);
        Host(P(kBand, kFilter_Active), kStatic);
    }
    void ExpectHandleAndCurve(double hz, double handleDb, double curveDb) {
        const auto [x, y] = PaintedHandle(kBand);
        EXPECT_NEAR(x, XOf(hz), 0.5f);
        EXPECT_NEAR(y, YOfEq(handleDb), 0.5f);
        const std::optional<float> curve = SummedCurveAt(XOf(hz));
        ASSERT_TRUE(curve.has_value());
        EXPECT_NEAR(*curve, YOfEq(curveDb), 1.5f);
    }
};

TEST_F(GraphFollows, HostSetsOfABandShowAtTheNextTickWithNothingPlaying) {
    OpenSettled();
    // As a user types "set Active 4=Static", then "set Gain 4=12".
    Host(P(kBand, kFilter_Type), kPeak);
    Host(P(kBand, kFilter_Freq), 1000.0);
    Host(P(kBand, kFilter_Active), kStatic);
    EXPECT_TRUE(TickRepaintsGraph());
    Host(P(kBand, kFilter_Gain), 12.0);
    ASSERT_TRUE(TickRepaintsGraph());
    ExpectHandleAndCurve(1000.0, 12.0, 12.0);

    struct Case {
        std::string what;
        std::function<void(GraphFollows&)> change;
        double hz, handleDb, curveDb;
    };
    const std::vector<Case> cases = {
        {"frequency", [](GraphFollows& t) { t.Host(P(kBand, kFilter_Freq), 4000.0); }, 4000.0, 12.0, 12.0},
        {"gain", [](GraphFollows& t) { t.Host(P(kBand, kFilter_Gain), -6.0); }, 1000.0, -6.0, -6.0},
        // "LC 6": the handle sits on the 0 dB line, the curve 3 dB down at the corner of a first-order cut.
        {"type", [](GraphFollows& t) { t.Host(P(kBand, kFilter_Type), 3); }, 1000.0, 0.0, -3.01},
        {"Active off", [](GraphFollows& t) { t.Host(P(kBand, kFilter_Active), kOff); }, 1000.0, 12.0, 0.0},
        // Band 6 soloed: band 4 no longer sounds, nor shows in the sum.
        {"solo of another band", [](GraphFollows& t) { t.Host(P(kOther, kFilter_Solo), 1); }, 1000.0, 12.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeakAt1k();
        // Band 6 on, flat, far below.
        Host(P(kOther, kFilter_Type), kPeak);
        Host(P(kOther, kFilter_Freq), 100.0);
        Host(P(kOther, kFilter_Gain), 0.0);
        Host(P(kOther, kFilter_Active), kStatic);
        for (int b = 0; b < 8; ++b) Host(P(b, kFilter_Solo), 0);
        Plug().OnIdleTick();
        g->DrawDirty();
        ExpectHandleAndCurve(1000.0, 12.0, 12.0);
        c.change(*this);
        ASSERT_TRUE(TickRepaintsGraph());
        ExpectHandleAndCurve(c.hz, c.handleDb, c.curveDb);
    }
}

TEST_F(GraphFollows, TheChannelModeAndTheCurveSwitchesShowAtOnce) {
    OpenSettled();
    PeakAt1k();
    ASSERT_TRUE(TickRepaintsGraph());
    ExpectHandleAndCurve(1000.0, 12.0, 12.0);
    // On the left channel alone: the only band on leaves the curve of all channels, which goes, and the
    // left channel's curve shows it.
    Host(P(kBand, kFilter_Source), 1);
    ASSERT_TRUE(TickRepaintsGraph());
    EXPECT_EQ(Display().PaintedEqCurve(Display().EqCurveColor(0)), nullptr);
    const std::vector<float>* left = Display().PaintedEqCurve(Display().EqCurveColor(1));
    ASSERT_NE(left, nullptr);
    const auto column = static_cast<size_t>(std::floor(XOf(1000.0) - Display().PlotRect().L));
    ASSERT_LT(column, left->size());
    EXPECT_NEAR((*left)[column], YOfEq(12.0), 1.5f);
}

TEST_F(GraphFollows, UndoPresetRecallAndStateRestoreShowAtOnce) {
    OpenSettled();
    iplug::IByteChunk flat;
    ASSERT_TRUE(Plug().SaveState(flat));

    // An edit made in the editor, then undone.
    PeakAt1k();
    ASSERT_TRUE(TickRepaintsGraph());
    const int gain = P(kBand, kFilter_Gain);
    Plug().BeginInformHostOfParamChangeFromUI(gain);
    Plug().SendParameterValueFromUI(gain, Plug().GetParam(gain)->ToNormalized(6.0));
    Plug().EndInformHostOfParamChangeFromUI(gain);
    ASSERT_TRUE(TickRepaintsGraph());
    ExpectHandleAndCurve(1000.0, 6.0, 6.0);
    ASSERT_TRUE(Plug().CanUndo());
    Plug().Undo();
    ASSERT_TRUE(TickRepaintsGraph());
    ExpectHandleAndCurve(1000.0, 12.0, 12.0);

    // A state restore: back to the flat state saved first.
    ASSERT_GT(Plug().LoadState(flat, 0), 0);
    ASSERT_TRUE(TickRepaintsGraph());
    const double hz = Plug().GetParam(P(kBand, kFilter_Freq))->Value();
    ExpectHandleAndCurve(hz, Plug().GetParam(P(kBand, kFilter_Gain))->Value(), 0.0);

    // A factory preset: every band's handle where the preset puts it.
    const std::vector<std::string> names = Plug().FactoryPresetNames();
    int deEss = -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == "De-ess") deEss = static_cast<int>(i);
    ASSERT_GE(deEss, 0);
    ASSERT_TRUE(Plug().RecallFactoryPreset(deEss));
    ASSERT_TRUE(TickRepaintsGraph());
    for (int b = 0; b < 8; ++b) {
        SCOPED_TRACE(b);
        const int type = Plug().GetParam(P(b, kFilter_Type))->Int();
        const double db = type <= kHighShelf ? Plug().GetParam(P(b, kFilter_Gain))->Value() : 0.0;
        const auto [x, y] = PaintedHandle(b);
        EXPECT_NEAR(x, XOf(Plug().GetParam(P(b, kFilter_Freq))->Value()), 0.5f);
        EXPECT_NEAR(y, YOfEq(db), 0.5f);
    }
}

TEST_F(GraphFollows, HoldOnStillShowsEdits) {
    OpenSettled();
    Host(kHold, 1);
    Plug().OnIdleTick();
    g->DrawDirty();
    PeakAt1k();
    ASSERT_TRUE(TickRepaintsGraph());
    ExpectHandleAndCurve(1000.0, 12.0, 12.0);
}

TEST_F(GraphFollows, ASetThatChangesNothingRepaintsNothing) {
    OpenSettled();
    PeakAt1k();
    ASSERT_TRUE(TickRepaintsGraph());
    EXPECT_FALSE(TickRepaintsGraph());
    PeakAt1k();
    EXPECT_FALSE(TickRepaintsGraph());
    Host(P(kBand, kFilter_Gain), 12.0);
    EXPECT_FALSE(TickRepaintsGraph());
}

} // namespace
