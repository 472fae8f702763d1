// The editor's layout: every indexed control against the hand-written table, opening at a size against
// resizing to it, the compact and large views, the recorded indices and the placement table.
#include "support/TestPaths.h"
#include "tests/editor/layout/LayoutFixture.h"

#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "editor/BitmapControls.h"
#include "editor/EditorControlIndices.h"
#include "editor/MenuControls.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IGraphicsCairo.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

using namespace iplug::igraphics;
using namespace velqar::editor;

namespace {

// The class name without namespaces.
std::string ClassName(const IControl& c) {
    // typeid on a reference to a polymorphic base gives the dynamic type, so the table records the
    // concrete control class; __cxa_demangle returns a malloc'd readable name and sets status to 0
    // on success.
    int status = 0;
    char* raw = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
    // When demangling fails, the mangled name is kept so the line still names the type; std::free
    // on a null pointer does nothing, so the next line is correct in both cases.
    std::string name = status == 0 && raw ? raw : typeid(c).name();
    std::free(raw);
    // Keeps only what follows the last "::", so a::b::C becomes C; a name without a namespace is
    // returned whole.
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Each of the four message-sending button classes reports its message id, and every other control
// gives -1. The casts are tried in this order and the first match returns.
int MessageOf(const IControl& c) {
    if (auto* b = dynamic_cast<const IBClickButtonControlQV*>(&c)) return b->GetMsgId();
    if (auto* b = dynamic_cast<const IBDragButtonControlQV*>(&c)) return b->GetMsgId();
    if (auto* b = dynamic_cast<const IBUpdateControlQV*>(&c)) return b->GetMsgId();
    if (auto* b = dynamic_cast<const IVClickControlHiddenQV*>(&c)) return b->GetMsgId();
    return -1;
}

// Builds the binding column of the table. A message id wins over any parameter and gives "m" plus
// the id. Otherwise it gives "p" followed by the comma-separated parameter index of each value
// that has one, skipping negative indices; for example, values bound to 3 and 7 give "p3,7". It
// gives "-" when the control has neither.
std::string Binding(const IControl& c) {
    if (const int msg = MessageOf(c); msg >= 0) return "m" + std::to_string(msg);
    std::string params;
    for (int v = 0; v < c.NVals(); ++v) {
        if (c.GetParamIdx(v) < 0) continue;
        params += (params.empty() ? "p" : ",") + std::to_string(c.GetParamIdx(v));
    }
    return params.empty() ? "-" : params;
}

// %g prints whole coordinates without a fraction, so 1744.0 appears as "1744", as the table writes
// it; four %g fields with their spaces stay well under 96 bytes.
std::string Rect(const IRECT& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%g %g %g %g", r.L, r.T, r.R, r.B);
    return buf;
}

// One tab-separated line per control, in the table's column order: index, class, tag, rectangle
// (left top right bottom), binding, tooltip. A change in any of these for a control shows up as a
// mismatch at its index.
std::string DumpLine(const IGraphics& g, int i) {
    const IControl& c = *g.GetControl(i);
    return std::to_string(i) + "\t" + ClassName(c) + "\t" + std::to_string(c.GetTag()) + "\t" +
           Rect(c.GetRECT()) + "\t" + Binding(c) + "\t" + c.GetTooltip();
}

// Blank lines and lines starting with '#' are dropped so they don't count toward the expected
// control count; an unreadable file yields an empty vector, which the size assertion in the test
// rejects.
std::vector<std::string> ReadTable(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

// Rectangle, target rectangle, hidden and disabled state of every control.
struct Placed {
    IRECT rect, target;
    bool hidden, disabled;
    // The defaulted equality compares all four members, so one EXPECT_EQ catches a moved
    // rectangle, a moved target or a changed hidden or disabled state.
    bool operator==(const Placed&) const = default;
};

// The snapshot is taken in control-index order; the tests compare two snapshots element by
// element, so they need each opening to build the same controls in the same order.
std::vector<Placed> Placement(const IGraphics& g) {
    std::vector<Placed> out;
    for (int i = 0; i < g.NControls(); ++i) {
        const IControl* c = g.GetControl(i);
        out.push_back({c->GetRECT(), c->GetTargetRECT(), c->IsHidden(), c->IsDisabled()});
    }
    return out;
}

struct LayoutTest : velqar_test::LayoutFixture {};

TEST_F(LayoutTest, EveryControlMatchesTheTable) {
    // Opens at the default 1364 x 734, the size the table file is made for.
    IGraphics& g = Open();
    const std::vector<std::string> expected =
        ReadTable(std::string(velqar_test::SourceDir()) + "/tests/editor/data/editor_controls_1364x734.tsv");
    // Both counts are asserted before the line loop so that a missing or extra control fails once,
    // instead of shifting and failing every later line.
    ASSERT_EQ(expected.size(), 315u);
    ASSERT_EQ(g.NControls(), kEditorControlCount);
    // Each line is its own expectation, so the output lists every mismatching index, not just the
    // first.
    for (int i = 0; i < g.NControls(); ++i) EXPECT_EQ(DumpLine(g, i), expected[static_cast<size_t>(i)]);
    // The spectrum display found by its tag must also sit at the fixed index that other code uses
    // for it.
    EXPECT_EQ(g.GetControlWithTag(kCtrlTag_Spectrum), g.GetControl(kSpectrumControlIndex));
}

// The layout must depend only on the size: opening straight at 2000 x 1000 must match opening at
// the design size and resizing, and resizing back must restore the design placements.
TEST_F(LayoutTest, OpeningLargeEqualsResizingToLarge) {
    std::vector<Placed> opened;
    {
        // The reference comes from a separate opening, closed before the second, so the reference
        // to that editor is never used after CloseEditor.
        IGraphics& g = Open(2000, 1000);
        opened = Placement(g);
        Plug().CloseEditor();
    }
    // Copied before the second opening so the test can tell whether reopening rebuilt the
    // placement table or appended to it.
    const std::vector<ControlPlacement> firstTable = Plug().Placements();
    IGraphics& g = Open(1364, 734);
    const std::vector<Placed> design = Placement(g);
    ResizeTo(g, 2000, 1000);
    const std::vector<Placed> resized = Placement(g);
    ASSERT_EQ(opened.size(), 315u);
    ASSERT_EQ(resized.size(), 315u);
    for (size_t i = 0; i < opened.size(); ++i) EXPECT_EQ(opened[i], resized[i]) << "control " << i;
    // The second opening made the same table as the first, not a doubled one.
    ASSERT_EQ(Plug().Placements().size(), firstTable.size());
    // The table size is pinned, so any change in the number of placed entries is noticed.
    EXPECT_EQ(firstTable.size(), 276u);

    // Going back restores every design place exactly.
    ResizeTo(g, 1364, 734);
    // The comparison is exact, not within a tolerance, so any rounding left over from the round
    // trip through 2000 x 1000 would fail.
    const std::vector<Placed> back = Placement(g);
    for (size_t i = 0; i < design.size(); ++i) EXPECT_EQ(back[i], design[i]) << "control " << i;
}

// The host's window resized the editor (a user dragging the host window's edge; VST3 onSize): the
// editor keeps that size as its own, so the layout places every control for it, exactly as a resize
// from the editor's own settings does, and the host learns the new "GUI Width" and "GUI Height".
TEST_F(LayoutTest, AHostResizeIsLaidOutAndStoredAsTheEditorsSize) {
    // The expected placements come from a resize through the size settings, in an editor that is
    // closed before the host-driven resize is tried.
    std::vector<Placed> resized;
    {
        IGraphics& g = Open();
        ResizeTo(g, 2000, 1000);
        resized = Placement(g);
        Plug().CloseEditor();
    }
    IGraphics& g = Open();
    // With a draw scale of 1.5, window pixels differ from editor units, so OnHostResize must
    // divide by the scale: 3000 / 1.5 = 2000 and 1500 / 1.5 = 1000.
    g.Resize(1364, 734, 1.5f); // 2046 x 1101 window pixels
    g.OnHostResize(3000, 1500); // window pixels at scale 1.5: 2000 x 1000
    EXPECT_EQ(g.Width(), 2000);
    EXPECT_EQ(g.Height(), 1000);
    // The new size must reach both the stored settings and the parameters the host sees.
    EXPECT_EQ(Plug().Settings().guiWidth.Get(), 2000);
    EXPECT_EQ(Plug().Settings().guiHeight.Get(), 1000);
    EXPECT_EQ(Plug().GetParam(kGuiWidth)->Value(), 2000.0);
    EXPECT_EQ(Plug().GetParam(kGuiHeight)->Value(), 1000.0);
    const std::vector<Placed> hostResized = Placement(g);
    ASSERT_EQ(hostResized.size(), resized.size());
    for (size_t i = 0; i < resized.size(); ++i) EXPECT_EQ(hostResized[i], resized[i]) << "control " << i;
    // Below the editor's smallest size the host's window gets the smallest size.
    g.OnHostResize(900, 600);
    EXPECT_EQ(g.Width(), 1364);
    EXPECT_EQ(g.Height(), 734);
    EXPECT_EQ(Plug().Settings().guiWidth.Get(), 1364);
}

TEST_F(LayoutTest, PlacesAtTwoThousandByThousand) {
    // Spot checks of single rectangles at the large size. Recorded indices from ControlIndices are
    // used where they exist and fixed numbers elsewhere; edge-anchored controls move with the size
    // and the others keep their design place.
    IGraphics& g = Open(2000, 1000);
    const EditorControlIndices& ix = Plug().ControlIndices();
    auto rect = [&](int i) { return g.GetControl(i)->GetRECT(); };
    struct Case {
        int index;
        IRECT expected;
    } cases[] = {
        {ix.largeCurveOverlay, {1744, 984, 1824, 1000}}, // 16 above the bottom, 256 left of the right edge
        {ix.compactCurveOverlay, {1744, 702, 1824, 718}},
        {299, {1884, 87, 1900, 103}}, // analyser options button
        {ix.updateButton, {1983, 7, 1995, 31}},
        {53, {508, 6, 752, 30}}, // preset selector keeps its place
        {54, {3, 7, 27, 31}},
        {ix.undoButton, {371, 6, 395, 30}},
        {56, {125, 50, 181, 69}},
        {284, {582, 39, 622, 79}},
        {ix.compactCurveSwitches[0], {1829, 701, 1845, 717}},
        {ix.compactCurveSwitches[4], {1893, 701, 1909, 717}},
        {ix.largeCurveSwitches[0], {1829, 983, 1845, 999}},
        {ix.ToolButton(kCtrlTag_ToggleAllModes), {1326, 722, 1356, 754}},
        {ix.ToolButton(kCtrlTag_AllRange), {1292, 962, 1322, 994}},
        {ix.MainMeter(0, kMainMeter_Bar), {1920, 145, 1950, 360}},
        {277, {16, 131, 76, 153}},    // analyser scale bars do not move
        {300, {94, 87, 110, 103}},    // nor does the view switch
        {59, {1978, 377, 2000, 399}}, // the freeze button reaches the right edge
        {ix.bandFrames[0], {66, 724, 218, 992}},
        {ix.StripControl(0, kStrip_ThresholdSlider), {141, 790, 171, 970}},
        {ix.bandFrames[7], {1130, 724, 1282, 992}},
        {ix.panels[kPanel_Bottom], {0, 719, 2000, 1000}},
        {ix.panels[kPanel_SpectrumFrameCompact], {88, 80, 1906, 700}},
        {kSpectrumControlIndex, {92, 84, 1902, 694}},
    };
    // The index is streamed into the message so a failure names the case that broke.
    for (const Case& c : cases) EXPECT_EQ(rect(c.index), c.expected) << "control " << c.index;
}

TEST_F(LayoutTest, LargeScopeGivesTheDisplayItsTallRectangle) {
    IGraphics& g = Open();
    // At the design size the display's bottom is 428 in the normal view and 708 with largeScope
    // on.
    IControl* display = g.GetControlWithTag(kCtrlTag_Spectrum);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetRECT(), IRECT(92, 84, 1266, 428));

    // A later layout call places the display by the setting.
    Plug().Settings().largeScope = 1;
    // LayoutEditor on an already built editor only moves controls: both the rectangle and the
    // target rectangle follow, and no control is added.
    Plug().LayoutEditor(g);
    EXPECT_EQ(display->GetRECT(), IRECT(92, 84, 1266, 708));
    EXPECT_EQ(display->GetTargetRECT(), IRECT(92, 84, 1266, 708));
    Plug().Settings().largeScope = 0;
    Plug().LayoutEditor(g);
    EXPECT_EQ(display->GetRECT(), IRECT(92, 84, 1266, 428));
    EXPECT_EQ(g.NControls(), kEditorControlCount); // a later call creates nothing

    // The same through the setting: the control-state refresh switches the view.
    Automate(kLargeScope, 1);
    EXPECT_EQ(display->GetRECT(), IRECT(92, 84, 1266, 708));
    Automate(kLargeScope, 0);
    EXPECT_EQ(display->GetRECT(), IRECT(92, 84, 1266, 428));
}

// Pins the indices that the layout records, and checks they come back the same after closing and
// reopening, because code elsewhere reaches controls through them.
TEST_F(LayoutTest, RecordsTheSameIndicesOnEveryOpening) {
    IGraphics& g = Open();
    const EditorControlIndices first = Plug().ControlIndices();
    const EditorControlIndices& ix = first;
    EXPECT_EQ(ix.undoButton, 61);
    EXPECT_EQ(ix.redoButton, 62);
    EXPECT_EQ(ix.updateButton, 55);
    EXPECT_EQ(ix.panels, (std::array<int, 6>{36, 37, 38, 39, 42, 43}));
    EXPECT_EQ(ix.compactCurveOverlay, 50);
    EXPECT_EQ(ix.largeCurveOverlay, 51);
    EXPECT_EQ(ix.bandAreaOverlay, 52);
    EXPECT_EQ(ix.loudnessMatchLed, 60);
    EXPECT_EQ(ix.compactCurveSwitches, (std::array<int, 5>{289, 291, 293, 295, 297}));
    EXPECT_EQ(ix.largeCurveSwitches, (std::array<int, 5>{290, 292, 294, 296, 298}));
    EXPECT_EQ(ix.mainMeters, (std::array<int, 8>{302, 303, 304, 305, 308, 309, 310, 311}));
    for (int b = 0; b < 8; ++b) {
        // Each band takes a run of 25 consecutive indices starting at 65, so band b's frame is at
        // 65 + 25 b (band 0 at 65, band 7 at 240). Its meters, peak lines and readouts sit at
        // fixed offsets inside that run.
        const int base = 65 + 25 * b;
        const auto u = static_cast<size_t>(b);
        EXPECT_EQ(ix.bandFrames[u], base);
        EXPECT_EQ(ix.bandLevelMeters[u], base + 15);
        EXPECT_EQ(ix.bandLevelPeakLines[u], base + 16);
        EXPECT_EQ(ix.bandLevelReadouts[u], base + 18);
        EXPECT_EQ(ix.bandGrMeters[u], base + 21);
        EXPECT_EQ(ix.bandGrPeakLines[u], base + 22);
        EXPECT_EQ(ix.bandGrReadouts[u], base + 23);
        // A band's gain and dynamics controls are these eight offsets within its run, in this
        // order.
        EXPECT_EQ(ix.gainAndDynamics[u], (std::vector<int32_t>{base + 3, base + 8, base + 9, base + 10,
                                                               base + 11, base + 12, base + 13, base + 17}));
    }
    // The strip run is the contiguous range that starts at the first band frame, index 65.
    for (int i = 0; i < EditorControlIndices::kStripRunLength; ++i)
        EXPECT_EQ(ix.stripRun[static_cast<size_t>(i)], 65 + i);
    EXPECT_EQ(g.NControls(), 315);

    // After reopening, the per-band arrays and the meter indices must match the first recording.
    Plug().CloseEditor();
    Open();
    const EditorControlIndices& again = Plug().ControlIndices();
    EXPECT_EQ(again.stripRun, first.stripRun);
    EXPECT_EQ(again.gainAndDynamics, first.gainAndDynamics);
    EXPECT_EQ(again.mainMeters, first.mainMeters);
}

TEST_F(LayoutTest, MenuButtonsAndMetersStartAsBuilt) {
    // Checks how the three menu buttons are built, the meters' starting values, the scale limits
    // and the resize behaviour of a freshly opened editor.
    IGraphics& g = Open();
    auto* options = dynamic_cast<IBOptionMenuQV*>(g.GetControlWithTag(kCtrlTag_AnalyzerOptions));
    ASSERT_NE(options, nullptr);
    // ids[i] and kinds[i] describe menu entry i; only the last entry carries text of its own, and
    // all others carry an empty string.
    const int ids[] = {126, 127, 128, 129, -1,  142, 140, 163, 145, -1, 130, 161,
                       131, 141, 149, -1,  150, 151, 152, -1,  133, -1, 182};
    const int kinds[] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 2};
    ASSERT_EQ(options->Entries().size(), 23u);
    for (size_t i = 0; i < 23; ++i) {
        EXPECT_EQ(options->Entries()[i].id, ids[i]) << i;
        EXPECT_EQ(options->Entries()[i].kind, kinds[i]) << i;
        EXPECT_EQ(options->Entries()[i].text, i == 22 ? "Reset Analyzer View" : "") << i;
    }

    auto* info = dynamic_cast<IBInfoMenuQV*>(g.GetControlWithTag(kCtrlTag_InfoMenu));
    ASSERT_NE(info, nullptr);
    const InfoMenuConfig& c = info->GetConfig();
    // The info menu's message ids and parameter indices in one comparison; paramAutoUpdate and
    // paramSubmenu are expected to be -1.
    EXPECT_EQ((std::vector<int>{c.msgAbout, c.msgCheckUpdate, c.msgResetGuiSize, c.msgResetGuiScale,
                                c.msgSetMinGuiScale, c.paramTooltips, c.paramAutoUpdate, c.paramSubmenu}),
              (std::vector<int>{165, 166, 189, 191, 192, 3, -1, -1}));
    EXPECT_EQ(c.changelogAddress, "https://www.example.com/products/velqar#Changelog");
    // Both menus must use the plug's own data folder, which the fixture places in a temporary
    // home.
    EXPECT_EQ(c.dataFolder, Plug().DataFolder());
    ASSERT_EQ(c.editorOnlyParams.size(), 1u);
    EXPECT_EQ(c.firstEditorOnlyIdx, 208);

    auto* presets = dynamic_cast<IBPresetMenuQV*>(g.GetControlWithTag(kCtrlTag_PresetMenu));
    ASSERT_NE(presets, nullptr);
    const PresetMenuMessages& m = presets->GetMessages();
    // Every preset message has an id except resetDefault, which is expected to be -1.
    EXPECT_EQ((std::vector<int>{m.load, m.save, m.saveDefault, m.rescan, m.resetDefault, m.afterRecall}),
              (std::vector<int>{169, 170, 171, 172, -1, 173}));
    EXPECT_EQ(presets->GetLoadExtension(), "zrs");
    EXPECT_EQ(presets->GetSaveExtension(), "zrs");
    EXPECT_EQ(presets->GetDataFolder(), Plug().DataFolder());

    // The gain-reduction meters and their peak lines start full, the level meters empty.
    const EditorControlIndices& ix = Plug().ControlIndices();
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(g.GetControl(ix.bandGrMeters[static_cast<size_t>(b)])->GetValue(), 1.0);
        EXPECT_EQ(g.GetControl(ix.bandGrPeakLines[static_cast<size_t>(b)])->GetValue(), 1.0);
        EXPECT_EQ(g.GetControl(ix.bandLevelMeters[static_cast<size_t>(b)])->GetValue(), 0.0);
    }
    // The editor's draw scale may range from 0.5 to 3.0.
    EXPECT_FLOAT_EQ(g.GetMinScale(), 0.5f);
    EXPECT_FLOAT_EQ(g.GetMaxScale(), 3.0f);
    ASSERT_NE(g.GetCornerResizer(), nullptr);
    // The corner resizer is a 14-unit square whose right and bottom edges are one unit inside the
    // 1364 x 734 editor.
    EXPECT_EQ(g.GetCornerResizer()->GetRECT(), IRECT(1349, 719, 1363, 733));
    // The editor lays out again on resize, which the resize tests above depend on.
    EXPECT_TRUE(g.GetLayoutOnResize());
    EXPECT_TRUE(g.MouseOverEnabled());
}

} // namespace

