/*
 * Routes CLAP's gui, timer-support and posix-fd-support calls from a clap_plugin to its wrapper's
 * single ClapEditor, refusing calls made off the main thread. gui.create makes the editor.
 * set_parent opens the view and registers its timer and window descriptor with the host. Timer and
 * descriptor callbacks then tick the view or pump its events inside a DispatchScope. gui.destroy,
 * or the editor's destructor, unregisters everything and closes the view.
 */
#include "platform/clap/ClapEditor.h"

#include "platform/clap/IPlugCLAP.h"
#include "platform/plug/IEditorDelegate.h"
#include "platform/plug/IPlugAPIBase.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace iplug::clap {

namespace {

// This is a nesting count per thread, so Dispatching stays true through nested handling and only
// on the thread doing it.
thread_local int tDispatching = 0;

/// Marks the editor's handling of a timer or of its window's events on this thread.
class DispatchScope {
public:
    DispatchScope() { ++tDispatching; }
    ~DispatchScope() { --tDispatching; }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};

// IPlugCLAP::From returns null for a clap_plugin whose init is not this wrapper's, so each entry
// point checks the result before use.
IPlugCLAP* Wrapper(const clap_plugin* plugin) {
    return IPlugCLAP::From(plugin);
}

/// The open editor glue of a plug-in, called on the main thread; null otherwise.
ClapEditor* Glue(const clap_plugin* plugin, const char* call) {
    // It also returns null when no editor has been created, so each gui call after it fails
    // quietly until gui.create succeeds.
    IPlugCLAP* w = Wrapper(plugin);
    if (w == nullptr) return nullptr;
    if (!w->IsMainThread()) {
        w->WrongThread(call);
        return nullptr;
    }
    return w->EditorSlot().get();
}

bool IsX11(const char* api) {
    return api != nullptr && std::strcmp(api, CLAP_WINDOW_API_X11) == 0;
}

bool GuiIsApiSupported(const clap_plugin* plugin, const char* api, bool isFloating) {
    // Whatever the host offers to drive it: hosts ask while they scan, with a host of their own that
    // offers nothing (Qtractor), and offer the editor by the answer. create refuses a host that
    // cannot drive it.
    return Wrapper(plugin) != nullptr && IsX11(api) && !isFloating;
}

bool GuiGetPreferredApi(const clap_plugin* plugin, const char** api, bool* isFloating) {
    if (Wrapper(plugin) == nullptr || api == nullptr || isFloating == nullptr) return false;
    *api = CLAP_WINDOW_API_X11;
    *isFloating = false;
    return true;
}

bool GuiCreate(const clap_plugin* plugin, const char* api, bool isFloating) {
    IPlugCLAP* w = Wrapper(plugin);
    if (w == nullptr) return false;
    // WrongThread logs the refusal and returns false, which becomes create's answer.
    if (!w->IsMainThread()) return w->WrongThread("gui.create");
    // One editor at a time, embedded, in a host that drives it.
    if (!IsX11(api) || isFloating || w->EditorSlot() || !ClapEditor::HostCanDrive(*w) || !w->Plug().HasUI() ||
        !w->Plug().HasEditorFactory())
        return false;
    // The slot owns the editor. Every later call reaches it through Glue.
    w->EditorSlot() = std::make_unique<ClapEditor>(*w);
    return true;
}

void GuiDestroy(const clap_plugin* plugin) {
    IPlugCLAP* w = Wrapper(plugin);
    if (w == nullptr) return;
    if (!w->IsMainThread()) {
        w->WrongThread("gui.destroy");
        return;
    }
    if (auto& glue = w->EditorSlot()) {
        // Destroy runs while the wrapper still owns the editor. The reset's destructor then calls
        // Destroy again, which does nothing because mOpen is already false.
        glue->Destroy();
        glue.reset();
    }
}

bool GuiSetScale(const clap_plugin* plugin, double scale) {
    ClapEditor* glue = Glue(plugin, "gui.set_scale");
    return glue != nullptr && glue->SetScale(scale);
}

bool GuiGetSize(const clap_plugin* plugin, uint32_t* width, uint32_t* height) {
    ClapEditor* glue = Glue(plugin, "gui.get_size");
    return glue != nullptr && width != nullptr && height != nullptr && glue->GetSize(*width, *height);
}

bool GuiCanResize(const clap_plugin* plugin) {
    // Resizing is offered whenever an editor exists, with or without an open view.
    return Glue(plugin, "gui.can_resize") != nullptr;
}

bool GuiGetResizeHints(const clap_plugin* plugin, clap_gui_resize_hints* hints) {
    // Both width and height are resizable, and no aspect ratio is kept.
    if (Glue(plugin, "gui.get_resize_hints") == nullptr || hints == nullptr) return false;
    *hints = clap_gui_resize_hints{true, true, false, 0, 0};
    return true;
}

bool GuiAdjustSize(const clap_plugin* plugin, uint32_t* width, uint32_t* height) {
    ClapEditor* glue = Glue(plugin, "gui.adjust_size");
    return glue != nullptr && width != nullptr && height != nullptr && glue->AdjustSize(*width, *height);
}

bool GuiSetSize(const clap_plugin* plugin, uint32_t width, uint32_t height) {
    ClapEditor* glue = Glue(plugin, "gui.set_size");
    return glue != nullptr && glue->SetSize(width, height);
}

bool GuiSetParent(const clap_plugin* plugin, const clap_window* window) {
    ClapEditor* glue = Glue(plugin, "gui.set_parent");
    return glue != nullptr && window != nullptr && glue->SetParent(*window);
}

bool GuiSetTransient(const clap_plugin*, const clap_window*) {
    // Only embedded.
    return false;
}

void GuiSuggestTitle(const clap_plugin*, const char*) {}

// Show and hide only report success. The embedded window is not shown or hidden here.
bool GuiShow(const clap_plugin* plugin) {
    return Glue(plugin, "gui.show") != nullptr;
}

bool GuiHide(const clap_plugin* plugin) {
    return Glue(plugin, "gui.hide") != nullptr;
}

void TimerOnTimer(const clap_plugin* plugin, clap_id timerId) {
    // A timer id that is not the editor's own is filtered out in OnTimer.
    if (ClapEditor* glue = Glue(plugin, "timer_support.on_timer")) glue->OnTimer(timerId);
}

void FdOnFd(const clap_plugin* plugin, int fd, uint32_t flags) {
    if (ClapEditor* glue = Glue(plugin, "posix_fd_support.on_fd")) glue->OnFd(fd, flags);
}

} // namespace

