// Menu buttons and the preset selector.
#include "EditorFixture.h"

#include "editor/MenuControls.h"

using namespace velqar::editor;
using namespace velqar::test;

namespace {

// Logs every call it receives as a string, in call order. count and name set what the selector
// reads.
class FakePresets : public IPresetSelectorLink {
public:
    int NumFactoryPresets() const override { return count; }
    void SetPresetRestrict(bool on) override { calls.push_back(on ? "restrict on" : "restrict off"); }
    void CopyFactoryPresetToSlot(int i) override { calls.push_back("copy " + std::to_string(i)); }
    void RestorePresetSlot(int slot) override { calls.push_back("restore " + std::to_string(slot)); }
    void PushAllParamsToHost() override { calls.push_back("push"); }
    std::string CurrentPresetName() const override { return name; }
    int count = 3;
    std::string name = "Init";
    std::vector<std::string> calls;
};

// The calls one recall of factory preset i makes: restrict on, copy the preset to slot 0, restore
// slot 0, push every parameter to the host, restrict off.
std::vector<std::string> Recall(int i) {
    return {"restrict on", "copy " + std::to_string(i), "restore 0", "push", "restrict off"};
}

struct PresetFixture : EditorFixture {
    FakePresets presets;
    IBPresetMenuQV* sel = nullptr;
    void Build(bool arrows = true) {
        PresetMenuMessages m;
        // Each message the selector can send gets its own id, and resetDefault is set to -1.
        // afterRecall, 173, is the one the arrow tests expect after each recall.
        m.load = 169, m.save = 170, m.saveDefault = 171, m.rescan = 172, m.resetDefault = -1,
        m.afterRecall = 173;
        sel = Add(std::make_unique<IBPresetMenuQV>(
                      presets, IRECT(508, 6, 752, 30), IRECT(508, 6, 692, 30), IRECT(512, 6, 670, 30),
                      kPresetNameText, 700, 6, Bmp("button_previous.png", 2), 728, 6,
                      Bmp("button_next.png", 2), m, "/data", "zrs", "zrs", 20, arrows, false),
                  3);
    }
    // x 710 and 740 lie on the previous and next arrows drawn at x 700 and 728, to the right of
    // the name area, which ends at 692.
    void Prev() { Click(710, 15); }
    void Next() { Click(740, 15); }
};

} // namespace

// A name with at least n characters becomes exactly n characters: the head, " ... " and the tail.
// The head gets the extra character when n - 5 is odd. For n = 20 that keeps 8 + 7 characters; for
// n = 7 it keeps 1 + 1.
TEST(PresetName, Shortening) {
    struct Case {
        std::string name;
        int n;
        std::string shown;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRS", 20, "ABCDEFGHIJKLMNOPQRS"},            // 19: unchanged
        {"ABCDEFGHIJKLMNOPQRST", 20, "ABCDEFGH ... NOPQRST"},          // 20: shortened too
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012", 20, "ABCDEFGH ... WXYZ012"}, // 29
        {"ABCDEFGHIJ", 6, "ABCDEFGHIJ"},                               // n <= 6: unchanged
        {"ABCDEFG", 7, "A ... G"},
        {"", 20, ""},
    };
    for (const Case& k : cases) {
        const std::string s = ShortenPresetName(k.name, k.n);
        EXPECT_EQ(s, k.shown) << k.name;
        // The length check applies only to the cases that are shortened.
        if (k.n > 6 && static_cast<int>(k.name.size()) >= k.n) {
            EXPECT_EQ(static_cast<int>(s.size()), k.n);
        }
    }
}

TEST_F(EditorFixture, PopupSelectorOpensTheValueMenuAndDrawsTheValueFrame) {
    // The control's size comes from one frame of the three-frame bitmap, placed at 125, 50.
    auto* s = Add(std::make_unique<IBPopupMenuQV>(125, 50, RecordingDelegate::kMode,
                                                  Bmp("selector_os.png", 3), false, nullptr, false, false));
    EXPECT_EQ(s->GetRECT(), IRECT(125, 50, 181, 69));
    script.ChooseMenuItem({"Dynamic"});
    Click(130, 55);
    ASSERT_EQ(script.menusShown.size(), 1u);
    // The menu shows the parameter's name followed by its value names.
    EXPECT_EQ(script.menusShown[0], "Active 1|Off|Static|Dynamic");
    EXPECT_EQ(Param(RecordingDelegate::kMode), 2.0);
    // The chosen value 2 shows as frame 3.
    EXPECT_EQ(Frame(s), 3);
    // The current value is ticked when the menu opens again.
    script.DismissMenu();
    Click(130, 55);
    EXPECT_EQ(Param(RecordingDelegate::kMode), 2.0);
    s->SetDisabled(true);
    // A disabled selector draws at a blend weight of 0.25, and enabling it restores 1.
    EXPECT_FLOAT_EQ(s->GetBlend().mWeight, 0.25f);
    s->SetDisabled(false);
    EXPECT_FLOAT_EQ(s->GetBlend().mWeight, 1.f);
}

