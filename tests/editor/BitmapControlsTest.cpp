// The simple controls: meters, message buttons, switches, the update button, the corner resizer,
// click areas, the panel, the text label and the hidden parameter holder.
#include "EditorFixture.h"

#include "editor/BitmapControls.h"

using namespace velqar::editor;
using namespace velqar::test;

namespace {
// The message id the click-button test expects the undo button to send on each press.
constexpr int kMsgUndo = 206;
}

TEST_F(EditorFixture, BitmapControlTakesItsFrameRectAndDrawsFrameByValue) {
    auto* c = Add(std::make_unique<IBBitmapControlQV>(66, 458, Bmp("bandframe.png", 2)));
    // The rect starts at the given corner and takes its size from one frame of the two-frame
    // bitmap: 152 wide and 268 high.
    EXPECT_EQ(c->GetRECT(), IRECT(66, 458, 218, 726));
    // Frames are numbered from 1. Value 1.0 shows frame 2 and 0.49 shows frame 1.
    EXPECT_EQ(Frame(c), 1);
    c->SetValue(1.0);
    EXPECT_EQ(Frame(c), 2);
    c->SetValue(0.49);
    EXPECT_EQ(Frame(c), 1);
    // It swallows presses without doing anything.
    Click(100, 500);
    // A press records no parameter change and no message.
    EXPECT_TRUE(plug.changes.empty());
}

TEST_F(EditorFixture, FrameByValueRule) {
    const IBitmap b = Bmp("filter_selector.png", 11);
    struct Case {
        double v;
        int frame;
    } cases[] = {{0.0, 1}, {0.05, 2}, {0.5, 6}, {1.0, 11}, {1.7, 11}, {-0.3, 1}};
    for (const Case& k : cases) EXPECT_EQ(IBitmapBase::FrameForValue(b, k.v), k.frame) << k.v;
    EXPECT_EQ(IBitmapBase::FrameForValue(Bmp("ovl_top.png"), 0.9), 1);
}

TEST_F(EditorFixture, MeterIsTheBitmapCroppedByTheValue) {
    auto* up = Add(std::make_unique<IBMeterControlQV>(141, 489, Bmp("meter_full_led.png"), false));
    auto* down = Add(std::make_unique<IBMeterControlQV>(179, 524, Bmp("meter_gr_led.png"), true));
    struct Case {
        IControl* c;
        double v;
        bool drawn;
        IRECT dest;
        int srcY;
    } cases[] = {
        {up, 0.0, false, {}, 0},
        {up, -1.0, false, {}, 0},
        {up, 0.5, true, {141, 489 + 107.5f, 171, 704}, 107},
        {up, 1.5, true, {141, 489, 171, 704}, 0},
        {down, 1.0, false, {}, 0},
        {down, 0.25, true, {179, 524, 209, 704 - 45.f}, 0},
        {down, 0.0, true, {179, 524, 209, 704}, 0},
    };
    for (const Case& k : cases) {
        k.c->SetValue(k.v);
        const auto ops = Ops(k.c, "Bitmap");
        ASSERT_EQ(ops.size(), k.drawn ? 1u : 0u) << k.v;
        if (!k.drawn) continue;
        EXPECT_EQ(ops[0].rect, k.dest) << k.v;
        EXPECT_EQ(ops[0].srcY, k.srcY) << k.v;
    }
}

TEST_F(EditorFixture, MeterLineSitsAtTheValueHeight) {
    auto* line =
        Add(std::make_unique<IBMeterControlLineQV>(141, 489, Bmp("meter_bg_full_left.png"), COLOR_GRAY));
    struct Case {
        double v;
        float y;
    } cases[] = {{0.0, 704.f}, {-2.0, 704.f}, {1.0, 489.f}, {3.0, 489.f}, {0.2, 704.f - 43.f}};
    for (const Case& k : cases) {
        line->SetValue(k.v);
        const auto ops = Ops(line, "Line");
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].points, (std::vector<float>{141, k.y, 171, k.y})) << k.v;
        EXPECT_EQ(ops[0].thickness, 2.f);
        EXPECT_EQ(ops[0].color, COLOR_GRAY);
    }
}

