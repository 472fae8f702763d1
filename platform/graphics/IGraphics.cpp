/*
 * Runs an editor's controls: it attaches them, routes pointer, key and host events to the right
 * one, keeps the window size and scale, and draws either everything or only the changed areas. A
 * press captures a control in mMouseCapture and opens a gesture on its parameters, and the release
 * closes it; drags go to the captured control unless a corner resize is in progress. Popup menus
 * and text entry record the calling control, then show an overlay control or, when a script is
 * set, take the script's answer, and hand the result back to the caller. Draw records each
 * rectangle in mDrawnRects, and DrawDirty compares against that record to find what to repaint.
 */
#include "platform/graphics/IGraphics.h"

#include "platform/graphics/IControls.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
// stb_image's thread-local variables take the initial-exec model, as the framework's own do: a module
// loaded with dlopen holds no variable in dynamic thread-local storage.
#define STBI_NO_THREAD_LOCALS
#define STBI_THREAD_LOCAL __attribute__((tls_model("initial-exec"))) thread_local
#include <stb_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace iplug::igraphics {

namespace {
// Resource names are matched in upper case; toupper gets each byte as unsigned char, so bytes
// above 127 are valid arguments.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// "bandframe.png" at scale 2 -> "BANDFRAME@2X.PNG".
std::string ScaledResourceName(std::string_view name, int scale) {
    std::string up = Upper(name);
    if (scale <= 1) return up;
    const auto dot = up.rfind('.');
    std::string marker(1, '@');
    marker += std::to_string(scale);
    marker += 'X';
    return dot == std::string::npos ? up + marker : up.substr(0, dot) + marker + up.substr(dot);
}

std::shared_ptr<const BitmapData> DecodePng(std::span<const unsigned char> bytes) {
    // stb_image takes the length as an int, so empty buffers and buffers larger than INT32_MAX
    // return null before decoding.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
    int w = 0, h = 0, comp = 0;
    // The last argument asks for four channels whatever the file holds, so the loop below always
    // steps four bytes per pixel.
    unsigned char* px = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp, 4);
    if (!px) return nullptr;
    auto data = std::make_shared<BitmapData>();
    data->width = w;
    data->height = h;
    data->pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < data->pixels.size(); ++i) {
        const unsigned char* p = px + 4 * i;
        const uint32_t a = p[3];
        // Colour is premultiplied by alpha with rounding: red 255 at alpha 128 gives (255 * 128 +
        // 127) / 255 = 128. Pixels are packed as alpha, red, green, blue from the top byte down.
        const uint32_t r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, b = (p[2] * a + 127) / 255;
        data->pixels[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    stbi_image_free(px);
    return data;
}
} // namespace

// The desktop services stay in place until SetPlatformServices replaces them.
IGraphics::IGraphics(IEditorDelegate& delegate, int width, int height, float scale, int fps)
    : mDelegate(delegate), mWidth(width), mHeight(height), mDrawScale(scale), mFPS(fps),
      mServices(std::make_unique<DesktopPlatformServices>()) {}

IGraphics::~IGraphics() = default;

// ---- size and scale ---------------------------------------------------------------------------------

void IGraphics::SetScaleConstraints(float lo, float hi) {
    // Storing the smaller value as the minimum lets Resize clamp even when the bounds are passed
    // in reverse.
    mMinScale = std::min(lo, hi);
    mMaxScale = std::max(lo, hi);
}

void IGraphics::SetSizeConstraints(int minW, int maxW, int minH, int maxH) {
    mMinW = minW, mMaxW = maxW, mMinH = minH, mMaxH = maxH;
}

void IGraphics::Resize(int width, int height, float scale) {
    // The upper bound is raised to the minimum when the maximum is below it, as std::clamp
    // requires lo <= hi; a minimum of 400 with a maximum of 0 pins every width to 400.
    width = std::clamp(width, mMinW, std::max(mMinW, mMaxW));
    height = std::clamp(height, mMinH, std::max(mMinH, mMaxH));
    scale = std::clamp(scale, mMinScale, mMaxScale);
    // A resize to the current size and scale does nothing, so that handlers that store the size
    // cannot start another resize.
    if (width == mWidth && height == mHeight && scale == mDrawScale) return;
    mWidth = width;
    mHeight = height;
    mDrawScale = scale;
    mDrawnRects.clear(); // the next DrawDirty draws everything
    OnSizeChanged();
    // The resizer hears of the change only now that the new size and scale are stored.
    if (mCornerResizer) {
        mCornerResizer->OnRescale();
        mCornerResizer->OnResize();
    }
    // Every control and overlay is told of the new scale before the host and the layout hear of
    // the size.
    for (auto& c : mControls) c->OnRescale();
    if (mPopupControl) mPopupControl->OnRescale();
    if (mTextEntry) mTextEntry->OnRescale();
    // The host is asked for the window in device pixels, the logical size times GetTotalScale.
    // ResizeFromHost turns this off while it applies a size the host already chose.
    if (mAskHostOnResize)
        mDelegate.EditorResizeFromUI(static_cast<int>(std::lround(width * GetTotalScale())),
                                     static_cast<int>(std::lround(height * GetTotalScale())));
    if (mLayoutOnResize) mDelegate.RelayoutEditor();
    SetAllControlsDirty();
}

