// The spectrogram's byte image, and the band handles with their gauge, channel marks, hit rectangles and
// read-out box.
#include "DisplayFixture.h"

#include <algorithm>
#include <cmath>

using namespace velqar::test;

namespace {

// Bin count and sample rate of the display the fixture builds.
constexpr int K = 4096;
constexpr float kRate = 48000.f;

struct SpectrogramTest : DisplayFixture {
    std::vector<float> bins = std::vector<float>(K, 0.f);

    // Clears the recorded ops first so a check sees only this call's. fresh tells the display a
    // new spectrum has come; without it nothing scrolls.
    void Row(bool fresh = true, int colorSet = 1) {
        g->ClearOps();
        d->DrawSpectrogram(*g, bins.data(), K, colorSet, false, 12.f, -144.f, 0.f, fresh);
    }
    int W() const { return d->SpectrogramWidth(); }
    int H() const { return d->SpectrogramHeight(); }
    // Four bytes per pixel in rows of W() pixels from the top; byte 3 is the alpha that RowEmpty
    // tests.
    const uint8_t* Pixel(int x, int y) const { return d->SpectrogramImage().data() + 4 * (static_cast<size_t>(y) * W() + x); }
    bool RowEmpty(int y) const {
        for (int x = 0; x < W(); ++x)
            if (Pixel(x, y)[3] != 0) return false;
        return true;
    }
};

} // namespace

TEST_F(SpectrogramTest, TheFirstPaintFillsOnlyTheLastRow) {
    bins.assign(K, 0.01f);
    Row();
    // At scale 1 the image has one pixel per plot pixel.
    ASSERT_EQ(W(), static_cast<int>(P().W()));
    ASSERT_EQ(H(), static_cast<int>(P().H()));
    for (int y = 0; y + 1 < H(); ++y) ASSERT_TRUE(RowEmpty(y)) << "row " << y;
    EXPECT_FALSE(RowEmpty(H() - 1));
    // The layer gets the whole image and is drawn over the plot.
    const auto pixels = Only(g->Ops(), "LayerPixels");
    ASSERT_EQ(pixels.size(), 1u);
    EXPECT_EQ(pixels[0].points, (std::vector<float>{static_cast<float>(W()), static_cast<float>(H())}));
    EXPECT_EQ(Only(g->Ops(), "DrawLayer").at(0).rect, P());
    // Without a new spectrum nothing scrolls; with one, the row moves up by one.
    Row(false);
    EXPECT_TRUE(RowEmpty(H() - 2));
    Row(true);
    EXPECT_FALSE(RowEmpty(H() - 2));
    EXPECT_TRUE(RowEmpty(H() - 3));
}

TEST_F(SpectrogramTest, ATonePaintsItsColumn) {
    // Bins run from 0 Hz to Nyquist in K-1 steps of about 5.861 Hz: 1 kHz rounds to bin 171, about
    // 1002 Hz, and its column is that frequency's x floored.
    const int bin = static_cast<int>(std::lround(1000.f / (kRate * 0.5f / (K - 1))));
    bins[bin] = 1.f;
    Row();
    const int column = static_cast<int>(std::floor(DefaultX(bin * kRate * 0.5 / (K - 1))));
    int loudest = 0;
    // The loudest column is the one with the largest alpha in the bottom row.
    for (int x = 1; x < W(); ++x)
        if (Pixel(x, H() - 1)[3] > Pixel(loudest, H() - 1)[3]) loudest = x;
    EXPECT_NEAR(loudest, column, 1);
    EXPECT_GT(Pixel(loudest, H() - 1)[3], 200);
}

// Alpha follows level and is clamped at the view's ends: a level above the top is fully opaque in
// every column and zero is fully transparent.
TEST_F(SpectrogramTest, LevelsAtTheViewLimitsGiveOpaqueAndTransparent) {
    bins.assign(K, 100.f); // +40 dB, above the view
    Row();
    for (int x = 0; x < W(); ++x) ASSERT_EQ(Pixel(x, H() - 1)[3], 255);
    bins.assign(K, 0.f);
    Row();
    for (int x = 0; x < W(); ++x) ASSERT_EQ(Pixel(x, H() - 1)[3], 0);
}

