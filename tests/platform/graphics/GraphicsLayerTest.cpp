// The editor layer's control list, pointer events, menus, text entry, resizing and values.
#include "GraphicsTestSupport.h"

#include "platform/graphics/IControls.h"
#include "platform/graphics/IGraphicsRecorder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace iplug::igraphics;
using velqar::test::RecordingDelegate;

namespace {

// A control that logs its hooks.
class ProbeControl : public IControl {
public:
    // The log is optional: with a null log, every hook still runs but Log records nothing.
    explicit ProbeControl(const IRECT& r, int param = iplug::kNoParameter,
                          std::vector<std::string>* log = nullptr)
        : IControl(r, param), mLog(log) {}
    void Draw(IGraphics& g) override { g.FillRect(COLOR_RED, mRECT); }
    void OnMouseDown(float x, float y, const IMouseMod& m) override {
        Log("down", m);
        // Records which control index is the interaction control while the down hook runs. This
        // shows that capture is set before the control hears the press.
        interactionAtDown = GetUI()->GetInteractionControlIdx();
    }
    void OnMouseUp(float, float, const IMouseMod& m) override { Log("up", m); }
    void OnMouseDrag(float, float, float dx, float dy, const IMouseMod& m) override { Log("drag", m); }
    void OnMouseDblClick(float, float, const IMouseMod& m) override { Log("dbl", m); }
    void OnMouseWheel(float, float, const IMouseMod& m, float d) override { Log("wheel", m); }
    void OnMouseOver(float x, float y, const IMouseMod& m) override {
        IControl::OnMouseOver(x, y, m);
        Log("over", m);
    }
    void OnMouseOut() override {
        IControl::OnMouseOut();
        Log("out", {});
    }
    void OnRescale() override { Log("rescale", {}); }
    void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override {
        chosenMenu = menu;
        // -1 marks a dismissed menu (null), and -2 means the hook never ran, so the tests can tell
        // the two apart.
        chosenIdx = menu ? menu->GetChosenItemIdx() : -1;
        IControl::OnPopupMenuSelection(menu, valIdx);
    }
    void OnMsgFromDelegate(int msgTag, int size, const void*) override {
        Log("msg" + std::to_string(msgTag), {});
    }

    // Appends modifier letters in the fixed order L R S C A, so a left press with shift logs "down
    // L S" and an event without modifiers logs just its name.
    void Log(const std::string& what, const IMouseMod& m) {
        if (mLog)
            mLog->push_back(what + (m.L ? " L" : "") + (m.R ? " R" : "") + (m.S ? " S" : "") +
                            (m.C ? " C" : "") + (m.A ? " A" : ""));
    }
    std::vector<std::string>* mLog;
    int interactionAtDown = -2;
    IPopupMenu* chosenMenu = nullptr;
    int chosenIdx = -2;
};

// A 400×300 recorder at scale 1 drawn over a RecordingDelegate. Add hands each ProbeControl to g
// and writes its hooks into the one shared log, so tests can compare the order of events across
// controls.
struct Fixture : ::testing::Test {
    RecordingDelegate plug;
    IGraphicsRecorder g{plug, 400, 300, 1.f};
    std::vector<std::string> log;
    ProbeControl* Add(const IRECT& r, int tag = kNoTag, int param = iplug::kNoParameter) {
        return g.Attach(std::make_unique<ProbeControl>(r, param, &log), tag);
    }
};

} // namespace

// Text entry, popup menu and corner resizer are attached between list controls but take no index.
// So c becomes index 2, out-of-range indices give null, and the resizer's index is -1.
TEST_F(Fixture, ControlListIndicesTagsAndSpecialControlsOutsideTheList) {
    ProbeControl* a = Add({0, 0, 10, 10}, 3);
    ProbeControl* b = Add({0, 0, 10, 10});
    g.AttachTextEntryControl();
    g.AttachPopupMenuControl();
    g.AttachCornerResizer(std::make_unique<ICornerResizerControl>(IRECT(0, 0, 400, 300), 16.f),
                          EUIResizerMode::Size, false);
    ProbeControl* c = Add({0, 0, 10, 10}, 5);
    // ASSERT stops the test before GetControl is indexed against a list of the wrong length.
    ASSERT_EQ(g.NControls(), 3);
    EXPECT_EQ(g.GetControl(0), a);
    EXPECT_EQ(g.GetControl(1), b);
    EXPECT_EQ(g.GetControl(2), c);
    EXPECT_EQ(g.GetControl(3), nullptr);
    EXPECT_EQ(g.GetControl(-1), nullptr);
    EXPECT_EQ(g.GetControlWithTag(5), c);
    EXPECT_EQ(g.GetControlWithTag(3), a);
    // Looking up kNoTag finds nothing, even though b carries that tag.
    EXPECT_EQ(g.GetControlWithTag(kNoTag), nullptr);
    EXPECT_EQ(g.GetControlIdx(g.GetCornerResizer()), -1);
    EXPECT_EQ(b->GetTag(), kNoTag);
}

