// The editor's window on a private X server: what it shows is what the image back end draws, only
// changed areas are drawn again, X pointer, wheel and key events arrive in design pixels, a text
// entry takes the keyboard and gives it back, resizes follow, and opening and closing leave nothing
// behind and never cause an X error, not even when the host destroys its window first.

#include "GraphicsTestSupport.h"
#include "support/XvfbDisplay.h"

#include "platform/graphics/IControls.h"
#include "platform/graphics/IGraphicsCairo.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None // Xlib's macro would hide gtest's type of that name

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace iplug::igraphics;
using velqar::test::RecordingDelegate;
using velqar_test::XDoTool;
using velqar_test::XvfbDisplay;

namespace {

int gXErrors = 0;
int CountXError(Display*, XErrorEvent*) {
    ++gXErrors;
    return 0;
}

// A filled rectangle that records the pointer events it receives.
class RecordingControl : public IControl {
public:
    RecordingControl(const IRECT& r, IColor color, int param = iplug::kNoParameter) : IControl(r, param), color(color) {}
    void Draw(IGraphics& g) override {
        ++draws;
        g.FillRect(color, GetRECT());
    }
    void OnMouseDown(float x, float y, const IMouseMod& m) override { events.push_back(Text("down", x, y, m)); }
    void OnMouseUp(float x, float y, const IMouseMod& m) override { events.push_back(Text("up", x, y, m)); }
    void OnMouseDblClick(float x, float y, const IMouseMod& m) override { events.push_back(Text("dbl", x, y, m)); }
    void OnMouseWheel(float x, float y, const IMouseMod& m, float d) override {
        events.push_back(Text(d > 0 ? "wheel+" : "wheel-", x, y, m));
    }
    static std::string Text(const char* what, float x, float y, const IMouseMod& m) {
        return std::string(what) + " " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) +
               (m.L ? " L" : "") + (m.R ? " R" : "") + (m.S ? " S" : "") + (m.C ? " C" : "") + (m.A ? " A" : "");
    }
    IColor color;
    std::vector<std::string> events;
    int draws = 0; // how often it was painted
};

class X11WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new XvfbDisplay; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(server->Ok()) << "Xvfb could not be started";
        gXErrors = 0;
        XSetErrorHandler(&CountXError);
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        parent = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 800, 600, 0, 0, 0);
        XSelectInput(dpy, parent, StructureNotifyMask);
        XMapWindow(dpy, parent);
        for (XEvent ev;;) {
            XWindowEvent(dpy, parent, StructureNotifyMask, &ev);
            if (ev.type == MapNotify) break;
        }
    }

    void TearDown() override {
        graphics.reset();
        if (dpy) {
            XDestroyWindow(dpy, parent);
            XCloseDisplay(dpy);
        }
        EXPECT_EQ(gXErrors, 0) << "X errors were reported";
        XSetErrorHandler(nullptr);
    }

    // limits: the editor's least and largest design size (min width, max width, min height, max height).
    void Open(float scale, std::optional<std::array<int, 4>> limits = std::nullopt) {
        graphics = std::make_unique<IGraphicsCairo>(plug, 300, 200, scale);
        if (limits) graphics->SetSizeConstraints((*limits)[0], (*limits)[1], (*limits)[2], (*limits)[3]);
        control = graphics->Attach(std::make_unique<RecordingControl>(IRECT{10, 10, 60, 60}, IColor{255, 200, 0, 0},
                                                                      RecordingDelegate::kMix));
        other = graphics->Attach(std::make_unique<RecordingControl>(IRECT{100, 10, 150, 60}, IColor{255, 0, 200, 0}));
        graphics->AttachTextEntryControl();
        child = reinterpret_cast<std::uintptr_t>(graphics->OpenWindow(reinterpret_cast<void*>(parent)));
        ASSERT_NE(child, 0u);
    }

    // Lets the editor handle its events until the condition holds (or five seconds pass).
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            graphics->OnWindowTimer();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    bool EventsReach(std::size_t n) {
        return PumpUntil([&] { return control->events.size() >= n; });
    }

    // The parent window's pixel (the editor's child window shows through it).
    std::uint32_t Pixel(int x, int y) {
        XSync(dpy, False);
        XImage* image = XGetImage(dpy, parent, x, y, 1, 1, AllPlanes, ZPixmap);
        const auto p = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
        XDestroyImage(image);
        return p;
    }

    // The editor draws through a connection of its own: the test waits until the server shows it.
    bool PixelBecomes(int x, int y, std::uint32_t want) {
        return PumpUntil([&] { return Pixel(x, y) == want; });
    }
    bool ChildSizeBecomes(int width, int height) {
        return PumpUntil([&] {
            XWindowAttributes a{};
            XGetWindowAttributes(dpy, static_cast<Window>(child), &a);
            return a.width == width && a.height == height;
        });
    }

    std::size_t Children() {
        Window root = 0, par = 0, *kids = nullptr;
        unsigned n = 0;
        XQueryTree(dpy, parent, &root, &par, &kids, &n);
        if (kids) XFree(kids);
        return n;
    }

    static XvfbDisplay* server;
    RecordingDelegate plug;
    Display* dpy = nullptr;
    Window parent = 0;
    std::unique_ptr<IGraphicsCairo> graphics;
    RecordingControl* control = nullptr;
    RecordingControl* other = nullptr;
    std::uintptr_t child = 0;
};
XvfbDisplay* X11WindowTest::server = nullptr;

