#include "platform/graphics/X11Window.h"

#include "platform/graphics/FramePacer.h"
#include "platform/graphics/IGraphicsCairo.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace iplug::igraphics {

namespace {
// Two presses of the same button count as a double click within this time and distance.
constexpr Time kDoubleClickMs = 400;
constexpr int kDoubleClickPixels = 4;

// Xlib reports a failed request to one handler for the whole process, which by default ends it. The
// host's window can vanish under the editor's (a host that destroys its window before it closes the
// editor), and the requests in flight then fail. The editor's connection is its own, so every error
// on it concerns the editor alone: while the editor talks to the server its handler takes them, and
// errors of every other connection go on to the handler that was there before (the host's).
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : mDisplay(display) {
        std::lock_guard<std::mutex> lock(sMutex);
        sOwn.push_back(display);
        if (sOwn.size() == 1) {
            const XErrorHandler before = XSetErrorHandler(&OnError);
            sPrevious.store(before == &OnError ? nullptr : before);
        }
    }
    ~ErrorTrap() {
        std::lock_guard<std::mutex> lock(sMutex);
        sOwn.erase(std::find(sOwn.begin(), sOwn.end(), mDisplay));
        if (sOwn.empty()) {
            // A handler the host set meanwhile (while the editor called it) stays.
            const XErrorHandler now = XSetErrorHandler(sPrevious.load());
            if (now != &OnError) XSetErrorHandler(now);
        }
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Whether a request on the connection failed because the window is gone, since the last look.
    static bool TakeLost(Display* display, Window window) {
        std::lock_guard<std::mutex> lock(sMutex);
        const auto it = std::find(sLost.begin(), sLost.end(), std::make_pair(display, window));
        if (it == sLost.end()) return false;
        sLost.erase(it);
        return true;
    }

    // Forgets what the connection's errors told (it closes).
    static void Forget(Display* display) {
        std::lock_guard<std::mutex> lock(sMutex);
        std::erase_if(sLost, [&](const auto& lost) { return lost.first == display; });
    }

private:
    static int OnError(Display* display, XErrorEvent* e) {
        {
            std::lock_guard<std::mutex> lock(sMutex);
            if (std::find(sOwn.begin(), sOwn.end(), display) != sOwn.end()) {
                if ((e->error_code == BadWindow || e->error_code == BadDrawable) &&
                    std::find(sLost.begin(), sLost.end(), std::make_pair(display, Window(e->resourceid))) ==
                        sLost.end())
                    sLost.emplace_back(display, static_cast<Window>(e->resourceid));
                return 0;
            }
        }
        const XErrorHandler previous = sPrevious.load();
        return previous ? previous(display, e) : 0;
    }

    Display* mDisplay;
    static inline std::mutex sMutex;
    // The connections in a trap now, once per trap (traps nest); the handler is in place while any is.
    static inline std::vector<Display*> sOwn;
    static inline std::vector<std::pair<Display*, Window>> sLost;
    static inline std::atomic<XErrorHandler> sPrevious{nullptr};
};
} // namespace

struct X11Window::Impl {
    IGraphicsCairo& graphics;
    Display* display = nullptr;
    Window parent = 0;
    Window window = 0;
    cairo_surface_t* surface = nullptr;
    Cursor blankCursor = 0;
    Pixmap blankPixmap = 0;
    Atom pokeAtom = 0;
    int pixelW = 0, pixelH = 0;

    // Whether the window is on the screen (it and every window above it mapped): a window the host
    // hides or has not shown yet is not painted. What changed meanwhile is painted once it shows.
    bool shown = false;
    // The window and the windows above it, whose mapping and reparenting the window hears of (a host
    // hides the editor by unmapping one of them), so that nothing is asked of the server at every tick.
    std::vector<Window> lineage;
    bool lineageMoved = true; // to be walked again: the window or one above it got another parent
    bool mappingChanged = true; // to be looked at again
    // The picture is to be painted whole (new, resized, or not painted yet).
    bool paintAll = true;
    // The window is destroyed, with the host's window above it: nothing is asked of it any more.
    bool gone = false;
    FramePacer pacer;