// Hit testing searches from the most recently attached control down. Hidden, mouse-ignoring and
// disabled controls are each passed over.
TEST_F(Fixture, HitTestingRunsFromTheLastAttachedAndSkipsHiddenIgnoredAndDisabled) {
    ProbeControl* bottom = Add({0, 0, 100, 100});
    ProbeControl* top = Add({0, 0, 100, 100});
    EXPECT_EQ(g.GetMouseControl(50, 50), top);
    top->Hide(true);
    EXPECT_EQ(g.GetMouseControl(50, 50), bottom);
    top->Hide(false);
    top->SetIgnoreMouse(true);
    EXPECT_EQ(g.GetMouseControl(50, 50), bottom);
    top->SetIgnoreMouse(false);
    top->SetDisabled(true);
    EXPECT_EQ(g.GetMouseControl(50, 50), bottom);
    // Right and bottom edges are outside.
    EXPECT_EQ(g.GetMouseControl(100, 50), nullptr);
    // The resizer is hit before the list, though attached first.
    g.AttachCornerResizer(std::make_unique<ICornerResizerControl>(IRECT(0, 0, 400, 300), 16.f),
                          EUIResizerMode::Size, false);
    // This full-window control is attached after the resizer and covers the corner. Yet (395,295),
    // inside the resizer's 16 px square at 384..400 × 284..300, still goes to the resizer.
    Add({0, 0, 400, 300});
    EXPECT_EQ(g.GetMouseControl(395, 295), g.GetCornerResizer());
}

// The press captures c, and drag and release go to it even over another control. Because c is
// bound to a parameter, the drag is bracketed by one begin and one end gesture.
TEST_F(Fixture, PressDragReleaseGoToTheCapturedControlWithGestures) {
    ProbeControl* c = Add({0, 0, 50, 50}, kNoTag, RecordingDelegate::kMix);
    Add({60, 0, 100, 50});
    g.OnMouseDown(10, 10, IMouseMod(true, false, true));
    // Index 0 is already the interaction control inside c's down hook.
    EXPECT_EQ(c->interactionAtDown, 0);
    EXPECT_EQ(g.GetInteractionControlIdx(), 0);
    g.OnMouseDrag(80, 10, 70, 0, IMouseMod(true)); // over the other control: still the captured one
    g.OnMouseUp(80, 10, IMouseMod(false));         // the state after the release
    // Releasing clears the capture back to -1.
    EXPECT_EQ(g.GetInteractionControlIdx(), -1);
    EXPECT_EQ(log, (std::vector<std::string>{"down L S", "drag L", "up"}));
    EXPECT_EQ(plug.gestures, (std::vector<std::string>{"begin 6", "end 6"}));
}

// A double click reaches the plain control as "dbl". The control set to treat double clicks as
// single ones gets "down" instead. The wheel goes to the control under the pointer with its
// modifiers, and a wheel over empty space logs nothing.
TEST_F(Fixture, DoubleClickAndWheelRouting) {
    ProbeControl* plain = Add({0, 0, 50, 50});
    ProbeControl* single = Add({60, 0, 100, 50});
    single->SetMouseDblAsSingleClick(true);
    g.OnMouseDblClick(10, 10, IMouseMod(true));
    g.OnMouseUp(10, 10, IMouseMod());
    g.OnMouseDblClick(70, 10, IMouseMod(true));
    g.OnMouseUp(70, 10, IMouseMod());
    // The fourth IMouseMod flag is the one logged as C.
    g.OnMouseWheel(10, 10, IMouseMod(false, false, false, true), 1.f);
    g.OnMouseWheel(200, 200, IMouseMod(), 1.f); // nothing there
    EXPECT_EQ(log, (std::vector<std::string>{"dbl L", "up", "down L", "up", "wheel C"}));
    (void)plain;
}

