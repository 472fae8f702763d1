// The editor's window on Linux: a child of the X11 window the host gives, with a cairo surface on
// it. The cairo image back end draws into its picture; the window shows the areas that changed and
// turns X events into the editor's pointer, wheel and key events in design pixels. Everything runs
// on the host's user-interface thread, driven by its run loop (descriptor and timer) or idle calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace iplug::igraphics {

class IGraphicsCairo;

class X11Window {
public:
    // Opens a child window of the parent window (an X11 window id) on the display that $DISPLAY names,
    // sized to the editor's size times its scale, and shows the editor in it. Null when there is no
    // display or the parent is not a window.
    static std::unique_ptr<X11Window> Open(IGraphicsCairo& graphics, std::uintptr_t parent);
    ~X11Window();
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    std::uintptr_t WindowId() const;
    // The display connection's descriptor: readable when events wait.
    int ConnectionFd() const;
    // Handles every pending event, and looks again whether the window is on the screen when the host
    // mapped, unmapped or moved it or a window above it.
    void ProcessEvents();
    // Sends the window an event of its own: the connection's descriptor becomes readable soon.
    void Poke();
    // Pending events, the editor's idle tick, the keyboard focus for an open text entry and a repaint
    // of the areas that changed. Nothing is painted while the window is not on the screen (the host
    // hides it or has not shown it yet), nor sooner after a paint than that paint took.
    void OnTimer();
    // The editor's size or scale changed: the window and its surface follow, and all is drawn anew
    // (when the window is shown; else once it shows).
    void SizeChanged();
    // Hides the pointer (and with lock keeps it where it was, reporting movements as drags) or shows it.
    void HideCursor(bool hide, bool lock);

    struct Impl;

private:
    explicit X11Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
};

} // namespace iplug::igraphics
