// The display's painting order, frozen display, EQ curves switched off, axis labels and grid lines, read
// on the recording back end with the response queries in the same log.
#include "DisplayFixture.h"

#include <algorithm>
#include <cmath>

using namespace velqar::test;

namespace {

// Colour of the second stop of the scale strips' two-stop linear gradient. IsStripFill identifies
// strip fills by it.
const IColor kStrip(255, 25, 26, 29);

bool IsStripFill(const DrawOp& o) {
    return o.op == "PathFill" && o.pattern.mType == EPatternType::Linear && o.pattern.mStops.size() == 2 &&
           o.pattern.mStops[1].mColor == kStrip;
}
// Any radial-gradient fill counts as a handle body in these tests.
bool IsHandleBody(const DrawOp& o) {
    return o.op == "PathFill" && o.pattern.mType == EPatternType::Radial;
}

struct PaintTest : DisplayFixture {
    // Turns on channels 0 and 2, the max and delta traces, all five EQ curves, the cheat sheet and
    // the grid. Channels 0 and 2 get distinct colours so their strokes can be found by colour.
    void ShowEverything() {
        auto& s = d->Settings();
        s.showChannel = {true, false, true};
        s.showMax = true;
        s.showDelta = true;
        s.showCurve = {true, true, true, true, true};
        s.eqCheatSheet = 2;
        s.grid = true;
        d->SetChannelColor(0, IColor(255, 70, 70, 70));
        d->SetChannelColor(2, IColor(255, 100, 100, 127));
    }
    // Index of the first and last operation that satisfies pred, or -1.
    template <class Pred> static std::pair<int, int> Span(const std::vector<DrawOp>& ops, Pred pred) {
        // Both stay -1 when no operation matches, which the layer checks below treat as a missing
        // layer.
        int first = -1, last = -1;
        for (int i = 0; i < static_cast<int>(ops.size()); ++i)
            if (pred(ops[static_cast<size_t>(i)])) {
                if (first < 0) first = i;
                last = i;
            }
        return {first, last};
    }
};

} // namespace

TEST_F(PaintTest, LayersArePaintedInOrder) {
    ShowEverything();
    const auto ops = Paint();
    // Each layer is found by a marker only it produces, for example full-height foreground lines
    // for the grid, thickness 3 for the EQ curves and the "1k" text for the axis labels.
    const auto grid = Span(ops, [&](const DrawOp& o) {
        return o.op == "Line" && o.color == DEFAULT_FGCOLOR && o.points[1] == P().T && o.points[3] == P().B;
    });
    const auto spectra = Span(ops, [&](const DrawOp& o) {
        return o.op == "PathStroke" && (o.color == IColor(255, 70, 70, 70) || o.color == IColor(255, 100, 100, 127));
    });
    const auto delta = Span(ops, [](const DrawOp& o) { return o.op == "PathStroke" && o.color == IColor(255, 1, 143, 183); });
    const auto begin = Span(ops, [](const DrawOp& o) { return o.op == "Note" && StartsWith(o.text, "response 3 "); });
    const auto eqCurves = Span(ops, [](const DrawOp& o) { return o.op == "PathStroke" && o.thickness == 3.f; });
    const auto end = Span(ops, [](const DrawOp& o) { return o.op == "Note" && StartsWith(o.text, "response 4 "); });
    const auto handles = Span(ops, IsHandleBody);
    const auto rangeStrip = Span(ops, [](const DrawOp& o) { return o.op == "Text" && o.text == "SUB BASS"; });
    const auto strips = Span(ops, IsStripFill);
    const auto labels = Span(ops, [](const DrawOp& o) { return o.op == "Text" && o.text == "1k"; });

    // The responses are all read first; the curves are then painted from what was read.
    const std::pair<int, int> order[] = {grid, spectra, delta, begin, end, eqCurves, handles, rangeStrip, strips, labels};
    // Every layer must appear. Each one must then end before the next one starts, which forbids
    // any interleaving.
    for (size_t i = 0; i < std::size(order); ++i) ASSERT_GE(order[i].first, 0) << "layer " << i << " missing";
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_LT(order[i].second, order[i + 1].first) << "layer " << i << " overlaps layer " << i + 1;

    // The summed EQ curves: Left, Right, Mid, Side, then All on top.
    std::vector<IColor> eqColors;
    for (const DrawOp& o : ops)
        if (o.op == "PathStroke" && o.thickness == 3.f) eqColors.push_back(o.color);
    const std::vector<IColor> expected = {IColor(223, 170, 170, 255), IColor(223, 255, 170, 170),
                                          IColor(223, 255, 255, 170), IColor(223, 170, 255, 170),
                                          IColor(255, 245, 186, 43)};
    EXPECT_EQ(eqColors, expected);
    EXPECT_EQ(Count(ops, "Note"), 2 + 5 * (1 + 3 * 1166));
    EXPECT_EQ(Only(ops, "Note").front().text, "response 3 -1 0 -1");
}