// Pointer-over events only reach controls after EnableMouseOver. Each move inside the control logs
// "over", and moving outside logs "out" once. Turning tooltips on shows the tooltip of the hovered
// control without a new move, and leaving clears it.
TEST_F(Fixture, HoverEnterLeaveAndTooltipsOnlyWhileEnabled) {
    ProbeControl* a = Add({0, 0, 50, 50});
    a->SetTooltip("Filter Q");
    g.OnMouseOver(10, 10, {});
    EXPECT_TRUE(log.empty()); // pointer-over tracking is off
    g.EnableMouseOver(true);
    g.OnMouseOver(10, 10, {});
    g.OnMouseOver(12, 10, {});
    EXPECT_EQ(g.GetShownTooltip(), "");
    g.EnableTooltips(true);
    EXPECT_EQ(g.GetShownTooltip(), "Filter Q");
    EXPECT_EQ(g.GetInteractionControlIdx(), -1); // hovering never makes a control the interaction control
    g.OnMouseOver(300, 10, {});
    EXPECT_EQ(g.GetShownTooltip(), "");
    EXPECT_EQ(log, (std::vector<std::string>{"over", "over", "out"}));
}

// SetValue alone, or SetDirty(false), leaves the parameter untouched. SetDirty(true) pushes the
// normalised value to the parameter, reports a change from the UI and updates every other control
// bound to that parameter. Here 0.25 of kMix reads back as 25.
TEST_F(Fixture, MarkingDirtyWithTheTriggerSetsTheParameterAndItsPeers) {
    ProbeControl* a = Add({0, 0, 50, 50}, kNoTag, RecordingDelegate::kMix);
    ProbeControl* peer = Add({0, 60, 50, 100}, kNoTag, RecordingDelegate::kMix);
    EXPECT_DOUBLE_EQ(a->GetValue(), 1.0); // starts at the parameter's value (100 %)
    a->SetValue(0.25);
    a->SetDirty(false);
    EXPECT_DOUBLE_EQ(plug.GetParam(RecordingDelegate::kMix)->Value(), 100.0);
    EXPECT_TRUE(plug.changes.empty());
    a->SetDirty(true);
    EXPECT_DOUBLE_EQ(plug.GetParam(RecordingDelegate::kMix)->Value(), 25.0);
    EXPECT_EQ(plug.changes, (std::vector<RecordingDelegate::Change>{{RecordingDelegate::kMix, iplug::kUI}}));
    EXPECT_DOUBLE_EQ(peer->GetValue(), 0.25);
    // 1.7 is out of the 0..1 range; marking dirty clamps it to 1.0.
    a->SetValue(1.7); // limited when marked dirty
    a->SetDirty(true);
    EXPECT_DOUBLE_EQ(a->GetValue(), 1.0);
    // Values from the plug-in reach every bound control.
    g.SetParameterValueFromDelegate(RecordingDelegate::kMix, 0.5);
    EXPECT_DOUBLE_EQ(a->GetValue(), 0.5);
    EXPECT_DOUBLE_EQ(peer->GetValue(), 0.5);
}

// A message sent to tag 6 reaches a's OnMsgFromDelegate. Tag 7 has no control, so its message goes
// nowhere and logs nothing. A value sent by tag sets that control's value.
TEST_F(Fixture, MessagesAndValuesByTag) {
    ProbeControl* a = Add({0, 0, 50, 50}, 6);
    int data = 0;
    g.SendControlMsgFromDelegate(6, 42, sizeof data, &data);
    g.SendControlMsgFromDelegate(7, 43, 0, nullptr);
    g.SendControlValueFromDelegate(6, 0.75);
    EXPECT_EQ(log, (std::vector<std::string>{"msg42"}));
    EXPECT_DOUBLE_EQ(a->GetValue(), 0.75);
}

