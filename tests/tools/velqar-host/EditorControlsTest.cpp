// The production editor in velqar-host's window, driven with xdotool on a private Xvfb as a user drives
// it, through each module: each gesture must show in the host's parameter list (velqar-host prints one
// line per edit) and in the state it saves; the corner resizer must have the host resize its window;
// and velqar-host's snapshot must match the picture the editor draws in-process.
// Every step waits for a condition (a line in the log, a window size) with a generous limit.

#include "support/TestPaths.h"
#include "support/BuiltModules.h"
#include "EditorProcess.h"
#include "support/ReferencePicture.h"
#include "support/TempDir.h"
#include "support/XvfbModuleTest.h"

#include "tools/velqar-host/AudioFile.h"
#include "tools/velqar-host/HostObjects.h"
#include "tools/velqar-host/PluginInstance.h"
#include "tools/velqar-host/PluginModule.h"
#include "tools/velqar-host/Vst2Plugin.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#undef None
#include <cairo.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

using namespace vhost;

namespace {

using velqar_test::EditProcess;
using velqar_test::kHost;
using velqar_test::kVst3;
using velqar_test::kVst2;
using velqar_test::SavedTexts;
using velqar_test::Screen;
using velqar_test::Size;
using velqar_test::WaitFor;

class EditorControls : public velqar_test::XvfbModuleTest {};

double Number(const std::optional<std::string>& text) {
    return text ? std::strtod(text->c_str(), nullptr) : -1e300;
}

// A user's gesture in the editor (xdotool commands in window pixels; the editor opens at 1364 x 734
// with draw scale 1, so these are its design positions) and what the host must then show.
struct Gesture {
    const char* what;
    std::vector<std::vector<std::string>> xdotool;
    const char* param;
    std::function<bool(const std::optional<std::string>&)> holds;
};

std::vector<Gesture> Gestures(const std::string& w) {
    auto at = [&w](int x, int y) {
        return std::vector<std::string>{"mousemove", "--window", w, std::to_string(x), std::to_string(y)};
    };
    auto cat = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<std::string> clear(10, "BackSpace");
    std::vector<std::string> keys = {"key"};
    keys.insert(keys.end(), clear.begin(), clear.end());
    return {
        // Band 1's mode switch, design rectangle (68, 456, 100, 488): Off becomes Static.
        {"a click on band 1's mode switch",
         {cat({at(84, 472), {"click", "1"}})},
         "Active 1",
         [](const auto& v) { return v == "Static"; }},
        // Band 1's frequency knob (70, 532, 130, 554), dragged upwards.
        {"an upward drag on band 1's frequency knob",
         {cat({at(100, 543), {"mousedown", "1"}, at(100, 523), at(100, 503), {"mouseup", "1"}})},
         "Freq 1",
         [](const auto& v) { return Number(v) > 100.0; }},
        // Band 1's Q knob (70, 556, 130, 578), one wheel step up from 0.70.
        {"a wheel turn on band 1's Q knob",
         {cat({at(100, 567), {"click", "4"}})},
         "Q 1",
         [](const auto& v) { return Number(v) > 0.71; }},
        // Band 1's frequency knob again: a double click opens its text entry, which starts with the current
        // text; it is cleared, the new value typed and Return pressed.
        {"a value typed into band 1's frequency entry",
         {cat({at(100, 543), {"click", "--repeat", "2", "--delay", "0", "1"}}),
          keys,
          {"type", "1000"},
          {"key", "Return"}},
         "Freq 1",
         [](const auto& v) { return std::abs(Number(v) - 1000.0) < 1e-9; }},
    };
}


TEST_P(EditorControls, GesturesReachTheHostAndItsSavedState) {
    velqar_test::TempDir dir;
    const std::string log = dir.File("edits.log"), state = dir.File("state.bin");
    Screen screen;
    ASSERT_TRUE(screen.Ok());
    EditProcess host(Module(), log, state);
    ASSERT_TRUE(host.Started());

    Window top = 0;
    ASSERT_TRUE(WaitFor([&] { return (top = screen.TopLevel("Velqar")) != 0; })) << "no window titled Velqar";
    ASSERT_TRUE(WaitFor([&] {
        return screen.EditorShown(top) == Size{1364, 734};
    })) << "the editor was not shown at 1364 x 734";
    const std::string w = std::to_string(top);

    for (const Gesture& g : Gestures(w)) {
        SCOPED_TRACE(g.what);
        for (const auto& command : g.xdotool) ASSERT_TRUE(velqar_test::XDoTool(command));
        EXPECT_TRUE(WaitFor([&] { return g.holds(host.LastValue(g.param)); }))
            << g.param << " = " << host.LastValue(g.param).value_or("(never printed)");
    }

    // The corner resizer, design rectangle (1349, 719, 1363, 733), dragged until the window's corner is at
    // (1456, 786): the editor asks the host (resizeView / audioMasterSizeWindow), which alone sizes its
    // top-level window, and stores the new size in its settings.
    {
        SCOPED_TRACE("a drag on the corner resizer");
        ASSERT_TRUE(velqar_test::XDoTool({"mousemove", "--window", w, "1356", "726", "mousedown", "1",
                                          "mousemove", "--window", w, "1406", "756", "mousemove", "--window",
                                          w, "1456", "786", "mouseup", "1"}));
        EXPECT_TRUE(WaitFor([&] {
            return screen.EditorShown(top) == Size{1456, 786};
        })) << "the window is "
            << screen.EditorShown(top).value_or(Size{}).w << " x "
            << screen.EditorShown(top).value_or(Size{}).h;
        EXPECT_TRUE(WaitFor([&] {
            return host.LastValue("GUI Width") == "1456" && host.LastValue("GUI Height") == "786";
        })) << host.LastValue("GUI Width").value_or("-")
            << " x " << host.LastValue("GUI Height").value_or("-");
    }

    ASSERT_EQ(host.Terminate(), 0);
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ReadWholeFile(state, bytes, error)) << error;
    if (Lv2()) {
        // The host's ports hold plain values, which velqar-host prints with six significant digits.
        const std::vector<double> plain = velqar_test::SavedPlainValues(bytes, {"Freq 1", "Q 1"});
        ASSERT_EQ(plain.size(), 2u);
        for (const auto& [name, value] : {std::pair{"Freq 1", plain[0]}, std::pair{"Q 1", plain[1]}}) {
            const double printed = Number(host.LastValue(name));
            EXPECT_NEAR(value, printed, 1e-5 * std::abs(printed)) << name;
        }
        EXPECT_EQ(SavedTexts(Module(), bytes, {"Active 1", "GUI Width", "GUI Height"}),
                  (std::vector<std::string>{"Static", "1456", "786"}));
        return;
    }
    const std::vector<std::string> saved =
        SavedTexts(Module(), bytes, {"Active 1", "Freq 1", "Q 1", "GUI Width", "GUI Height"});
    EXPECT_EQ(saved, (std::vector<std::string>{"Static", host.LastValue("Freq 1").value_or("-"),
                                               host.LastValue("Q 1").value_or("-"), "1456", "786"}));
}