TEST_F(PaintTest, SteadyEqCurvesAreKeptInALayerAndMovingOnesPaintedDirectly) {
    ShowEverything();
    auto eqStrokes = [](const std::vector<DrawOp>& ops) {
        return std::count_if(ops.begin(), ops.end(), [](const DrawOp& o) { return o.op == "PathStroke" && o.thickness == 3.f; });
    };
    // The grid's and the axes' layers are drawn at every paint and painted at the first one only.
    constexpr long kAxesLayers = 2;
    auto inLayer = [](const std::vector<DrawOp>& ops, const char* op) {
        const auto start = std::find_if(ops.begin(), ops.end(), [](const DrawOp& o) { return o.op == "StartLayer"; });
        const auto end = std::find_if(start, ops.end(), [](const DrawOp& o) { return o.op == "EndLayer"; });
        return std::count_if(start, end, [&](const DrawOp& o) { return o.op == op; });
    };
    // New curves: painted directly.
    const auto first = Paint();
    EXPECT_EQ(eqStrokes(first), 5);
    EXPECT_EQ(Count(first, "StartLayer"), kAxesLayers);
    EXPECT_EQ(Count(first, "DrawLayer"), kAxesLayers);

    // The same curves again: painted once into the layer (range areas and curves), the layer drawn.
    const auto second = Paint();
    EXPECT_EQ(inLayer(second, "PathStroke"), 5);
    EXPECT_EQ(inLayer(second, "PathFill"), 5) << "the range areas";
    ASSERT_EQ(Count(second, "DrawLayer"), kAxesLayers + 1);
    // The first DrawLayer is the grid's, so the curve layer is the second one and covers the plot.
    EXPECT_EQ(Only(second, "DrawLayer").at(1).rect, P());

    // And again: read again, not painted again; the kept layer goes on top of the new spectra, under the
    // handles.
    const auto third = Paint();
    // The third paint strokes nothing and starts no layer. It still issues every response query.
    EXPECT_EQ(eqStrokes(third), 0);
    EXPECT_EQ(Count(third, "StartLayer"), 0);
    EXPECT_EQ(Count(third, "Note"), Count(first, "Note")) << "every response is still read";
    ASSERT_EQ(Count(third, "DrawLayer"), kAxesLayers + 1);
    const auto handles = std::find_if(third.begin(), third.end(), IsHandleBody);
    const auto grid = std::find_if(third.begin(), third.end(), [](const DrawOp& o) { return o.op == "DrawLayer"; });
    // The layer drawn after the grid's must come before the first handle.
    const auto layer = std::find_if(grid + 1, third.end(), [](const DrawOp& o) { return o.op == "DrawLayer"; });
    EXPECT_LT(layer, handles) << "the handles stay on top of the curves";

    // Moving curves (a curve, a range bound, a curve switched off): painted directly, no stale layer.
    for (const float db : {3.f, 2.f, 1.f}) {
        // A new level on each paint keeps the curves changing, so no layer is kept and all five
        // are stroked directly.
        curveDb = db;
        const auto moved = Paint();
        EXPECT_EQ(eqStrokes(moved), 5);
        EXPECT_EQ(Count(moved, "DrawLayer"), kAxesLayers);
    }
    // Changing a range bound also prevents the layer from being drawn.
    rangeEndDb = -6.f;
    EXPECT_EQ(Count(Paint(), "DrawLayer"), kAxesLayers);
    // After switching one curve off, the paints go: four direct strokes, the same four recorded
    // into the layer, then nothing stroked.
    d->Settings().showCurve[1] = false;
    EXPECT_EQ(eqStrokes(Paint()), 4);
    EXPECT_EQ(inLayer(Paint(), "PathStroke"), 4);
    EXPECT_EQ(eqStrokes(Paint()), 0);
}