// ---- controls --------------------------------------------------------------------------------------

void IGraphics::PrepareControl(IControl& control, int tag, const std::string& group) {
    // The control is attached before OnAttached runs, so that handler already sees its graphics,
    // delegate, tag and group.
    control.SetAttachment(this, &mDelegate, tag, group);
    control.OnAttached();
}

IControl* IGraphics::AttachControl(std::unique_ptr<IControl> control, int tag, const std::string& group) {
    if (!control) return nullptr;
    PrepareControl(*control, tag, group);
    mControls.push_back(std::move(control));
    return mControls.back().get();
}

IControl* IGraphics::GetControl(int idx) const {
    // Out-of-range indices, including -1, give null.
    return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)].get() : nullptr;
}

IControl* IGraphics::GetControlWithTag(int tag) const {
    // Controls without a tag are never looked up, and with duplicate tags the first one attached
    // wins.
    if (tag == kNoTag) return nullptr;
    for (const auto& c : mControls)
        if (c->GetTag() == tag) return c.get();
    return nullptr;
}

int IGraphics::GetControlIdx(const IControl* control) const {
    for (int i = 0; i < NControls(); ++i)
        if (mControls[static_cast<size_t>(i)].get() == control) return i;
    return -1;
}

void IGraphics::RemoveAllControls() {
    // Pointers into the controls are cleared before the controls are destroyed. The emptied
    // rectangle list makes the next DrawDirty draw everything.
    mMouseCapture = mMouseOver = mInPopupMenu = mInTextEntry = nullptr;
    mInteractionIdx = -1;
    mDrawnRects.clear();
    mControls.clear();
    mCornerResizer.reset();
    mTextEntry.reset();
    mPopupControl.reset();
}

void IGraphics::SetAllControlsDirty() {
    for (auto& c : mControls) c->SetDirty(false);
    if (mCornerResizer) mCornerResizer->SetDirty(false);
}

void IGraphics::AttachCornerResizer(std::unique_ptr<ICornerResizerControl> control, EUIResizerMode mode,
                                    bool layoutOnResize) {
    if (!control) return;
    mResizerMode = mode;
    mLayoutOnResize = layoutOnResize;
    mCornerResizer = std::move(control);
    PrepareControl(*mCornerResizer, kNoTag, "");
    // Attaching tells the resizer of the current scale; its rectangle stays as built until a resize.
    mCornerResizer->OnRescale();
}

void IGraphics::AttachTextEntryControl() {
    mTextEntry = std::make_unique<ITextEntryControl>();
    PrepareControl(*mTextEntry, kNoTag, "");
}

void IGraphics::AttachPopupMenuControl(const IText& text, const IRECT& bounds) {
    mPopupControl = std::make_unique<IPopupMenuControl>(text, bounds);
    PrepareControl(*mPopupControl, kNoTag, "");
}

void IGraphics::SetResizingInProgress(bool on) {
    mResizingInProgress = on;
    if (mCornerResizer) mCornerResizer->SetDirty(false);
}

// ---- pointer -----------------------------------------------------------------------------------------

IControl* IGraphics::GetMouseControl(float x, float y) const {
    // Overlays come first (text entry, popup, resizer), then the controls from the last attached
    // backward, which is the topmost as drawn. Only ordinary controls are skipped for ignoring the
    // pointer or being disabled.
    if (mTextEntry && !mTextEntry->IsHidden() && mTextEntry->IsHit(x, y)) return mTextEntry.get();
    if (mPopupControl && !mPopupControl->IsHidden() && mPopupControl->IsHit(x, y)) return mPopupControl.get();
    if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->IsHit(x, y))
        return mCornerResizer.get();
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
        IControl* c = it->get();
        if (c->IsHidden() || c->GetIgnoreMouse() || c->IsDisabled()) continue;
        if (c->IsHit(x, y)) return c;
    }
    return nullptr;
}

void IGraphics::BeginGesture(IControl& control) {
    for (int v = 0; v < control.NVals(); ++v)
        if (control.GetParamIdx(v) > kNoParameter)
            mDelegate.BeginInformHostOfParamChangeFromUI(control.GetParamIdx(v));
}

