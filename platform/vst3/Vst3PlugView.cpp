/*
 * Bridges the host's view calls to the plug-in's editor on Linux. attached opens the editor in the
 * host's X11 window and removed closes it, while getSize, onSize, checkSizeConstraint and the
 * content scale carry sizes both ways. The view takes the frame's run loop in setFrame and
 * registers two small handler objects whose references count on the view itself, so the view stays
 * alive while the host still holds a handler. mAttached, mTimerOn and mHandlerOn track what is
 * open and registered, and every editor callback checks mAttached before it touches the editor.
 */
#include "platform/vst3/Vst3PlugView.h"

#include "platform/vst3/IPlugVST3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace iplug::vst3 {

// The wrapper gets one reference and learns of the view here; the destructor gives both back in
// reverse order.
Vst3PlugView::Vst3PlugView(IPlugVST3& owner) : mOwner(owner), mPlug(owner.Plug()) {
    mOwner.addRef();
    mOwner.SetView(this);
}

// Teardown runs in order: the editor closes, then setFrame(nullptr) drops the handlers, run loop
// and frame, and only then does the wrapper forget the view and lose the reference that kept it
// alive.
Vst3PlugView::~Vst3PlugView() {
    if (mAttached) removed();
    setFrame(nullptr);
    mOwner.SetView(nullptr);
    mOwner.release();
}

// ---- FUnknown ----------------------------------------------------------------

tresult Vst3PlugView::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    void* found = nullptr;
    // FUnknown resolves to the IPlugView base; on no match *obj is still written, as null.
    if (iid::FUnknown.Matches(iid) || iid::IPlugView.Matches(iid))
        found = static_cast<IPlugView*>(this);
    else if (iid::IPlugViewContentScaleSupport.Matches(iid))
        found = static_cast<IPlugViewContentScaleSupport*>(this);
    *obj = found;
    if (found == nullptr) return kNoInterface;
    // The caller owns the reference returned through obj.
    addRef();
    return kResultOk;
}

uint32 Vst3PlugView::addRef() {
    return ++mRefCount;
}

uint32 Vst3PlugView::release() {
    const uint32 count = --mRefCount;
    // At zero the temporary unique_ptr deletes the view at the end of this statement; count is a
    // local copy, so returning it reads no freed memory.
    if (count == 0) std::unique_ptr<Vst3PlugView> self(this);
    return count;
}

tresult Vst3PlugView::EventHandler::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    // Only FUnknown and IEventHandler are answered, and the reference taken lands on the view
    // through addRef.
    if (!iid::FUnknown.Matches(iid) && !iid::IEventHandler.Matches(iid)) return kNoInterface;
    *obj = static_cast<Linux::IEventHandler*>(this);
    addRef();
    return kResultOk;
}

tresult Vst3PlugView::TimerHandler::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (!iid::FUnknown.Matches(iid) && !iid::ITimerHandler.Matches(iid)) return kNoInterface;
    *obj = static_cast<Linux::ITimerHandler*>(this);
    addRef();
    return kResultOk;
}

void Vst3PlugView::EventHandler::onFDIsSet(Linux::FileDescriptor) {
    // The editor's pending window events are handled first, then FollowShown adds or drops the
    // timer in case those events showed or hid the window.
    IEditorView* editor = mView.mAttached ? mView.mPlug.GetEditor() : nullptr;
    if (!editor) return;
    editor->ProcessWindowEvents();
    mView.FollowShown(*editor);
}

void Vst3PlugView::TimerHandler::onTimer() {
    // Ticks that arrive after removed find mAttached false and do nothing.
    if (IEditorView* editor = mView.mAttached ? mView.mPlug.GetEditor() : nullptr) {
        editor->OnWindowTimer();
        // A hidden window gives its timer up from the descriptor's handler, which it has called.
        if (!editor->IsShown() && mView.mHandlerOn) editor->PokeWindowEvents();
    }
}

// ---- IPlugView -----------------------------------------------------------------