TEST_F(EditorFixture, ClickButtonSendsItsMessageBeforeItsValueChanges) {
    const IBitmap b = Bmp("button_undo.png", 2);
    // Both the momentary and the held-frame variants are checked; only the held one shows frame 2
    // while pressed.
    for (bool hold : {false, true}) {
        plug.changes.clear();
        auto* btn = Add(std::make_unique<IBClickButtonControlQV>(371, 6, kMsgUndo, b, hold, false));
        bool shiftSeen = false;
        double valueSeen = -1;
        // Reads the button's state at the moment the message goes out. By then the shift modifier
        // is recorded and the value has not changed yet.
        plug.onChange = [&](int) {
            shiftSeen = btn->GetModifiers().S;
            valueSeen = btn->GetValue();
        };
        g.OnMouseDown(380, 10, Mod("S"));
        EXPECT_TRUE(shiftSeen);
        EXPECT_EQ(valueSeen, 0.0);
        EXPECT_EQ(Frame(btn), hold ? 2 : 1);
        g.OnMouseUp(380, 10, IMouseMod());
        EXPECT_FALSE(btn->GetModifiers().S);
        EXPECT_EQ(Frame(btn), 1);
        g.OnMouseDblClick(380, 10, IMouseMod(true)); // counts as a press
        g.OnMouseUp(380, 10, IMouseMod());
        g.OnMouseWheel(380, 10, IMouseMod(), 1.f); // does nothing
        // The press and the double-click each sent one message; the wheel sent none.
        EXPECT_EQ(plug.Messages(), (std::vector<int>{kMsgUndo, kMsgUndo}));
        plug.onChange = nullptr;
        g.RemoveAllControls();
    }
}

TEST_F(EditorFixture, ClickButtonHoverHighlightIsDrawnUnderTheBitmap) {
    auto* btn = Add(
        std::make_unique<IBClickButtonControlQV>(10, 10, -1, Bmp("knob_threshold_set.png", 2), true, true));
    g.EnableMouseOver(true);
    g.OnMouseOver(20, 20, {});
    const auto ops = g.DrawControl(*btn);
    // While hovered, a white fill with alpha 16 and corner radius 2 is drawn before the bitmap, so
    // it lies underneath it.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].op, "FillRoundRect");
    EXPECT_EQ(ops[0].color, IColor(16, 255, 255, 255));
    EXPECT_EQ(ops[0].points, (std::vector<float>{2.f}));
    EXPECT_EQ(ops[1].op, "Bitmap");
    g.OnMouseOver(500, 500, {});
    EXPECT_EQ(g.DrawControl(*btn).size(), 1u);
    Click(20, 20); // id -1: nothing sent
    EXPECT_TRUE(plug.Messages().empty());
}

TEST_F(EditorFixture, DragButtonTurnsDragsAndWheelTurnsIntoMessages) {
    auto* d = Add(std::make_unique<IBDragButtonControlQV>(10, 10, 197, Bmp("knob_threshold_change.png", 2)));
    std::vector<std::pair<float, bool>> seen;
    // Records the step value and wheel flag that the handler sees for each message.
    plug.onChange = [&](int) { seen.push_back({d->GetStepValue(), d->GetWheelFlag()}); };
    g.OnMouseDown(20, 20, IMouseMod(true));
    // Pressing alone only switches to frame 2 and sends nothing.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(Frame(d), 2);
    g.OnMouseDrag(20, 23, 0, 3, Mod("C"));
    EXPECT_TRUE(d->GetModifiers().C);
    g.OnMouseWheel(20, 23, IMouseMod(), -1.f);
    g.OnMouseDrag(20, 22, 0, -1, IMouseMod(true));
    g.OnMouseUp(20, 22, IMouseMod());
    EXPECT_EQ(Frame(d), 1);
    // A drag of dy 3 sends step 3 with the wheel flag off. A wheel of -1 sends -1 with the flag
    // on, and a drag of dy -1 clears the flag again.
    EXPECT_EQ(seen, (std::vector<std::pair<float, bool>>{{3.f, false}, {-1.f, true}, {-1.f, false}}));
    EXPECT_EQ(plug.Messages(), (std::vector<int>{197, 197, 197}));
    g.OnMouseWheel(20, 20, IMouseMod(), 2.f);
    // A wheel without a press also sets the flag. Only leaving the hovered area clears it.
    EXPECT_TRUE(d->GetWheelFlag());
    g.EnableMouseOver(true);
    g.OnMouseOver(20, 20, {});
    g.OnMouseOver(600, 600, {}); // leaving clears the wheel flag
    EXPECT_FALSE(d->GetWheelFlag());
}