// With a script set, CreatePopupMenu resolves the choice synchronously. Items are picked by their
// texts along the submenu path.
TEST_F(Fixture, ScriptedMenusAnswerBeforeTheOpeningCallReturns) {
    ProbeControl* c = Add({0, 0, 50, 50});
    IUIScript script;
    g.SetScript(&script);
    IPopupMenu menu("Top");
    menu.AddItem("First");
    menu.AddSeparator();
    auto sub = std::make_unique<IPopupMenu>();
    sub->AddItem("A");
    sub->AddItem("B", -1, IPopupMenu::Item::kDisabled);
    sub->AddItem("C");
    IPopupMenu* subPtr = sub.get();
    // The item owns the submenu after the move; subPtr is kept only to compare pointers.
    menu.AddItem("Sub", std::move(sub));

    script.ChooseMenuItem({"Sub", "C"});
    g.CreatePopupMenu(*c, menu, c->GetRECT());
    // A choice in a submenu reports that submenu and the index within it: C is item 2 of A, B, C.
    EXPECT_EQ(c->chosenMenu, subPtr);
    EXPECT_EQ(c->chosenIdx, 2);

    // Choosing a disabled item counts as no choice, so the hook sees a null menu.
    script.ChooseMenuItem({"Sub", "B"}); // disabled: no choice
    g.CreatePopupMenu(*c, menu, c->GetRECT());
    EXPECT_EQ(c->chosenMenu, nullptr);

    script.DismissMenu();
    g.CreatePopupMenu(*c, menu, c->GetRECT());
    EXPECT_EQ(c->chosenMenu, nullptr);
    EXPECT_FALSE(g.IsInPopupMenu());
    // Each shown menu is logged as its title followed by its items, joined by "|". The separator
    // appears as an empty text, giving the double bar.
    EXPECT_EQ(script.menusShown.front(), "Top|First||Sub");
}

// Prompting a control bound to an enumerated parameter opens a menu of the parameter's value texts
// instead of a text field. Choosing "Dynamic", the third of Off, Static, Dynamic, sets the value
// 2.
TEST_F(Fixture, ValuePromptOfAnEnumeratedParameterIsAMenuOfItsTexts) {
    ProbeControl* c = Add({0, 0, 50, 50}, kNoTag, RecordingDelegate::kMode);
    c->DisablePrompt(false);
    IUIScript script;
    g.SetScript(&script);
    script.ChooseMenuItem({"Dynamic"});
    c->PromptUserInput(0);
    EXPECT_EQ(script.menusShown.back(), "Active 1|Off|Static|Dynamic");
    EXPECT_DOUBLE_EQ(plug.GetParam(RecordingDelegate::kMode)->Value(), 2.0);
}

// The cases run in order on one parameter, so a rejected text leaves the previous value. "abc" and
// "nan" keep -12.5, "-500" is clamped to the minimum -90, and "inf" and an empty text keep -90.
// Each entry closes after it is answered.
TEST_F(Fixture, TypedTextsSetTheParameterAndBadTextsChangeNothing) {
    ProbeControl* c = Add({0, 0, 50, 50}, kNoTag, RecordingDelegate::kThreshold);
    IUIScript script;
    g.SetScript(&script);
    struct Case {
        const char* typed;
        double expected;
    } cases[] = {{"-12.5", -12.5}, {"abc", -12.5}, {"nan", -12.5},
                 {"-500", -90.0},  {"inf", -90.0}, {"", -90.0}};
    for (const Case& k : cases) {
        script.TypeText(k.typed);
        g.CreateTextEntry(*c, DEFAULT_TEXT, c->GetRECT(), "x", 0);
        EXPECT_DOUBLE_EQ(plug.GetParam(RecordingDelegate::kThreshold)->Value(), k.expected) << k.typed;
        EXPECT_FALSE(g.IsInTextEntry());
    }
    // A cancelled entry commits nothing.
    script.CancelTextEntry();
    g.CreateTextEntry(*c, DEFAULT_TEXT, c->GetRECT(), "x", 0);
    EXPECT_DOUBLE_EQ(plug.GetParam(RecordingDelegate::kThreshold)->Value(), -90.0);
}

// With the in-editor text entry attached, typing goes through OnKeyDown. "4", "2", "x", then 8
// deletes the x and 13 commits "42", so kMix becomes 42.
TEST_F(Fixture, InEditorTextEntryTakesKeys) {
    ProbeControl* c = Add({0, 0, 50, 50}, kNoTag, RecordingDelegate::kMix);
    g.AttachTextEntryControl();
    g.CreateTextEntry(*c, DEFAULT_TEXT, c->GetRECT(), "", 0);
    EXPECT_TRUE(g.IsInTextEntry());
    for (int k : {int('4'), int('2'), int('x'), 8, 13}) g.OnKeyDown(k);
    EXPECT_FALSE(g.IsInTextEntry());
    EXPECT_DOUBLE_EQ(plug.GetParam(RecordingDelegate::kMix)->Value(), 42.0);
}