void IGraphics::EndGesture(IControl& control) {
    for (int v = 0; v < control.NVals(); ++v)
        if (control.GetParamIdx(v) > kNoParameter)
            mDelegate.EndInformHostOfParamChangeFromUI(control.GetParamIdx(v));
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod) {
    // A click outside an open text entry ends it, as Enter would.
    if (mInTextEntry && mTextEntry && !mTextEntry->IsHit(x, y))
        SetControlValueAfterTextEdit(mTextEntry->GetEditText());
    IControl* c = GetMouseControl(x, y);
    if (!c) return;
    // The capture holds even after the pointer leaves the control, so the drag and the release
    // reach the same control.
    mMouseCapture = c;
    mInteractionIdx = GetControlIdx(c);
    if (c == mCornerResizer.get()) {
        // The resize start is stored in device pixels (logical position times the draw scale),
        // together with the scale at the press; OnDragResize measures against these values.
        mResizeStartX = x * mDrawScale;
        mResizeStartY = y * mDrawScale;
        mResizeStartScale = mDrawScale;
    }
    // The host hears that the gesture began before OnMouseDown can change a value.
    BeginGesture(*c);
    c->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod) {
    IControl* c = mMouseCapture;
    // A resize ends at any release, even when no control is captured.
    if (mResizingInProgress) SetResizingInProgress(false);
    if (!c) return;
    c->OnMouseUp(x, y, mod);
    // The gesture ends after OnMouseUp, so a value set on release still belongs to it.
    EndGesture(*c);
    mMouseCapture = nullptr;
    mInteractionIdx = -1;
}

void IGraphics::OnDragResize(float x, float y) {
    if (mResizerMode == EUIResizerMode::Scale) {
        // The pointer's distance from the editor's top-left corner, in device pixels, scales the editor.
        const float px = x * mDrawScale, py = y * mDrawScale;
        // The larger of the two growth ratios scales the editor. A press at (200, 100) device
        // pixels and a drag to (300, 120) give f = max(1.5, 1.2) = 1.5, so scale 1 becomes 1.5.
        // The max with 1 keeps a press at the edge from dividing by zero.
        const float f = std::max(px / std::max(1.f, mResizeStartX), py / std::max(1.f, mResizeStartY));
        Resize(mWidth, mHeight, mResizeStartScale * f);
    } else {
        // In the other mode the pointer position in logical units becomes the new width and
        // height, and the scale stays the same.
        Resize(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), mDrawScale);
    }
}