TEST_F(EditorFixture, PushSwitchHoldsItsParameterAtOneWhilePressed) {
    auto* p =
        Add(std::make_unique<IBPushControlQV>(630, 39, RecordingDelegate::kToggle, Bmp("Reset.png", 2)));
    g.OnMouseDown(640, 50, IMouseMod(true));
    // The parameter stays at one for as long as the press lasts. A drag does not change it, and
    // only the release puts it back to zero.
    EXPECT_EQ(Param(RecordingDelegate::kToggle), 1.0);
    EXPECT_TRUE(p->GetPressed());
    EXPECT_EQ(Frame(p), 2);
    g.OnMouseDrag(641, 50, 1, 0, IMouseMod(true));
    g.OnMouseUp(640, 50, IMouseMod());
    EXPECT_EQ(Param(RecordingDelegate::kToggle), 0.0);
    EXPECT_FALSE(p->GetPressed());
    EXPECT_EQ(Frame(p), 1);
    g.OnMouseWheel(640, 50, IMouseMod(), 1.f);
    // The wheel does not move a push switch.
    EXPECT_EQ(Param(RecordingDelegate::kToggle), 0.0);
}

TEST_F(EditorFixture, SwitchStepsThroughItsFramesAndWraps) {
    auto* s = Add(std::make_unique<IBSwitchControlQV>(68, 456, RecordingDelegate::kMode,
                                                      Bmp("simple_knob.png", 3), true, false));
    struct Step {
        double value;
        double param;
        int frame;
    } steps[] = {{0.5, 1, 2}, {1.0, 2, 3}, {0.0, 0, 1}};
    for (const Step& k : steps) {
        // Modifiers are stored at the press and cleared again at the release.
        g.OnMouseDown(80, 470, Mod("C"));
        EXPECT_TRUE(s->GetModifiers().C);
        g.OnMouseUp(80, 470, IMouseMod());
        EXPECT_FALSE(s->GetModifiers().C);
        EXPECT_DOUBLE_EQ(s->GetValue(), k.value);
        EXPECT_EQ(Param(RecordingDelegate::kMode), k.param);
        EXPECT_EQ(Frame(s), k.frame);
    }
}

TEST_F(EditorFixture, InvisibleSwitchDrawsNothingButTakesPresses) {
    auto* s = Add(std::make_unique<IBSwitchControlQV>(99, 462, RecordingDelegate::kToggle,
                                                      Bmp("solo_knob.png", 2), false, true));
    // Constructed invisible, it draws nothing but still toggles its parameter when clicked.
    EXPECT_TRUE(g.DrawControl(*s).empty());
    Click(105, 470);
    EXPECT_EQ(Param(RecordingDelegate::kToggle), 1.0);
    // A visible one with hover highlight draws the highlight while hovered.
    auto* v = Add(std::make_unique<IBSwitchControlQV>(200, 462, RecordingDelegate::kToggle,
                                                      Bmp("solo_knob.png", 2), true, true));
    g.EnableMouseOver(true);
    g.OnMouseOver(205, 470, {});
    EXPECT_EQ(Ops(v, "FillRoundRect").size(), 1u);
    // The second switch is bound to the same parameter that the first one turned on.
    EXPECT_EQ(Frame(v), 2); // peer of the first switch: the parameter is on
}