TEST(DrawDirty, DrawsOnlyTheAreasOfChangedControls) {
    RecordingDelegate plug;
    IGraphicsCairo g(plug, 200, 100);
    auto* a = g.Attach(std::make_unique<RecordingControl>(IRECT{10, 10, 30, 30}, IColor{255, 255, 0, 0}));
    g.Attach(std::make_unique<RecordingControl>(IRECT{50, 10, 70, 30}, IColor{255, 0, 255, 0}));
    g.Draw();
    EXPECT_TRUE(g.DrawDirty().empty());
    a->SetDirty(false);
    const std::vector<IRECT> areas = g.DrawDirty();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].L, 10.f);
    EXPECT_EQ(areas[0].R, 30.f);
    // A control that moved: both its old and its new place are drawn.
    a->SetTargetAndDrawRECTs(IRECT{20, 10, 40, 30});
    const std::vector<IRECT> moved = g.DrawDirty();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].L, 10.f);
    EXPECT_EQ(moved[0].R, 40.f);
}

TEST_F(X11WindowTest, ShowsTheEditorAndRedrawsWhatChanged) {
    Open(2.f);
    EXPECT_TRUE(ChildSizeBecomes(600, 400));
    EXPECT_TRUE(PixelBecomes(2 * 30, 2 * 30, 0xC80000u)) << std::hex << Pixel(2 * 30, 2 * 30);
    EXPECT_TRUE(PixelBecomes(2 * 120, 2 * 30, 0x00C800u)) << std::hex << Pixel(2 * 120, 2 * 30);
    EXPECT_EQ(Pixel(2 * 200, 2 * 150), 0x000000u);
    control->color = IColor{255, 0, 0, 200};
    control->SetDirty(false);
    graphics->OnWindowTimer();
    EXPECT_TRUE(PixelBecomes(2 * 30, 2 * 30, 0x0000C8u)) << std::hex << Pixel(2 * 30, 2 * 30);
    EXPECT_EQ(Pixel(2 * 120, 2 * 30), 0x00C800u);
}