// The order follows the fields of clap_plugin_gui.
const clap_plugin_gui ClapEditor::kGuiExtension{
    &GuiIsApiSupported, &GuiGetPreferredApi, &GuiCreate,    &GuiDestroy,      &GuiSetScale,
    &GuiGetSize,        &GuiCanResize,       &GuiGetResizeHints, &GuiAdjustSize, &GuiSetSize,
    &GuiSetParent,      &GuiSetTransient,    &GuiSuggestTitle,   &GuiShow,       &GuiHide};
const clap_plugin_timer_support ClapEditor::kTimerExtension{&TimerOnTimer};
const clap_plugin_posix_fd_support ClapEditor::kFdExtension{&FdOnFd};

bool ClapEditor::Dispatching() {
    return tDispatching > 0;
}

bool ClapEditor::HostCanDrive(const IPlugCLAP& owner) {
    // Either extension is enough, because Register falls back to a timer descriptor of its own
    // when the host has only descriptor support.
    return owner.HostTimers() != nullptr || owner.HostFds() != nullptr;
}

ClapEditor::ClapEditor(IPlugCLAP& owner) : mOwner(owner), mPlug(owner.Plug()) {}

ClapEditor::~ClapEditor() {
    Destroy();
}

IEditorView* ClapEditor::OpenView() const {
    return mOpen ? mPlug.GetEditor() : nullptr;
}

// Unregister comes before CloseEditor so the host stops sending ticks and events before the view
// goes away.
void ClapEditor::Destroy() {
    if (!mOpen) return;
    Unregister();
    mOpen = false;
    mPlug.CloseEditor();
}