void IGraphics::OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) {
    if (mResizingInProgress) {
        OnDragResize(x, y);
        return;
    }
    // Without a capture a drag does nothing.
    if (mMouseCapture) mMouseCapture->OnMouseDrag(x, y, dx, dy, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
    IControl* c = GetMouseControl(x, y);
    if (!c) return;
    // Such a control gets an ordinary press instead, with everything OnMouseDown does, including
    // ending an open text entry.
    if (c->GetMouseDblAsSingleClick()) {
        OnMouseDown(x, y, mod);
        return;
    }
    // The control holds the pointer until the release, as after a press; the release ends the gesture
    // on its parameters, so it begins here as it does at a press.
    mMouseCapture = c;
    mInteractionIdx = GetControlIdx(c);
    BeginGesture(*c);
    c->OnMouseDblClick(x, y, mod);
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d) {
    // The wheel goes to the control under the pointer, not the captured one, and opens no gesture.
    if (IControl* c = GetMouseControl(x, y)) c->OnMouseWheel(x, y, mod, d);
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod) {
    if (!mEnableMouseOver) return;
    IControl* c = GetMouseControl(x, y);
    // The previous control hears OnMouseOut before the new one is tracked; moves within one
    // control only repeat OnMouseOver.
    if (c != mMouseOver) {
        if (mMouseOver) mMouseOver->OnMouseOut();
        mMouseOver = c;
    }
    if (c) c->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut() {
    if (mMouseOver) mMouseOver->OnMouseOut();
    mMouseOver = nullptr;
}

bool IGraphics::OnKeyDown(int key) {
    // Keys are consumed only while a text entry is open.
    return mInTextEntry && mTextEntry ? mTextEntry->OnKey(key) : false;
}

bool IGraphics::OnKeyDownFromHost(const IKeyPress& key) {
    if (!mInTextEntry || !mTextEntry) return false;
    // The hosts' virtual key codes (the same numbers in both plug-in interfaces).
    constexpr int kVKeyBack = 1, kVKeyReturn = 4, kVKeyEscape = 6, kVKeyEnter = 19;
    switch (key.vk) {
    case kVKeyBack:
        // Host keys become ASCII codes for the text entry: 8 for backspace, 13 for both Return and
        // Enter, 27 for escape.
        return OnKeyDown(8);
    case kVKeyReturn:
    case kVKeyEnter:
        return OnKeyDown(13);
    case kVKeyEscape:
        return OnKeyDown(27);
    default:
        break;
    }
    bool used = false;
    // Only printable ASCII bytes are passed on, so multibyte UTF-8 characters are dropped.
    // OnKeyDown is called before the || so every byte is delivered even after one has been used.
    for (char c : key.utf8)
        if (static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127)
            used = OnKeyDown(c) || used;
    return used;
}

bool IGraphics::OnKeyUpFromHost(const IKeyPress&) {
    // Key releases are swallowed while a text entry is open.
    return mInTextEntry != nullptr;
}

std::string IGraphics::GetShownTooltip() const {
    // Nothing is shown when tooltips are off, when nothing is hovered or when the hovered control
    // is hidden.
    if (!mEnableTooltips || !mMouseOver || mMouseOver->IsHidden()) return {};
    return mMouseOver->GetTooltip();
}

void IGraphics::HideMouseCursor(bool hide, bool lock) {
    mCursorHidden = hide;
    mServices->HideMouseCursor(hide, lock);
    // Both the services object and the platform layer are told, and mCursorHidden records the
    // state for ReleaseMouseCapture.
    PlatformHideCursor(hide, lock);
}

void IGraphics::ReleaseMouseCapture() {
    mMouseCapture = nullptr;
    mInteractionIdx = -1;
    // A cursor hidden during a drag is shown again when the capture is dropped.
    if (mCursorHidden) HideMouseCursor(false);
    mServices->ReleaseMouseCapture();
}

void IGraphics::SetScreenScale(float scale) {
    if (!std::isfinite(scale) || scale <= 0.f) return;
    // Non-finite, zero and negative scales are ignored, others are limited to 0.25..8, and an
    // unchanged value does nothing.
    scale = std::clamp(scale, 0.25f, 8.f);
    if (scale == mScreenScale) return;
    mScreenScale = scale;
    mDrawnRects.clear();
    OnSizeChanged();
    // Unlike Resize, this always asks the host for the new device-pixel size.
    mDelegate.EditorResizeFromUI(static_cast<int>(std::lround(mWidth * GetTotalScale())),
                                 static_cast<int>(std::lround(mHeight * GetTotalScale())));
    SetAllControlsDirty();
}

void IGraphics::ResizeFromHost(int pixelWidth, int pixelHeight) {
    // Host sizes are in device pixels, and dividing by the total scale gives logical units; 1200 x
    // 900 at 1.5 gives 800 x 600 before the size constraints apply.
    const float scale = GetTotalScale() > 0.f ? GetTotalScale() : 1.f;
    const int width = std::clamp(static_cast<int>(std::lround(pixelWidth / scale)), mMinW, std::max(mMinW, mMaxW));
    const int height = std::clamp(static_cast<int>(std::lround(pixelHeight / scale)), mMinH, std::max(mMinH, mMaxH));
    if (width == mWidth && height == mHeight) return;
    // The plug-in hears of its new size before the layout runs for it.
    mDelegate.OnEditorResizedByHost(width, height);
    // The host already chose this size, so Resize must not ask for it again; the flag is restored
    // afterwards.
    mAskHostOnResize = false;
    Resize(width, height, mDrawScale);
    mAskHostOnResize = true;
}

// ---- menus and text entry ------------------------------------------------------------------------------

void IGraphics::CreatePopupMenu(IControl& caller, IPopupMenu& menu, const IRECT& bounds, int valIdx) {
    mInPopupMenu = &caller;
    mPopupValIdx = valIdx;
    // The chosen item is reset so that a menu shown before reports no earlier choice.
    menu.SetChosenItemIdx(-1);
    if (mScript) {
        // A scripted run records the title and item texts joined by '|' and takes the answer from
        // the script without showing anything. An answer other than a choice, or a path that is
        // not found, counts as a dismissal.
        std::string shown = menu.GetTitle();
        for (int i = 0; i < menu.NItems(); ++i) shown += "|" + menu.GetItem(i)->GetText();
        mScript->menusShown.push_back(shown);
        const IUIScript::Answer a = mScript->Next();
        IPopupMenu* chosen = nullptr;
        if (a.kind == IUIScript::Answer::kChoose) {
            int index = -1;
            chosen = menu.FindByPath(a.path, index);
            if (chosen) chosen->SetChosenItemIdx(index);
        }
        SetControlValueAfterPopupMenu(chosen);
        return;
    }
    // Without a popup control the menu is treated as dismissed at once.
    if (mPopupControl)
        mPopupControl->Open(menu, bounds);
    else
        SetControlValueAfterPopupMenu(nullptr);
}

void IGraphics::SetControlValueAfterPopupMenu(IPopupMenu* chosenMenu) {
    IControl* caller = mInPopupMenu;
    // The caller is cleared before any callback runs, so a callback can open another menu without
    // this method undoing it.
    mInPopupMenu = nullptr;
    if (!caller) return;
    // The chosen item's function runs before the caller sees the selection, and a dismissal passes
    // null.
    if (chosenMenu && chosenMenu->GetFunction()) chosenMenu->ExecFunction();
    caller->OnPopupMenuSelection(chosenMenu, mPopupValIdx);
}

void IGraphics::CreateTextEntry(IControl& caller, const IText& text, const IRECT& bounds,
                                const std::string& str, int valIdx) {
    mInTextEntry = &caller;
    mTextEntryValIdx = valIdx;
    // The request is kept in mLastTextEntry exactly as it was made.
    mLastTextEntry = {text, bounds, str, valIdx};
    if (mScript) {
        mScript->textEntriesShown.push_back(str);
        const IUIScript::Answer a = mScript->Next();
        // A scripted answer of typed text is applied as if it had been entered; any other answer
        // cancels.
        if (a.kind == IUIScript::Answer::kType)
            SetControlValueAfterTextEdit(a.text);
        else
            CancelTextEntry();
        return;
    }
    if (mTextEntry)
        mTextEntry->Open(text, bounds, str);
    else
        CancelTextEntry();
}

void IGraphics::CancelTextEntry() {
    mInTextEntry = nullptr;
    if (mTextEntry) mTextEntry->Close();
}

void IGraphics::SetControlValueAfterTextEdit(const std::string& str) {
    IControl* caller = mInTextEntry;
    // The caller and value index are copied first because CancelTextEntry clears mInTextEntry.
    const int valIdx = mTextEntryValIdx;
    CancelTextEntry();
    if (!caller) return;
    // A control with no parameter at this index gets the raw text through OnTextEntryCompletion
    // instead.
    if (const IParam* p = caller->GetParam(valIdx)) {
        // A text that is neither one of the parameter's display texts nor a finite number changes nothing.
        double plain = 0.0;
        // The parameter's display texts are tried first. Otherwise strtod must read at least one
        // character and give a finite value, so 'abc' or 'inf' leave the value unchanged.
        if (!p->MapDisplayText(str, plain)) {
            char* end = nullptr;
            const double v = std::strtod(str.c_str(), &end);
            if (end == str.c_str() || !std::isfinite(v)) return;
            plain = p->StringToValue(str);
        }
        // The plain value is normalised before the control takes it as user input.
        caller->SetValueFromUserInput(p->ToNormalized(plain), valIdx);
    } else
        caller->OnTextEntryCompletion(str, valIdx);
}

// ---- values and messages from the plug-in
// ------------------------------------------------------------------

void IGraphics::SetParameterValueFromDelegate(int paramIdx, double normalizedValue) {
    // Every value of every control bound to the parameter is updated, so one control can be set
    // more than once.
    for (auto& c : mControls)
        for (int v = 0; v < c->NVals(); ++v)
            if (c->GetParamIdx(v) == paramIdx) c->SetValueFromDelegate(normalizedValue, v);
}

void IGraphics::SendControlValueFromDelegate(int ctrlTag, double normalizedValue) {
    if (IControl* c = GetControlWithTag(ctrlTag)) c->SetValueFromDelegate(normalizedValue);
}

void IGraphics::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data) {
    if (IControl* c = GetControlWithTag(ctrlTag)) c->OnMsgFromDelegate(msgTag, dataSize, data);
}

void IGraphics::UpdatePeers(IControl* caller, int valIdx) {
    const int paramIdx = caller->GetParamIdx(valIdx);
    // Values not bound to a parameter have no peers.
    if (paramIdx <= kNoParameter) return;
    const double value = caller->GetValue(valIdx);
    for (auto& c : mControls) {
        // The caller is skipped because it already holds the value.
        if (c.get() == caller) continue;
        for (int v = 0; v < c->NVals(); ++v)
            if (c->GetParamIdx(v) == paramIdx) c->SetValueFromDelegate(value, v);
    }
}

// ---- idle and drawing
// -----------------------------------------------------------------------------------------

void IGraphics::OnIdleTick() {
    // The delegate runs first, then the optional idle hook, then the services.
    mDelegate.OnIdleTick();
    if (mIdleHook) mIdleHook();
    mServices->OnIdle();
}

bool IGraphics::IsDirty() const {
    for (const auto& c : mControls)
        if (c->IsDirty()) return true;
    return mCornerResizer && mCornerResizer->IsDirty();
}

void IGraphics::DrawOne(IControl& control, int index) {
    if (!control.IsHidden()) {
        BeginControl(control, index);
        control.Draw(*this);
        EndControl();
    }
    // A hidden control is marked clean too, so it does not keep the editor dirty.
    control.SetClean();
}

void IGraphics::Draw() {
    BeginFrame();
    for (int i = 0; i < NControls(); ++i) DrawOne(*mControls[static_cast<size_t>(i)], i);
    // Overlays are drawn last, over the controls, with index -1.
    if (mCornerResizer) DrawOne(*mCornerResizer, -1);
    if (mPopupControl) DrawOne(*mPopupControl, -1);
    if (mTextEntry) DrawOne(*mTextEntry, -1);
    EndFrame();
    mDrawnRects.clear();
    // The rectangles are stored in DrawOrder's order, with an empty one for a missing or hidden
    // entry, so DrawDirty can compare against them.
    for (IControl* c : DrawOrder()) mDrawnRects.push_back(c && !c->IsHidden() ? c->GetRECT() : IRECT{});
}

std::vector<IControl*> IGraphics::DrawOrder() const {
    std::vector<IControl*> order;
    // Three slots for the resizer, popup and text entry follow the controls whether those overlays
    // exist or not, so the list length changes only with the number of controls.
    order.reserve(mControls.size() + 3);
    for (const auto& c : mControls) order.push_back(c.get());
    order.push_back(mCornerResizer.get());
    order.push_back(mPopupControl.get());
    order.push_back(mTextEntry.get());
    return order;
}

std::vector<IRECT> IGraphics::DrawDirty() {
    const std::vector<IControl*> order = DrawOrder();
    // A length mismatch forces a full draw, reported as the whole window. This includes the empty
    // list left by Resize, SetScreenScale or RemoveAllControls.
    if (mDrawnRects.size() != order.size()) {
        // The controls changed since the last drawing: everything is drawn.
        Draw();
        return {IRECT{0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)}};
    }
    std::vector<IRECT> areas;
    auto add = [&areas](const IRECT& r) {
        if (r.Empty() || r.W() <= 0.f || r.H() <= 0.f) return;
        // Overlapping areas are merged, so that nothing is drawn twice in one frame.
        IRECT u = r;
        for (bool merged = true; merged;) {
            merged = false;
            // After a merge the scan starts again, because the grown area can now touch areas
            // already checked. With A and C apart and B bridging them, adding B absorbs A, then
            // the new scan absorbs C.
            for (auto it = areas.begin(); it != areas.end(); ++it) {
                if (it->Intersects(u)) {
                    u = u.Union(*it);
                    areas.erase(it);
                    merged = true;
                    break;
                }
            }
        }
        areas.push_back(u);
    };
    for (size_t i = 0; i < order.size(); ++i) {
        IControl* c = order[i];
        const IRECT now = c && !c->IsHidden() ? c->GetRECT() : IRECT{};
        const bool moved = !(now.L == mDrawnRects[i].L && now.T == mDrawnRects[i].T && now.R == mDrawnRects[i].R &&
                             now.B == mDrawnRects[i].B);
        // Both the old and the new rectangle are repainted, so a control that moved or was hidden
        // leaves nothing behind.
        if ((c && c->IsDirty()) || moved) {
            add(mDrawnRects[i]);
            add(now);
        }
        mDrawnRects[i] = now;
    }
    const IRECT whole{0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)};
    for (IRECT& area : areas) {
        // Each area is clipped to the window before drawing.
        area = IRECT{std::max(area.L, whole.L), std::max(area.T, whole.T), std::min(area.R, whole.R),
                     std::min(area.B, whole.B)};
        if (area.W() <= 0.f || area.H() <= 0.f) continue;
        BeginRegion(area);
        for (size_t i = 0; i < order.size(); ++i) {
            IControl* c = order[i];
            // Every visible control touching the area is drawn, dirty or not, so controls that
            // overlap are redrawn in their usual order.
            if (c && !c->IsHidden() && c->GetRECT().Intersects(area)) {
                // Overlays sit past the controls in the order and draw with index -1, as in Draw.
                BeginControl(*c, i < mControls.size() ? static_cast<int>(i) : -1);
                c->Draw(*this);
                EndControl();
            }
        }
        EndRegion();
    }
    for (IControl* c : order)
        if (c) c->SetClean();
    // Areas clipped to nothing were skipped above but are removed only here, so the caller
    // receives just the areas that were drawn.
    std::erase_if(areas, [](const IRECT& r) { return r.W() <= 0.f || r.H() <= 0.f; });
    return areas;
}