// off ignores the wheel entirely. On on, a negative amount raises the value and a positive one
// lowers it, one step at a time, clamped to 0..2 without wrapping. An amount of 0.6 changes
// nothing, and -2 from 1 stops at 2.
TEST_F(EditorFixture, PopupSelectorWheelStepsWithoutWrapping) {
    auto* off = Add(std::make_unique<IBPopupMenuQV>(0, 0, RecordingDelegate::kMode, Bmp("selector_os.png", 3),
                                                    false, nullptr, false, false));
    auto* on = Add(std::make_unique<IBPopupMenuQV>(0, 100, RecordingDelegate::kMode,
                                                   Bmp("selector_os.png", 3), true, nullptr, false, false));
    struct Case {
        IControl* c;
        double start;
        float d;
        double expected;
    } cases[] = {{off, 1, -1.f, 1}, {on, 1, -1.f, 2}, {on, 1, 1.f, 0}, {on, 0, 1.f, 0},
                 {on, 2, -1.f, 2},  {on, 1, 0.6f, 1}, {on, 1, -2.f, 2}};
    for (const Case& k : cases) {
        plug.GetParam(RecordingDelegate::kMode)->Set(k.start);
        k.c->OnMouseWheel(10, 10, IMouseMod(), k.d);
        EXPECT_EQ(Param(RecordingDelegate::kMode), k.expected) << k.start << " " << k.d;
    }
}

TEST_F(EditorFixture, PopupSelectorHiddenAndHoverFrames) {
    auto* hidden = Add(std::make_unique<IBPopupMenuQV>(
        0, 0, RecordingDelegate::kMode, Bmp("selector_os.png", 3), false, nullptr, true, false));
    auto* hover = Add(std::make_unique<IBPopupMenuQV>(
        0, 100, RecordingDelegate::kMode, Bmp("selector_os.png", 3), false, nullptr, false, true));
    // The hidden selector draws nothing at all.
    EXPECT_TRUE(g.DrawControl(*hidden).empty());
    plug.GetParam(RecordingDelegate::kMode)->Set(2);
    g.SetParameterValueFromDelegate(RecordingDelegate::kMode, 1.0);
    // With hover frames on, value 2 still shows frame 1, and frame 2 appears only with the mouse
    // over the control.
    EXPECT_EQ(Frame(hover), 1);
    g.EnableMouseOver(true);
    g.OnMouseOver(10, 105, {});
    EXPECT_EQ(Frame(hover), 2);
}

namespace {
class CountingInfoMenu : public IBInfoMenuQV {
public:
    using IBInfoMenuQV::IBInfoMenuQV;
    // Records each chosen index, with -1 for a dismissed menu, instead of acting on it.
    void HandleMenuChoice(IPopupMenu* menu, int idx) override { choices.push_back(idx); }
    std::vector<int> choices;

protected:
    void FillMenu(IPopupMenu& m) override {
        m.AddItem(">> Plugin menu <<");
        m.AddItem("About ...");
    }
};
} // namespace

TEST_F(EditorFixture, MenuButtonsBuildTheirMenuOnPressAndShowHoverFrames) {
    InfoMenuConfig cfg;
    cfg.msgAbout = 165;
    auto* info = Add(std::make_unique<CountingInfoMenu>(plug, 3, 7, Bmp("pluginmenu.png", 2), cfg), 1);
    EXPECT_EQ(info->GetRECT(), IRECT(3, 7, 27, 31));
    EXPECT_EQ(info->GetConfig().msgAbout, 165);
    script.ChooseMenuItem({"About ..."});
    Click(10, 10);
    script.DismissMenu();
    Click(10, 10);
    EXPECT_EQ(info->choices, (std::vector<int>{1, -1}));
    // The menu text starts with an empty title, then the two items from FillMenu.
    EXPECT_EQ(script.menusShown[0], "|>> Plugin menu <<|About ...");
    EXPECT_EQ(Frame(info), 1);
    g.EnableMouseOver(true);
    g.OnMouseOver(10, 10, {});
    EXPECT_EQ(Frame(info), 2);

    auto* opt = Add(std::make_unique<IBOptionMenuQV>(plug, 1248, 87, Bmp("setup_button.png", 2), nullptr), 5);
    // AddEntry returns the new entry's index in the order of adding, and an entry added without a
    // folder keeps an empty folder.
    EXPECT_EQ(opt->AddEntry("", 126, 0), 0);
    EXPECT_EQ(opt->AddEntry("", -1, 0), 1);
    EXPECT_EQ(opt->AddEntry("Reset Analyzer View", 182, 2), 2);
    EXPECT_EQ(opt->Entries()[2].text, "Reset Analyzer View");
    EXPECT_TRUE(opt->Entries()[2].folder.empty());
    script.DismissMenu();
    Click(1250, 90);
    // Three menus were shown in all: two from the info button and one from the option button.
    EXPECT_EQ(script.menusShown.size(), 3u);
}