TEST_F(PaintTest, GridAxesAndLabelsAreKeptInLayersUntilWhatTheyShowChanges) {
    ShowEverything();
    auto gridLines = [](const std::vector<DrawOp>& ops) {
        return std::count_if(ops.begin(), ops.end(), [](const DrawOp& o) { return o.op == "Line" && o.color == DEFAULT_FGCOLOR; });
    };
    auto stripFills = [](const std::vector<DrawOp>& ops) { return std::count_if(ops.begin(), ops.end(), IsStripFill); };
    auto labels = [](const std::vector<DrawOp>& ops) {
        return std::count_if(ops.begin(), ops.end(), [](const DrawOp& o) { return o.op == "Text" && o.text == "1k"; });
    };
    const auto first = Paint();
    // The first paint draws the grid lines, the three strips and the labels themselves.
    EXPECT_GT(gridLines(first), 20);
    EXPECT_EQ(stripFills(first), 3);
    EXPECT_EQ(labels(first), 1);

    // Painted again with nothing they show changed: the layers alone, the grid under the spectra and the
    // strips with their labels over everything else.
    const auto again = Paint();
    // Unchanged content: the kept layers replace all grid lines, strip fills and labels.
    EXPECT_EQ(gridLines(again), 0);
    EXPECT_EQ(stripFills(again), 0);
    EXPECT_EQ(labels(again), 0);
    const auto layers = Span(again, [](const DrawOp& o) { return o.op == "DrawLayer"; });
    const auto spectra = Span(again, [](const DrawOp& o) { return o.op == "PathStroke" && o.color == IColor(255, 70, 70, 70); });
    const auto handles = Span(again, IsHandleBody);
    ASSERT_GE(spectra.first, 0);
    ASSERT_GE(handles.first, 0);
    EXPECT_LT(layers.first, spectra.first) << "the grid under the spectra";
    // The last DrawLayer comes after the last handle, so the strips and labels cover the handles.
    EXPECT_GT(layers.second, handles.second) << "the strips and labels over the handles";

    // A new view, a new colour, the pointer entering a strip, a new size: painted again, each once.
    auto percents = d->Percents();
    percents.frequencyZoom = 30.f;
    // A change of view repaints the grid and labels once; the next paint is back to the layers
    // alone.
    d->SetAxisPercents(percents);
    const auto zoomed = Paint();
    EXPECT_GT(gridLines(zoomed), 0);
    EXPECT_EQ(labels(zoomed), 1);
    EXPECT_EQ(gridLines(Paint()), 0);

    auto style = d->GetStyle();
    // A new foreground colour must reach the grid lines on the very next paint.
    style.colorSpec.mColors[static_cast<size_t>(kFG)] = IColor(255, 1, 2, 3);
    d->SetStyle(style);
    const auto recoloured = Paint();
    EXPECT_GT(std::count_if(recoloured.begin(), recoloured.end(),
                            [](const DrawOp& o) { return o.op == "Line" && o.color == IColor(255, 1, 2, 3); }),
              0);
    EXPECT_EQ(stripFills(Paint()), 0);

    // A pointer inside the frequency strip repaints its labels in the highlight colour, once.
    d->Pointer().inFrequencyStrip = true;
    const auto pointed = Paint();
    EXPECT_EQ(labels(pointed), 1);
    EXPECT_TRUE(std::any_of(pointed.begin(), pointed.end(), [&](const DrawOp& o) {
        return o.op == "Text" && o.text == "1k" && o.color == d->GetColor(kHL);
    }));
    EXPECT_EQ(labels(Paint()), 0);

    const IRECT& r = d->GetRECT();
    const IRECT bigger(r.L, r.T, r.R + 40.f, r.B + 20.f);
    // Growing the control by 40 × 20 px repaints the strips once.
    d->SetTargetAndDrawRECTs(bigger);
    EXPECT_EQ(stripFills(Paint()), 3);
    EXPECT_EQ(stripFills(Paint()), 0);
}

