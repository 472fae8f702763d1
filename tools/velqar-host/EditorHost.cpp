#include "tools/velqar-host/EditorHost.h"

#include "tools/velqar-host/HostRunLoop.h"
#include "tools/velqar-host/HostWindow.h"
#include "tools/velqar-host/PluginInstance.h"
#include "tools/velqar-host/Vst2Plugin.h"

#include <poll.h>

namespace vhost {

namespace {

class Vst3EditorHost final : public EditorHost {
public:
    explicit Vst3EditorHost(PluginInstance& instance)
        : mInstance(instance), mFrame([this](void* view, int w, int h) { return ResizeRequested(view, w, h); }) {}
    ~Vst3EditorHost() override { Close(); }

    bool Open(HostWindow& window, std::string& error) override {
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
        vt.setFrame(mView.self(), mFrame.Interface());
        ViewRectRec r{};
        if (vt.getSize(mView.self(), &r) == kOk && r.right - r.left > 0 && r.bottom - r.top > 0)
            window.Resize(r.right - r.left, r.bottom - r.top);
        if (vt.attached(mView.self(), reinterpret_cast<void*>(window.Id()), kX11EmbedWindowID) != kOk) {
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
        if (mAttached) mView.vt().removed(mView.self());
        mAttached = false;
        mView.vt().setFrame(mView.self(), nullptr);
        Release();
    }

    bool IsOpen() const override { return mAttached; }

    void RunOnce(int maxWaitMs) override { mFrame.RunOnce(maxWaitMs, mWindow ? mWindow->Fd() : -1); }

    void WindowResized(int width, int height) override {
        if (!mAttached) return;
        ViewRectRec r{0, 0, width, height};
        mView.vt().checkSizeConstraint(mView.self(), &r);
        if (r.right - r.left != width || r.bottom - r.top != height) mWindow->Resize(r.right - r.left, r.bottom - r.top);
        mView.vt().onSize(mView.self(), &r);
    }

    const HostFrame& Frame() const { return mFrame; }

private:
    bool ResizeRequested(void* view, int width, int height) {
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
    HostFrame mFrame;
    HostWindow* mWindow = nullptr;
    Iface<PlugViewVt> mView;
    bool mAttached = false;
};

class Vst2EditorHost final : public EditorHost {
public:
    explicit Vst2EditorHost(Vst2Instance& instance) : mInstance(instance) {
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
        return true;
    }

    void Close() override {
        if (mOpen) mInstance.CloseEditor();
        mOpen = false;
    }

    bool IsOpen() const override { return mOpen; }

    void RunOnce(int maxWaitMs) override {
        pollfd fd{mWindow ? mWindow->Fd() : -1, POLLIN, 0};
        ::poll(&fd, fd.fd >= 0 ? 1 : 0, std::min(maxWaitMs, 16));
        if (mOpen) mInstance.IdleEditor();
    }

    void WindowResized(int, int) override {}

private:
    Vst2Instance& mInstance;
    HostWindow* mWindow = nullptr;
    bool mOpen = false;
};

} // namespace

std::unique_ptr<EditorHost> MakeEditorHost(PluginInstance& instance) {
    return std::make_unique<Vst3EditorHost>(instance);
}

std::unique_ptr<EditorHost> MakeEditorHost(Vst2Instance& instance) {
    return std::make_unique<Vst2EditorHost>(instance);
}

} // namespace vhost