// A preset the host recalls from its program list shows its name in the open editor at the next tick.
TEST_F(LayoutTest, PresetNameFollowsARecallTheHostMakes) {
    // Casting by reference throws std::bad_cast if the editor is not the cairo one, instead of
    // returning null.
    auto& g = dynamic_cast<iplug::igraphics::IGraphicsCairo&>(Open());
    auto* presets = dynamic_cast<IBPresetMenuQV*>(g.GetControlWithTag(kCtrlTag_PresetMenu));
    ASSERT_NE(presets, nullptr);
    // A first draw and tick settle the menu, so its dirty flag starts clear before the recall.
    g.Draw();
    Plug().OnIdleTick();
    EXPECT_FALSE(presets->IsDirty());
    const std::vector<std::string> names = Plug().FactoryPresetNames();
    // The preset is found by name, so the test does not depend on its position in the factory
    // list.
    const auto it = std::find(names.begin(), names.end(), "3 Band Dyn");
    ASSERT_NE(it, names.end());
    ASSERT_TRUE(Plug().RecallFactoryPreset(static_cast<int>(it - names.begin())));
    // The tick after the recall marks the menu dirty; a draw and another tick then clear it again.
    Plug().OnIdleTick();
    EXPECT_TRUE(presets->IsDirty());
    g.Draw();
    Plug().OnIdleTick();
    EXPECT_FALSE(presets->IsDirty());
}