TEST_F(X11WindowTest, PointerAndWheelArriveInDesignPixels) {
    Open(2.f);
    ASSERT_TRUE(XDoTool({"mousemove", "40", "50", "click", "1"}));
    ASSERT_TRUE(EventsReach(2));
    EXPECT_EQ(control->events[0], "down 20,25 L");
    EXPECT_EQ(control->events[1], "up 20,25"); // the button's state after the release
    ASSERT_TRUE(XDoTool({"click", "4", "click", "5", "click", "3"}));
    ASSERT_TRUE(EventsReach(6));
    EXPECT_EQ(control->events[2], "wheel+ 20,25");
    EXPECT_EQ(control->events[3], "wheel- 20,25");
    EXPECT_EQ(control->events[4], "down 20,25 R");
    ASSERT_TRUE(XDoTool({"keydown", "shift", "click", "--repeat", "2", "--delay", "50", "1", "keyup", "shift"}));
    ASSERT_TRUE(EventsReach(10));
    EXPECT_EQ(control->events[6], "down 20,25 L S");
    EXPECT_EQ(control->events[8], "dbl 20,25 L S"); // two presses close in time and place
    EXPECT_TRUE(other->events.empty());
}

TEST_F(X11WindowTest, TextEntryTakesTheKeyboardAndGivesItBack) {
    Open(1.f);
    graphics->CreateTextEntry(*control, IText{}, IRECT{10, 70, 60, 86}, "100");
    ASSERT_TRUE(PumpUntil([&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        return focus == static_cast<Window>(child);
    }));
    ASSERT_TRUE(XDoTool({"key", "BackSpace", "BackSpace", "BackSpace", "type", "42"}));
    ASSERT_TRUE(XDoTool({"key", "Return"}));
    ASSERT_TRUE(PumpUntil([&] { return !graphics->IsInTextEntry(); }));
    EXPECT_NEAR(control->GetValue(), 0.42, 1e-9);
    ASSERT_TRUE(PumpUntil([&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        return focus == parent;
    }));
}

TEST_F(X11WindowTest, ResizesFollowTheEditorAndTheHost) {
    Open(1.f);
    graphics->Resize(400, 250, 1.f);
    EXPECT_TRUE(ChildSizeBecomes(400, 250));
    ASSERT_EQ(plug.resizes.size(), 1u); // the host is asked
    graphics->OnHostResize(500, 300);
    EXPECT_TRUE(ChildSizeBecomes(500, 300));
    EXPECT_EQ(plug.resizes.size(), 1u); // the host's own size is not asked back
    EXPECT_EQ(plug.hostResizes, (std::vector<std::pair<int, int>>{{500, 300}})); // the plug-in hears of it
    graphics->OnHostResize(500, 300);
    EXPECT_EQ(plug.hostResizes.size(), 1u); // only of a new size
}

// What an embedding toolkit reads of the window (suil's X11 wrapper in GTK: the base size is the natural
// size, which must never be below the least size, or GTK warns at every resize).
struct SizeHints {
    int baseW, baseH, minW, minH, maxW, maxH;
    bool operator==(const SizeHints&) const = default;
};
void PrintTo(const SizeHints& h, std::ostream* os) {
    *os << "base " << h.baseW << "x" << h.baseH << " min " << h.minW << "x" << h.minH << " max " << h.maxW
        << "x" << h.maxH;
}

