// Curve drawing from synthetic bin arrays: binning at the edges, column maxima, the slope term, silence,
// ISO bars, in-place strip colours and the response queries of an EQ curve.
#include "DisplayFixture.h"

#include <cmath>

using namespace velqar::test;

namespace {

constexpr int K = 4096;
constexpr float kRate = 48000.f;
const IColor kColor(255, 100, 100, 127);

struct CurvesTest : DisplayFixture {
    std::vector<float> bins = std::vector<float>(K, 0.f);

    static float BinHz(int i) { return static_cast<float>(i) * kRate * 0.5f / (K - 1); }
    // Screen y of a level in dB on the default spectrum axis (-144 to +12 dB).
    float YOf(double db) const { return static_cast<float>(P().B - (db + 144.0) / 156.0 * P().H()); }
    float YOfEq(double db) const { return static_cast<float>(P().B - (db + 84.0) / 144.0 * P().H()); }

    // The points of the last stroked path (moves and lines).
    static std::vector<std::pair<float, float>> StrokedPoints(const std::vector<DrawOp>& ops) {
        std::vector<std::pair<float, float>> pts, last;
        for (const DrawOp& o : ops) {
            if (o.op == "PathClear") pts.clear();
            if (o.op == "PathMoveTo" || o.op == "PathLineTo") pts.push_back({o.points[0], o.points[1]});
            if (o.op == "PathStroke") last = pts;
        }
        return last;
    }
    std::vector<DrawOp> Draw(SpectrumCurveStyle style, float slope = 0.f, bool fill = false, int n = 4) {
        g->ClearOps();
        d->DrawCurve(*g, bins.data(), K, kColor, 2, slope, 0.f, style, fill, n, 0, -1, 3.f);
        return g->Ops();
    }
};

} // namespace

TEST_F(CurvesTest, BinsOutsideTheViewPileUpAtTheEdges) {
    // View 1 to 2 kHz.
    IVSpectrumControlExt::AxisPercents p;
    const float F = d->FrequencyAxisView().fullSpan, m = d->FrequencyAxisView().minSpan;
    const float span = std::log10(2.f);
    p.frequencyZoom = (span - m) / (F - m) * 100.f;
    p.frequencyOffset = (3.f - 1.f) / (F - span) * 100.f;
    d->SetAxisPercents(p);
    ASSERT_NEAR(d->FrequencyAxisView().viewLow, 1000.f, 0.5f);
    bins[10] = 0.5f;      // 117 Hz, below the view
    bins[K - 1] = 0.25f;  // 24 kHz, above it
    const auto pts = StrokedPoints(Draw(kCurveRaw));
    ASSERT_FALSE(pts.empty());
    EXPECT_EQ(pts.front().first, P().L);
    EXPECT_NEAR(pts.front().second, YOf(20.0 * std::log10(0.5)), 1e-2);
    EXPECT_EQ(pts.back().first, P().R - 1.f);
    EXPECT_NEAR(pts.back().second, YOf(20.0 * std::log10(0.25)), 1e-2);
}

TEST_F(CurvesTest, AColumnShowsItsLargestBinAndTheSlopeOfItsLastBin) {
    // Bins 2000 and 2001 (about 11.72 kHz) share a pixel column with a few quieter ones; the first is
    // the loudest, and the column's frequency is that of the last bin in it.
    bins[2000] = 0.5f;
    bins[2001] = 0.125f;
    const float column = std::floor(DefaultX(BinHz(2000)));
    ASSERT_EQ(column, std::floor(DefaultX(BinHz(2001))));
    int last = 2001;
    while (std::floor(DefaultX(BinHz(last + 1))) == column) ++last;
    const double slope = 3.0;
    const auto pts = StrokedPoints(Draw(kCurveRaw, static_cast<float>(slope)));
    bool found = false;
    for (const auto& [x, y] : pts)
        if (x == P().L + column) {
            found = true;
            const double expected = 20.0 * std::log10(0.5) + slope * std::log2(BinHz(last) / 1000.0);
            EXPECT_NEAR(y, YOf(expected), 2e-2);
        }
    EXPECT_TRUE(found);
}

TEST_F(CurvesTest, ASlopeOfThreeDecibelsPerOctaveTiltsAroundOneKilohertz) {
    // One bin exactly at 2 kHz-ish and one at 500 Hz-ish, equal magnitudes: 2 kHz lies 6 dB above 500 Hz
    // for 2 octaves at 3 dB per octave (measured at the bins' own frequencies).
    const int hi = static_cast<int>(std::lround(2000.f / BinHz(1))), lo = static_cast<int>(std::lround(500.f / BinHz(1)));
    bins[hi] = bins[lo] = 0.1f;
    const auto pts = StrokedPoints(Draw(kCurveRaw, 3.f));
    float yHi = 0, yLo = 0;
    for (const auto& [x, y] : pts) {
        if (x == P().L + std::floor(DefaultX(BinHz(hi)))) yHi = y;
        if (x == P().L + std::floor(DefaultX(BinHz(lo)))) yLo = y;
    }
    const double dbPerPixel = 156.0 / P().H();
    // Within the spread of frequencies that share a pixel column.
    EXPECT_NEAR((yLo - yHi) * dbPerPixel, 3.0 * std::log2(BinHz(hi) / BinHz(lo)), 0.05);
}

