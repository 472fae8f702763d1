// The editor of Velqar.clap as a CLAP host embeds it: gui.create for X11, set_parent with a window of
// the host's on a private X server, the host's timer and descriptor support driving it, resizes the
// host makes (adjust_size, set_size) and the scale it sets, and the plug-in destroyed with its editor
// open. Every wait is for a condition, with a generous limit.

#include "formats/clap/ClapInstance.h"
#include "support/TempDataHome.h"
#include "support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

#include <chrono>
#include <thread>

namespace {

using namespace velqar_test;

class ClapGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new XvfbDisplay; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->Ok()) << "Xvfb could not be started";
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        parent = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 2000, 1200, 0, 0, 0);
        XMapWindow(dpy, parent);
        XSync(dpy, False);
    }
    void TearDown() override {
        if (dpy != nullptr) {
            XDestroyWindow(dpy, parent);
            XCloseDisplay(dpy);
        }
    }

    /// The editor's window: the one child of the host's window.
    Window Child() {
        Window root = 0, par = 0, *children = nullptr;
        unsigned int n = 0;
        XQueryTree(dpy, parent, &root, &par, &children, &n);
        const Window child = n == 1 ? children[0] : 0;
        if (children != nullptr) XFree(children);
        return child;
    }
    bool ChildSize(int& w, int& h) {
        const Window child = Child();
        if (child == 0) return false;
        XWindowAttributes a{};
        XGetWindowAttributes(dpy, child, &a);
        w = a.width;
        h = a.height;
        return true;
    }
    /// Runs the host's timers and descriptors as its main loop would, until done() or the limit.
    template <typename F> bool Pump(ClapInstance& inst, F&& done) {
        const auto* timer = PluginExtension<clap::clap_plugin_timer_support>(inst.plugin, clap::CLAP_EXT_TIMER_SUPPORT);
        const auto* fd = PluginExtension<clap::clap_plugin_posix_fd_support>(inst.plugin, clap::CLAP_EXT_POSIX_FD_SUPPORT);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limit) {
            for (const auto& t : std::vector(inst.host.timers)) {
                ++ticking;
                timer->on_timer(inst.plugin, t.id);
                --ticking;
            }
            for (const auto& [d, flags] : std::vector(inst.host.fds)) fd->on_fd(inst.plugin, d, clap::CLAP_POSIX_FD_READ);
            XSync(dpy, False);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool Open(ClapInstance& inst) {
        if (inst.gui == nullptr || !inst.gui->create(inst.plugin, clap::CLAP_WINDOW_API_X11, false)) return false;
        clap::clap_window window{};
        window.api = clap::CLAP_WINDOW_API_X11;
        window.x11 = parent;
        return inst.gui->set_parent(inst.plugin, &window) && inst.gui->show(inst.plugin);
    }

    /// The editor's pixel at (x, y) of its window (0 when there is none).
    unsigned long Pixel(int x, int y) {
        const Window child = Child();
        if (child == 0) return 0;
        XImage* image = XGetImage(dpy, child, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = image != nullptr ? XGetPixel(image, 0, 0) & 0xFFFFFFul : 0;
        if (image != nullptr) XDestroyImage(image);
        return p;
    }

    static inline XvfbDisplay* server = nullptr;
    int ticking = 0; // inside a timer call of Pump's
    TempDataHome home;
    Display* dpy = nullptr;
    Window parent = 0;
    std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(ClapGui, EmbedsResizesAndCloses) {
    ClapInstance inst;
    ASSERT_NE(inst.plugin, nullptr);
    ASSERT_TRUE(Open(inst));
    // Driven by one timer of the host's and the display connection's descriptor.
    EXPECT_EQ(inst.host.timers.size(), 1u);
    EXPECT_EQ(inst.host.fds.size(), 1u);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(inst.gui->get_size(inst.plugin, &w, &h));
    int cw = 0, ch = 0;
    ASSERT_TRUE(Pump(inst, [&] { return ChildSize(cw, ch) && cw == static_cast<int>(w); }));
    EXPECT_EQ(ch, static_cast<int>(h));

    // The host's resize: a size it proposes is adjusted, then set.
    uint32_t nw = w + 300, nh = h + 200;
    ASSERT_TRUE(inst.gui->adjust_size(inst.plugin, &nw, &nh));
    EXPECT_GT(nw, w);
    ASSERT_TRUE(inst.gui->set_size(inst.plugin, nw, nh));
    EXPECT_TRUE(Pump(inst, [&] { return ChildSize(cw, ch) && cw == static_cast<int>(nw) && ch == static_cast<int>(nh); }))
        << cw << "x" << ch << " for " << nw << "x" << nh;
    uint32_t gw = 0, gh = 0;
    ASSERT_TRUE(inst.gui->get_size(inst.plugin, &gw, &gh));
    EXPECT_EQ(gw, nw);
    EXPECT_EQ(gh, nh);

    inst.gui->destroy(inst.plugin);
    XSync(dpy, False);
    EXPECT_EQ(Child(), 0u);
    EXPECT_TRUE(inst.host.timers.empty());
    EXPECT_TRUE(inst.host.fds.empty());
}

TEST_F(ClapGui, AHostWithDescriptorsAloneDrivesTheEditorThroughThem) {
    ClapHostOffers offers;
    offers.timers = false;
    ClapInstance inst(offers);
    ASSERT_NE(inst.plugin, nullptr);
    ASSERT_TRUE(Open(inst));
    // The window's descriptor and a timer descriptor of the plug-in's own.
    ASSERT_EQ(inst.host.fds.size(), 2u);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(inst.gui->get_size(inst.plugin, &w, &h));
    int cw = 0, ch = 0;
    ASSERT_TRUE(Pump(inst, [&] { return ChildSize(cw, ch) && cw == static_cast<int>(w); }));
    inst.gui->destroy(inst.plugin);
    EXPECT_TRUE(inst.host.fds.empty());
}

TEST_F(ClapGui, ThePluginDestroyedWithItsEditorOpenClosesIt) {
    {
        ClapInstance inst;
        ASSERT_NE(inst.plugin, nullptr);
        ASSERT_TRUE(Open(inst));
        ASSERT_TRUE(inst.gui->set_scale(inst.plugin, 1.5));
        int cw = 0, ch = 0;
        ASSERT_TRUE(Pump(inst, [&] { return ChildSize(cw, ch); }));
        // The instance ends here without gui.destroy.
    }
    XSync(dpy, False);
    EXPECT_EQ(Child(), 0u);
}

// The user picks a new OS Mode in the editor of an active plug-in: the latency changes, and the restart
// it needs is not asked for inside the handling of the click (a host may restart at once, closing the
// editor in the middle of its event) but at the editor's next timer tick, on the main thread, and
// nothing of the editor is used after it: this host destroys the editor inside request_restart.
TEST_F(ClapGui, ARestartAskedWhileTheEditorHandlesAnEventGoesOutAtItsNextTick) {
    ClapInstance inst;
    ASSERT_NE(inst.plugin, nullptr);
    ASSERT_TRUE(inst.Activate());
    const auto* latency = PluginExtension<clap::clap_plugin_latency>(inst.plugin, clap::CLAP_EXT_LATENCY);
    ASSERT_NE(latency, nullptr);
    const uint32_t latencyBefore = latency->get(inst.plugin);
    ASSERT_TRUE(Open(inst));
    int cw = 0, ch = 0;
    ASSERT_TRUE(Pump(inst, [&] { return ChildSize(cw, ch) && cw == 1364 && ch == 734; })) << cw << "x" << ch;
    // The oversampling menu (its button at design (149, 59)) and its item "2x" below it.
    const unsigned long itemBefore = Pixel(147, 96);
    const std::string child = std::to_string(Child());
    bool onMain = false, inTick = false;
    int restartsSeen = -1;
    inst.host.onRestart = [&] {
        onMain = std::this_thread::get_id() == mainThread;
        inTick = ticking > 0;
        restartsSeen = inst.host.restarts.load();
        inst.gui->destroy(inst.plugin);
    };
    ASSERT_TRUE(XDoTool({"mousemove", "--window", child, "149", "59", "click", "1"}));
    ASSERT_TRUE(Pump(inst, [&] { return Pixel(147, 96) != itemBefore; })) << "the menu did not open";
    ASSERT_TRUE(XDoTool({"mousemove", "--window", child, "147", "96", "click", "1"}));
    EXPECT_TRUE(Pump(inst, [&] { return inst.host.restarts.load() > 0; })) << "no restart was asked for";
    EXPECT_EQ(restartsSeen, 1);
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(inTick) << "the restart did not come from the editor's timer tick";
    XSync(dpy, False);
    EXPECT_EQ(Child(), 0u);
    EXPECT_TRUE(inst.host.timers.empty());
    // The host's restart: the new latency is read at the next activation.
    inst.host.onRestart = nullptr;
    inst.Deactivate();
    ASSERT_TRUE(inst.Activate());
    EXPECT_GT(latency->get(inst.plugin), latencyBefore);
}

} // namespace