TEST_F(SpectrogramTest, ResizingRestartsAnEmptyPicture) {
    bins.assign(K, 0.01f);
    Row();
    Row();
    // Same pixel count, other shape: still a new picture.
    const IRECT r = DisplayFixture::kBounds;
    const float w = P().W(), h = P().H();
    // The plot is 8 pixels smaller than the target each way, so a target of h+8 by w+8 gives a
    // plot of h by w, the transposed size; even without a new spectrum the picture comes back
    // empty.
    d->SetTargetAndDrawRECTs(IRECT(r.L, r.T, r.L + h + 8.f, r.T + w + 8.f));
    Row(false);
    ASSERT_EQ(W(), static_cast<int>(h));
    ASSERT_EQ(H(), static_cast<int>(w));
    for (int y = 0; y < H(); ++y) ASSERT_TRUE(RowEmpty(y));
}

TEST_F(SpectrogramTest, AtScaleTwoTheImageHasTwiceThePixels) {
    // Build replaces the graphics and the display at scale 2, and the image is then sized in
    // physical pixels.
    Build(2.f, true);
    bins.assign(K, 0.01f);
    Row();
    EXPECT_EQ(W(), 2 * static_cast<int>(P().W()));
    EXPECT_EQ(H(), 2 * static_cast<int>(P().H()));
}

TEST_F(SpectrogramTest, ZeroSizeDrawsNothing) {
    // An 8-pixel-high target leaves a plot of zero height, and the control then records no
    // operations at all.
    d->SetTargetAndDrawRECTs(IRECT(100, 100, 300, 108));
    g->ClearOps();
    EXPECT_TRUE(g->DrawControl(*d).empty());
}

// ---- band handles ---------------------------------------------------------------------------------------

namespace {

struct HandlesTest : DisplayFixture {
    std::vector<DrawOp> Handles() {
        g->ClearOps();
        d->DrawBandHandles(*g, false);
        return g->Ops();
    }
    // Handle centre: x from the band's frequency on the default view; y maps -84 dB to the plot
    // bottom and +60 dB to its top over 144 dB.
    float Cx(int band) const { return P().L + DefaultX(bands.freq[static_cast<size_t>(band)]); }
    float Cy(double db) const { return static_cast<float>(P().B - (db + 84.0) / 144.0 * P().H()); }
    // Gauge angle in degrees: level clamped to -60..12 dB at 5 degrees per dB from 60, so 0 dB is
    // 360 (the top) and -24 dB is 240.
    static float Angle(double db) { return static_cast<float>((std::clamp(db, -60.0, 12.0) + 60.0) / 72.0 * 360.0 + 60.0); }
};

} // namespace

// Each band keeps an 18 by 18 hit rectangle centred on its handle, band 1 though off, and band 4
// at its 6 dB gain.
TEST_F(HandlesTest, EveryBandGetsItsHitRectangleOffBandsToo) {
    bands.active[1] = 0;
    bands.gain[4] = 6.0;
    bands.type[5] = 4; // LC 12: on the 0 dB line whatever its gain
    bands.gain[5] = 9.0;
    Handles();
    for (int i = 0; i < 8; ++i) {
        const double db = i == 4 ? 6.0 : 0.0;
        const auto& r = bands.rects[static_cast<size_t>(i)];
        EXPECT_NEAR(r[0], Cx(i) - 9.f, 1e-2) << i;
        EXPECT_NEAR(r[2] - r[0], 18.f, 1e-4);
        EXPECT_NEAR(r[1], Cy(db) - 9.f, 1e-3) << i;
        EXPECT_NEAR(r[3], Cy(db) + 9.f, 1e-3) << i;
    }
}

TEST_F(HandlesTest, AnOffBandIsDimmedAndTheSelectedOneRinged) {
    bands.active[0] = 0;
    const auto ops = Handles();
    // One filled body per band in band order; band 0 takes the wheel colour at v = 1, band 7 the
    // one at v = 0 with a lighter second stop.
    const auto bodies = Only(ops, "PathFill");
    ASSERT_EQ(bodies.size(), 8u);
    EXPECT_EQ(bodies[0].pattern.mStops[0].mColor.A, 76); // 0.3 x 255
    EXPECT_EQ(bodies[0].pattern.mStops[0].mColor, IColor(76, 135, 45, 138));
    EXPECT_EQ(bodies[7].pattern.mStops[0].mColor, IColor(255, 231, 33, 75));
    EXPECT_EQ(bodies[7].pattern.mStops[1].mColor, IColor(255, 255, 135, 177));
    // Band 2 is the current one: two rings and a lighter outline.
    int rings = 0;
    // Circles are matched by centre x alone; the band frequencies double, so their x values
    // differ.
    for (const DrawOp& o : Only(ops, "DrawCircle"))
        if (std::fabs(o.points[0] - Cx(2)) < 1e-3) ++rings;
    EXPECT_EQ(rings, 3);
}

