#pragma once
// The editor in a CLAP host on Linux: the gui extension with an X11 window embedded in the host's
// window (never floating), resizable, driven by the host's timer-support (the idle tick and repaints)
// and posix-fd-support (the window's display connection). A host that offers the fd support and no
// timers gets a timer descriptor of ours among its descriptors; a host that offers neither gets no
// editor (gui.create fails) and the plug-in processes as before.
//
// Every call comes on the host's main thread, which is the editor's user-interface thread; a call on
// another is refused.

#include "platform/clap/ClapAbi.h"

#include <cstdint>

namespace iplug {
class IEditorView;
class IPlugAPIBase;
class IPlugCLAP;
} // namespace iplug

namespace iplug::clap {

class ClapEditor {
public:
    static const clap_plugin_gui kGuiExtension;
    static const clap_plugin_timer_support kTimerExtension;
    static const clap_plugin_posix_fd_support kFdExtension;

    /// Whether the host can drive an editor (timer or fd support).
    static bool HostCanDrive(const IPlugCLAP& owner);
    /// Whether the calling thread is inside the editor's handling of a timer or its window's events.
    static bool Dispatching();

    explicit ClapEditor(IPlugCLAP& owner);
    ~ClapEditor();
    ClapEditor(const ClapEditor&) = delete;
    ClapEditor& operator=(const ClapEditor&) = delete;

    /// Closes the window and gives the host's timer and descriptors back.
    void Destroy();
    /// The editor asks for a new size (pixels): the host is asked to resize its window.
    bool RequestResize(int width, int height);

    bool SetScale(double scale);
    bool GetSize(uint32_t& width, uint32_t& height) const;
    bool AdjustSize(uint32_t& width, uint32_t& height) const;
    bool SetSize(uint32_t width, uint32_t height);
    bool SetParent(const clap_window& window);
    void OnTimer(clap_id timerId);
    void OnFd(int fd, uint32_t flags);

private:
    IEditorView* OpenView() const;
    void Register(IEditorView& editor);
    void Unregister();

    IPlugCLAP& mOwner;
    IPlugAPIBase& mPlug;
    bool mOpen = false;
    double mScale = 1.0;
    clap_id mTimerId = kClapInvalidId;
    int mWindowFd = -1;
    int mTimerFd = -1;
    bool mInHostResize = false;
};

} // namespace iplug::clap