bool IGraphics::DrawIfDirty() {
    // Any dirty control or a dirty resizer triggers a full Draw, not a partial one.
    if (!IsDirty()) return false;
    Draw();
    return true;
}

void IGraphics::DrawVerticalLine(const IColor& c, const IRECT& r, float fraction, const IBlend* blend,
                                 float thickness) {
    // The fraction is measured from the left edge and limited to 0..1.
    const float x = r.L + std::clamp(fraction, 0.f, 1.f) * r.W();
    DrawLine(c, x, r.T, x, r.B, blend, thickness);
}

void IGraphics::DrawHorizontalLine(const IColor& c, const IRECT& r, float fraction, const IBlend* blend,
                                   float thickness) {
    // Here the fraction runs upward from the bottom, so 0.25 in a rectangle from y 0 to 100 draws
    // at y 75.
    const float y = r.B - std::clamp(fraction, 0.f, 1.f) * r.H();
    DrawLine(c, r.L, y, r.R, y, blend, thickness);
}

void IGraphics::PathCircle(float cx, float cy, float r) {
    // The path starts at the circle's top point, then draws the full arc.
    PathMoveTo(cx, cy - r);
    PathArc(cx, cy, r, 0.f, 360.f);
    PathClose();
}

void IGraphics::LayerPixelSize(const IRECT& r, int& width, int& height) const {
    const double s = GetTotalScale();
    // The size is logical size times the total scale, rounded up and at least 1; 10.2 wide at
    // scale 2 gives 21 pixels.
    width = std::max(1, static_cast<int>(std::ceil(r.W() * s)));
    height = std::max(1, static_cast<int>(std::ceil(r.H() * s)));
}

