// The LV2 bundle's editor in velqar-host's window, on a private Xvfb: a port the host changes reaches
// the editor at once (it shows the new value), and an edit made in the editor afterwards reaches the
// host's ports through the UI's write function (velqar-host prints it) and the state it saves, which
// the VST3 bundle reads back.

#include "EditorProcess.h"
#include "support/BuiltModules.h"
#include "support/ReferencePicture.h"
#include "support/TempDir.h"
#include "support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// Band 1's mode switch (0xRRGGBB, row by row) in velqar-host's snapshot of the LV2 editor with the
// given settings; empty when there is none.
std::vector<unsigned long> SwitchPicture(const velqar_test::TempDir& dir, const std::vector<std::string>& sets) {
    const std::string png = dir.File("switch.png");
    std::vector<std::string> args = {"snapshot", kLv2, png};
    for (const std::string& set : sets) args.insert(args.end(), {"--set", set});
    const velqar_test::HostResult r = velqar_test::RunHost(velqar_test::kHost, args, std::filesystem::path(png).parent_path());
    std::vector<unsigned long> pixels;
    if (r.status != 0) return pixels;
    velqar_test::CairoPicture picture(cairo_image_surface_create_from_png(png.c_str()));
    if (cairo_surface_status(picture.s) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(picture.s) == CAIRO_FORMAT_INVALID ||
        cairo_image_surface_get_width(picture.s) < kSwitchX + kSwitchSize ||
        cairo_image_surface_get_height(picture.s) < kSwitchY + kSwitchSize)
        return pixels;
    cairo_surface_flush(picture.s);
    const unsigned char* data = cairo_image_surface_get_data(picture.s);
    const int stride = cairo_image_surface_get_stride(picture.s);
    for (int y = kSwitchY; y < kSwitchY + kSwitchSize; ++y)
        for (int x = kSwitchX; x < kSwitchX + kSwitchSize; ++x) {
            std::uint32_t argb = 0;
            std::memcpy(&argb, data + y * stride + x * 4, sizeof argb);
            pixels.push_back(argb & 0xFFFFFFu);
        }
    return pixels;
}

// How many pixels of two pictures of one size have a channel more than 24 apart.
std::size_t PixelsApart(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    std::size_t apart = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const long ca = static_cast<long>((a[i] >> shift) & 0xFF), cb = static_cast<long>((b[i] >> shift) & 0xFF);
            if (std::abs(ca - cb) > 24) {
                ++apart;
                break;
            }
        }
    return apart;
}

// The same picture but for anti-aliasing: at most one pixel in 64 with a channel more than 24 apart.
bool Alike(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
    return !a.empty() && PixelsApart(a, b) * 64 <= a.size();
}

TEST_F(Lv2Editor, FollowsTheHostsPortsAndItsEditsReachThem) {
    velqar_test::TempDir dir;
    const std::string log = dir.File("edits.log"), state = dir.File("state.bin");
    const std::vector<unsigned long> off = SwitchPicture(dir, {}), on = SwitchPicture(dir, {"Active 1=Static"});
    ASSERT_FALSE(off.empty());
    ASSERT_FALSE(on.empty());
    ASSERT_FALSE(Alike(off, on)) << "the snapshots do not tell Off from Static";
    Screen screen;
    ASSERT_TRUE(screen.Ok());
    EditProcess host(kLv2, log, state, true);
    ASSERT_TRUE(host.Started());
    Window top = 0;
    ASSERT_TRUE(WaitFor([&] { return (top = screen.TopLevel("Velqar")) != 0; })) << "no window titled Velqar";
    ASSERT_TRUE(WaitFor([&] { return screen.EditorShown(top) == Size{1364, 734}; }))
        << "the editor was not shown at 1364 x 734";
    const auto modeSwitch = [&] { return screen.Pixels(top, kSwitchX, kSwitchY, kSwitchSize, kSwitchSize); };
    // The click must reach a switch that shows Static: each step waits until the window shows the
    // switch as velqar-host's snapshot of the editor draws it with those settings. The window's
    // picture of the switch changes more than once before that (the editor's first paint, the values
    // the host sends the new editor), so that any change of it is no sign of the host's change.
    ASSERT_TRUE(WaitFor([&] { return Alike(modeSwitch(), off); })) << "the editor never showed band 1 Off";

    // The host's change of band 1's mode port shows on the switch; the editor writes nothing back.
    ASSERT_EQ(host.Act("set Active 1=Static"), "done: set Active 1=Static");
    EXPECT_TRUE(WaitFor([&] { return Alike(modeSwitch(), on); }))
        << "the switch did not follow the port: " << PixelsApart(modeSwitch(), on) << " pixels apart from Static, "
        << PixelsApart(modeSwitch(), off) << " from Off";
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