TEST_F(PaintTest, SpectraHaveCoarseEdgesAndTheEqSmoothOnes) {
    ShowEverything();
    for (const int style : {0, 1, 2, 3}) {
        d->Settings().curveStyle = style;
        const auto ops = Paint();
        int spectra = 0, eq = 0;
        for (const DrawOp& o : ops) {
            if (o.op != "PathFill" && o.op != "PathStroke") continue;
            const bool spectrum = o.color == IColor(255, 70, 70, 70) || o.color == IColor(255, 100, 100, 127) ||
                                  o.color == IColor(255, 1, 143, 183);
            // Spectra (channel and delta colours) must be stroked with coarse edges; the EQ
            // curves, handles and strips must not.
            if (spectrum && o.op == "PathStroke") {
                ++spectra;
                EXPECT_TRUE(o.coarse) << "style " << style;
            } else if (o.op == "PathStroke" && o.thickness == 3.f) {
                ++eq;
                EXPECT_FALSE(o.coarse) << "style " << style;
            } else if (IsHandleBody(o) || IsStripFill(o)) {
                EXPECT_FALSE(o.coarse) << "style " << style;
            }
        }
        EXPECT_GT(spectra, 0) << "style " << style;
        // The curves do not change between iterations, so style 0 strokes them directly and style
        // 1 records them into the layer. Styles 2 and 3 only draw the kept layer, which means a
        // curve style change does not discard it.
        EXPECT_EQ(eq, style < 2 ? 5 : 0) << "the EQ curves are painted twice (directly, into the layer), then kept";
    }
}

TEST_F(PaintTest, FrozenDisplayDrawsOnlyItsFrame) {
    ShowEverything();
    d->Settings().frozen = true;
    d->Pointer() = {false, false, false, true, 500.f, 200.f};
    const auto ops = Paint();
    // Frozen means no response queries, no handles, no curves, no layer pixels and no range strip.
    EXPECT_EQ(Count(ops, "Note"), 0);
    EXPECT_EQ(std::count_if(ops.begin(), ops.end(), IsHandleBody), 0);
    for (const DrawOp& o : ops) {
        EXPECT_NE(o.op, "PathStroke") << "a curve is drawn while frozen";
        EXPECT_NE(o.op, "LayerPixels");
        EXPECT_FALSE(o.op == "Text" && o.text == "SUB BASS") << "the range strip is drawn while frozen";
    }
    // The frame still includes the three strips and their frequency and level labels.
    EXPECT_EQ(std::count_if(ops.begin(), ops.end(), IsStripFill), 3);
    const auto texts = Texts(ops);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1k"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "-24"), texts.end());
    // The pointer read-out is still drawn: frequency and note boxes.
    EXPECT_EQ(Count(Only(ops, "FillRect"), "FillRect"), 2);
}

