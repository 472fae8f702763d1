// The LV2 bundle's editor in velqar-host's window, on a private Xvfb: a port the host changes reaches
// the editor at once (it shows the new value), and an edit made in the editor afterwards reaches the
// host's ports through the UI's write function (velqar-host prints it) and the state it saves, which
// the VST3 bundle reads back.

#include "EditorProcess.h"
#include "support/BuiltModules.h"
#include "support/TempDir.h"
#include "support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using velqar_test::EditProcess;
using velqar_test::kLv2;
using velqar_test::SavedTexts;
using velqar_test::Screen;
using velqar_test::Size;
using velqar_test::WaitFor;

class Lv2Editor : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<velqar_test::XvfbDisplay>(); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override { ASSERT_TRUE(server->Ok()) << "Xvfb could not be started"; }
    static inline std::unique_ptr<velqar_test::XvfbDisplay> server;
};

// Band 1's mode switch, design rectangle (68, 456, 100, 488); the editor opens at 1364 x 734 with
// draw scale 1, so window pixels are design positions.
constexpr int kSwitchX = 68, kSwitchY = 456, kSwitchSize = 32;

TEST_F(Lv2Editor, FollowsTheHostsPortsAndItsEditsReachThem) {
    velqar_test::TempDir dir;
    const std::string log = dir.File("edits.log"), state = dir.File("state.bin");
    Screen screen;
    ASSERT_TRUE(screen.Ok());
    EditProcess host(kLv2, log, state, true);
    ASSERT_TRUE(host.Started());
    Window top = 0;
    ASSERT_TRUE(WaitFor([&] { return (top = screen.TopLevel("Velqar")) != 0; })) << "no window titled Velqar";
    ASSERT_TRUE(WaitFor([&] { return screen.EditorShown(top) == Size{1364, 734}; }))
        << "the editor was not shown at 1364 x 734";
    const auto modeSwitch = [&] { return screen.Pixels(top, kSwitchX, kSwitchY, kSwitchSize, kSwitchSize); };
    std::vector<unsigned long> off;
    ASSERT_TRUE(WaitFor([&] { return !(off = modeSwitch()).empty(); }));

    // The host's change of band 1's mode port shows on the switch; the editor writes nothing back.
    ASSERT_EQ(host.Act("set Active 1=Static"), "done: set Active 1=Static");
    EXPECT_TRUE(WaitFor([&] { return modeSwitch() != off; })) << "the switch did not follow the port";
    EXPECT_EQ(host.LastValue("Active 1"), std::nullopt);

    // A click on the switch steps the mode on from Static; the value goes to the host's port.
    const std::string w = std::to_string(top);
    ASSERT_TRUE(velqar_test::XDoTool({"mousemove", "--window", w, std::to_string(kSwitchX + 16),
                                      std::to_string(kSwitchY + 16), "click", "1"}));
    EXPECT_TRUE(WaitFor([&] { return host.LastValue("Active 1") == "Dynamic"; }))
        << "Active 1 = " << host.LastValue("Active 1").value_or("(never printed)");
    // The host's Freq 1 port, then an edit of it in the editor: its text entry.
    ASSERT_EQ(host.Act("set Freq 1=250"), "done: set Freq 1=250");
    std::vector<std::string> keys = {"key"};
    keys.insert(keys.end(), 10, "BackSpace");
    ASSERT_TRUE(velqar_test::XDoTool(
        {"mousemove", "--window", w, "100", "543", "click", "--repeat", "2", "--delay", "0", "1"}));
    ASSERT_TRUE(velqar_test::XDoTool(keys));
    ASSERT_TRUE(velqar_test::XDoTool({"type", "1000"}));
    ASSERT_TRUE(velqar_test::XDoTool({"key", "Return"}));
    EXPECT_TRUE(WaitFor([&] { return host.LastValue("Freq 1") == "1000"; }))
        << "Freq 1 = " << host.LastValue("Freq 1").value_or("(never printed)");

    ASSERT_EQ(host.Terminate(), 0);
    EXPECT_EQ(SavedTexts(kLv2, state, {"Active 1", "Freq 1"}), (std::vector<std::string>{"Dynamic", "1000.00"}));
}

} // namespace