tresult Vst3PlugView::isPlatformTypeSupported(FIDString type) {
    // Only the X11 embed type is accepted; a null type counts as unsupported and never reaches
    // strcmp.
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult Vst3PlugView::attached(void* parent, FIDString type) {
    if (mAttached || parent == nullptr || isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
    // The size the host was last told is read before the editor opens, so the size the opened
    // editor picks can be compared with it.
    int reportedW = 0, reportedH = 0;
    {
        ViewRect r;
        getSize(&r);
        reportedW = r.getWidth(), reportedH = r.getHeight();
    }
    if (mPlug.OpenEditor(parent) == nullptr) {
        mPlug.CloseEditor();
        return kResultFalse;
    }
    IEditorView* editor = mPlug.GetEditor();
    // mAttached is set before Register and OfferRunLoop because OfferRunLoop hands the run loop on
    // only while it is true.
    mAttached = true;
    if (editor && mContentScale != 1.f) editor->SetHostContentScale(mContentScale);
    if (editor) Register(*editor);
    OfferRunLoop();
    // The editor may open at another size than the host asked before (a stored editor size).
    int w = 0, h = 0;
    if (editor) editor->GetWindowSize(w, h);
    // For example, the host was told 800 x 600 but the editor reopens at a stored 1000 x 700, so
    // the host is asked for 1000 x 700; a zero size from the editor asks for nothing.
    if (w > 0 && h > 0 && (w != reportedW || h != reportedH)) RequestResize(w, h);
    return kResultOk;
}

void Vst3PlugView::Register(IEditorView& editor) {
    if (!mRunLoop) return;
    const int fd = editor.GetWindowEventFd();
    // The handler counts as on only for a valid descriptor the run loop accepted; the timer is
    // registered even when the window starts hidden, and FollowShown drops it later.
    mHandlerOn = fd >= 0 && mRunLoop->registerEventHandler(&mEventHandler, fd) == kResultOk;
    mTimerOn = mRunLoop->registerTimer(&mTimerHandler,
                                       static_cast<Linux::TimerInterval>(editor.GetWindowTimerInterval())) == kResultOk;
}

void Vst3PlugView::Unregister() {
    if (!mRunLoop) return;
    // Only what was registered is unregistered, and both flags are cleared so a second call does
    // nothing.
    if (mTimerOn) mRunLoop->unregisterTimer(&mTimerHandler);
    if (mHandlerOn) mRunLoop->unregisterEventHandler(&mEventHandler);
    mTimerOn = mHandlerOn = false;
}

void Vst3PlugView::FollowShown(IEditorView& editor) {
    // Nothing to do while the timer already matches the window: shown with the timer on, or hidden
    // with it off.
    if (!mRunLoop || editor.IsShown() == mTimerOn) return;
    if (mTimerOn) {
        mRunLoop->unregisterTimer(&mTimerHandler);
        mTimerOn = false;
    } else {
        mTimerOn = mRunLoop->registerTimer(&mTimerHandler, static_cast<Linux::TimerInterval>(
                                                               editor.GetWindowTimerInterval())) == kResultOk;
    }
    // The wrapper's run loop follows the timer, so it is offered again after every switch.
    OfferRunLoop();
}

void Vst3PlugView::OfferRunLoop() {
    // While the editor is attached and on the screen, the host's notices may go out from its frame's
    // run loop; a hidden one leaves the host's thread asleep (the message thread takes them then).
    mOwner.SetEditorRunLoop(mAttached && mTimerOn ? mRunLoop : nullptr);
}

tresult Vst3PlugView::removed() {
    // A second removed, or one before attached, returns kResultFalse without touching the editor.
    if (!mAttached) return kResultFalse;
    // The run loop's callbacks and the wrapper's use of it end, and mAttached clears, before
    // CloseEditor, so later callbacks and key events find no editor.
    Unregister();
    mOwner.SetEditorRunLoop(nullptr);
    mAttached = false;
    mPlug.CloseEditor();
    return kResultOk;
}

tresult Vst3PlugView::onWheel(float) {
    return kResultFalse;
}

tresult Vst3PlugView::Key(bool down, char16 key, int16 keyCode, int16 modifiers) {
    IEditorView* editor = mAttached ? mPlug.GetEditor() : nullptr;
    if (!editor) return kResultFalse;
    IKeyPress press;
    // Only printable ASCII (32 to 126) becomes text: key 97 gives "a", while key 13 leaves the
    // text empty and only keyCode goes on as vk.
    if (key >= 32 && key < 127) press.utf8.assign(1, static_cast<char>(key));
    press.vk = keyCode;
    press.shift = (modifiers & kShiftKey) != 0;
    press.ctrl = (modifiers & kControlKey) != 0;
    press.alt = (modifiers & kAlternateKey) != 0;
    // kResultTrue tells the host the editor used the key; kResultFalse leaves it to the host.
    const bool used = down ? editor->OnKeyDownFromHost(press) : editor->OnKeyUpFromHost(press);
    return used ? kResultTrue : kResultFalse;
}

tresult Vst3PlugView::onKeyDown(char16 key, int16 keyCode, int16 modifiers) {
    return Key(true, key, keyCode, modifiers);
}

tresult Vst3PlugView::onKeyUp(char16 key, int16 keyCode, int16 modifiers) {
    return Key(false, key, keyCode, modifiers);
}

tresult Vst3PlugView::getSize(ViewRect* size) {
    if (size == nullptr) return kInvalidArgument;
    int w = 0, h = 0;
    if (IEditorView* editor = mPlug.GetEditor()) editor->GetWindowSize(w, h);
    // With no editor or no size yet, the opening size is scaled by the content scale and rounded:
    // 400 x 300 at 1.5 reports 600 x 450.
    if (w <= 0 || h <= 0) {
        mPlug.GetEditorOpeningSize(w, h);
        w = static_cast<int>(std::lround(w * mContentScale));
        h = static_cast<int>(std::lround(h * mContentScale));
    }
    *size = ViewRect{0, 0, w, h};
    return kResultOk;
}

tresult Vst3PlugView::onSize(ViewRect* newSize) {
    if (newSize == nullptr) return kInvalidArgument;
    IEditorView* editor = mAttached ? mPlug.GetEditor() : nullptr;
    // During RequestResize's own resizeView the host's echo is ignored; otherwise the host's size
    // is constrained before the editor follows it.
    if (editor && !mInHostResize) {
        int w = newSize->getWidth(), h = newSize->getHeight();
        editor->ConstrainWindowSize(w, h);
        editor->OnHostResize(w, h);
    }
    return kResultOk;
}

tresult Vst3PlugView::onFocus(TBool) {
    return kResultOk;
}

tresult Vst3PlugView::setFrame(IPlugFrame* frame) {
    // Passing the same frame again changes nothing and keeps the references as they are.
    if (frame == mFrame) return kResultOk;
    // Handlers leave the old run loop before it is released.
    if (mAttached) Unregister();
    if (mRunLoop) mRunLoop->release();
    mRunLoop = nullptr;
    // The new frame gets its reference before the old one is released.
    if (frame) frame->addRef();
    if (mFrame) mFrame->release();
    mFrame = frame;
    if (mFrame) {
        void* loop = nullptr;
        // The view holds the reference queryInterface gives and releases it on the next frame
        // change; a frame without a run loop leaves mRunLoop null, and the editor then gets no
        // callbacks from the host.
        if (mFrame->queryInterface(iid::IRunLoop.data(), &loop) == kResultOk && loop)
            mRunLoop = static_cast<Linux::IRunLoop*>(loop);
    }
    // An attached editor moves its handlers to the new loop, and the wrapper is offered the new
    // loop, or null when the frame was cleared.
    if (mAttached) {
        if (IEditorView* editor = mPlug.GetEditor()) Register(*editor);
        OfferRunLoop();
    }
    return kResultOk;
}

tresult Vst3PlugView::canResize() {
    return kResultTrue;
}

tresult Vst3PlugView::checkSizeConstraint(ViewRect* rect) {
    if (rect == nullptr) return kInvalidArgument;
    int w = rect->getWidth(), h = rect->getHeight();
    if (IEditorView* editor = mPlug.GetEditor()) {
        editor->ConstrainWindowSize(w, h);
    } else {
        // Without an editor the plug-in's limits apply; max(min, max) keeps clamp's upper bound
        // from falling below its lower one, so min 300 with max 0 forces 300.
        w = std::clamp(w, mPlug.GetMinWidth(), std::max(mPlug.GetMinWidth(), mPlug.GetMaxWidth()));
        h = std::clamp(h, mPlug.GetMinHeight(), std::max(mPlug.GetMinHeight(), mPlug.GetMaxHeight()));
    }
    // Left and top stay put; only right and bottom move to give the constrained size, and the
    // answer is always kResultTrue.
    rect->right = rect->left + w;
    rect->bottom = rect->top + h;
    return kResultTrue;
}

tresult Vst3PlugView::setContentScaleFactor(float factor) {
    // NaN, infinity, zero and negatives are refused; a valid factor is kept even while detached,
    // for attached and getSize to use.
    if (!std::isfinite(factor) || factor <= 0.f) return kInvalidArgument;
    mContentScale = factor;
    // The open editor takes it at once and asks the host for its new size.
    if (IEditorView* editor = mAttached ? mPlug.GetEditor() : nullptr) editor->SetHostContentScale(factor);
    return kResultOk;
}

bool Vst3PlugView::RequestResize(int width, int height) {
    if (!mFrame || width <= 0 || height <= 0) return false;
    ViewRect r{0, 0, width, height};
    // The host answers with onSize for the size the editor already has.
    mInHostResize = true;
    const bool ok = mFrame->resizeView(this, &r) == kResultOk;
    mInHostResize = false;
    return ok;
}

} // namespace iplug::vst3