TEST_F(CurvesTest, ASilentChannelLiesFarBelowThePlot) {
    for (const auto& [x, y] : StrokedPoints(Draw(kCurveRaw))) EXPECT_GT(y, P().B + 1000.f);
    for (const auto& [x, y] : StrokedPoints(Draw(kCurveSmoothed))) EXPECT_GT(y, P().B + 1000.f);
}

TEST_F(CurvesTest, ASingleFilledSlotDrawsNoSegment) {
    bins.assign(K, 0.01f);
    // A divisor above the width leaves one slot (m = 0): the stroke is a single point.
    const auto one = Draw(kCurveSmoothed, 0.f, true, 2000);
    EXPECT_EQ(Count(one, "PathCubic"), 0);
    EXPECT_EQ(StrokedPoints(one).size(), 1u);
    EXPECT_EQ(Count(one, "PathFill"), 1);
}

TEST_F(CurvesTest, IsoTwelfthOctaveBarsStandAtTheirPitch) {
    bins.assign(K, 0.01f);
    const int n = 12 * 10 / 3 - 1;
    ASSERT_EQ(n, 39);
    // The bar tops: one stroked path of a segment per bar; the bodies: one filled path of a rectangle per
    // bar, down to the bottom of the plot.
    const auto ops = Draw(kCurveBars, 0.f, true, n);
    std::vector<float> centres, lefts;
    for (size_t i = 0; i + 1 < ops.size(); ++i)
        if (ops[i].op == "PathMoveTo" && ops[i + 1].op == "PathLineTo") {
            EXPECT_EQ(ops[i].points[1], ops[i + 1].points[1]);
            lefts.push_back(ops[i].points[0]);
            centres.push_back(0.5f * (ops[i].points[0] + ops[i + 1].points[0]));
        }
    EXPECT_EQ(Count(ops, "PathStroke"), 1);
    ASSERT_EQ(Count(ops, "PathFill"), 1);
    const auto bodies = Only(ops, "PathRect");
    ASSERT_EQ(bodies.size(), centres.size());
    for (size_t k = 0; k < bodies.size(); ++k) {
        EXPECT_EQ(bodies[k].rect.L, lefts[k]);
        EXPECT_EQ(bodies[k].rect.B, P().B);
    }
    // Bars from the first one with data to the last, each at L + i x W / 39.
    ASSERT_GE(centres.size(), 30u);
    const float pitch = P().W() / 39.f;
    const int first = 40 - static_cast<int>(centres.size());
    for (size_t k = 0; k < centres.size(); ++k)
        EXPECT_NEAR(centres[k], P().L + static_cast<float>(first + static_cast<int>(k)) * pitch, 1e-3);
    EXPECT_NEAR(centres.back(), P().R, 1e-3);
}

TEST_F(CurvesTest, HeatMapMakesTheLoudestColumnRed) {
    d->Settings().spectrogramModeInplace = 2;
    bins.assign(K, 0.001f);
    bins[1000] = 0.5f;
    const float column = std::floor(DefaultX(BinHz(1000)));
    bool found = false;
    for (const DrawOp& o : Draw(kCurveRaw)) {
        if (o.op != "Line" || o.points[0] != P().L + column) continue;
        found = true;
        EXPECT_EQ(o.color, IColor(128, 255, 0, 0));
        EXPECT_EQ(o.points[1], P().B - 48.f);
        EXPECT_EQ(o.points[3], P().B - 32.f);
    }
    EXPECT_TRUE(found);
    // Standard: a level at the bottom of the view is transparent black.
    d->Settings().spectrogramModeInplace = 1;
    bins.assign(K, 0.f);
    const auto ops = Draw(kCurveRaw);
    EXPECT_EQ(Only(ops, "Line").front().color, IColor(0, 0, 0, 0));
    EXPECT_EQ(Only(ops, "Text").back().text, "OUT");
}

TEST_F(CurvesTest, TheSideChainGetsNoInplaceStrip) {
    d->Settings().spectrogramModeInplace = 1;
    g->ClearOps();
    d->DrawCurve(*g, bins.data(), K, kColor, 1, 0.f, 0.f, kCurveRaw, true, 4, 0, -1, 3.f);
    EXPECT_EQ(Count(g->Ops(), "Line"), 0);
}