TEST_F(PaintTest, WithoutFilterResponseNoCurvesHandlesOrQueries) {
    ShowEverything();
    d->Settings().showFilterResponse = false;
    d->Settings().showEqInfo = true;
    // A band pressed under the pointer would normally show its info text, so its absence below is
    // due to the hidden response alone.
    d->Gesture().pointerDown = 1;
    d->Gesture().bandUnderPointer = 3;
    const auto ops = Paint();
    // No response is queried at all when the filter response is hidden.
    EXPECT_EQ(Count(ops, "Note"), 0);
    EXPECT_EQ(std::count_if(ops.begin(), ops.end(), IsHandleBody), 0);
    for (const DrawOp& o : ops) {
        EXPECT_FALSE(o.op == "PathStroke" && o.thickness == 3.f);
        EXPECT_FALSE(o.op == "Text" && StartsWith(o.text, "F: "));
    }
    // The spectra still are.
    EXPECT_GT(std::count_if(ops.begin(), ops.end(), [](const DrawOp& o) { return o.op == "PathStroke"; }), 0);
}

TEST_F(PaintTest, FrequencyLabelsFollowTheZoom) {
    // The grid is off so that only the labels are collected.
    d->Settings().grid = false;
    const std::vector<std::string> always = {"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};
    const std::vector<std::string> below40 = {"30", "70", "300", "700", "3k", "7k"};
    const std::vector<std::string> below15 = {"40", "60", "80", "90", "400", "600", "800", "900",
                                              "4k", "6k", "8k", "9k"};
    struct Case {
        float zoom;
        std::vector<std::string> labels;
    };
    std::vector<std::string> at30 = always, at10 = always;
    at30.insert(at30.end(), below40.begin(), below40.end());
    at10 = at30;
    at10.insert(at10.end(), below15.begin(), below15.end());
    // Full zoom shows the base tier, zoom 30 adds the second tier, and zoom 10 adds the third.
    for (const Case& c : {Case{100.f, always}, Case{30.f, at30}, Case{10.f, at10}}) {
        IVSpectrumControlExt::AxisPercents p;
        p.frequencyZoom = c.zoom;
        d->SetAxisPercents(p);
        std::vector<std::string> got;
        for (const DrawOp& o : Paint())
            if (o.op == "Text" && o.rect.B == P().B && o.rect.W() == 12.f) got.push_back(o.text);
        EXPECT_EQ(got, c.labels) << "zoom " << c.zoom;
    }
    // At full view the 1 kHz label is centred on x = L + trunc(W x 2 / log10(2400)).
    d->SetAxisPercents({});
    for (const DrawOp& o : Paint()) {
        if (o.op == "Text" && o.text == "1k") {
            // With the plot spanning 96 to 1262, the centre is 96 + trunc(1166 × 2 / 3.380) = 96 +
            // 689 = 785. The box therefore runs from 779 to 791, and its height is 12 up to the
            // bottom at 424.
            EXPECT_EQ(o.rect, IRECT(779, 412, 791, 424));
        }
    }
}

TEST_F(PaintTest, LevelLabelsAtTheDefaultRanges) {
    std::vector<std::string> magnitude, eq;
    for (const DrawOp& o : Paint()) {
        if (o.op != "Text") continue;
        // Magnitude labels start at the plot's left edge. EQ labels are 24 px boxes ending at its
        // right edge.
        if (o.rect.L == P().L && o.rect.W() >= 24.f) {
            magnitude.push_back(o.text);
            // Right-aligned at L + 24, unless the text is wider: it stays whole inside the plot.
            IRECT measured = o.rect;
            const float width = g->MeasureText(o.textStyle, o.text, measured);
            EXPECT_EQ(o.rect.R, std::max(P().L + 24.f, P().L + 1.f + width)) << o.text;
            EXPECT_GE(o.rect.R - width, P().L + 1.f - 1e-3f) << o.text;
        }
        if (o.rect.R == P().R && o.rect.W() == 24.f) eq.push_back(o.text);
    }
    // Magnitude labels every 24 dB from 0 to -120, EQ labels every 12 dB from 60 to -84, each
    // listed top to bottom.
    EXPECT_EQ(magnitude, (std::vector<std::string>{"0", "-24", "-48", "-72", "-96", "-120"}));
    EXPECT_EQ(eq, (std::vector<std::string>{"60", "48", "36", "24", "12", "0", "-12", "-24", "-36", "-48", "-60",
                                            "-72", "-84"}));
    // The 0 dB label of the spectra sits at 12/156 of the height under the top.
    for (const DrawOp& o : Paint()) {
        if (o.op == "Text" && o.text == "0" && o.rect.L == P().L) {
            // The plot is 336 px high, so the label centre sits 336 × 12/156 ≈ 25.85 px below the
            // top.
            EXPECT_NEAR(o.rect.MH(), P().T + 336.f * 12.f / 156.f, 1e-3);
        }
    }
}

TEST_F(PaintTest, EqGridEverySixDecibels) {
    int lines = 0;
    for (const DrawOp& o : Paint())
        if (o.op == "Line" && o.points[0] == P().L && o.points[2] == P().R) ++lines;
    // (60 − (−84)) / 6 + 1 = 25 full-width lines.
    EXPECT_EQ(lines, 25); // 60 down to -84
}

TEST_F(PaintTest, NoGridLineAtAFrequencyOnTheLeftEdge) {
    // Find the offset whose view starts exactly at 100 Hz.
    IVSpectrumControlExt::AxisPercents p;
    p.frequencyZoom = 50.f;
    const float F = d->FrequencyAxisView().fullSpan, m = d->FrequencyAxisView().minSpan;
    // The span at 50 % zoom is halfway between the minimum and full spans. With the full view
    // starting at log 1 (10 Hz), an offset of (2 − 1) / (F − span) × 100 puts the view's low end
    // at log 2.
    const float span = (F - m) * 0.5f + m;
    p.frequencyOffset = 100.f / (F - span);
    d->SetAxisPercents(p);
    // Float rounding may miss exactly 2, so the offset is nudged one representable step at a time
    // towards it, for at most 64 steps.
    for (int step = 0; step < 64 && d->FrequencyAxisView().viewLowLog != 2.f; ++step) {
        p.frequencyOffset = std::nextafter(p.frequencyOffset, d->FrequencyAxisView().viewLowLog < 2.f ? 100.f : 0.f);
        d->SetAxisPercents(p);
    }
    ASSERT_EQ(d->FrequencyAxisView().viewLowLog, 2.f);
    std::vector<float> xs;
    for (const DrawOp& o : Paint())
        if (o.op == "Line" && o.points[1] == P().T && o.points[3] == P().B) xs.push_back(o.points[0]);
    ASSERT_FALSE(xs.empty());
    EXPECT_GT(*std::min_element(xs.begin(), xs.end()), P().L);
    // 200 Hz is the first line.
    const float x200 = P().L + std::log10(2.f) / d->FrequencyAxisView().viewSpan * P().W();
    EXPECT_NEAR(*std::min_element(xs.begin(), xs.end()), x200, 1e-3);
}

TEST_F(PaintTest, NothingIsPaintedWithoutAPlot) {
    // The control is 8 px wide here, which leaves a plot width of 0, and nothing at all is
    // painted.
    d->SetTargetAndDrawRECTs(IRECT(100, 100, 108, 300)); // plot width 0
    EXPECT_TRUE(Paint().empty());
    d->SetTargetAndDrawRECTs(IRECT(100, 100, 300, 108)); // plot height 0
    EXPECT_TRUE(Paint().empty());
}

TEST_F(PaintTest, APaintBeforeTheFirstResizeSizesItsBuffers) {
    // A display painted straight after construction: the work buffers are sized when drawing.
    auto fresh = std::make_unique<IVSpectrumControlExt>(1, IRECT(0, 0, 2000, 1000), std::vector<int>{}, nullptr,
                                                        nullptr, nullptr, nullptr, nullptr, "spectrum",
                                                        DEFAULT_STYLE, true, false, 48000.f, 4096);
    fresh->Settings().showChannel = {true, true, true};
    fresh->Settings().showDelta = true;
    fresh->Settings().curveStyle = 2;
    fresh->Settings().spectrogramModeInplace = 1;
    const auto ops = g->DrawControl(*fresh);
    EXPECT_EQ(Count(ops, "PathStroke"), 3 + 1 + 3); // three spectra, the delta, three EQ curves
}
