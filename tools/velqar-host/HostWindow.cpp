/*
 * Opens velqar-host's own top-level X11 window on a display connection of its own, which it keeps
 * until it is destroyed. Open creates, names and maps the window, then waits for the map before it
 * returns. The event loop polls Fd, asks HasQueuedEvents before it sleeps, and calls
 * ProcessEvents. ProcessEvents notes a close request and passes every ConfigureNotify size to
 * WindowSize, which tells the user's resizes apart from echoes of Resize. SaveSnapshot reads the
 * window's pixels back with XGetImage and writes them through cairo as a PNG. A process-wide error
 * handler prints and counts X errors instead of ending the program.
 */
#include "tools/velqar-host/HostWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <vector>

namespace vhost {

namespace {
// Counts each X error the handler sees, on every connection of the process; XErrorCount reads it.
std::atomic<int> gXErrors{0};

// Xlib ignores the handler's return value. Replacing its default handler keeps the program running
// where that handler would print the error and exit.
int ReportXError(Display* display, XErrorEvent* e) {
    char text[256] = {};
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::fprintf(stderr, "velqar-host: X error: %s (request %d.%d, resource 0x%lx)\n", text, e->request_code,
                 e->minor_code, e->resourceid);
    ++gXErrors;
    return 0;
}
} // namespace

void InstallXErrorHandler() {
    XSetErrorHandler(&ReportXError);
}

int XErrorCount() {
    return gXErrors.load();
}

std::unique_ptr<HostWindow> HostWindow::Open(const std::string& title, int width, int height,
                                             std::string& error) {
    // XOpenDisplay with null reads $DISPLAY; each HostWindow owns its connection, and the
    // destructor closes it.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        error = "cannot open the X display (is DISPLAY set?); the editor needs an X11 session";
        return nullptr;
    }
    std::unique_ptr<HostWindow> w(new HostWindow);
    w->mDisplay = display;
    w->mSize = WindowSize(width, height);
    const int screen = DefaultScreen(display);
    w->mWindow = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                     BlackPixel(display, screen));
    XStoreName(display, w->mWindow, title.c_str());
    // WM_NAME from XStoreName carries Latin-1 text, so the title is also set as _NET_WM_NAME in
    // UTF8_STRING (format 8), which window managers read for titles outside Latin-1.
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    XChangeProperty(display, w->mWindow, netName, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    // Who the window belongs to, as desktop applications say it: the program's class for window rules
    // and task lists, and its process on its machine for tools that look windows up by process.
    XClassHint classHint{const_cast<char*>(kResourceName), const_cast<char*>(kResourceClass)};
    XSetClassHint(display, w->mWindow, &classHint);
    // The buffer is zeroed and gethostname is given one byte less than its size, so even a
    // truncated name ends in a NUL.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') {
        XTextProperty machine{};
        char* hostText = host;
        if (XStringListToTextProperty(&hostText, 1, &machine)) {
            XSetWMClientMachine(display, w->mWindow, &machine);
            XFree(machine.value);
        }
    }
    // Xlib takes the data of a format-32 property as an array of long, so the pid is widened to
    // long before it is passed.
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, w->mWindow, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom del = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, w->mWindow, &del, 1);
    w->mDeleteAtom = del;
    // Only structure events are selected: MapNotify for the wait below and ConfigureNotify for
    // sizes; WM_DELETE_WINDOW comes as a ClientMessage, which needs no mask.
    XSelectInput(display, w->mWindow, StructureNotifyMask);
    XMapWindow(display, w->mWindow);
    // Wait until the window is shown, so that the editor opens in a visible parent.
    for (XEvent ev;;) {
        // XWindowEvent blocks and removes every matching event, so structure events before the
        // map, a first ConfigureNotify among them, are taken here and never reach ProcessEvents.
        XWindowEvent(display, w->mWindow, StructureNotifyMask, &ev);
        if (ev.type == MapNotify) break;
    }
    XSync(display, False);
    return w;
}

HostWindow::~HostWindow() {
    if (mWindow) XDestroyWindow(mDisplay, mWindow);
    // XSync makes the server carry out the destroy, and report any error to the handler, before
    // the connection closes.
    XSync(mDisplay, False);
    XCloseDisplay(mDisplay);
}

int HostWindow::Fd() const {
    return ConnectionNumber(mDisplay);
}

// Non-positive sizes are dropped. mSize records the request before the server answers, so the
// ConfigureNotify that echoes it is not taken for the user's resize.
void HostWindow::Resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    mSize.Ask(width, height);
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(mDisplay);
}

bool HostWindow::HasQueuedEvents() const {
    // QueuedAlready neither flushes nor reads the socket. Events that Xlib has already read sit in
    // its queue and no longer wake a poll on Fd.
    return XEventsQueued(mDisplay, QueuedAlready) > 0;
}

bool HostWindow::ProcessEvents(bool& resized) {
    resized = false;
    // XPending flushes the output and reads whatever the server has sent, so this loop drains
    // every available event without blocking.
    while (XPending(mDisplay) > 0) {
        XEvent ev;
        XNextEvent(mDisplay, &ev);
        if (ev.type == ClientMessage && static_cast<unsigned long>(ev.xclient.data.l[0]) == mDeleteAtom)
            mClosed = true;
        if (ev.type != ConfigureNotify || ev.xconfigure.window != mWindow) continue;
        // The echo of a size the plug-in asked for is no resize of the user's (see WindowSize).
        if (mSize.Configured(ev.xconfigure.width, ev.xconfigure.height)) resized = true;
    }
    // mClosed is never reset, so once the close button was pressed every later call returns false.
    return !mClosed;
}

bool HostWindow::SaveSnapshot(const std::string& path, std::string& error) {
    // Syncing makes the server carry out this connection's pending requests, resizes included,
    // before the pixels are read.
    XSync(mDisplay, False);
    const int width = mSize.Width(), height = mSize.Height();
    XImage* image = XGetImage(mDisplay, mWindow, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        error = "cannot read the window's pixels";
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        // RGB24 leaves the top byte of each 32-bit pixel unused, and the mask clears it. The X
        // pixel value is copied as it stands, which matches cairo's layout on a 24-bit TrueColor
        // visual.
        for (int x = 0; x < width; ++x) row[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
    }
    // The data was written directly, so cairo is told it changed before it writes the PNG.
    cairo_surface_mark_dirty(surface);
    XDestroyImage(image);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) error = "cannot write '" + path + "'";
    return ok;
}

} // namespace vhost