TEST_F(EditorFixture, SwitchWithTextColoursItsLabelByFrame) {
    const IColor on(255, 0, 0, 0), off(255, 127, 127, 127);
    auto* s = Add(
        std::make_unique<IBSwitchControlTextOVQV>(IRECT(68, 456, 100, 488), Bmp("simple_knob.png", 3),
                                                  RecordingDelegate::kMode, "3", on, off, kBandNumberText));
    struct Case {
        double v;
        bool disabled;
        IColor color;
    } cases[] = {{0.0, false, off},
                 {0.5, false, on},
                 {1.0, false, on},
                 {0.2, false, off},
                 {1.0, true, {127, 0, 0, 0}},
                 {0.0, true, {127, 127, 127, 127}}};
    for (const Case& k : cases) {
        s->SetValue(k.v);
        s->SetDisabled(k.disabled);
        const auto texts = Ops(s, "Text");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "3");
        EXPECT_EQ(texts[0].color, k.color) << k.v << " " << k.disabled;
        EXPECT_EQ(texts[0].textStyle.Font(), "Verdana Bold");
    }
}

TEST_F(EditorFixture, UpdateButtonSendsItsMessageAndIgnoresValues) {
    auto* u = Add(std::make_unique<IBUpdateControlQV>(1347, 7, Bmp("iconupdateavailable.png", 2), 166));
    // The rect is one frame of the two-frame icon: 12 wide and 24 high.
    EXPECT_EQ(u->GetRECT(), IRECT(1347, 7, 1359, 31));
    EXPECT_EQ(u->GetTooltip(), "Click to check for updates");
    Click(1350, 10);
    EXPECT_EQ(plug.Messages(), (std::vector<int>{166}));
    u->SetValueFromDelegate(1.0);
    // Values from the delegate are ignored: the value stays 0, and frame 2 is shown only while
    // hovered.
    EXPECT_EQ(u->GetValue(), 0.0);
    EXPECT_EQ(Frame(u), 1);
    g.EnableMouseOver(true);
    g.OnMouseOver(1350, 10, {});
    EXPECT_EQ(Frame(u), 2);
}

namespace {
// mode is passed to the resizer's constructor, keys are the modifiers at the press, chosen is the
// expected resize mode, and dblMsg is the message expected from a double-click.
struct ResizerCase {
    int mode;
    const char* keys;
    EUIResizerMode chosen;
    int dblMsg; // -1: none
};
} // namespace

TEST_F(EditorFixture, CornerResizerChoosesSizeOrScaleAtEveryPressAndDoubleClick) {
    // Mode 0 picks size, or scale with ctrl held. Mode 1 stays in size even with ctrl, and mode 2
    // picks scale without keys. Mode -1 picks size and sends no messages at all, not even at
    // attach. A double-click sends 189 in size mode and 191 in scale mode.
    const ResizerCase cases[] = {{0, "", EUIResizerMode::Size, 189},
                                 {0, "C", EUIResizerMode::Scale, 191},
                                 {1, "C", EUIResizerMode::Size, 189},
                                 {2, "", EUIResizerMode::Scale, 191},
                                 {-1, "", EUIResizerMode::Size, -1}};
    for (const ResizerCase& k : cases) {
        // Each case starts from no controls and an empty change record.
        g.RemoveAllControls();
        plug.changes.clear();
        g.AttachCornerResizer(std::make_unique<IBCornerResizerControlQV>(
                                  IRECT(1349, 719, 1363, 733), 16.f, IRECT(0, 0, 1364, 734),
                                  IColor(10, 0, 0, 0), COLOR_BLACK, COLOR_BLACK, Bmp("button_resize.png", 2),
                                  k.mode, 188, 189, 190, 191),
                              EUIResizerMode::Scale, false);
        // Attaching tells the resizer of the scale: the scale message goes out (unless messages are off).
        EXPECT_EQ(plug.Messages(), k.mode < 0 ? std::vector<int>{} : std::vector<int>{190});
        EXPECT_EQ(g.GetCornerResizer()->GetRECT(), IRECT(1349, 719, 1363, 733));
        plug.changes.clear();
        g.OnMouseDown(1355, 725, Mod(k.keys));
        EXPECT_EQ(g.GetResizerMode(), k.chosen);
        EXPECT_TRUE(g.GetResizingInProgress());
        EXPECT_EQ(Frame(g.GetCornerResizer()), 2);
        g.OnMouseUp(1355, 725, IMouseMod());
        EXPECT_EQ(Frame(g.GetCornerResizer()), 1);
        g.GetCornerResizer()->OnMouseDblClick(1355, 725, Mod(k.keys));
        EXPECT_EQ(plug.Messages(), k.dblMsg < 0 ? std::vector<int>{} : std::vector<int>{k.dblMsg});
    }
}

