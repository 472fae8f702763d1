// The placement table and the editor's styles.
#include "EditorFixture.h"

#include "editor/BitmapControls.h"
#include "editor/ControlPlacement.h"
#include "editor/ParameterControls.h"

using namespace velqar::editor;
using namespace velqar::test;

namespace {

// Draws nothing and counts its OnResize calls, so the tests can see when a placement changes its
// bounds.
class ResizeProbe : public IControl {
public:
    explicit ResizeProbe(const IRECT& r) : IControl(r) {}
    void Draw(IGraphics&) override {}
    void OnResize() override { ++resized; }
    int resized = 0;
};

struct PlacementFixture : EditorFixture {
    // The placement entries under test, applied to `g` with ApplyPlacements.
    std::vector<ControlPlacement> table;
    ResizeProbe* Probe(const IRECT& r) { return Add(std::make_unique<ResizeProbe>(r)); }
};

} // namespace

// The design size is 1364 by 734, so 2000 by 1000 adds 636 across and 266 down. A move entry
// shifts the whole rectangle by the offset of each flagged edge: r gives 1326 + 636 = 1962, b
// gives 456 + 266 = 722. A stretch entry shifts only the flagged edges: t, r and b turn 0, 453,
// 1364, 734 into 0, 719, 2000, 1000.
TEST_F(PlacementFixture, MoveAndStretchEntriesFollowTheEdges) {
    struct Case {
        IRECT design;
        int kind; // 0 move, 1 stretch
        bool l, t, r, b;
        IRECT at2000x1000;
    } cases[] = {
        {{1326, 456, 1342, 472}, 0, false, false, true, false, {1962, 456, 1978, 472}},
        {{1326, 456, 1342, 472}, 0, false, false, true, true, {1962, 722, 1978, 738}},
        {{66, 458, 218, 726}, 0, false, false, false, true, {66, 724, 218, 992}},
        {{10, 10, 20, 20}, 0, false, false, false, false, {10, 10, 20, 20}},
        {{0, 453, 1364, 734}, 1, false, true, true, true, {0, 719, 2000, 1000}},
        {{0, 452, 1364, 453}, 1, false, false, true, false, {0, 452, 2000, 453}},
        {{88, 80, 1270, 434}, 1, false, false, true, true, {88, 80, 1906, 700}},
        {{1300, 700, 1364, 734}, 1, true, true, false, false, {1936, 966, 1364, 734}},
    };
    std::vector<ResizeProbe*> probes;
    for (const Case& k : cases) {
        ResizeProbe* p = Probe(k.design);
        probes.push_back(p);
        const int idx = g.GetControlIdx(p);
        // Kind 0 takes only the right and bottom flags; kind 1 takes all four edges.
        if (k.kind == 0)
            AddMovePlacement(table, idx, p->GetRECT(), k.r, k.b);
        else
            AddStretchPlacement(table, idx, p->GetRECT(), k.l, k.t, k.r, k.b);
    }
    ApplyPlacements(table, g, 1364, 734);
    // At the design size every entry leaves its control where it was.
    for (size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(probes[i]->GetRECT(), cases[i].design) << i;
    ApplyPlacements(table, g, 2000, 1000);
    for (size_t i = 0; i < probes.size(); ++i) {
        EXPECT_EQ(probes[i]->GetRECT(), cases[i].at2000x1000) << i;
        // The target rectangle follows the rectangle.
        EXPECT_EQ(probes[i]->GetTargetRECT(), cases[i].at2000x1000) << i;
    }
    // Back to the design size restores every design position exactly.
    ApplyPlacements(table, g, 1364, 734);
    for (size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(probes[i]->GetRECT(), cases[i].design) << i;
    // Move entries store the design left; stretch entries are kind 1 and keep moveX at 0.
    EXPECT_EQ(table[0].moveX, 1326.f);
    EXPECT_EQ(table[4].kind, 1);
    EXPECT_EQ(table[4].moveX, 0.f);
}

// A stretch and then a move are both added for control 0, together with an entry for a control
// index that does not exist.
TEST_F(PlacementFixture, StretchRunsTheBoundsHookAndClearsHoverAndTheLastEntryDecides) {
    ResizeProbe* p = Probe({0, 453, 1364, 734});
    p->SetMouseIsOver(true);
    AddStretchPlacement(table, 0, p->GetRECT(), false, true, true, true);
    AddMovePlacement(table, 0, {5, 5, 6, 6}, false, false);
    ControlPlacement bogus;
    bogus.controlIndex = 99; // no such control: skipped
    ASSERT_NE(AddPlacement(table, bogus), nullptr);
    const int before = p->resized;
    // The stretch first gives 0, 719, 2000, 1000, which is 2000 by 281. The move, applied last,
    // puts the corner at its design 5, 5 with no edges flagged, giving 5, 5, 2005, 286.
    ApplyPlacements(table, g, 2000, 1000);
    // OnResize must have run at least once.
    EXPECT_GT(p->resized, before);
    // Hover is cleared on the resized control.
    EXPECT_FALSE(p->GetMouseIsOver());
    // The move came last: the stretched size stays, the corner is the move's.
    EXPECT_EQ(p->GetRECT(), IRECT(5, 5, 2005, 286));
}

TEST_F(PlacementFixture, AMovedSliderTakesItsTrackAlong) {
    auto* s = Add(std::make_unique<IBSliderControlQV>(
        141.f, 524.f, RecordingDelegate::kThreshold, Bmp("meter_thres_handle.png"),
        Bmp("meter_thres_track.png"), DEFAULT_TEXT, COLOR_GRAY, 8, 0, 4.0, false, false, 2, false, 1, true,
        false, true, true, -60.0, 0.0));
    // The bottom flag moves the slider by the height difference, 1000 - 734 = 266: 524 becomes 790
    // and 704 becomes 970.
    AddMovePlacement(table, g.GetControlIdx(s), s->GetRECT(), false, true);
    ApplyPlacements(table, g, 1364, 1000);
    EXPECT_EQ(s->GetRECT(), IRECT(141, 790, 171, 970));
    EXPECT_EQ(s->GetTrackBounds(), IRECT(141, 790, 171, 970));
    // The handle follows the moved track.
    EXPECT_EQ(s->GetHandleBounds().T, 790.f); // threshold 0 dB: at the top of the moved track
}

// Each text style is checked for font, size, colour and alignment. All of them share middle
// vertical alignment, no angle, and white-on-black text entry.
TEST(EditorStyles, TextStylesAndTheSpectrumStyle) {
    struct Case {
        const IText& t;
        const char* font;
        float size;
        IColor color;
        EAlign align;
    } cases[] = {{kKnobValueText, "Verdana Bold", 12, {255, 255, 255, 255}, EAlign::Center},
                 {kBandNumberText, "Verdana Bold", 12, {255, 0, 0, 0}, EAlign::Center},
                 {kBandMeterReadoutText, "Verdana Normal", 12, {255, 255, 255, 255}, EAlign::Far},
                 {kMainMeterReadoutText, "Verdana Normal", 13, {255, 255, 255, 255}, EAlign::Far},
                 {kPresetNameText, "Verdana Bold", 16, {255, 159, 160, 161}, EAlign::Center},
                 {kSpectrumLabelText, "Roboto-Regular", 16, {255, 127, 127, 127}, EAlign::Center}};
    for (const Case& k : cases) {
        EXPECT_EQ(k.t.Font(), k.font);
        EXPECT_EQ(k.t.mSize, k.size);
        EXPECT_EQ(k.t.mFGColor, k.color);
        EXPECT_EQ(k.t.mAlign, k.align);
        EXPECT_EQ(k.t.mVAlign, EVAlign::Middle);
        EXPECT_EQ(k.t.mAngle, 0.f);
        EXPECT_EQ(k.t.mTextEntryBGColor, IColor(255, 255, 255, 255));
        EXPECT_EQ(k.t.mTextEntryFGColor, IColor(255, 0, 0, 0));
    }
    // The spectrum style hides the cursor and turns off the label, value, frame, shadows and
    // emboss.
    const IVStyle& s = kSpectrumStyle;
    EXPECT_TRUE(s.hideCursor);
    EXPECT_FALSE(s.showLabel || s.showValue || s.drawFrame || s.drawShadows || s.emboss);
    EXPECT_EQ(s.roundness, 0.f);
    EXPECT_EQ(s.frameThickness, 1.f);
    EXPECT_EQ(s.shadowOffset, 2.f);
    EXPECT_EQ(s.widgetFrac, 1.f);
    EXPECT_EQ(s.colorSpec.GetColor(kBG), IColor(255, 0, 0, 0));
    EXPECT_EQ(s.colorSpec.GetColor(kFG), IColor(255, 30, 34, 38));
    EXPECT_EQ(s.colorSpec.GetColor(kFR), IColor(0, 0, 0, 0));
    EXPECT_EQ(s.colorSpec.GetColor(kHL), IColor(255, 240, 240, 240));
    EXPECT_EQ(s.colorSpec.GetColor(kSH), IColor(60, 0, 0, 0));
    EXPECT_EQ(s.colorSpec.GetColor(kX3), IColor(255, 0, 0, 255));
    // The spectrum style's label text is the spectrum label style checked above.
    EXPECT_EQ(s.labelText, kSpectrumLabelText);
    EXPECT_EQ(s.valueText, DEFAULT_VALUE_TEXT);
}

// Constant initialisation: the record is usable in constant expressions, so it is complete before any
// code of the module runs.
constexpr bool kDrawFrameFlag = ParameterControlStyle.flags[2];
// Reading the record in a constant expression means the build fails if it stops being
// constant-initialised or if flag 2 is not set.
static_assert(kDrawFrameFlag);

TEST(EditorStyles, ParameterControlStyleIsCompleteFromLoadTime) {
    const ParameterStyleRecord& r = ParameterControlStyle;
    // Flags 0 to 2 are set and flag 3 is clear.
    EXPECT_EQ((std::vector<bool>{r.flags[0], r.flags[1], r.flags[2], r.flags[3]}),
              (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(r.roundness, 0.f);
    EXPECT_EQ(r.frameThickness, 1.f);
    EXPECT_EQ(r.color, IColor(255, 0, 0, 0));
    EXPECT_EQ(r.frameColor, IColor(255, 200, 200, 200));
    EXPECT_EQ(r.text1, DEFAULT_VALUE_TEXT);
    EXPECT_EQ(r.text2, DEFAULT_VALUE_TEXT);
    EXPECT_EQ(r.reserved, 0);
}

TEST_F(EditorFixture, TheThreeFontsLoadFromTheEmbeddedResources) {
    // LoadEditorFonts registers three font ids in `g`; each must then be found by `GetFont`.
    EXPECT_TRUE(LoadEditorFonts(g));
    for (const char* id : {kFontRoboto, kFontVerdana, kFontVerdanaBold})
        EXPECT_NE(g.GetFont(id), nullptr) << id;
    IRECT r;
    const float bold = g.MeasureText(kKnobValueText, "Threshold", r);
    const float normal = g.MeasureText(kBandMeterReadoutText, "Threshold", r);
    // Both styles measure the same word, so a wider bold result shows the bold and normal ids load
    // different faces.
    EXPECT_GT(bold, normal); // two different faces
}
