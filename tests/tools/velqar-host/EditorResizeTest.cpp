// Every way the editor's size or scale changes ends with velqar-host's window and the editor's own window
// at one size that shows the whole editor, through both modules: the "Fixed GUI Scale" choices, "Reset GUI
// size" and "Reset GUI scale", the corner resizer in both its modes, a preset that carries another size,
// the host setting "GUI Scale" (which the plug-in ignores), the host restoring a state with another size,
// and the host's content scale (VST3). After each step the two windows must have the expected size and
// the window's bottom-right corner must show the corner resizer's grip.

#include "support/BuiltModules.h"
#include "EditorProcess.h"
#include "support/TempDir.h"
#include "support/XvfbModuleTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using velqar_test::EditProcess;
using velqar_test::kHost;
using velqar_test::kVst2;
using velqar_test::kVst3;
using velqar_test::SavedTexts;
using velqar_test::Screen;
using velqar_test::Size;
using velqar_test::WaitFor;

class EditorResize : public velqar_test::XvfbModuleTest {};

// The corner resizer's grip: light dots in the lower right half of the editor's last 16 x 16 design
// pixels, on the dark panel. It shows in the window's own bottom-right corner only when the editor is
// drawn whole at the window's size (a clipped editor shows some other part there, or nothing).
bool GripShown(const Screen& screen, Window top, Size size, double scale) {
    const int side = static_cast<int>(std::lround(16 * scale));
    if (size.w < side || size.h < side) return false;
    const std::vector<unsigned long> pixels = screen.Pixels(top, size.w - side, size.h - side, side, side);
    if (pixels.size() != static_cast<std::size_t>(side * side)) return false;
    int lowerRight = 0, upperLeft = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const unsigned long p = pixels[static_cast<std::size_t>(y * side + x)];
            const bool light = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) >= 280; // the panel: 165
            if (!light) continue;
            if (x + y >= side) ++lowerRight;
            if (x + y < side * 0.7) ++upperLeft;
        }
    return lowerRight >= static_cast<int>(8 * scale * scale) && upperLeft == 0;
}

enum class Formats { kBoth, kVst3Only, kVst2Only };

// A step: what is done (xdotool commands in window pixels, and the host's actions), the window size
// it must end at, and the editor's scale in window pixels per design pixel after it.
struct Step {
    const char* what;
    std::vector<std::vector<std::string>> xdotool;
    std::vector<std::string> hostActions;
    Size size;
    double scale;
    Formats formats = Formats::kBoth;
};

// Positions in the editor's design pixels, turned into window pixels at the scale it is drawn at.
struct Editor {
    std::string window;
    std::vector<std::string> At(double scale, double x, double y) const {
        return {"mousemove", "--window", window, std::to_string(std::lround(x * scale)),
                std::to_string(std::lround(y * scale))};
    }
    std::vector<std::string> Click(double scale, double x, double y) const {
        std::vector<std::string> c = At(scale, x, y);
        c.insert(c.end(), {"click", "1"});
        return c;
    }
    // The plug-in menu (its button at (3, 7, 27, 31); the menu opens below it, 18 pixels a row) and the
    // row of each choice, submenus' rows included.
    std::vector<std::vector<std::string>> PluginMenu(double scale, std::initializer_list<int> rows) const {
        std::vector<std::vector<std::string>> clicks = {Click(scale, 15, 19)};
        for (int row : rows) clicks.push_back(Click(scale, 43, 31 + 18 * row + 9));
        return clicks;
    }
    // The preset menu (the selector at (508, 6, 752, 30); its menu opens below it).
    std::vector<std::vector<std::string>> PresetMenu(double scale, int row) const {
        return {Click(scale, 600, 18), Click(scale, 560, 30 + 18 * row + 9)};
    }
    // A drag on the corner resizer (the editor's last 16 x 16 design pixels, (1349, 719, 1363, 733) at
    // 1364 x 734) of the editor at its design size to a point given in window pixels, with Ctrl held
    // (the resizer then scales the editor) or not (it sizes it).
    std::vector<std::vector<std::string>> CornerDrag(double scale, Size design, int toX, int toY, bool ctrl) const {
        std::vector<std::string> c = At(scale, design.w - 8, design.h - 8);
        if (ctrl) c.insert(c.end(), {"keydown", "ctrl"});
        c.insert(c.end(), {"mousedown", "1", "mousemove", "--window", window, std::to_string(toX),
                           std::to_string(toY), "mouseup", "1"});
        if (ctrl) c.insert(c.end(), {"keyup", "ctrl"});
        return {c};
    }
};

// Rows of the plug-in menu and of its "Fixed GUI Scale" submenu, and of the preset menu.
constexpr int kResetGuiSize = 12, kResetGuiScale = 14, kFixedGuiScale = 17;
constexpr int k75Percent = 1, k125Percent = 3;
constexpr int kResetToDefault = 3;