void ClapEditor::Register(IEditorView& editor) {
    const clap_host* host = mOwner.Host();
    // The interval is at least 1 ms. A zero interval would leave the fallback timer descriptor
    // disarmed.
    const int interval = std::max(1, editor.GetWindowTimerInterval());
    if (const clap_host_posix_fd_support* fds = mOwner.HostFds()) {
        const int fd = editor.GetWindowEventFd();
        // The window's descriptor is kept only once the host accepts it, so Unregister gives back
        // only what was registered.
        if (fd >= 0 && fds->register_fd(host, fd, CLAP_POSIX_FD_READ)) mWindowFd = fd;
    }
    if (const clap_host_timer_support* timers = mOwner.HostTimers()) {
        clap_id id = kClapInvalidId;
        if (timers->register_timer(host, static_cast<uint32_t>(interval), &id)) mTimerId = id;
    }
    if (mTimerId == kClapInvalidId && mOwner.HostFds() != nullptr) {
        // No timer from the host: one of ours among its descriptors.
        const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd < 0) {
            mOwner.SetEditorTicks(false);
            return;
        }
        itimerspec spec{};
        // For example, 16 ms gives 0 s and 16,000,000 ns. Setting it_value equal to the interval
        // makes the first expiry one interval after this call.
        spec.it_interval.tv_sec = interval / 1000;
        spec.it_interval.tv_nsec = static_cast<long>(interval % 1000) * 1000000L;
        spec.it_value = spec.it_interval;
        if (timerfd_settime(fd, 0, &spec, nullptr) != 0 ||
            !mOwner.HostFds()->register_fd(host, fd, CLAP_POSIX_FD_READ)) {
            close(fd);
            mOwner.SetEditorTicks(false);
            return;
        }
        mTimerFd = fd;
    }
    // Ticks are reported only when a host timer or our own descriptor exists. IPlugCLAP::Request
    // relies on this to leave a restart to the next tick.
    mOwner.SetEditorTicks(mTimerId != kClapInvalidId || mTimerFd >= 0);
}

void ClapEditor::Unregister() {
    // Ticks go off first, so a restart asked for from here on goes through the message thread.
    mOwner.SetEditorTicks(false);
    const clap_host* host = mOwner.Host();
    if (mTimerId != kClapInvalidId && mOwner.HostTimers() != nullptr)
        mOwner.HostTimers()->unregister_timer(host, mTimerId);
    mTimerId = kClapInvalidId;
    if (const clap_host_posix_fd_support* fds = mOwner.HostFds()) {
        if (mWindowFd >= 0) fds->unregister_fd(host, mWindowFd);
        if (mTimerFd >= 0) fds->unregister_fd(host, mTimerFd);
    }
    mWindowFd = -1;
    // Only our own timer descriptor is closed here. The window's descriptor comes from the view.
    if (mTimerFd >= 0) close(mTimerFd);
    mTimerFd = -1;
}

bool ClapEditor::SetScale(double scale) {
    // NaN, infinities, zero and negative scales are all refused.
    if (!std::isfinite(scale) || scale <= 0.0) return false;
    mScale = scale;
    // The open editor takes it at once and asks the host for its new size.
    if (IEditorView* editor = OpenView()) editor->SetHostContentScale(static_cast<float>(scale));
    return true;
}

bool ClapEditor::GetSize(uint32_t& width, uint32_t& height) const {
    int w = 0, h = 0;
    if (IEditorView* editor = OpenView()) editor->GetWindowSize(w, h);
    // Without a view, or with a view that reports no size, the opening size is scaled instead. For
    // example, 400×300 at scale 1.5 gives 600×450.
    if (w <= 0 || h <= 0) {
        mPlug.GetEditorOpeningSize(w, h);
        w = static_cast<int>(std::lround(w * mScale));
        h = static_cast<int>(std::lround(h * mScale));
    }
    if (w <= 0 || h <= 0) return false;
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    return true;
}