TEST_F(EditorFixture, CornerResizerStoresTheNewSizeOnlyAfterItIsSet) {
    g.SetSizeConstraints(1364, 4092, 734, 2202);
    g.AttachCornerResizer(std::make_unique<IBCornerResizerControlQV>(
                              IRECT(1349, 719, 1363, 733), 16.f, IRECT(0, 0, 1364, 734), IColor(10, 0, 0, 0),
                              COLOR_BLACK, COLOR_BLACK, Bmp("button_resize.png", 2), 0, 188, 189, 190, 191),
                          EUIResizerMode::Scale, false);
    std::vector<std::pair<int, int>> seen; // (message, width) as the handler sees it
    // Records the editor width as the handler sees it, to show that the new size is already set
    // when message 188 goes out.
    plug.onChange = [&](int msg) { seen.push_back({msg, g.Width()}); };
    g.OnMouseDown(1355, 725, IMouseMod(true)); // size mode
    g.OnMouseDrag(1600, 800, 245, 75, IMouseMod(true));
    // A drag that does not change the size sends no second message.
    g.OnMouseDrag(1600, 800, 0, 0, IMouseMod(true)); // same size: nothing more
    g.OnMouseUp(1600, 800, IMouseMod());
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{188, 1600}}));
    // The resizer moves to the new corner as a 16-pixel square ending at (1600, 800), matching the
    // 16 given to its constructor.
    EXPECT_EQ(g.GetCornerResizer()->GetRECT(), IRECT(1584, 784, 1600, 800));
    EXPECT_EQ(g.GetCornerResizer()->GetTargetRECT(), IRECT(1584, 784, 1600, 800));
}

TEST_F(EditorFixture, ClickAreasSendTheirMessages) {
    auto* area = Add(std::make_unique<IVClickControlHiddenQV>(IRECT(137, 708, 171, 720), 178));
    auto* none = Add(std::make_unique<IVClickControlHiddenQV>(IRECT(0, 0, 10, 10), -5));
    EXPECT_TRUE(g.DrawControl(*area).empty());
    g.OnMouseDown(140, 710, Mod("S"));
    EXPECT_TRUE(area->GetModifiers().S);
    g.OnMouseUp(140, 710, IMouseMod());
    EXPECT_FALSE(area->GetModifiers().S);
    Click(5, 5);
    // The area with id -5 sends nothing when clicked, so only 178 is recorded.
    EXPECT_EQ(plug.Messages(), (std::vector<int>{178}));
    (void)none;

    auto menu = std::make_unique<IPopupMenu>();
    for (const char* t : {"a", "b", "c", "d"}) menu->AddItem(t);
    // A click sends 180. The pairs after it map a chosen menu item index to a message: 1 to 181, 3
    // to 182, and 1 again to 183. The last one never fires because the first pair with a matching
    // index wins, and index 2 matches no pair.
    auto* m = Add(std::make_unique<IVClickControlHiddenMenuQV>(IRECT(0, 100, 50, 150), 180, 1, 181, 3, 182, 1,
                                                               183, std::move(menu)));
    plug.changes.clear();
    Click(10, 110);
    IPopupMenu other;
    other.AddItem("x");
    other.SetChosenItemIdx(1);
    // Selections from another menu, or with no menu, are ignored.
    m->OnPopupMenuSelection(&other, 0); // not its own menu
    m->OnPopupMenuSelection(nullptr, 0);
    m->GetMenu()->SetChosenItemIdx(1);
    m->OnPopupMenuSelection(m->GetMenu(), 0); // first match wins
    m->GetMenu()->SetChosenItemIdx(3);
    m->OnPopupMenuSelection(m->GetMenu(), 0);
    m->GetMenu()->SetChosenItemIdx(2);
    m->OnPopupMenuSelection(m->GetMenu(), 0);
    EXPECT_EQ(plug.Messages(), (std::vector<int>{180, 181, 182}));
}