bool IGraphics::CheckLayer(const ILayerPtr& layer, const IRECT& r) const {
    // A layer is reused only if it is valid, has the same logical bounds and has the pixel size
    // those bounds need at the current scale, so a scale change invalidates it.
    if (!layer || !layer->IsValid() || !(layer->Bounds() == r)) return false;
    int w = 0, h = 0;
    LayerPixelSize(r, w, h);
    return layer->PixelW() == w && layer->PixelH() == h;
}

// ---- resources
// ----------------------------------------------------------------------------------------------

IBitmap IGraphics::LoadBitmap(const std::string& name, int nStates, bool framesAreHorizontal) {
    const int scale = 2; // every picture is carried once, at double resolution
    // The cache key is the upper-case scaled name, so 'knob.png' and 'KNOB.png' share one entry.
    const std::string resName = ScaledResourceName(name, scale);
    std::shared_ptr<const BitmapData> data;
    if (auto it = mBitmapCache.find(resName); it != mBitmapCache.end()) {
        data = it->second;
    } else if (mResources) {
        data = DecodePng(mResources(resName));
        // Only successful decodes are cached, so a missing or undecodable resource is looked up
        // again on every call.
        if (data) mBitmapCache.emplace(resName, data);
    }
    if (!data) return {};
    // The bitmap keeps its unscaled name, so GetScaledBitmap can load it again.
    return IBitmap(data, nStates, framesAreHorizontal, scale, name);
}