bool ClapEditor::AdjustSize(uint32_t& width, uint32_t& height) const {
    // Capping at 32768 keeps the conversion to int in range.
    int w = static_cast<int>(std::min<uint32_t>(width, 1u << 15));
    int h = static_cast<int>(std::min<uint32_t>(height, 1u << 15));
    if (IEditorView* editor = OpenView()) {
        editor->ConstrainWindowSize(w, h);
    } else {
        const auto scaled = [this](int v) { return static_cast<int>(std::lround(v * mScale)); };
        // std::max lifts a maximum that is below the minimum up to it, so clamp's upper bound is
        // never below its lower one. For example, a scaled minimum of 200 and maximum of 0 pin the
        // width to 200.
        w = std::clamp(w, scaled(mPlug.GetMinWidth()), std::max(scaled(mPlug.GetMinWidth()), scaled(mPlug.GetMaxWidth())));
        h = std::clamp(h, scaled(mPlug.GetMinHeight()),
                       std::max(scaled(mPlug.GetMinHeight()), scaled(mPlug.GetMaxHeight())));
    }
    if (w <= 0 || h <= 0) return false;
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    return true;
}

bool ClapEditor::SetSize(uint32_t width, uint32_t height) {
    IEditorView* editor = OpenView();
    if (editor == nullptr) return false;
    // A set_size that arrives inside the editor's own request_resize is acknowledged without
    // resizing again.
    if (mInHostResize) return true;
    int w = static_cast<int>(std::min<uint32_t>(width, 1u << 15));
    int h = static_cast<int>(std::min<uint32_t>(height, 1u << 15));
    editor->ConstrainWindowSize(w, h);
    editor->OnHostResize(w, h);
    return true;
}

bool ClapEditor::SetParent(const clap_window& window) {
    // A null api counts as X11. A zero window, or a second parent while the view is open, is
    // refused.
    if (mOpen || (window.api != nullptr && std::strcmp(window.api, CLAP_WINDOW_API_X11) != 0) || window.x11 == 0)
        return false;
    uint32_t hostW = 0, hostH = 0;
    // This records the size the host was told before the view opens, for the comparison below.
    GetSize(hostW, hostH);
    // The X11 window id is handed over as a pointer-sized handle.
    if (mPlug.OpenEditor(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.x11))) == nullptr) {
        // CloseEditor after a failed open releases anything the failed attempt left behind.
        mPlug.CloseEditor();
        return false;
    }
    mOpen = true;
    IEditorView* editor = mPlug.GetEditor();
    // An open editor with no view registers nothing, so it never gets ticks.
    if (editor == nullptr) return true;
    if (mScale != 1.0) editor->SetHostContentScale(static_cast<float>(mScale));
    Register(*editor);
    // The editor may open at another size than the host was told (a stored editor size).
    int w = 0, h = 0;
    editor->GetWindowSize(w, h);
    if (w > 0 && h > 0 && (static_cast<uint32_t>(w) != hostW || static_cast<uint32_t>(h) != hostH))
        RequestResize(w, h);
    return true;
}

bool ClapEditor::RequestResize(int width, int height) {
    const clap_host_gui* gui = mOwner.HostGui();
    // Without the host's gui extension, the editor's request is refused.
    if (gui == nullptr || width <= 0 || height <= 0) return false;
    // A host that answers with set_size at once does so for the size the editor already has.
    mInHostResize = true;
    const bool ok = gui->request_resize(mOwner.Host(), static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    mInHostResize = false;
    return ok;
}

void ClapEditor::OnTimer(clap_id timerId) {
    if (timerId != mTimerId) return;
    // A restart asked for while the editor handled an event goes out first, on its own: the host may
    // close the editor inside it.
    if (mOwner.SendPendingRestart()) return;
    // Restart requests made while the view handles the tick see Dispatching and are deferred.
    DispatchScope dispatching;
    if (IEditorView* editor = OpenView()) editor->OnWindowTimer();
}

void ClapEditor::OnFd(int fd, uint32_t) {
    IEditorView* editor = OpenView();
    if (editor == nullptr) return;
    if (fd == mTimerFd && fd >= 0) {
        uint64_t expirations = 0;
        // The descriptor is non-blocking, so this loop drains every expiry and ends when nothing
        // is left. Several missed expiries become one tick.
        while (read(fd, &expirations, sizeof expirations) > 0) {
        }
        if (mOwner.SendPendingRestart()) return;
    }
    DispatchScope dispatching;
    // A descriptor that is neither ours nor the window's is ignored.
    if (fd == mTimerFd && fd >= 0) {
        editor->OnWindowTimer();
    } else if (fd == mWindowFd && fd >= 0) {
        editor->ProcessWindowEvents();
    }
}

} // namespace iplug::clap