    // Pointer state.
    float lastX = 0.f, lastY = 0.f; // design pixels
    unsigned lastButton = 0;
    Time lastPressTime = 0;
    int lastPressX = 0, lastPressY = 0;
    bool cursorHidden = false;
    bool cursorLocked = false;
    int lockX = 0, lockY = 0; // window pixels where the hidden pointer is held
    bool hasFocus = false;

    explicit Impl(IGraphicsCairo& g) : graphics(g) {}

    float Scale() const { return std::max(0.01f, graphics.GetTotalScale()); }

    void PixelSize(int& w, int& h) const {
        w = std::max(1, static_cast<int>(std::lround(graphics.Width() * graphics.GetTotalScale())));
        h = std::max(1, static_cast<int>(std::lround(graphics.Height() * graphics.GetTotalScale())));
    }

    // Tells the host's toolkit the window's size and the sizes the editor can take at its present scale
    // (WM_NORMAL_HINTS): the base size is the window's own, the least and largest the editor's limits.
    // An embedding toolkit (suil's X11 wrapper in GTK) takes the base size as its natural size and the
    // least as its minimum; without them it falls back on the first size and asked sizes, which
    // disagree once the editor is resized.
    void SetSizeHints() {
        if (gone) return;
        int minW = 0, maxW = 0, minH = 0, maxH = 0;
        graphics.GetSizeConstraints(minW, maxW, minH, maxH);
        const float s = graphics.GetTotalScale();
        const auto pixels = [s](int design) {
            return std::max(1, static_cast<int>(std::lround(design * s)));
        };
        XSizeHints hints{};
        hints.flags = PBaseSize | PMinSize | PMaxSize;
        hints.base_width = pixelW;
        hints.base_height = pixelH;
        hints.min_width = std::min(pixels(minW), pixelW);
        hints.min_height = std::min(pixels(minH), pixelH);
        hints.max_width = std::max(pixels(std::max(minW, maxW)), pixelW);
        hints.max_height = std::max(pixels(std::max(minH, maxH)), pixelH);
        XSetWMNormalHints(display, window, &hints);
        // The server holds them before the host is asked for the new size and reads them.
        XSync(display, False);
    }