TEST_F(X11WindowTest, SizeHintsGiveTheWindowsSizeAndTheEditorsLimits) {
    struct Step {
        const char* what;
        std::function<void(IGraphicsCairo&)> act;
        SizeHints want;
    };
    // The editor takes 250..600 x 150..400 design pixels.
    const std::vector<Step> steps = {
        {"opened", [](IGraphicsCairo&) {}, {300, 200, 250, 150, 600, 400}},
        {"editor resized",
         [](IGraphicsCairo& g) { g.Resize(400, 250, 1.f); },
         {400, 250, 250, 150, 600, 400}},
        {"host resized", [](IGraphicsCairo& g) { g.OnHostResize(500, 300); }, {500, 300, 250, 150, 600, 400}},
        {"host shrinks it below the least",
         [](IGraphicsCairo& g) { g.OnHostResize(100, 80); },
         {250, 150, 250, 150, 600, 400}},
        {"twice the scale",
         [](IGraphicsCairo& g) { g.SetHostContentScale(2.f); },
         {500, 300, 500, 300, 1200, 800}},
        {"editor resized at that scale",
         [](IGraphicsCairo& g) { g.Resize(300, 200, 1.f); },
         {600, 400, 500, 300, 1200, 800}},
    };
    Open(1.f, std::array<int, 4>{250, 600, 150, 400});
    SizeHints seen{};
    const auto read = [&] {
        XSync(dpy, False);
        XSizeHints h{};
        long supplied = 0;
        if (!XGetWMNormalHints(dpy, static_cast<Window>(child), &h, &supplied)) return false;
        if ((h.flags & (PBaseSize | PMinSize | PMaxSize)) != (PBaseSize | PMinSize | PMaxSize)) return false;
        seen = {h.base_width, h.base_height, h.min_width, h.min_height, h.max_width, h.max_height};
        return true;
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*graphics);
        EXPECT_TRUE(PumpUntil([&] { return read() && seen == step.want; })) << testing::PrintToString(seen);
        // The window has the size its hints give.
        EXPECT_TRUE(ChildSizeBecomes(step.want.baseW, step.want.baseH));
        EXPECT_GE(seen.baseW, seen.minW);
        EXPECT_GE(seen.baseH, seen.minH);
    }
}

TEST_F(X11WindowTest, HostContentScaleMultipliesTheWindow) {
    Open(1.f);
    graphics->SetHostContentScale(2.f);
    EXPECT_TRUE(ChildSizeBecomes(600, 400));
    ASSERT_EQ(plug.resizes.size(), 1u);
    EXPECT_EQ(plug.resizes[0], std::make_pair(600, 400));
    EXPECT_TRUE(PixelBecomes(2 * 30, 2 * 30, 0xC80000u)) << std::hex << Pixel(2 * 30, 2 * 30);
}

// A host hides the editor by unmapping its own window (a plug-in window a DAW closes but keeps) or the
// editor's window itself, or by moving its window into one not shown; its timer goes on. Nothing is
// painted meanwhile, not even after a resize; once the window shows again, what changed is painted.
TEST_F(X11WindowTest, AHiddenWindowPaintsNothingUntilItShowsAgain) {
    enum Way { kHostWindowUnmapped, kEditorWindowUnmapped, kHostWindowMovedIntoAHiddenOne };
    for (const Way way : {kHostWindowUnmapped, kEditorWindowUnmapped, kHostWindowMovedIntoAHiddenOne}) {
        SCOPED_TRACE(way == kHostWindowUnmapped     ? "the host's window unmapped"
                     : way == kEditorWindowUnmapped ? "the editor's window unmapped"
                                                    : "the host's window moved into a hidden one");
        Open(1.f);
        ASSERT_TRUE(PixelBecomes(30, 30, 0xC80000u));
        Window hidden = way == kEditorWindowUnmapped ? static_cast<Window>(child) : parent;
        if (way == kHostWindowMovedIntoAHiddenOne) {
            hidden = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 800, 600, 0, 0, 0);
            XReparentWindow(dpy, parent, hidden, 0, 0);
        } else {
            XUnmapWindow(dpy, hidden);
        }
        XSync(dpy, False);
        graphics->OnWindowTimer(); // the tick that sees the window gone
        const int drawn = control->draws;
        control->color = IColor{255, 0, 0, 200};
        for (int i = 0; i < 20; ++i) {
            control->SetDirty(false);
            graphics->OnWindowTimer();
        }
        graphics->Resize(320, 220, 1.f);
        for (int i = 0; i < 5; ++i) graphics->OnWindowTimer();
        EXPECT_EQ(control->draws, drawn) << "painted while hidden";
        EXPECT_FALSE(graphics->IsShown());

        XMapWindow(dpy, hidden);
        XSync(dpy, False);
        EXPECT_TRUE(PixelBecomes(30, 30, 0x0000C8u)) << std::hex << Pixel(30, 30);
        EXPECT_TRUE(graphics->IsShown());
        EXPECT_TRUE(ChildSizeBecomes(320, 220));
        graphics->CloseWindow();
        graphics.reset();
        if (way == kHostWindowMovedIntoAHiddenOne) {
            XReparentWindow(dpy, parent, DefaultRootWindow(dpy), 0, 0);
            XDestroyWindow(dpy, hidden);
            XSync(dpy, False);
        }
    }
}

