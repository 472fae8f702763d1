/*
 * Hosts a plug-in's editor inside the host's window and drives it between waits on that window's
 * connection. IdleTimer::Step sleeps until the window's descriptor is readable, the next 60 Hz
 * idle call is due or the caller's limit passes. Vst3EditorHost takes a view from the instance,
 * attaches it to the window through a frame, and runs that frame's run loop; parameter edits are
 * delivered after every step. Vst2EditorHost opens the editor through the instance's editor calls
 * and feeds it idle calls through an IdleTimer. Open must succeed before RunOnce does any editor
 * work, and both destructors close the editor.
 */
#include "tools/velqar-host/EditorHost.h"

#include "tools/velqar-host/HostRunLoop.h"
#include "tools/velqar-host/HostWindow.h"
#include "tools/velqar-host/PluginInstance.h"
#include "tools/velqar-host/Vst2Plugin.h"

#include <algorithm>
#include <poll.h>
#include <time.h>

namespace vhost {

bool IdleTimer::Step(std::chrono::nanoseconds maxWait, int fd, const std::function<void()>& idle) {
    const Clock::time_point now = Clock::now();
    // The wait ends at whichever comes first, the next idle call or now plus maxWait, with a
    // negative maxWait counted as zero. For example, mNext 5 ms away and maxWait 100 ms gives a 5
    // ms wait, and a past mNext gives no wait.
    const Clock::time_point deadline = std::min(mNext, now + std::max(maxWait, std::chrono::nanoseconds(0)));
    const auto wait =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(deadline - now, Clock::duration(0)));
    // Splits the nanoseconds into seconds and remainder, so 2,500,000,000 ns becomes {2,
    // 500000000}.
    timespec timeout{static_cast<time_t>(wait.count() / 1000000000),
                     static_cast<long>(wait.count() % 1000000000)};
    pollfd pfd{fd, POLLIN, 0};
    // With fd -1 the poll set is empty and ppoll only sleeps. Hang-up and error count as readable
    // so the caller still sees a dropped connection.
    const bool readable = ::ppoll(&pfd, fd >= 0 ? 1 : 0, &timeout, nullptr) > 0 &&
                          (pfd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    const Clock::time_point after = Clock::now();
    if (after >= mNext) {
        // Advancing from mNext keeps a steady cadence. After a stall longer than one interval, the
        // schedule restarts from now and there are no catch-up calls. Example: mNext 0 and after
        // 50 ms give 16.667 ms, which is already past, so mNext becomes 66.667 ms.
        mNext += kInterval;
        if (mNext <= after) mNext = after + kInterval;
        ++mCalls;
        idle();
        mLongestCall = std::max(mLongestCall, std::chrono::nanoseconds(Clock::now() - after));
    }
    return readable;
}

namespace {

class Vst3EditorHost final : public EditorHost {
public:
    explicit Vst3EditorHost(PluginInstance& instance)
        : mInstance(instance),
          mFrame(instance.HostLoop() ? *instance.HostLoop() : mOwnLoop,
                 [this](void* view, int w, int h) { return ResizeRequested(view, w, h); }) {}
    ~Vst3EditorHost() override { Close(); }

    bool Open(HostWindow& window, std::string& error) override {
        // Reopening first detaches and releases any earlier view.
        Close();
        mWindow = &window;
        mView = AsIface<PlugViewVt>(mInstance.CreateView());
        if (!mView) {
            error = "the plug-in offers no editor view";
            return false;
        }
        const PlugViewVt& vt = mView.vt();
        if (vt.isPlatformTypeSupported(mView.self(), kX11EmbedWindowID) != kTrue) {
            Release();
            error = "the plug-in's editor does not support X11 windows";
            return false;
        }
        // The frame and the content scale reach the view before it is attached. The window takes
        // the view's own size only when both sides are positive.
        vt.setFrame(mView.self(), mFrame.Interface());
        if (mContentScale > 0.f) GiveContentScale();
        ViewRectRec r{};
        if (vt.getSize(mView.self(), &r) == kOk && r.right - r.left > 0 && r.bottom - r.top > 0)
            window.Resize(r.right - r.left, r.bottom - r.top);
        if (vt.attached(mView.self(), reinterpret_cast<void*>(window.Id()), kX11EmbedWindowID) != kOk) {
            // The frame is cleared before the failed view is released.
            vt.setFrame(mView.self(), nullptr);
            Release();
            error = "the plug-in's editor did not open";
            return false;
        }
        mAttached = true;
        return true;
    }

    void Close() override {
        if (!mView) return;
        // removed() is sent only to an attached view, but any view held is unframed and released.
        if (mAttached) mView.vt().removed(mView.self());
        mAttached = false;
        mView.vt().setFrame(mView.self(), nullptr);
        Release();
    }

    bool IsOpen() const override { return mAttached; }

    bool RunOnce(std::chrono::nanoseconds maxWait) override {
        const bool readable = mFrame.Loop().RunOnce(maxWait, mWindow ? mWindow->Fd() : -1);
        // Edits the editor made during this step are delivered right after it.
        mInstance.Handler().DeliverEdits();
        return readable;
    }