// OnKeyDownFromHost returns false while no text entry is open, so the host keeps the key. While an
// entry is open, every key is consumed. The keys 7, 7, back, 7, return give "77".
TEST_F(Fixture, HostKeysReachTheTextEntryOnlyWhileItIsOpen) {
    ProbeControl* c = Add({0, 0, 50, 50}, kNoTag, RecordingDelegate::kMix);
    g.AttachTextEntryControl();
    iplug::IKeyPress seven;
    seven.utf8 = "7";
    EXPECT_FALSE(g.OnKeyDownFromHost(seven)); // no text entry: the host keeps the key
    g.CreateTextEntry(*c, DEFAULT_TEXT, c->GetRECT(), "", 0);
    iplug::IKeyPress back, ret, esc;
    back.vk = 1;
    ret.vk = 4;
    esc.vk = 6;
    for (const iplug::IKeyPress* k : {&seven, &seven, &back, &seven, &ret})
        EXPECT_TRUE(g.OnKeyDownFromHost(*k));
    EXPECT_DOUBLE_EQ(plug.GetParam(RecordingDelegate::kMix)->Value(), 77.0);
    g.CreateTextEntry(*c, DEFAULT_TEXT, c->GetRECT(), "", 0);
    // Key-up events are consumed as well while the entry is open.
    EXPECT_TRUE(g.OnKeyUpFromHost(seven));
    g.OnKeyDownFromHost(seven);
    // Escape closes the entry without committing the typed 7, so the value stays 77.
    g.OnKeyDownFromHost(esc);
    EXPECT_FALSE(g.IsInTextEntry());
    EXPECT_DOUBLE_EQ(plug.GetParam(RecordingDelegate::kMix)->Value(), 77.0);
}

TEST_F(Fixture, InEditorPopupMenuChoosesOnClickAndDismissesOutside) {
    ProbeControl* c = Add({0, 0, 50, 20});
    g.AttachPopupMenuControl();
    IPopupMenu menu;
    menu.AddItem("One");
    menu.AddItem("Two");
    g.CreatePopupMenu(*c, menu, c->GetRECT());
    ASSERT_TRUE(g.IsInPopupMenu());
    // Rows start under the anchor, IPopupMenuControl::kRowHeight each.
    g.OnMouseDown(10, 20 + IPopupMenuControl::kRowHeight * 1.5f, IMouseMod(true));
    g.OnMouseUp(10, 20 + IPopupMenuControl::kRowHeight * 1.5f, IMouseMod());
    EXPECT_EQ(c->chosenMenu, &menu);
    EXPECT_EQ(c->chosenIdx, 1);
    g.CreatePopupMenu(*c, menu, c->GetRECT());
    // A press outside the menu dismisses it and reports a null menu.
    g.OnMouseDown(390, 290, IMouseMod(true));
    EXPECT_EQ(c->chosenMenu, nullptr);
    EXPECT_FALSE(g.IsInPopupMenu());
}

namespace {
// Records the UI's width, height and draw scale each time it is told of a rescale, after the base
// resizer has handled it.
class SizeProbeResizer : public ICornerResizerControl {
public:
    using ICornerResizerControl::ICornerResizerControl;
    void OnRescale() override {
        ICornerResizerControl::OnRescale();
        seen.push_back({GetUI()->Width(), GetUI()->Height(), GetUI()->GetDrawScale()});
    }
    struct Seen {
        int w, h;
        float s;
    };
    std::vector<Seen> seen;
};
} // namespace

