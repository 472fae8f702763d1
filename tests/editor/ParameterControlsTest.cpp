// The threshold slider and the parameter knobs: gearing, Alt reset, wheel steps, typed values,
// the Hz number format and what they draw.
#include "EditorFixture.h"

#include "editor/ParameterControls.h"

using namespace velqar::editor;
using namespace velqar::test;

namespace {

// Fixture for these tests: builds knobs and sliders into the shared editor `g`, and feeds them
// mouse events through `g`'s handlers rather than by calling the controls directly.
struct KnobFixture : EditorFixture {
    // Every knob gets the same bounds, 60 by 22 at (70, 532). The 22-pixel height is the unit the
    // drag tests scale by: a 22-pixel drag with gearing 16 moves the value by 1/16.
    template <class T = IVParameterControlColorBarQV>
    T* Knob(int param, double gearing = 16.0, bool promptDisabled = false, bool unit = false) {
        return Add(std::make_unique<T>(IColor(255, 75, 101, 62), IRECT(70, 532, 130, 554), param,
                                       kKnobValueText, 0, gearing, promptDisabled, unit));
    }
    // The slider's width and height come from its bitmaps. The trailing -60.0 and 0.0 are the
    // range the handle is placed by: -60 sits at the bottom of the track and 0 at the top. The
    // grey colour is the one the hover read-out box is filled with.
    IBSliderControlQV* Slider(int param, bool showOnHover = false) {
        return Add(std::make_unique<IBSliderControlQV>(
            141.f, 524.f, param, Bmp("meter_thres_handle.png"), Bmp("meter_thres_track.png"), DEFAULT_TEXT,
            IColor(255, 127, 127, 127), 8, 0, 4.0, showOnHover, false, 2, false, 1, true, false, true, true,
            -60.0, 0.0));
    }
    // A whole gesture made of press, one drag step and release. Only the press and the drag carry
    // `mod`; the release always carries no keys. The default point (100, 540) lies inside the
    // knob's bounds.
    void Drag(float dy, const IMouseMod& mod, float x = 100, float y = 540) {
        g.OnMouseDown(x, y, mod);
        g.OnMouseDrag(x, y + dy, 0, dy, mod);
        g.OnMouseUp(x, y + dy, IMouseMod());
    }
};

} // namespace

// Each drag changes the value by dy / 22 / gearing, negated because upward is negative y. For
// example, gearing 4 with dy 22 gives 0.5 - 0.25 = 0.25, and dy 220 would give 0.5 - 2.5, which is
// limited to 0.
TEST_F(KnobFixture, DragsFollowTheGearingAndTheModifiers) {
    struct Case {
        double gearing;
        float dy;
        const char* keys;
        double start;
        double expected;
    } cases[] = {
        {16.0, -22.f, "", 0.5, 0.5 + 1.0 / 16},   // a drag over the control's height: 1/16 of the range
        {16.0, -22.f, "C", 0.5, 0.5 + 1.0 / 160}, // Ctrl: ten times finer
        {16.0, -22.f, "S", 0.5, 0.5 + 1.0 / 16},  // Shift: no effect on knobs
        {4.0, 22.f, "", 0.5, 0.25},               // downwards decreases
        {4.0, 220.f, "", 0.5, 0.0},               // limited to 0
        {16.0, -22.f, "A", 0.5, 1.0},             // Alt: the press resets to 100 %, the drag changes nothing
    };
    for (const Case& k : cases) {
        // Each case starts with an empty editor, so the only control under the pointer is this
        // case's new knob.
        g.RemoveAllControls();
        plug.GetParam(RecordingDelegate::kMix)->SetNormalized(k.start);
        auto* knob = Knob(RecordingDelegate::kMix, k.gearing);
        // The parameter goes back to its default (100 % for kMix, which is the value the Alt case
        // expects). The next line then sets only the knob's value to the start, so every drag is
        // measured from k.start.
        plug.GetParam(RecordingDelegate::kMix)->SetToDefault();
        knob->SetValue(k.start);
        Drag(k.dy, Mod(k.keys));
        // The gearing and the keys are streamed into the failure message so that a failing case
        // can be identified.
        EXPECT_NEAR(knob->GetValue(), k.expected, 1e-9) << k.gearing << " " << k.keys;
    }
}