TEST_F(X11WindowTest, OpeningAndClosingLeaveNoWindowBehind) {
    for (int i = 0; i < 50; ++i) {
        Open(i % 2 ? 1.f : 1.5f);
        graphics->OnWindowTimer();
        EXPECT_EQ(Children(), 1u);
        graphics->CloseWindow();
        graphics.reset();
        ASSERT_EQ(Children(), 0u) << "after closing " << i + 1 << " times";
    }
}

// A host that destroys its own window before it closes the editor (the editor's window goes with it):
// whatever the editor does next, idle ticks, a resize, the pointer hidden or closing at once, no X
// error reaches the host's handler, which is in place again after every call, and nothing is painted.
TEST_F(X11WindowTest, TheHostsWindowDestroyedFirstCausesNoXError) {
    enum Next { kTicks, kResize, kHideCursor, kCloseAtOnce };
    for (const Next next : {kTicks, kResize, kHideCursor, kCloseAtOnce}) {
        SCOPED_TRACE(next == kTicks ? "ticks" : next == kResize ? "resize" : next == kHideCursor ? "cursor" : "close");
        Open(1.f);
        ASSERT_TRUE(PixelBecomes(30, 30, 0xC80000u));
        graphics->HideMouseCursor(next == kHideCursor, false); // a cursor of the editor's own to let go
        XDestroyWindow(dpy, parent);
        XSync(dpy, False);
        const auto handlerIsTheHosts = [] {
            const XErrorHandler now = XSetErrorHandler(&CountXError);
            return now == &CountXError;
        };
        switch (next) {
        case kTicks:
            break;
        case kResize:
            graphics->Resize(320, 220, 1.f); // before the editor has heard of it
            EXPECT_TRUE(handlerIsTheHosts());
            break;
        case kHideCursor:
            graphics->HideMouseCursor(false, false);
            EXPECT_TRUE(handlerIsTheHosts());
            break;
        case kCloseAtOnce:
            graphics->CloseWindow();
            EXPECT_TRUE(handlerIsTheHosts());
            break;
        }
        const int drawn = control->draws; // a resize paints at once, before the editor hears of it
        for (int i = 0; i < 5; ++i) {
            control->SetDirty(false);
            graphics->OnWindowTimer();
            EXPECT_TRUE(handlerIsTheHosts());
        }
        if (next != kCloseAtOnce) {
            EXPECT_EQ(control->draws, drawn) << "painted after its window was destroyed";
            EXPECT_FALSE(graphics->IsShown());
        }
        graphics->PokeWindowEvents();
        graphics->CloseWindow();
        graphics.reset();
        EXPECT_TRUE(handlerIsTheHosts());
        XSync(dpy, False);
        EXPECT_EQ(gXErrors, 0);

        parent = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 800, 600, 0, 0, 0);
        XMapWindow(dpy, parent);
        XSync(dpy, False);
    }
}

TEST_F(X11WindowTest, AParentThatIsNoWindowGivesNoEditorAndNoXError) {
    graphics = std::make_unique<IGraphicsCairo>(plug, 300, 200, 1.f);
    const Window unused = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(dpy, unused);
    XSync(dpy, False);
    EXPECT_EQ(graphics->OpenWindow(reinterpret_cast<void*>(unused)), nullptr);
    EXPECT_EQ(gXErrors, 0);
}

} // namespace