IBitmap IGraphics::GetScaledBitmap(const IBitmap& src) {
    if (!src.IsValid()) return src;
    IBitmap b = LoadBitmap(src.GetName(), src.N(), src.GetFramesAreHorizontal());
    // When the reload fails, the source bitmap is returned unchanged.
    return b.IsValid() ? b : src;
}

bool IGraphics::LoadFont(const std::string& fontID, const std::string& fileName) {
    if (!mResources) return false;
    // Font files are looked up in upper case, as bitmaps are, and a font loaded under an existing
    // ID replaces the old one.
    std::shared_ptr<IFont> font = IFont::Load(mResources(Upper(fileName)));
    if (!font) return false;
    mFonts[fontID] = std::move(font);
    return true;
}

const IFont* IGraphics::GetFont(std::string_view fontID) const {
    auto it = mFonts.find(fontID);
    return it == mFonts.end() ? nullptr : it->second.get();
}

// ---- services
// -------------------------------------------------------------------------------------------------

void IGraphics::SetPlatformServices(std::unique_ptr<IPlatformServices> services) {
    // A null argument leaves the current services in place, so mServices is never emptied here.
    if (services) mServices = std::move(services);
}

bool IGraphics::OpenURL(const std::string& url, const char* msgWindowTitle, const char* confirmMsg,
                        const char* errMsg) {
    // When a confirmation text is given, anything but Yes returns false without opening the URL.
    if (confirmMsg && ShowMessageBox(confirmMsg, msgWindowTitle ? msgWindowTitle : "", EMsgBoxType::kYesNo) !=
                          EMsgBoxResult::kYes)
        return false;
    const bool ok = mServices->OpenURL(url);
    if (!ok && errMsg) ShowMessageBox(errMsg, msgWindowTitle ? msgWindowTitle : "", EMsgBoxType::kOK);
    return ok;
}