// Gearing 1 makes a 22-pixel drag cover the whole 0..10 range. The first step adds 0.17, giving
// 0.67 and a plain value of 6.7, which lands on 6. The second step adds 0.05 to the unrounded
// 0.67, giving 0.72 and a plain value of 7. Had it added to the snapped 0.6, the value would be
// 0.65.
TEST_F(KnobFixture, DragsAccumulateAndSteppedParametersLandOnSteps) {
    auto* knob = Knob(RecordingDelegate::kSteps, 1.0); // 0..10, step 1, starts at 5
    // `IMouseMod(true)` is a plain left-button press with no keys.
    g.OnMouseDown(100, 540, IMouseMod(true));
    g.OnMouseDrag(100, 536, 0, -0.17f * 22.f, IMouseMod(true)); // +0.17: 6.7 lowered to 6
    EXPECT_DOUBLE_EQ(Param(RecordingDelegate::kSteps), 6.0);
    g.OnMouseDrag(100, 532, 0, -0.05f * 22.f, IMouseMod(true)); // 0.72 from the unrounded start: 7
    EXPECT_DOUBLE_EQ(Param(RecordingDelegate::kSteps), 7.0);
    g.OnMouseUp(100, 532, IMouseMod());
    // After the release the knob holds the snapped step 7 of 10, not the unrounded 0.72.
    EXPECT_NEAR(knob->GetValue(), 0.7, 1e-9);
}

// The default is applied on the press itself. A following Alt drag of 40 pixels leaves it
// untouched, and the release clears the Alt flag and leaves the cursor visible.
TEST_F(KnobFixture, AltPressResetsToTheDefault) {
    plug.GetParam(RecordingDelegate::kThreshold)->Set(-30.0);
    auto* knob = Knob(RecordingDelegate::kThreshold);
    g.OnMouseDown(100, 540, Mod("A"));
    EXPECT_TRUE(knob->GetModifiers().A);
    EXPECT_DOUBLE_EQ(Param(RecordingDelegate::kThreshold), 0.0);
    g.OnMouseDrag(100, 500, 0, -40, Mod("A"));
    g.OnMouseUp(100, 500, IMouseMod());
    EXPECT_DOUBLE_EQ(Param(RecordingDelegate::kThreshold), 0.0);
    EXPECT_FALSE(knob->GetModifiers().A);
    EXPECT_FALSE(g.IsCursorHidden());
    // A right press opens nothing.
    g.OnMouseDown(100, 540, Mod("R"));
    g.OnMouseUp(100, 540, IMouseMod());
    EXPECT_TRUE(script.textEntriesShown.empty());
    EXPECT_TRUE(script.menusShown.empty());
}

// On continuous parameters one wheel unit is 0.01 of the range, or 0.1 with Ctrl: from 0.5, a
// delta of -2 gives 0.48. On stepped parameters each event moves exactly one step, whatever its
// size or modifiers: kSteps 5 with -3 gives 4, which is 0.4.
TEST_F(KnobFixture, WheelStepsContinuousAndSteppedParameters) {
    struct Case {
        int param;
        double startPlain;
        float d;
        const char* keys;
        double expectedNorm;
    } cases[] = {
        {RecordingDelegate::kMix, 50, 1.f, "", 0.51},
        {RecordingDelegate::kMix, 50, 1.f, "C", 0.6},
        {RecordingDelegate::kMix, 50, -2.f, "", 0.48},
        {RecordingDelegate::kMix, 99.5, 1.f, "", 1.0}, // limited to 1
        {RecordingDelegate::kSteps, 5, 1.f, "", 0.6},  // one step
        {RecordingDelegate::kSteps, 5, 1.f, "C", 0.6}, // one step with Ctrl too
        {RecordingDelegate::kSteps, 5, -3.f, "", 0.4}, // one step per event, whatever the delta
        {RecordingDelegate::kSteps, 10, 1.f, "", 1.0}, // stops at the end
        {RecordingDelegate::kSteps, 0, -1.f, "", 0.0},
        {RecordingDelegate::kMode, 1, 1.f, "", 1.0},
    };
    for (const Case& k : cases) {
        g.RemoveAllControls();
        // The start is set in plain units before the knob is created.
        plug.GetParam(k.param)->Set(k.startPlain);
        auto* knob = Knob(k.param);
        IMouseMod m = Mod(k.keys);
        // The wheel event arrives with no left button held.
        m.L = false;
        g.OnMouseWheel(100, 540, m, k.d);
        EXPECT_NEAR(knob->GetValue(), k.expectedNorm, 1e-9) << k.param << " " << k.startPlain << " " << k.d;
        // Ctrl is only held during the step itself; it must not stay on the control afterwards.
        EXPECT_FALSE(knob->GetModifiers().C); // cleared after the step
    }
    // The last case leaves kMode at normalized 1.0, which in plain units is 2.
    EXPECT_DOUBLE_EQ(Param(RecordingDelegate::kMode), 2.0);
}