TEST_F(HandlesTest, TheSelectedDynamicPeakShowsItsGauge) {
    // With active 2 on the current band the gauge appears. The -24 dB level spans 60 to 240
    // degrees, and the -6 dB reduction runs from Angle(-6) = 330 up to 360.
    bands.active[2] = 2;
    bands.level[2] = -24.0;
    bands.threshold[2] = -30.0;
    bands.reduction[2] = {-6.0, -9.0};
    const auto ops = Handles();
    // Each wedge is one filled sector reaching the rim of the gauge (radius 28 and the half pixel of the
    // outermost ring), centred on the handle.
    std::vector<DrawOp> levelArcs, reductionArcs;
    for (const DrawOp& o : Only(ops, "FillArc"))
        (o.color == IColor(255, 128, 128, 128) ? levelArcs : reductionArcs).push_back(o);
    ASSERT_EQ(levelArcs.size(), 1u);
    EXPECT_NEAR(levelArcs[0].points[0], Cx(2), 1e-3);
    EXPECT_NEAR(levelArcs[0].points[1], Cy(0.0), 1e-3);
    EXPECT_EQ(levelArcs[0].points[2], 28.5f);
    EXPECT_NEAR(levelArcs[0].points[3], 60.f, 1e-4);
    EXPECT_NEAR(levelArcs[0].points[4], Angle(-24.0), 1e-3);
    // A cut grows anticlockwise from the top.
    ASSERT_EQ(reductionArcs.size(), 1u);
    EXPECT_EQ(reductionArcs[0].color, IColor(255, 171, 71, 71));
    EXPECT_EQ(reductionArcs[0].points[2], 28.5f);
    EXPECT_NEAR(reductionArcs[0].points[3], Angle(-6.0), 1e-3);
    EXPECT_NEAR(reductionArcs[0].points[4], 360.f, 1e-4);
    EXPECT_EQ(Count(ops, "DrawArc"), 0);
    EXPECT_EQ(Count(ops, "FillCircle"), 1);
    // Threshold needle twice (one pixel apart) and the held reading.
    const auto lines = Only(ops, "Line");
    ASSERT_EQ(lines.size(), 3u);
    // The angle turns to radians, less 90 degrees so that 0 points up on a y-down screen;
    // threshold -30 dB is 210 degrees, and the needle ends at radius 28.
    const float a = Angle(-30.0) * 3.14159265f / 180.f - 3.14159265f / 2.f;
    EXPECT_NEAR(lines[0].points[2], Cx(2) + std::cos(a) * 28.f, 1e-2);
    EXPECT_NEAR(lines[0].points[3], Cy(0.0) + std::sin(a) * 28.f, 1e-2);
    EXPECT_EQ(lines[1].points[0], lines[0].points[0] + 1.f);
    EXPECT_EQ(lines[2].color, IColor(255, 171, 71, 71));

    // A boost grows clockwise from the top; within 0.1 dB no wedge.
    struct Case {
        double reading;
        size_t arcs;
        float from, to;
    };
    // +6 dB runs from 360 to Angle(6) = 390; readings within 0.1 dB of zero draw no wedge.
    for (const Case& c : {Case{6.0, 1, 360.f, Angle(6.0)}, Case{0.09, 0, 0, 0}, Case{-0.09, 0, 0, 0}}) {
        bands.reduction[2][0] = c.reading;
        std::vector<DrawOp> arcs;
        for (const DrawOp& o : Only(Handles(), "FillArc"))
            if (o.color == IColor(255, 171, 71, 71)) arcs.push_back(o);
        ASSERT_EQ(arcs.size(), c.arcs) << c.reading;
        if (!arcs.empty()) {
            EXPECT_NEAR(arcs[0].points[3], c.from, 1e-3);
            EXPECT_NEAR(arcs[0].points[4], c.to, 1e-3);
        }
    }
}

