#pragma once
// The editor's view for VST3 hosts on Linux: the host creates it with
// createView("editor"), attaches it to an X11 window and drives it through its
// run loop (a handler on the editor's display connection, registered while the
// view is attached, and a timer for the idle tick and repaints, registered while
// the view is attached and its window is on the screen).

#include "platform/vst3/Vst3RunLoop.h"
#include "platform/vst3/Vst3View.h"

#include <atomic>
#include <cstdint>

namespace iplug {
class IEditorView;
class IPlugAPIBase;
class IPlugVST3;
} // namespace iplug

namespace iplug::vst3 {

class Vst3PlugView final : public IPlugView, public IPlugViewContentScaleSupport {
public:
    /// The view of the wrapper's plug-in; the wrapper is kept alive while the view lives and knows
    /// the view until it ends. The new view holds one reference for the host.
    explicit Vst3PlugView(IPlugVST3& owner);
    ~Vst3PlugView();
    Vst3PlugView(const Vst3PlugView&) = delete;
    Vst3PlugView& operator=(const Vst3PlugView&) = delete;

    /// The editor asks for a new size (pixels): the host's frame is asked to resize the view.
    bool RequestResize(int width, int height);

    // FUnknown
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // IPlugView
    tresult isPlatformTypeSupported(FIDString type) override;
    tresult attached(void* parent, FIDString type) override;
    tresult removed() override;
    tresult onWheel(float distance) override;
    tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) override;
    tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) override;
    tresult getSize(ViewRect* size) override;
    tresult onSize(ViewRect* newSize) override;
    tresult onFocus(TBool state) override;
    tresult setFrame(IPlugFrame* frame) override;
    tresult canResize() override;
    tresult checkSizeConstraint(ViewRect* rect) override;

    // IPlugViewContentScaleSupport
    tresult setContentScaleFactor(float factor) override;

private:
    // The run loop's callbacks; their references count on the view.
    class EventHandler final : public Linux::IEventHandler {
    public:
        explicit EventHandler(Vst3PlugView& view) : mView(view) {}
        tresult queryInterface(const TUID iid, void** obj) override;
        uint32 addRef() override { return mView.addRef(); }
        uint32 release() override { return mView.release(); }
        void onFDIsSet(Linux::FileDescriptor fd) override;

    private:
        Vst3PlugView& mView;
    };
    class TimerHandler final : public Linux::ITimerHandler {
    public:
        explicit TimerHandler(Vst3PlugView& view) : mView(view) {}
        tresult queryInterface(const TUID iid, void** obj) override;
        uint32 addRef() override { return mView.addRef(); }
        uint32 release() override { return mView.release(); }
        void onTimer() override;

    private:
        Vst3PlugView& mView;
    };

    tresult Key(bool down, char16 key, int16 keyCode, int16 modifiers);
    void Register(IEditorView& editor);
    void Unregister();
    // The timer runs while the window is on the screen; a window the host hides (and keeps) leaves the
    // host's thread asleep. Called from the descriptor's handler only: hosts may not take a timer
    // away from inside its own call.
    void FollowShown(IEditorView& editor);
    /// Hands the frame's run loop to the wrapper for the host's notices while the editor is attached and
    /// its timer runs (none otherwise).
    void OfferRunLoop();

    IPlugVST3& mOwner;
    IPlugAPIBase& mPlug;
    std::atomic<uint32> mRefCount{1};
    IPlugFrame* mFrame = nullptr;
    Linux::IRunLoop* mRunLoop = nullptr;
    EventHandler mEventHandler{*this};
    TimerHandler mTimerHandler{*this};
    bool mAttached = false;
    bool mHandlerOn = false;
    bool mTimerOn = false;
    bool mInHostResize = false;
    float mContentScale = 1.f;
};

} // namespace iplug::vst3
