// What the editor repaints: nothing while nothing it shows changes (silence, no interaction), the
// spectrum display when an analysed frame changes its curves or a band reading it shows moves, a meter
// when its reading moves.
#include "tests/editor/layout/LayoutFixture.h"

#include "core/EditorIds.h"
#include "editor/EditorControlIndices.h"
#include "platform/graphics/IGraphicsCairo.h"
#include "spectrum/IVSpectrumControlExt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using iplug::igraphics::IGraphicsCairo;
using iplug::igraphics::IRECT;
using iplug::igraphics::IVSpectrumControlExt;

struct Repaint : velqar_test::LayoutFixture {
    IGraphicsCairo* g = nullptr;
    int64_t sample = 0;

    void OpenCairo() {
        g = dynamic_cast<IGraphicsCairo*>(&Open());
        ASSERT_NE(g, nullptr);
    }
    IVSpectrumControlExt& Display() {
        return *dynamic_cast<IVSpectrumControlExt*>(g->GetControlWithTag(kCtrlTag_Spectrum));
    }
    // 1024 samples of a tone (or silence), then the idle tick: one analyser frame and one meter refresh.
    void Frame(double amplitude) {
        std::vector<std::vector<double>> in(2, std::vector<double>(512)), out;
        for (int b = 0; b < 2; ++b) {
            for (size_t i = 0; i < 512; ++i, ++sample) {
                const double s = amplitude * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(sample) / 48000.0);
                in[0][i] = in[1][i] = s;
            }
            host.Process(in, out, 512);
        }
        Plug().OnIdleTick();
    }
    bool DisplayRepainted() {
        const IRECT display = Display().GetRECT();
        for (const IRECT& r : g->DrawDirty())
            if (r.Intersects(display)) return true;
        return false;
    }
};

TEST_F(Repaint, SilenceRepaintsNothing) {
    OpenCairo();
    g->Draw();
    for (int i = 0; i < 40; ++i) Frame(0.0);
    g->DrawDirty();
    // Settled: further silent frames change nothing on the screen.
    for (int i = 0; i < 20; ++i) {
        Frame(0.0);
        EXPECT_TRUE(g->DrawDirty().empty()) << "frame " << i;
    }
}

TEST_F(Repaint, AFrameWithSignalRepaintsTheDisplay) {
    OpenCairo();
    g->Draw();
    for (int i = 0; i < 40; ++i) Frame(0.0);
    g->DrawDirty();
    // The first frame that carries the tone changes the curves.
    bool repainted = false;
    for (int i = 0; i < 3 && !repainted; ++i) {
        Frame(0.5);
        repainted = DisplayRepainted();
    }
    EXPECT_TRUE(repainted);
    // A frozen display ignores the frames.
    Display().Settings().frozen = true;
    Frame(0.5);
    EXPECT_FALSE(Display().IsDirty());
}

TEST_F(Repaint, TheSpectrogramScrollsWithEveryFrame) {
    OpenCairo();
    Display().Settings().showChannel[2] = true;
    Display().Settings().showSpectrogram = true;
    g->Draw();
    for (int i = 0; i < 3; ++i) Frame(0.0);
    g->DrawDirty();
    for (int i = 0; i < 5; ++i) {
        Frame(0.0);
        EXPECT_TRUE(DisplayRepainted()) << "frame " << i;
    }
}

TEST_F(Repaint, AMovingBandReadingRepaintsTheDisplay) {
    // Band 2 dynamic and chosen: its gauge shows its readings.
    Automate(13 + 13 * 1 + kFilter_Active, 2);
    Automate(kCurrentFilterNr, 1);
    OpenCairo();
    g->Draw();
    for (int i = 0; i < 40; ++i) Frame(0.0);
    g->DrawDirty();
    Display().Settings().showChannel = {false, false, false}; // the frames alone change nothing shown
    Display().FollowBandReadings();
    EXPECT_FALSE(Display().IsDirty());
    Plug().BandLevelsDb()[1] = -20.0;
    Display().FollowBandReadings();
    EXPECT_TRUE(Display().IsDirty());
    g->DrawDirty();
    // A change finer than a tenth of a decibel moves nothing.
    Plug().BandLevelsDb()[1] = -20.04;
    Display().FollowBandReadings();
    EXPECT_FALSE(Display().IsDirty());
}

TEST_F(Repaint, AMeterIsRepaintedOnlyWhenItsReadingMoves) {
    OpenCairo();
    g->Draw();
    for (int i = 0; i < 40; ++i) Frame(0.0);
    g->DrawDirty();
    const int meter = Plug().ControlIndices().MainMeter(0, kMainMeter_Bar);
    Frame(0.0);
    EXPECT_FALSE(g->GetControl(meter)->IsDirty());
    Frame(0.5);
    EXPECT_TRUE(g->GetControl(meter)->IsDirty());
}

} // namespace