TEST_F(HandlesTest, ChannelMarks) {
    struct Case {
        int channel;
        std::vector<std::array<float, 2>> tips; // relative to the handle centre
        IColor color;
    };
    const IColor left(255, 170, 170, 255), right(255, 255, 170, 170);
    for (const Case& c : {Case{0, {}, left}, Case{1, {{-21.f, 0.f}}, left}, Case{2, {{21.f, 0.f}}, right},
                          Case{3, {{0.f, 21.f}}, left}, Case{4, {{21.f, 0.f}, {-21.f, 0.f}}, left}}) {
        // All other bands go on channel 0 so every mark found is band 5's, on the 0 dB line. Tips
        // lie 21 pixels out: channel 1 left, 2 right in the right colour, 3 below (y grows
        // downward), 4 on both sides, 0 none.
        for (auto& ch : bands.channel) ch = 0;
        bands.channel[5] = c.channel;
        std::vector<DrawOp> marks = Only(Handles(), "FillTriangle");
        ASSERT_EQ(marks.size(), c.tips.size()) << "channel " << c.channel;
        for (size_t k = 0; k < marks.size(); ++k) {
            const auto& p = marks[k].points;
            // The tip is the point farthest from the centre.
            float best = -1.f, tx = 0, ty = 0;
            for (size_t j = 0; j + 1 < p.size(); j += 2) {
                const float dx = p[j] - Cx(5), dy = p[j + 1] - Cy(0.0);
                if (dx * dx + dy * dy > best) best = dx * dx + dy * dy, tx = dx, ty = dy;
            }
            EXPECT_NEAR(tx, c.tips[k][0], 1e-3);
            EXPECT_NEAR(ty, c.tips[k][1], 1e-3);
            EXPECT_EQ(marks[k].color, c.color);
        }
    }
}

TEST_F(HandlesTest, ReadoutTextsAndPlacement) {
    struct Case {
        double freq;
        int type;
        double gain;
        const char* f;
        const char* gtext;
    };
    // Frequency keeps five significant digits (99.999, 100.00, 1000.0, 10000), gain two decimals,
    // type 8 dashes instead of a gain, and Q 0.7071 reads 0.707.
    for (const Case& c : {Case{99.999, 1, 3.0, "F: 99.999", "G: 3.00"}, Case{100.0, 0, -2.5, "F: 100.00", "G: -2.50"},
                          Case{1000.0, 2, 0.0, "F: 1000.0", "G: 0.00"}, Case{10000.0, 8, 12.0, "F: 10000", "G: -----"}}) {
        bands.freq[3] = c.freq;
        bands.type[3] = c.type;
        bands.gain[3] = c.gain;
        bands.q[3] = 0.7071;
        g->ClearOps();
        d->DrawBandReadout(*g, 3, false);
        const auto texts = Texts(g->Ops());
        EXPECT_EQ(texts, (std::vector<std::string>{c.f, c.gtext, "Q: 0.707"}));
    }
    // A handle in the upper half gets its box 48 pixels below it, one in the lower half 48 above.
    bands.freq[3] = 1000.0;
    bands.type[3] = 1;
    // +30 dB puts the handle in the upper half and -60 dB in the lower; the 48-pixel box's centre
    // is then clamped to stay 24 pixels inside the plot's top and bottom.
    for (double gain : {30.0, -60.0}) {
        bands.gain[3] = gain;
        g->ClearOps();
        d->DrawBandReadout(*g, 3, false);
        const IRECT box = Only(g->Ops(), "FillRect").at(0).rect;
        EXPECT_EQ(box.W(), 72.f);
        EXPECT_EQ(box.H(), 48.f);
        const float expected = gain > 0 ? Cy(gain) + 48.f : Cy(gain) - 48.f;
        EXPECT_NEAR(box.MH(), std::clamp(expected, P().T + 24.f, P().B - 24.f), 1e-3);
        EXPECT_NEAR(box.MW(), Cx(3), 1e-2);
    }
    // Near the left edge the box is held 36 pixels in.
    bands.freq[3] = 10.0;
    g->ClearOps();
    d->DrawBandReadout(*g, 3, false);
    // At 10 Hz DefaultX is 0, so the handle sits on the plot's left edge and the 72-wide box's
    // left side lines up with it.
    EXPECT_NEAR(Only(g->Ops(), "FillRect").at(0).rect.MW(), P().L + 36.f, 1e-3);
}