// The host's own settings (edit --commands) while the editor is open and audio plays: a new OS Mode
// changes the latency, which the plug-in has the host take (a restart, with the audio thread running);
// both settings are in the state saved at the end.
TEST_P(EditorControls, TheHostsSettingsWhileItPlaysReachTheSavedState) {
    velqar_test::TempDir dir;
    const std::string log = dir.File("edits.log"), state = dir.File("state.bin");
    Screen screen;
    ASSERT_TRUE(screen.Ok());
    EditProcess host(Module(), log, state, true);
    ASSERT_TRUE(host.Started());
    Window top = 0;
    ASSERT_TRUE(WaitFor([&] { return (top = screen.TopLevel("Velqar")) != 0; })) << "no window titled Velqar";
    ASSERT_TRUE(WaitFor([&] { return screen.EditorShown(top) == Size{1364, 734}; }));
    for (const char* action : {"set Active 2=Static", "set OS Mode=2x", "set Active 3=Dynamic"})
        EXPECT_EQ(host.Act(action), std::string("done: ") + action);
    ASSERT_EQ(host.Terminate(), 0);
    EXPECT_EQ(SavedTexts(Module(), state, {"Active 2", "OS Mode", "Active 3"}),
              (std::vector<std::string>{"Static", "2x", "Dynamic"}));
}

// The --set values give the bands of the in-process reference picture; silence is played.
TEST_P(EditorControls, SnapshotMatchesTheInProcessPicture) {
    if (velqar_test::UpdatingReferencePictures()) GTEST_SKIP() << "the reference is written in-process";
    velqar_test::TempDir dir;
    const std::string png = dir.File("editor.png");
    std::vector<std::string> args = {"snapshot", Module(), png};
    for (const char* set : {"Active 2=Dynamic", "Gain 2=5", "Threshold 2=-30", "Ratio 2=3", "Active 5=Static",
                            "Gain 5=-6", "Q 5=1.4"})
        args.insert(args.end(), {"--set", set});
    const velqar_test::HostResult r =
        velqar_test::RunHost(kHost, args, std::filesystem::path(png).parent_path());
    ASSERT_EQ(r.status, 0) << r.err;
    velqar_test::CairoPicture actual(cairo_image_surface_create_from_png(png.c_str()));
    velqar_test::CairoPicture expected(cairo_image_surface_create_from_png(
        (std::string(velqar_test::SourceDir()) + "/tests/editor/reference/editor_1364x734_silence.png").c_str()));
    ASSERT_EQ(cairo_surface_status(actual.s), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_surface_status(expected.s), CAIRO_STATUS_SUCCESS);
    EXPECT_TRUE(velqar_test::PicturesMatch(actual.s, expected.s));
}

INSTANTIATE_TEST_SUITE_P(EachModule, EditorControls, ::testing::Values("vst3", "vst2", "lv2", "clap"));

} // namespace