// `TypeText` queues the answer the next text entry will receive, so the double-click completes the
// entry with "-12".
TEST_F(KnobFixture, DoubleClickOpensTheTextEntryAndTheTypedValueCountsAsInteraction) {
    auto* knob = Knob(RecordingDelegate::kThreshold);
    const int idx = g.GetControlIdx(knob);
    // -2 is distinct from -1 (no control interacting) and from every control index, so it shows
    // whether the callback ran at all.
    int seenIdx = -2;
    // This records which control `g` reports as interacting at the moment the parameter changes.
    plug.onChange = [&](int) { seenIdx = g.GetInteractionControlIdx(); };
    script.TypeText("-12");
    g.OnMouseDblClick(100, 540, IMouseMod(true));
    g.OnMouseUp(100, 540, IMouseMod());
    EXPECT_DOUBLE_EQ(Param(RecordingDelegate::kThreshold), -12.0);
    EXPECT_EQ(seenIdx, idx);
    // Once the release has happened, no control is reported as interacting.
    EXPECT_EQ(g.GetInteractionControlIdx(), -1);
    const auto& te = g.GetLastTextEntry();
    EXPECT_EQ(te.bounds, IRECT(70, 532, 130, 554));
    // The entry uses white behind black text, the text-entry colours of kKnobValueText.
    EXPECT_EQ(te.text.mTextEntryBGColor, IColor(255, 255, 255, 255));
    EXPECT_EQ(te.text.mTextEntryFGColor, IColor(255, 0, 0, 0));
    // The entry opens showing the current value, threshold 0, in the one-decimal form.
    EXPECT_EQ(te.str, "0.0");

    // A host change while the pointer only rests on the knob is not an interaction.
    seenIdx = -2;
    g.EnableMouseOver(true);
    g.OnMouseOver(100, 540, {});
    // Although the pointer is over the knob, the host-side change must report -1.
    plug.OnParamChange(RecordingDelegate::kThreshold, iplug::kHost, 0);
    EXPECT_EQ(seenIdx, -1);

    // The third constructor argument disables the prompt, so the double-click leaves the entry
    // count at the single one opened earlier.
    auto* noPrompt = Knob(RecordingDelegate::kMix, 16.0, true);
    noPrompt->OnMouseDblClick(100, 540, IMouseMod(true));
    EXPECT_EQ(script.textEntriesShown.size(), 1u);
}

// The bar is the bounds inset by 4 on every side (74..126 by 536..550) and filled from the left.
// At -45 it ends at 100, half of the 52-pixel inner width. The value text is drawn over the whole
// bounds afterwards.
TEST_F(KnobFixture, DrawsTheColourBarThenTheValueText) {
    plug.GetParam(RecordingDelegate::kThreshold)->Set(-45.0);
    auto* knob = Knob(RecordingDelegate::kThreshold);
    auto ops = g.DrawControl(*knob);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].op, "FillRect");
    EXPECT_EQ(ops[0].rect, IRECT(74, 536, 100, 550));
    EXPECT_EQ(ops[0].color, IColor(255, 75, 101, 62));
    EXPECT_EQ(ops[1].text, "-45.0");
    EXPECT_EQ(ops[1].color, IColor(255, 255, 255, 255));
    EXPECT_EQ(ops[1].rect, IRECT(70, 532, 130, 554));
    knob->SetDisabled(true);
    // Disabled text keeps its colour at alpha 127.
    EXPECT_EQ(Ops(knob, "Text")[0].color, IColor(127, 255, 255, 255));

    // The last constructor argument appends the unit: "-45.0" becomes "-45.0 dB".
    auto* withUnit = Knob(RecordingDelegate::kThreshold, 16.0, false, true);
    EXPECT_EQ(Ops(withUnit, "Text")[0].text, "-45.0 dB");
    plug.GetParam(RecordingDelegate::kRange)->Set(-60.0);
    auto* range = Add(std::make_unique<IVParameterControlQV>(IRECT(0, 0, 60, 22), RecordingDelegate::kRange,
                                                             kKnobValueText, 0, 16.0, false, false));
    const auto rangeOps = g.DrawControl(*range);
    // `IVParameterControlQV` draws the text only, and for kRange at -60 that text is "off".
    ASSERT_EQ(rangeOps.size(), 1u); // no bar on the plain class
    EXPECT_EQ(rangeOps[0].text, "off");
    EXPECT_EQ(range->GetStyleRecord().frameColor, ParameterControlStyle.frameColor);
    // The style record is taken from ParameterControlStyle, whose flag 2 is set.
    EXPECT_TRUE(range->GetStyleRecord().flags[2]);
}