EMsgBoxResult IGraphics::ShowMessageBox(const std::string& text, const std::string& caption,
                                        EMsgBoxType type) {
    if (mScript) {
        mScript->messageBoxesShown.emplace_back(caption, text);
        const IUIScript::Answer a = mScript->Next();
        if (a.kind == IUIScript::Answer::kMessageBox) return static_cast<EMsgBoxResult>(a.result);
        // A script answer other than a message-box result picks Yes for Yes/No questions and OK
        // for the rest.
        return type == EMsgBoxType::kYesNo || type == EMsgBoxType::kYesNoCancel ? EMsgBoxResult::kYes
                                                                                : EMsgBoxResult::kOK;
    }
    return mServices->ShowMessageBox(text, caption, type);
}

void IGraphics::PromptForFile(std::string& fileName, std::string& path, EFileAction action,
                              const std::string& ext) {
    if (mScript) {
        mScript->filePromptsShown.push_back({action == EFileAction::Save ? "save" : "open", path, ext, fileName});
        const IUIScript::Answer a = mScript->Next();
        // A script answer other than a file leaves the file name empty, and path stays as it was
        // passed.
        fileName = a.kind == IUIScript::Answer::kFile ? a.text : std::string();
        return;
    }
    mServices->PromptForFile(fileName, path, action, ext);
}

// ---- drawing helpers
// ---------------------------------------------------------------------------------------------

void IGraphics::DrawBitmapFrame(const IBitmap& bitmap, const IRECT& bounds, int frame, const IBlend* blend) {
    if (!bitmap.IsValid()) return;
    // Frames are numbered from 1 and clamped to 1..N, so frame 0 draws the first frame and frame 5
    // of a 3-frame bitmap draws the third.
    const int f = std::clamp(frame, 1, bitmap.N()) - 1;
    // The source offset steps by one frame width, or one frame height, along the strip.
    const int srcX = bitmap.GetFramesAreHorizontal() ? f * bitmap.FW() : 0;
    const int srcY = bitmap.GetFramesAreHorizontal() ? 0 : f * bitmap.FH();
    DrawBitmap(bitmap, bounds, srcX, srcY, blend);
}

void IGraphics::TextOrigin(const IText& text, const std::string& str, const IRECT& bounds, float& x,
                           float& baseline, float& width) const {
    const IFont* font = GetFont(text.Font());
    // Without the font, ascent and descent default to 0.8 and -0.2 of the size, and each code
    // point is half the size wide; 'abc' at size 10 measures 15.
    float ascent = text.mSize * 0.8f, descent = -text.mSize * 0.2f;
    width = 0.f;
    if (font) {
        font->VMetrics(text.mSize, ascent, descent);
        width = font->MeasureWidth(str, text.mSize);
    } else {
        width = 0.5f * text.mSize * static_cast<float>(DecodeUTF8(str).size());
    }
    switch (text.mAlign) {
    case EAlign::Near:
        x = bounds.L;
        break;
    case EAlign::Center:
        // Centre alignment puts the text's midpoint on the rectangle's midpoint.
        x = bounds.MW() - 0.5f * width;
        break;
    case EAlign::Far:
        x = bounds.R - width;
        break;
    }
    switch (text.mVAlign) {
    case EVAlign::Top:
        baseline = bounds.T + ascent;
        break;
    case EVAlign::Middle:
        // Middle alignment centres the span from descender to ascender; ascent 8, descent -2 and a
        // middle at y 50 give baseline 53.
        baseline = bounds.MH() + 0.5f * (ascent + descent);
        break;
    case EVAlign::Bottom:
        // Bottom alignment puts the descender on the bottom edge.
        baseline = bounds.B + descent;
        break;
    }
}

float IGraphics::MeasureText(const IText& text, const std::string& str, IRECT& bounds) const {
    float x = 0, baseline = 0, width = 0;
    TextOrigin(text, str, bounds, x, baseline, width);
    // The box height is the font size, not ascent minus descent.
    const float h = text.mSize;
    float top = bounds.T;
    switch (text.mVAlign) {
    case EVAlign::Top:
        top = bounds.T;
        break;
    case EVAlign::Middle:
        top = bounds.MH() - 0.5f * h;
        break;
    case EVAlign::Bottom:
        top = bounds.B - h;
        break;
    }
    // The method overwrites bounds with the text's box and also returns the width.
    bounds = {x, top, x + width, top + h};
    return width;
}

} // namespace iplug::igraphics