    void WindowResized(int width, int height) override {
        if (!mAttached) return;
        ViewRectRec r{0, 0, width, height};
        // The view may change the rectangle. If the user drags to 500x300 and the view allows only
        // 500x400, the window goes to 500x400 and onSize gets 500x400.
        mView.vt().checkSizeConstraint(mView.self(), &r);
        if (r.right - r.left != width || r.bottom - r.top != height) mWindow->Resize(r.right - r.left, r.bottom - r.top);
        mView.vt().onSize(mView.self(), &r);
    }

    bool SetContentScale(float scale) override {
        // A scale stored before Open is given at Open, when it is above zero.
        mContentScale = scale;
        if (mView) GiveContentScale();
        return true;
    }

    int RunLoopTimers() const override { return static_cast<int>(mFrame.Loop().Timers(RunLoop::kFrameFace)); }
    long EditorSteps() const override { return mFrame.Loop().TimerCalls(); }
    std::chrono::nanoseconds LongestEditorStep() const override { return mFrame.Loop().LongestTimerCall(); }

private:
    void GiveContentScale() {
        Iface<ContentScaleVt> scaling = QueryIface<ContentScaleVt>(mView.self(), guid::ContentScale);
        if (!scaling) return;
        scaling.vt().setContentScaleFactor(scaling.self(), mContentScale);
        // The queried interface is released once the factor is set.
        scaling.vt().release(scaling.self());
    }

    bool ResizeRequested(void* view, int width, int height) {
        // Requests from another view, or arriving when nothing is attached, are refused and not
        // counted.
        if (!mAttached || view != mView.self() || !mWindow) return false;
        ++mResizeRequests;
        mWindow->Resize(width, height);
        ViewRectRec r{0, 0, width, height};
        mView.vt().onSize(mView.self(), &r);
        return true;
    }

    void Release() {
        mView.vt().release(mView.self());
        mView = {};
    }

    PluginInstance& mInstance;
    RunLoop mOwnLoop; // the run loop when the instance has none of the host's
    // Declared after mOwnLoop, so that loop exists when the frame is bound to it.
    HostFrame mFrame;
    HostWindow* mWindow = nullptr;
    Iface<PlugViewVt> mView;
    bool mAttached = false;
    float mContentScale = 0.f; // 0: never given
};

class Vst2EditorHost final : public EditorHost {
public:
    explicit Vst2EditorHost(Vst2Instance& instance) : mInstance(instance) {
        // The destructor passes nullptr here so the instance keeps no callback into this object.
        mInstance.OnSizeWindow([this](int w, int h) {
            if (!mOpen || !mWindow) return false;
            ++mResizeRequests;
            mWindow->Resize(w, h);
            return true;
        });
    }
    ~Vst2EditorHost() override {
        Close();
        mInstance.OnSizeWindow(nullptr);
    }

    bool Open(HostWindow& window, std::string& error) override {
        Close();
        mWindow = &window;
        int w = 0, h = 0;
        // An editor that reports no size is treated as absent. The window is sized before the
        // editor opens in it.
        if (!mInstance.HasEditor() || !mInstance.EditorSize(w, h)) {
            error = "the plug-in has no editor";
            return false;
        }
        window.Resize(w, h);
        if (!mInstance.OpenEditor(window.Id())) {
            error = "the plug-in's editor did not open";
            return false;
        }
        mOpen = true;
        mIdle.Start(); // the first idle call comes with the first run of the loop
        return true;
    }

    void Close() override {
        if (mOpen) mInstance.CloseEditor();
        mOpen = false;
    }

    bool IsOpen() const override { return mOpen; }

    bool RunOnce(std::chrono::nanoseconds maxWait) override {
        return mIdle.Step(maxWait, mWindow ? mWindow->Fd() : -1, [this] {
            // Idle calls reach the plug-in only while its editor is open.
            if (mOpen) mInstance.IdleEditor();
        });
    }
    long EditorSteps() const override { return mIdle.Calls(); }
    std::chrono::nanoseconds LongestEditorStep() const override { return mIdle.LongestCall(); }

    // A VST2 editor cannot be told of a new size: the window goes back to the editor's.
    void WindowResized(int width, int height) override {
        int w = 0, h = 0;
        // If EditorSize fails, the window keeps the size the user gave it.
        if (mOpen && mInstance.EditorSize(w, h) && (w != width || h != height)) mWindow->Resize(w, h);
    }
    bool SetContentScale(float) override { return false; }
    std::string ContentScaleRefusal() const override { return "VST2 editors have no content scale"; }

private:
    Vst2Instance& mInstance;
    HostWindow* mWindow = nullptr;
    bool mOpen = false;
    IdleTimer mIdle;
};

} // namespace

std::unique_ptr<EditorHost> MakeEditorHost(PluginInstance& instance) {
    // PluginInstance's editors are driven as VST3 views.
    return std::make_unique<Vst3EditorHost>(instance);
}

std::unique_ptr<EditorHost> MakeEditorHost(Vst2Instance& instance) {
    return std::make_unique<Vst2EditorHost>(instance);
}

} // namespace vhost