TEST_F(CurvesTest, AnEqCurveWithItsRangeAreaAsksOnePlusThreeQueriesPerColumn) {
    curveDb = 6.f;
    rangeStartDb = 0.f;
    rangeEndDb = 12.f;
    queries = 0;
    g->ClearOps();
    d->DrawCurve(*g, nullptr, 0, IColor(255, 245, 186, 43), 0, 0.f, 0.f, kCurveEq, true, 4, 0, -1, 3.f);
    const int W = static_cast<int>(P().W());
    EXPECT_EQ(queries, 1 + 3 * W);
    const auto ops = g->Ops();
    EXPECT_EQ(Only(ops, "Note").front().text, "response 0 -1 0 -1");
    // The range area is one path along the range's start and back along its end, filled once.
    EXPECT_EQ(Count(ops, "FillPolygon"), 0);
    const auto fills = Only(ops, "PathFill");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].color, IColor(32, 245, 186, 43));
    std::vector<std::pair<float, float>> area;
    for (const DrawOp& o : ops) {
        if (o.op == "PathFill") break;
        if (o.op == "PathMoveTo" || o.op == "PathLineTo") area.push_back({o.points[0], o.points[1]});
    }
    // Flat bounds: one segment along the start (0 dB) and one back along the end (12 dB).
    ASSERT_EQ(area.size(), 4u);
    EXPECT_EQ(area[0], std::make_pair(P().L, YOfEq(0.0)));
    EXPECT_EQ(area[1], std::make_pair(P().L + static_cast<float>(W - 1), YOfEq(0.0)));
    EXPECT_EQ(area[2].first, P().L + static_cast<float>(W - 1));
    EXPECT_NEAR(area[2].second, YOfEq(12.0), 1e-3);
    EXPECT_EQ(area[3].first, P().L);
    EXPECT_NEAR(area[3].second, YOfEq(12.0), 1e-3);
    const auto pts = StrokedPoints(ops);
    ASSERT_EQ(pts.size(), 2u); // a flat curve is one segment across the plot
    EXPECT_NEAR(pts[0].second, YOfEq(6.0), 1e-3);
    EXPECT_EQ(pts[1].first, P().L + static_cast<float>(W - 1));
    EXPECT_EQ(Only(ops, "PathStroke").front().thickness, 3.f);
    EXPECT_EQ(Only(ops, "PathStroke").front().miterLimit, 10.f);
    // Without fill only the preparation and the line.
    queries = 0;
    d->DrawCurve(*g, nullptr, 0, IColor(255, 127, 127, 127), 0, 0.f, 0.f, kCurveEq, false, 4, 0, 3, 1.f);
    EXPECT_EQ(queries, 1 + W);
}

TEST_F(CurvesTest, AnEqCurveStaysWithinAFractionOfAPixelOfEveryColumn) {
    // A peak of 12 dB at 1 kHz on a flat line: the stroked line keeps few points where the curve is flat
    // and passes within 0.05 pixel of the response at every column.
    curveAt = [](float f) {
        const double o = std::log2(f / 1000.0);
        return static_cast<float>(12.0 * std::exp(-o * o * 2.0));
    };
    g->ClearOps();
    d->DrawCurve(*g, nullptr, 0, IColor(255, 245, 186, 43), 0, 0.f, 0.f, kCurveEq, false, 4, 0, -1, 3.f);
    const auto pts = StrokedPoints(g->Ops());
    const int W = static_cast<int>(P().W());
    ASSERT_GE(pts.size(), 2u);
    EXPECT_LT(static_cast<int>(pts.size()), W / 2);
    EXPECT_EQ(pts.front().first, P().L);
    EXPECT_EQ(pts.back().first, P().L + static_cast<float>(W - 1));
    size_t seg = 0;
    const auto& view = d->FrequencyAxisView();
    for (int i = 0; i < W; ++i) {
        const float x = P().L + static_cast<float>(i);
        while (seg + 2 < pts.size() && pts[seg + 1].first < x) ++seg;
        const auto [x0, y0] = pts[seg];
        const auto [x1, y1] = pts[seg + 1];
        const float y = x1 == x0 ? y0 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        const float f = std::pow(10.f, static_cast<float>(i) / P().W() * view.viewSpan + view.viewLowLog);
        EXPECT_NEAR(y, YOfEq(curveAt(f)), 0.06f) << "column " << i;
    }
}

TEST_F(CurvesTest, TheDeltaClosesAlongZeroDecibels) {
    bins.assign(K, 2.f); // +6 dB
    g->ClearOps();
    d->DrawCurve(*g, bins.data(), K, IColor(255, 1, 143, 183), -1, 0.f, 0.f, kCurveDeltaRaw, true, 4, 0, -1, 3.f);
    const auto ops = g->Ops();
    const auto fills = Only(ops, "PathFill");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].color, IColor(32, 1, 143, 183));
    for (const auto& [x, y] : StrokedPoints(ops)) EXPECT_NEAR(y, YOfEq(20.0 * std::log10(2.0)), 1e-2);
    // The fill path's closing points sit on the 0 dB line.
    std::vector<float> ys;
    for (const DrawOp& o : ops) {
        if (o.op == "PathFill") break;
        if (o.op == "PathLineTo") ys.push_back(o.points[1]);
    }
    ASSERT_GE(ys.size(), 2u);
    EXPECT_NEAR(ys[ys.size() - 1], YOfEq(0.0), 1e-3);
    EXPECT_NEAR(ys[ys.size() - 2], YOfEq(0.0), 1e-3);
}