TEST_P(EditorResize, EverySizeChangeEndsWithTheWindowsAtOneSizeShowingTheWholeEditor) {
    velqar_test::TempDir dir;
    const std::string log = dir.File("edit.log"), stateOut = dir.File("out.state"), big = dir.File("big.state");
    // A state whose editor is 1500 x 800 at scale 1.25, as a saved session or a preset file holds it.
    const velqar_test::HostResult made = velqar_test::RunHost(
        kHost, {"snapshot", Module(), dir.File("big.png"), "--size", "1500x800", "--scale", "1.25", "--state-out", big},
        std::filesystem::path(big).parent_path());
    ASSERT_EQ(made.status, 0) << made.err;

    Screen screen;
    ASSERT_TRUE(screen.Ok());
    EditProcess host(Module(), log, stateOut, true);
    ASSERT_TRUE(host.Started());
    Window top = 0;
    ASSERT_TRUE(WaitFor([&] { return (top = screen.TopLevel("Velqar")) != 0; })) << "no window titled Velqar";
    const Editor e{std::to_string(top)};

    const std::vector<Step> steps = {
        {"the editor as it opens", {}, {}, {1364, 734}, 1.0},
        {"\"Fixed GUI Scale\" 125%", e.PluginMenu(1.0, {kFixedGuiScale, k125Percent}), {}, {1705, 918}, 1.25},
        {"\"Fixed GUI Scale\" 75%", e.PluginMenu(1.25, {kFixedGuiScale, k75Percent}), {}, {1023, 551}, 0.75},
        {"\"Reset GUI scale\"", e.PluginMenu(0.75, {kResetGuiScale}), {}, {1364, 734}, 1.0},
        {"the corner resizer sizing", e.CornerDrag(1.0, {1364, 734}, 1456, 786, false), {}, {1456, 786}, 1.0},
        {"the corner resizer below the smallest size", e.CornerDrag(1.0, {1456, 786}, 900, 500, false), {},
         {1364, 734}, 1.0},
        {"the corner resizer sizing again", e.CornerDrag(1.0, {1364, 734}, 1456, 786, false), {}, {1456, 786}, 1.0},
        {"\"Reset GUI size\"", e.PluginMenu(1.0, {kResetGuiSize}), {}, {1364, 734}, 1.0},
        // Scaling by the pointer's distance from the top-left corner: 1695 / 1356 = 1.25.
        {"the corner resizer scaling (Ctrl)", e.CornerDrag(1.0, {1364, 734}, 1695, 907, true), {}, {1705, 918}, 1.25},
        {"the preset menu's \"Reset to default\"", e.PresetMenu(1.25, kResetToDefault), {}, {1364, 734}, 1.0},
        {"the host setting \"GUI Scale\" (not automatable: ignored)", {}, {"set GUI Scale=2"}, {1364, 734}, 1.0},
        {"the host setting \"GUI Width\" (not automatable: ignored)", {}, {"set GUI Width=1500"}, {1364, 734}, 1.0},
        {"the host setting \"GUI Height\" (not automatable: ignored)", {}, {"set GUI Height=800"}, {1364, 734}, 1.0},
        {"the host restoring a state with another size", {}, {"state " + big}, {1875, 1000}, 1.25},
        {"\"Reset GUI size\" at scale 1.25", e.PluginMenu(1.25, {kResetGuiSize}), {}, {1705, 918}, 1.25},
        {"the host's content scale 1.25", {}, {"content-scale 1.25"}, {2131, 1147}, 1.5625, Formats::kVst3Only},
        {"\"Reset GUI scale\" within content scale 1.25", e.PluginMenu(1.5625, {kResetGuiScale}), {},
         {1705, 918}, 1.25, Formats::kVst3Only},
        // The user sizes velqar-host's window: a VST3 editor takes the new size (onSize) and keeps it as
        // its own; a VST2 editor cannot be told, so the window goes back to the editor's size.
        {"the host's window resized", {{"windowsize", e.window, "2000", "1100"}}, {}, {2000, 1100}, 1.25,
         Formats::kVst3Only},
        {"the host's window resized", {{"windowsize", e.window, "2000", "1100"}}, {}, {1705, 918}, 1.25,
         Formats::kVst2Only},
    };
    for (const Step& step : steps) {
        if (step.formats == (Vst2() ? Formats::kVst3Only : Formats::kVst2Only)) continue;
        SCOPED_TRACE(step.what);
        for (const auto& command : step.xdotool) ASSERT_TRUE(velqar_test::XDoTool(command));
        for (const std::string& action : step.hostActions) ASSERT_EQ(host.Act(action), "done: " + action);
        EXPECT_TRUE(WaitFor([&] { return screen.EditorShown(top) == step.size; }))
            << "the windows are " << screen.EditorShown(top).value_or(Size{}).w << " x "
            << screen.EditorShown(top).value_or(Size{}).h << " (0 x 0: not one size)";
        EXPECT_TRUE(WaitFor([&] { return GripShown(screen, top, step.size, step.scale); }))
            << "no corner resizer at the window's bottom-right corner";
    }
    if (Vst2()) {
        EXPECT_EQ(host.Act("content-scale 1.25"), "failed: content-scale 1.25: VST2 editors have no content scale");
        EXPECT_EQ(screen.EditorShown(top), (Size{1705, 918}));
    }
    EXPECT_EQ(host.Terminate(), 0);
    // The size the editor ended at is the one its state keeps (the content scale is the host's own).
    const std::vector<std::string> saved = SavedTexts(Module(), stateOut, {"GUI Width", "GUI Height", "GUI Scale"});
    const std::vector<std::string> expected = Vst2() ? std::vector<std::string>{"1364", "734", "1.25"}
                                                     : std::vector<std::string>{"1600", "880", "1.00"};
    EXPECT_EQ(saved, expected);
}

INSTANTIATE_TEST_SUITE_P(BothModules, EditorResize, ::testing::Values("vst3", "vst2"));

} // namespace