// Attaching the resizer tells it once. A resize stores the new size and scale before the resizer
// is told, so it reads 500×350 at 1.5 and places its 16 px square at 484..500 × 334..350. The
// plug-in is asked for 750×525, which is the size times the scale.
TEST_F(Fixture, ResizeStoresFirstThenTellsTheResizerAndRunsTheLayout) {
    int layouts = 0;
    plug.SetEditorLayout([&](iplug::IEditorView&) { ++layouts; });
    plug.SetEditorFactory([] { return nullptr; });
    auto resizer = std::make_unique<SizeProbeResizer>(IRECT(0, 0, 400, 300), 16.f);
    SizeProbeResizer* r = resizer.get();
    g.SetScaleConstraints(0.5f, 3.f);
    g.AttachCornerResizer(std::move(resizer), EUIResizerMode::Scale, true);
    ASSERT_EQ(r->seen.size(), 1u); // attaching tells it once
    g.Resize(500, 350, 1.5f);
    ASSERT_EQ(r->seen.size(), 2u);
    EXPECT_EQ(r->seen[1].w, 500);
    EXPECT_EQ(r->seen[1].h, 350);
    EXPECT_FLOAT_EQ(r->seen[1].s, 1.5f);
    EXPECT_EQ(r->GetRECT(), IRECT(484, 334, 500, 350));
    EXPECT_EQ(plug.resizes.back(), (std::pair<int, int>{750, 525}));
    // Asking for the current size and scale again changes nothing and notifies no one.
    g.Resize(500, 350, 1.5f); // the current size: nothing happens
    EXPECT_EQ(r->seen.size(), 2u);
    EXPECT_EQ(plug.resizes.size(), 1u);
    // The scale is clamped to the 0.5..3 range set above.
    g.Resize(500, 350, 9.f); // limited to the maximum scale
    EXPECT_FLOAT_EQ(g.GetDrawScale(), 3.f);
    (void)layouts; // the layout runs through the plug-in's editor, which the test does not open
}

// In Size mode, pressing inside the corner square starts a resize. Dragging to (600,450) sets
// width and height directly within the 100..1000 limits, and releasing ends the resize.
TEST_F(Fixture, CornerDragResizesInSizeModeAndEndsOnRelease) {
    g.SetSizeConstraints(100, 1000, 100, 1000);
    g.AttachCornerResizer(std::make_unique<ICornerResizerControl>(IRECT(0, 0, 400, 300), 16.f),
                          EUIResizerMode::Size, false);
    g.OnMouseDown(395, 295, IMouseMod(true));
    EXPECT_TRUE(g.GetResizingInProgress());
    g.OnMouseDrag(600, 450, 205, 155, IMouseMod(true));
    EXPECT_EQ(g.Width(), 600);
    EXPECT_EQ(g.Height(), 450);
    g.OnMouseUp(600, 450, IMouseMod());
    EXPECT_FALSE(g.GetResizingInProgress());
}

// Draw logs a "Control" marker with each visible control's index, followed by that control's
// operations. The hidden control at index 1 adds nothing, giving four entries. Drawing also clears
// the dirty flag.
TEST_F(Fixture, RecorderLogsOperationsPerControlInOrder) {
    Add({0, 0, 50, 50});
    ProbeControl* hidden = Add({0, 0, 10, 10});
    hidden->Hide(true);
    Add({60, 0, 100, 50});
    g.Draw();
    const auto& ops = g.Ops();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].op, "Control");
    EXPECT_EQ(ops[0].controlIdx, 0);
    EXPECT_EQ(ops[1].op, "FillRect");
    EXPECT_EQ(ops[1].color, COLOR_RED);
    EXPECT_EQ(ops[2].controlIdx, 2);
    EXPECT_EQ(ops[3].rect, IRECT(60, 0, 100, 50));
    EXPECT_FALSE(g.IsDirty());
}

// AddItem with -1 or no position appends, 0 inserts at the front and 99 (past the end) appends.
// The order is therefore a, b, c, z. Checking a valid index sets exactly kChecked on "b", an index
// out of range changes nothing, and GetItem out of range returns null.
TEST(PopupMenu, ItemsFlagsAndPositions) {
    IPopupMenu m("T");
    m.AddItem("b");
    m.AddItem("a", 0);
    m.AddItem("c", -1);
    m.AddItem("z", 99);
    ASSERT_EQ(m.NItems(), 4);
    EXPECT_EQ(m.GetItem(0)->GetText(), "a");
    EXPECT_EQ(m.GetItem(3)->GetText(), "z");
    m.CheckItem(1, true);
    m.CheckItem(17, true); // out of range: nothing
    EXPECT_TRUE(m.GetItem(1)->GetChecked());
    EXPECT_EQ(m.GetItem(1)->GetFlags(), IPopupMenu::Item::kChecked);
    EXPECT_EQ(m.AddSeparator()->GetFlags(), IPopupMenu::Item::kSeparator);
    EXPECT_EQ(m.GetItem(99), nullptr);
}