TEST_F(EditorFixture, PanelFillsAPathOrFallsBackToAPlainFill) {
    auto* p =
        Add(std::make_unique<IVPanelControlQV>(IRECT(88, 80, 1270, 434), IPattern(IColor(255, 25, 26, 29)),
                                               true, 6.f, IColor(255, 240, 240, 240), 1.f));
    EXPECT_FALSE(p->GetIgnoreMouse());
    auto ops = g.DrawControl(*p);
    // With path support, the draw is a rounded path of radius 6, filled with the pattern's colour,
    // and then the rounded border is stroked in the border colour.
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[1].op, "PathRoundRect");
    EXPECT_EQ(ops[1].points, (std::vector<float>{6.f}));
    EXPECT_EQ(ops[2].op, "PathFill");
    EXPECT_EQ(ops[2].color, IColor(255, 25, 26, 29));
    EXPECT_EQ(ops[3].op, "DrawRoundRect");
    EXPECT_EQ(ops[3].color, IColor(255, 240, 240, 240));
    g.SetPathSupport(false);
    ops = g.DrawControl(*p);
    // Without path support, it falls back to two operations, one of them a plain fill over the
    // whole rect.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].op, "FillRect");
    EXPECT_EQ(ops[0].rect, IRECT(88, 80, 1270, 434));
}

TEST_F(EditorFixture, TextLabelRedrawsOnlyForANewText) {
    auto* t = Add(
        std::make_unique<IVTextControlQV>(IRECT(137, 708, 171, 720), kBandMeterReadoutText, "-144.0", true));
    EXPECT_TRUE(t->GetIgnoreMouse());
    // Drawing first clears the dirty flag, so the next two calls show whether SetStr marks the
    // label dirty again.
    g.Draw();
    t->SetStr("-144.0");
    EXPECT_FALSE(t->IsDirty());
    t->SetStr("-3.2");
    EXPECT_TRUE(t->IsDirty());
    const auto texts = Ops(t, "Text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "-3.2");
    // The label is right-aligned.
    EXPECT_EQ(texts[0].textStyle.mAlign, EAlign::Far);
}

TEST_F(EditorFixture, HiddenParameterHolderIsBoundButNeverHitOrDrawn) {
    auto* h = Add(std::make_unique<IVParameterControlHiddenQV>(RecordingDelegate::kMix));
    // An empty rect means the holder is never hit, so no control is found at (0, 0). It is still
    // bound, so delegate values and tooltips reach it.
    EXPECT_TRUE(h->GetRECT().Empty());
    EXPECT_EQ(g.GetMouseControl(0, 0), nullptr);
    EXPECT_TRUE(g.DrawControl(*h).empty());
    g.SetParameterValueFromDelegate(RecordingDelegate::kMix, 0.3);
    EXPECT_DOUBLE_EQ(h->GetValue(), 0.3);
    SetControlTooltip(h, "x");
    EXPECT_EQ(h->GetTooltip(), "x");
}