// Five digits are shown in total, and the number of decimals is chosen from the rounded value. So
// 99.9996 rounds to 100.00 rather than 99.999, and 999.9996 rounds to 1000.0. From 10000 up, no
// decimals are shown.
TEST(HzFormat, ChoosesDecimalsAfterRounding) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {{10.0, "10.000"},     {99.9994, "99.999"},   {99.9996, "100.00"}, {999.99, "999.99"},
                 {999.9996, "1000.0"}, {1234.5678, "1234.6"}, {12345.6, "12346"},  {20000.0, "20000"}};
    for (const Case& k : cases) EXPECT_EQ(IVParameterControlHzQV::FormatHz(k.v), k.text) << k.v;
}

TEST_F(KnobFixture, HzKnobsDrawTheHzFormatWithTheirUnit) {
    plug.GetParam(RecordingDelegate::kFreq)->Set(1234.5678);
    // The colour-bar Hz knob with its unit on draws one bar and one text in the Hz format followed
    // by " Hz".
    auto* f = Knob<IVParameterControlColorBarHzQV>(RecordingDelegate::kFreq, 16.0, false, true);
    auto texts = Ops(f, "Text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "1234.6 Hz");
    EXPECT_EQ(Ops(f, "FillRect").size(), 1u);
    auto* plain = Add(std::make_unique<IVParameterControlHzQV>(IRECT(0, 0, 60, 22), RecordingDelegate::kFreq,
                                                               kKnobValueText, 0, 16.0, false, false));
    // The plain Hz class here has its unit off and draws the bare number.
    EXPECT_EQ(Ops(plain, "Text")[0].text, "1234.6");
}

// The track picture is 60 by 360 pixels and the handle 60 by 2, both at double scale. That gives a
// 30-by-180 track starting at (141, 524) and a 1-pixel handle. The handle top runs from 524 at 0
// dB to 703 at -60. So -30 gives 524 + 0.5 * 179 = 613.5, and values below -60, such as -80, stay
// at 703.
TEST_F(KnobFixture, SliderHandleFollowsTheDisplayRange) {
    auto* s = Slider(RecordingDelegate::kThreshold);
    EXPECT_EQ(s->GetRECT(), IRECT(141, 524, 171, 704));
    EXPECT_EQ(s->GetTrackBounds(), IRECT(141, 524, 171, 704));
    struct Case {
        double threshold;
        float top;
    } cases[] = {{-80.0, 703.f}, {-60.0, 703.f}, {0.0, 524.f}, {-30.0, 613.5f}};
    for (const Case& k : cases) {
        plug.GetParam(RecordingDelegate::kThreshold)->Set(k.threshold);
        EXPECT_EQ(s->GetHandleBounds(), IRECT(141, k.top, 171, k.top + 1)) << k.threshold;
        // The track bitmap is drawn first and the handle bitmap second, at the handle's top.
        const auto bitmaps = Ops(s, "Bitmap");
        ASSERT_EQ(bitmaps.size(), 2u);
        EXPECT_EQ(bitmaps[0].text, "meter_thres_track.png");
        EXPECT_EQ(bitmaps[1].rect.T, k.top);
    }
    // With show-on-hover off and no hover, the slider draws no value text.
    EXPECT_TRUE(Ops(s, "Text").empty()); // no read-out unless shown
}

TEST_F(KnobFixture, SliderTrackPressJumpsHandlePressGrabsAltResets) {
    auto* s = Slider(RecordingDelegate::kThreshold);
    // y 614 is halfway along the track (524 + 90), so the value jumps to about -30. The cursor
    // stays hidden while the button is held.
    g.OnMouseDown(150, 614, IMouseMod(true)); // the track's middle, away from the handle at the top
    EXPECT_NEAR(Param(RecordingDelegate::kThreshold), -30.0, 0.05);
    EXPECT_TRUE(g.IsCursorHidden());
    g.OnMouseUp(150, 614, IMouseMod());
    EXPECT_FALSE(g.IsCursorHidden());
    const double before = Param(RecordingDelegate::kThreshold);
    const float handleY = s->GetHandleBounds().T;
    // A press on the handle grabs it without moving the value. An Alt press on the handle then
    // resets to the 0 dB default.
    Click(150, handleY); // on the handle: grabbed, no jump
    EXPECT_DOUBLE_EQ(Param(RecordingDelegate::kThreshold), before);
    g.OnMouseDown(150, handleY, Mod("A"));
    g.OnMouseUp(150, handleY, IMouseMod());
    EXPECT_DOUBLE_EQ(Param(RecordingDelegate::kThreshold), 0.0);

    // A right press on the handle opens the value prompt: a text entry centred on the slider.
    const float top = s->GetHandleBounds().T;
    script.TypeText("-6");
    g.OnMouseDown(150, top, Mod("R"));
    g.OnMouseUp(150, top, IMouseMod());
    // The prompt is a 40-by-16 box centred in the slider's 30-by-180 rectangle.
    EXPECT_EQ(g.GetLastTextEntry().bounds, IRECT(141, 524, 171, 704).GetCentredInside(40, 16));
    EXPECT_DOUBLE_EQ(Param(RecordingDelegate::kThreshold), -6.0);

    // A stepped parameter never jumps.
    auto* stepped = Slider(RecordingDelegate::kSteps);
    const double v = stepped->GetValue();
    // A press near the bottom of the track leaves a stepped parameter's value where it was.
    Click(150, 690);
    EXPECT_DOUBLE_EQ(stepped->GetValue(), v);
}

// The slider's base gearing is 4, so a drag the length of the 180-pixel track moves 0.25. Shift
// makes it ten times finer (0.025) and Ctrl twenty times finer (0.0125), unlike the knobs, where
// Shift does nothing. Alt moves nothing.
TEST_F(KnobFixture, SliderDragsUseTheBaseGearingShiftAndCtrl) {
    struct Case {
        const char* keys;
        double delta;
    } cases[] = {{"", 0.25}, {"S", 0.025}, {"C", 0.0125}, {"A", 0.0}};
    for (const Case& k : cases) {
        g.RemoveAllControls();
        plug.GetParam(RecordingDelegate::kMix)->Set(50.0);
        auto* s = Slider(RecordingDelegate::kMix);
        s->SetValue(0.5);
        // The drag starts on the handle so that the press grabs it instead of jumping.
        const float handleY = s->GetHandleBounds().T;
        g.OnMouseDown(150, handleY, IMouseMod(true));
        g.OnMouseDrag(150, handleY - 180, 0, -180, Mod(k.keys)); // one track length upwards
        g.OnMouseUp(150, handleY - 180, IMouseMod());
        EXPECT_NEAR(s->GetValue(), 0.5 + k.delta, 1e-9) << k.keys;
    }
}

// The box is as wide as "00000000" measured in the slider's font, 14 high, and centred on x 156,
// the track's middle (141 + 15). Position 0 puts it at the top, 1 around the track's centre 614
// (607..621), and 2 at the bottom (690..704).
TEST_F(KnobFixture, SliderReadoutBoxIsAsWideAsTheTemplate) {
    auto* s = Slider(RecordingDelegate::kThreshold, true);
    IRECT measured;
    const float w = g.MeasureText(DEFAULT_TEXT, "00000000", measured);
    const IRECT anchor(141, 524, 171, 704);
    EXPECT_EQ(s->GetReadoutBox(anchor, 2), IRECT(156 - w / 2, 704 - 14, 156 + w / 2, 704));
    EXPECT_EQ(s->GetReadoutBox(anchor, 0), IRECT(156 - w / 2, 524, 156 + w / 2, 538));
    EXPECT_EQ(s->GetReadoutBox(anchor, 1), IRECT(156 - w / 2, 607, 156 + w / 2, 621));
    // Shown on hover: background box, then the display text.
    plug.GetParam(RecordingDelegate::kThreshold)->Set(-3.0);
    g.EnableMouseOver(true);
    g.OnMouseOver(150, 600, {});
    auto ops = g.DrawControl(*s);
    // Track, handle, box, then text.
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[2].op, "FillRect");
    // The box fill is the grey passed to the slider's constructor.
    EXPECT_EQ(ops[2].color, IColor(255, 127, 127, 127));
    EXPECT_EQ(ops[2].rect, s->GetReadoutBox(anchor, 2));
    EXPECT_EQ(ops[3].text, "-3.0");
    // The typed value goes in a box centred on the handle.
    script.TypeText("-20");
    g.OnMouseDblClick(150, 650, IMouseMod(true));
    g.OnMouseUp(150, 650, IMouseMod());
    // The entry box is the read-out's 14-pixel height.
    EXPECT_EQ(g.GetLastTextEntry().bounds.H(), 14.f);
    EXPECT_DOUBLE_EQ(Param(RecordingDelegate::kThreshold), -20.0);
}