    // Copies a part of the editor's picture (window pixels) to the window.
    void Show(int x, int y, int w, int h) {
        cairo_surface_t* picture = graphics.GetSurface();
        if (gone || !surface || !picture || w <= 0 || h <= 0) return;
        cairo_surface_flush(picture);
        cairo_t* cr = cairo_create(surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }

    void ShowArea(const IRECT& r) {
        const float s = Scale();
        const int x0 = static_cast<int>(std::floor(r.L * s)), y0 = static_cast<int>(std::floor(r.T * s));
        const int x1 = static_cast<int>(std::ceil(r.R * s)), y1 = static_cast<int>(std::ceil(r.B * s));
        Show(x0, y0, x1 - x0, y1 - y0);
    }

    void DrawAll() {
        const FramePacer::Clock::time_point start = FramePacer::Clock::now();
        graphics.Draw();
        Show(0, 0, pixelW, pixelH);
        XFlush(display);
        paintAll = false;
        pacer.Painted(start, FramePacer::Clock::now());
    }

    void Repaint() {
        const FramePacer::Clock::time_point start = FramePacer::Clock::now();
        const std::vector<IRECT> areas = graphics.DrawDirty();
        if (areas.empty()) return;
        for (const IRECT& r : areas) ShowArea(r);
        XFlush(display);
        pacer.Painted(start, FramePacer::Clock::now());
    }

    // The timer's paint: what changed, or all of it, when the window is shown and the pacer lets it.
    void Paint() {
        if (gone || !shown || !pacer.MayPaint(FramePacer::Clock::now())) return;
        if (paintAll)
            DrawAll();
        else
            Repaint();
    }

    // Listens to the mapping and reparenting of every window above the window (its own it hears of
    // with its other events).
    void WatchLineage() {
        lineage.clear();
        for (Window w = window; w != 0;) {
            Window root = 0, up = 0, *children = nullptr;
            unsigned n = 0;
            if (!XQueryTree(display, w, &root, &up, &children, &n)) break;
            if (children) XFree(children);
            if (w != window) XSelectInput(display, w, StructureNotifyMask);
            lineage.push_back(w);
            w = up == root ? 0 : up;
        }
    }

    bool InLineage(Window w) const { return std::find(lineage.begin(), lineage.end(), w) != lineage.end(); }

    // Looks again whether the window is on the screen when one of its lineage was mapped, unmapped or
    // reparented since, and tells the editor.
    void FollowShown() {
        if (!gone && ErrorTrap::TakeLost(display, window)) Lose();
        if (gone) return;
        if (lineageMoved) WatchLineage();
        if (lineageMoved || mappingChanged) {
            shown = Viewable(window);
            graphics.SetShown(shown);
        }
        lineageMoved = mappingChanged = false;
    }

    // The window was destroyed under the editor (its host's window went first): it is not shown again.
    void Lose() {
        gone = true;
        lineage.clear();
        hasFocus = cursorHidden = cursorLocked = false;
        if (shown) {
            shown = false;
            graphics.SetShown(false);
        }
    }

    IMouseMod Modifiers(unsigned state) const {
        return IMouseMod((state & Button1Mask) != 0, (state & Button3Mask) != 0, (state & ShiftMask) != 0,
                         (state & ControlMask) != 0, (state & Mod1Mask) != 0);
    }

    void OnButtonPress(const XButtonEvent& e) {
        const float x = e.x / Scale(), y = e.y / Scale();
        if (e.button >= 4 && e.button <= 7) {
            // Wheel notches: up and left are positive, down and right negative.
            const float d = (e.button == 4 || e.button == 6) ? 1.f : -1.f;
            graphics.OnMouseWheel(x, y, Modifiers(e.state), d);
            return;
        }
        if (e.button != Button1 && e.button != Button3) return;
        IMouseMod mod = Modifiers(e.state);
        if (e.button == Button1) mod.L = true;
        if (e.button == Button3) mod.R = true;
        const bool dbl = e.button == lastButton && e.time - lastPressTime <= kDoubleClickMs &&
                         std::abs(e.x - lastPressX) <= kDoubleClickPixels &&
                         std::abs(e.y - lastPressY) <= kDoubleClickPixels;
        lastX = x, lastY = y;
        if (dbl) {
            lastButton = 0; // a third press starts again
            graphics.OnMouseDblClick(x, y, mod);
        } else {
            lastButton = e.button;
            lastPressTime = e.time;
            lastPressX = e.x, lastPressY = e.y;
            graphics.OnMouseDown(x, y, mod);
        }
    }

    void OnButtonRelease(const XButtonEvent& e) {
        if (e.button != Button1 && e.button != Button3) return;
        // The state holds the buttons before the release: the released one is taken out.
        IMouseMod mod = Modifiers(e.state);
        if (e.button == Button1) mod.L = false;
        if (e.button == Button3) mod.R = false;
        const float x = cursorLocked ? lastX : e.x / Scale(), y = cursorLocked ? lastY : e.y / Scale();
        graphics.OnMouseUp(x, y, mod);
    }

    void OnMotion(const XMotionEvent& e) {
        const IMouseMod mod = Modifiers(e.state);
        float x = e.x / Scale(), y = e.y / Scale();
        float dx = x - lastX, dy = y - lastY;
        if (cursorLocked) {
            // The pointer is held at the lock point: each movement away from it is one step.
            if (e.x == lockX && e.y == lockY) return;
            dx = (e.x - lockX) / Scale();
            dy = (e.y - lockY) / Scale();
            x = lastX + dx;
            y = lastY + dy;
            XWarpPointer(display, 0, window, 0, 0, 0, 0, lockX, lockY);
        }
        lastX = x, lastY = y;
        if (mod.L || mod.R)
            graphics.OnMouseDrag(x, y, dx, dy, mod);
        else
            graphics.OnMouseOver(x, y, mod);
    }

    void OnKey(XKeyEvent& e) {
        char text[8] = {};
        KeySym sym = 0;
        const int n = XLookupString(&e, text, sizeof text - 1, &sym, nullptr);
        int key = 0;
        if (sym == XK_BackSpace)
            key = 8;
        else if (sym == XK_Return || sym == XK_KP_Enter)
            key = 13;
        else if (sym == XK_Escape)
            key = 27;
        else if (n == 1 && static_cast<unsigned char>(text[0]) >= 32 && static_cast<unsigned char>(text[0]) < 127)
            key = text[0];
        if (key != 0) graphics.OnKeyDown(key);
    }

    void Handle(XEvent& ev) {
        switch (ev.type) {
        case Expose: {
            const XExposeEvent& e = ev.xexpose;
            Show(e.x, e.y, e.width, e.height);
            break;
        }
        case ButtonPress:
            OnButtonPress(ev.xbutton);
            break;
        case ButtonRelease:
            OnButtonRelease(ev.xbutton);
            break;
        case MotionNotify:
            OnMotion(ev.xmotion);
            break;
        case LeaveNotify:
            if (!(ev.xcrossing.state & (Button1Mask | Button3Mask))) graphics.OnMouseOut();
            break;
        case KeyPress:
            OnKey(ev.xkey);
            break;
        case MapNotify:
        case UnmapNotify:
            if (InLineage(ev.xany.window)) mappingChanged = true;
            break;
        case ReparentNotify:
            if (InLineage(ev.xany.window)) lineageMoved = true;
            break;
        case DestroyNotify:
            if (ev.xdestroywindow.window == window) Lose();
            break;
        default:
            break;
        }
    }

    bool Viewable(Window w) const {
        XWindowAttributes a{};
        return XGetWindowAttributes(display, w, &a) != 0 && a.map_state == IsViewable;
    }

    // The keyboard goes to the editor while a text entry is open and back to the host's window after.
    void FollowTextEntry() {
        if (gone) return;
        const bool want = graphics.IsInTextEntry();
        if (want && !hasFocus) {
            if (Viewable(window)) {
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
                hasFocus = true;
            }
        } else if (!want && hasFocus) {
            hasFocus = false;
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            if (focus == window && Viewable(parent)) XSetInputFocus(display, parent, RevertToParent, CurrentTime);
        }
    }

    void Close() {
        ErrorTrap trap(display);
        if (!gone && ErrorTrap::TakeLost(display, window)) gone = true;
        if (gone) window = 0; // destroyed with the host's window already
        if (cursorHidden && window) XUndefineCursor(display, window);
        if (hasFocus && window) {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            if (focus == window && Viewable(parent)) XSetInputFocus(display, parent, RevertToParent, CurrentTime);
        }
        if (surface) cairo_surface_destroy(surface);
        surface = nullptr;
        if (blankCursor) XFreeCursor(display, blankCursor);
        if (blankPixmap) XFreePixmap(display, blankPixmap);
        if (window) XDestroyWindow(display, window);
        XSync(display, False);
        XCloseDisplay(display);
        ErrorTrap::Forget(display);
        display = nullptr;
    }
};

std::unique_ptr<X11Window> X11Window::Open(IGraphicsCairo& graphics, std::uintptr_t parent) {
    if (parent == 0 || !graphics.IsReady()) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    ErrorTrap trap(display);
    auto impl = std::make_unique<Impl>(graphics);
    impl->display = display;
    impl->parent = static_cast<Window>(parent);
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    impl->PixelSize(impl->pixelW, impl->pixelH);

    XSetWindowAttributes attrs{};
    attrs.background_pixel = BlackPixel(display, screen);
    attrs.border_pixel = 0;
    attrs.colormap = DefaultColormap(display, screen);
    attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                       KeyReleaseMask | LeaveWindowMask | FocusChangeMask | StructureNotifyMask;
    impl->window = XCreateWindow(display, impl->parent, 0, 0, static_cast<unsigned>(impl->pixelW),
                                 static_cast<unsigned>(impl->pixelH), 0, DefaultDepth(display, screen), InputOutput,
                                 visual, CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attrs);
    // A parent that is no window shows up as an error at this sync: no editor then.
    XSync(display, False);
    if (ErrorTrap::TakeLost(display, impl->parent)) {
        impl->gone = true;
        impl->Close();
        return nullptr;
    }
    impl->surface = cairo_xlib_surface_create(display, impl->window, visual, impl->pixelW, impl->pixelH);
    impl->pokeAtom = XInternAtom(display, "_EDITOR_WINDOW_POKE", False);
    impl->SetSizeHints();
    XMapWindow(display, impl->window);
    // A host may open the editor in a window it shows only later: then the first paint waits.
    impl->FollowShown();
    if (impl->shown) impl->DrawAll();
    return std::unique_ptr<X11Window>(new X11Window(std::move(impl)));
}

X11Window::X11Window(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

X11Window::~X11Window() {
    mImpl->Close();
}

std::uintptr_t X11Window::WindowId() const {
    return static_cast<std::uintptr_t>(mImpl->window);
}

int X11Window::ConnectionFd() const {
    return ConnectionNumber(mImpl->display);
}

void X11Window::ProcessEvents() {
    Impl& m = *mImpl;
    ErrorTrap trap(m.display);
    while (XPending(m.display) > 0) {
        XEvent ev;
        XNextEvent(m.display, &ev);
        m.Handle(ev);
    }
    m.FollowShown();
    m.FollowTextEntry();
}

void X11Window::Poke() {
    Impl& m = *mImpl;
    if (m.gone) return; // nothing is shown any more
    ErrorTrap trap(m.display);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = m.window;
    ev.xclient.message_type = m.pokeAtom;
    ev.xclient.format = 32;
    XSendEvent(m.display, m.window, False, NoEventMask, &ev);
    XFlush(m.display);
}

void X11Window::OnTimer() {
    ErrorTrap trap(mImpl->display);
    ProcessEvents();
    mImpl->graphics.OnIdleTick();
    mImpl->FollowTextEntry();
    mImpl->Paint();
}

void X11Window::SizeChanged() {
    Impl& m = *mImpl;
    ErrorTrap trap(m.display);
    int w = 0, h = 0;
    m.PixelSize(w, h);
    if (w != m.pixelW || h != m.pixelH) {
        m.pixelW = w, m.pixelH = h;
        if (!m.gone) XResizeWindow(m.display, m.window, static_cast<unsigned>(w), static_cast<unsigned>(h));
        cairo_xlib_surface_set_size(m.surface, w, h);
    }
    // The hints follow a new size and a new scale alike.
    m.SetSizeHints();
    // The new picture is painted at once, so that the areas the host exposes never show an empty one;
    // a hidden window paints it when it shows.
    m.paintAll = true;
    if (m.shown) m.DrawAll();
}

void X11Window::HideCursor(bool hide, bool lock) {
    Impl& m = *mImpl;
    if (m.gone || (hide == m.cursorHidden && (lock && hide) == m.cursorLocked)) return;
    ErrorTrap trap(m.display);
    if (hide) {
        if (!m.blankCursor) {
            static const char bits[1] = {0};
            m.blankPixmap = XCreateBitmapFromData(m.display, m.window, bits, 1, 1);
            XColor black{};
            m.blankCursor = XCreatePixmapCursor(m.display, m.blankPixmap, m.blankPixmap, &black, &black, 0, 0);
        }
        XDefineCursor(m.display, m.window, m.blankCursor);
        m.lockX = static_cast<int>(std::lround(m.lastX * m.Scale()));
        m.lockY = static_cast<int>(std::lround(m.lastY * m.Scale()));
    } else {
        XUndefineCursor(m.display, m.window);
        if (m.cursorLocked) XWarpPointer(m.display, 0, m.window, 0, 0, 0, 0, m.lockX, m.lockY);
    }
    m.cursorHidden = hide;
    m.cursorLocked = hide && lock;
    XFlush(m.display);
}

} // namespace iplug::igraphics