TEST_F(PresetFixture, ArrowsStepThroughTheFactoryPresetsWithoutWrapping) {
    Build();
    // Going back from index 0 recalls nothing and sends no message.
    Prev(); // at 0: nothing recalled
    EXPECT_EQ(sel->GetCurrentIndex(), 0);
    EXPECT_TRUE(presets.calls.empty());
    Next();
    EXPECT_EQ(sel->GetCurrentIndex(), 1);
    EXPECT_EQ(presets.calls, Recall(1));
    // Each recall is followed by the afterRecall message.
    EXPECT_EQ(plug.Messages(), (std::vector<int>{173}));
    presets.calls.clear();
    Next();
    // At the last factory preset a further Next recalls nothing, so only the recall of preset 2 is
    // logged.
    Next(); // at the last record: nothing recalled
    EXPECT_EQ(sel->GetCurrentIndex(), 2);
    EXPECT_EQ(presets.calls, Recall(2));
    presets.calls.clear();
    Prev();
    EXPECT_EQ(sel->GetCurrentIndex(), 1);
    EXPECT_EQ(presets.calls, Recall(1));
}

// With no factory presets, Next leaves the index at -1 and Prev then shows 0, yet neither makes a
// call or sends a message.
TEST_F(PresetFixture, EmptyFactoryListRecallsNothing) {
    presets.count = 0;
    Build();
    Next();
    EXPECT_EQ(sel->GetCurrentIndex(), -1);
    Prev();
    EXPECT_EQ(sel->GetCurrentIndex(), 0);
    EXPECT_TRUE(presets.calls.empty());
    EXPECT_TRUE(plug.Messages().empty());
}

TEST_F(PresetFixture, NamePressRescansThenOpensTheMenu) {
    Build();
    std::vector<size_t> menusAtMessage;
    // Records how many menus had been shown at the moment each message arrived.
    plug.onChange = [&](int) { menusAtMessage.push_back(script.menusShown.size()); };
    script.DismissMenu();
    Click(550, 15);
    EXPECT_EQ(plug.Messages(), (std::vector<int>{172}));
    // The rescan message arrives before any menu is shown, so the rescan comes first.
    EXPECT_EQ(menusAtMessage, (std::vector<size_t>{0}));
    EXPECT_EQ(script.menusShown.size(), 1u);
    EXPECT_TRUE(presets.calls.empty());
}

// Without arrows, presses where the arrows would be do nothing, and no bitmap is drawn.
TEST_F(PresetFixture, WithoutArrowsOnlyTheNameCounts) {
    Build(false);
    Next();
    Prev();
    EXPECT_TRUE(presets.calls.empty());
    EXPECT_EQ(sel->GetCurrentIndex(), 0);
    EXPECT_TRUE(Ops(sel, "Bitmap").empty());
}

TEST_F(PresetFixture, DrawShowsTheShortenedNameAndRebuildsTheTooltip) {
    Build();
    presets.name = "Vocal De-Esser Gentle Wide";
    // The draw holds the two arrow bitmaps, then the name text.
    auto ops = g.DrawControl(*sel);
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].text, "button_previous.png");
    EXPECT_EQ(ops[1].text, "button_next.png");
    EXPECT_EQ(ops[2].op, "Text");
    // The name is shortened to 20 characters: 8 from the front, " ... " and 7 from the end.
    EXPECT_EQ(ops[2].text, "Vocal De ... le Wide");
    EXPECT_EQ(ops[2].rect, IRECT(512, 6, 670, 30));
    EXPECT_EQ(ops[2].color, IColor(255, 159, 160, 161));
    EXPECT_EQ(sel->GetTooltip(), "Preset menu: Vocal De-Esser Gentle Wide");

    g.EnableMouseOver(true);
    g.OnMouseOver(550, 15, {});
    EXPECT_TRUE(sel->NameHover());
    ops = g.DrawControl(*sel);
    // With the mouse over the name, the text turns from grey to white.
    EXPECT_EQ(ops[2].color, IColor(255, 255, 255, 255));
    g.OnMouseOver(740, 15, {});
    EXPECT_FALSE(sel->NameHover());
    EXPECT_TRUE(sel->NextHover());
    EXPECT_EQ(g.DrawControl(*sel)[1].frame, 2);
    g.OnMouseOut();
    EXPECT_FALSE(sel->NextHover());
    presets.name = "Bass";
    g.DrawControl(*sel);
    // The tooltip is rebuilt only when the control is drawn, so the new name shows after the draw
    // above.
    EXPECT_EQ(sel->GetTooltip(), "Preset menu: Bass");
}
