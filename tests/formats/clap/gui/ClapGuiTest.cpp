// The editor of Velqar.clap as a CLAP host embeds it: gui.create for X11, set_parent with a window of
// the host's on a private X server, the host's timer and descriptor support driving it, resizes the
// host makes (adjust_size, set_size) and the scale it sets, and the plug-in destroyed with its editor
// open. Every wait is for a condition, with a generous limit.

#include "formats/clap/ClapInstance.h"
#include "support/TempDataHome.h"
#include "support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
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
            for (const auto& t : std::vector(inst.host.timers)) timer->on_timer(inst.plugin, t.id);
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

    static inline XvfbDisplay* server = nullptr;
    TempDataHome home;
    Display* dpy = nullptr;
    Window parent = 0;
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

} // namespace
