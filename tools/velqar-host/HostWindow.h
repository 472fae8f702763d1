#pragma once
// velqar-host's top-level X11 window, the parent in which a plug-in opens its
// editor as in a DAW: titled, with its class and process named as desktop
// applications name them, resizable by the user and by the plug-in's requests,
// closed by the window manager's close button; and a grab of what it shows as a
// PNG file.

#include "tools/velqar-host/WindowSize.h"

#include <memory>
#include <string>

struct _XDisplay;

namespace vhost {

/// Installs velqar-host's X error handler: every error is one line on stderr and counted.
void InstallXErrorHandler();
/// X errors reported since the handler was installed.
int XErrorCount();

/// The window's class (WM_CLASS): its resource name and class, as the window manager's rules see them.
inline constexpr const char* kResourceName = "velqar-host";
inline constexpr const char* kResourceClass = "Velqar-host";

class HostWindow {
public:
    /// Opens a window of width x height pixels on $DISPLAY. Null with a message in error when there is
    /// no display.
    static std::unique_ptr<HostWindow> Open(const std::string& title, int width, int height, std::string& error);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    unsigned long Id() const { return mWindow; }
    /// The display connection's descriptor: readable when events wait.
    int Fd() const;
    int Width() const { return mSize.Width(); }
    int Height() const { return mSize.Height(); }
    /// Whether every size asked of the server has come back as the window's.
    bool SizeSettled() const { return mSize.Waiting() == 0; }
    /// Resizes the window (the plug-in asked for a new size).
    void Resize(int width, int height);
    /// True when events were read from the connection and not yet handled (then the loop must not sleep
    /// on the connection); asks nothing of the server.
    bool HasQueuedEvents() const;
    /// Handles pending events; the size the user gave the window, when it changed, in width and height.
    /// False once the window was closed.
    bool ProcessEvents(bool& resized);
    /// Writes the window's pixels (the editor in it included) to a PNG file.
    bool SaveSnapshot(const std::string& path, std::string& error);

private:
    HostWindow() = default;
    ::_XDisplay* mDisplay = nullptr;
    unsigned long mWindow = 0;
    unsigned long mDeleteAtom = 0;
    WindowSize mSize;
    bool mClosed = false;
};

} // namespace vhost
