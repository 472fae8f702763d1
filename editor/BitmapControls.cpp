/*
 * Implements the editor's bitmap-based iPlug2 controls: frame-drawn bitmaps and meters, buttons
 * that report clicks, drags and wheel steps, switches, an update button, a corner resizer,
 * invisible click areas, a panel and a text control. Controls that act rather than change a
 * parameter go through SendEditorMessage, which calls the delegate's OnParamChange with the
 * message id as index and kUI as source, so the handler tells them apart by id. Many controls copy
 * the mouse modifiers into mMods on press and reset them on release, so a handler run during the
 * press can read them. Drag buttons also leave their step in mStepValue and mWheel.
 */
#include "editor/BitmapControls.h"

#include <algorithm>

namespace velqar::editor {

void SendEditorMessage(const IControl& control, int msgId) {
    // An id of -1 sends nothing; any other id, including other negatives, goes to the delegate.
    if (msgId == -1) return;
    // A control with no delegate sends nothing.
    if (iplug::IEditorDelegate* d = control.GetDelegate()) d->OnParamChange(msgId, iplug::kUI, -1);
}

void SetControlTooltip(IControl* control, const std::string& text) {
    // A null control is ignored, so callers can pass the result of a lookup unchecked.
    if (control) control->SetTooltip(text);
}

// ---- IBBitmapControlQV, meters --------------------------------------------------------------------

IBBitmapControlQV::IBBitmapControlQV(int x, int y, const IBitmap& bitmap)
    : IBBitmapControlQV(BitmapRect(static_cast<float>(x), static_cast<float>(y), bitmap), bitmap) {}

IBBitmapControlQV::IBBitmapControlQV(const IRECT& bounds, const IBitmap& bitmap)
    : IControl(bounds), IBitmapBase(bitmap) {}

void IBBitmapControlQV::Draw(IGraphics& g) {
    // The frame shown follows the control's value through FrameForValue.
    g.DrawBitmapFrame(mBitmap, FrameRect(mBitmap, mRECT), FrameForValue(mBitmap, GetValue()), &mBlend);
}

IBMeterControlQV::IBMeterControlQV(int x, int y, const IBitmap& bitmap, bool fromTop)
    : IBBitmapControlQV(x, y, bitmap), mFromTop(fromTop) {}

void IBMeterControlQV::Draw(IGraphics& g) {
    const IRECT f = FrameRect(mBitmap, mRECT);
    const double v = std::clamp(GetValue(), 0.0, 1.0);
    const double h = f.H();
    // Bottom-up meter: draws the lower v share of the bitmap, offsetting the source rows by the
    // same amount so the image stays in place. For example, with h = 100 and v = 0.25 the offset
    // is 75, so rows 75 to 100 land at f.T + 75. At v = 0 nothing is drawn.
    if (!mFromTop) {
        if (v > 0) {
            const double offset = (1.0 - v) * h;
            g.DrawBitmap(mBitmap, IRECT(f.L, static_cast<float>(f.T + offset), f.R, f.B), 0,
                         static_cast<int>(offset), &mBlend);
        }
    } else if (v < 1) {
        g.DrawBitmap(mBitmap, IRECT(f.L, f.T, f.R, static_cast<float>(f.B - v * h)), 0, 0, &mBlend);
    }
}

IBMeterControlLineQV::IBMeterControlLineQV(int x, int y, const IBitmap& bitmap, const IColor& lineColor)
    : IBBitmapControlQV(x, y, bitmap), mLineColor(lineColor) {}

void IBMeterControlLineQV::Draw(IGraphics& g) {
    const IRECT f = FrameRect(mBitmap, mRECT);
    const double v = std::clamp(GetValue(), 0.0, 1.0);
    // The line rises as v grows. For example, with f.T = 10, height 50 and v = 0.4, y = 10 + 0.6 ×
    // 50 = 40.
    const float y = static_cast<float>(f.T + (1.0 - v) * f.H());
    g.DrawLine(mLineColor, f.L, y, f.R, y, nullptr, 2.f);
}

// ---- IBClickButtonControlQV ----------------------------------------------------------------------------

IBClickButtonControlQV::IBClickButtonControlQV(int x, int y, int msgId, const IBitmap& bitmap, bool holdValue,
                                               bool hoverHighlight)
    : HoverControl(static_cast<float>(x), static_cast<float>(y), bitmap), mMsgId(msgId),
      mHoldValue(holdValue), mHoverHighlight(hoverHighlight) {
    // A quick second click is handled as another press rather than a double click.
    SetMouseDblAsSingleClick(true);
}

void IBClickButtonControlQV::OnMouseDown(float, float, const IMouseMod& mod) {
    mMods = mod;
    // The message goes out first, so that its handler sees this press's modifiers.
    SendEditorMessage(*this, mMsgId);
    // With mHoldValue set, the pressed frame stays up until release.
    if (mHoldValue) SetValue(1.0);
    SetDirty(true);
}

void IBClickButtonControlQV::OnMouseUp(float, float, const IMouseMod&) {
    // Modifiers are cleared so that later reads do not see this press's keys.
    mMods = IMouseMod();
    if (mHoldValue) SetValue(0.0);
    SetDirty(true);
}

void IBClickButtonControlQV::Draw(IGraphics& g) {
    const IRECT f = FrameRect(mBitmap, mRECT);
    // The hover highlight is filled first so the bitmap frame is drawn over it.
    if (mHoverHighlight && mHover) g.FillRoundRect(kHoverHighlight, f, 2.f);
    g.DrawBitmapFrame(mBitmap, f, FrameForValue(mBitmap, GetValue()), &mBlend);
}

// ---- IBDragButtonControlQV -----------------------------------------------------------------------------

IBDragButtonControlQV::IBDragButtonControlQV(int x, int y, int msgId, const IBitmap& bitmap)
    : IBButtonControl(static_cast<float>(x), static_cast<float>(y), bitmap), mMsgId(msgId) {
    SetMouseDblAsSingleClick(true);
}

// A press only shows the pressed frame; messages go out on drag or wheel.
void IBDragButtonControlQV::OnMouseDown(float, float, const IMouseMod& mod) {
    mMods = mod;
    SetValue(1.0);
    SetDirty(true);
}

void IBDragButtonControlQV::OnMouseDrag(float, float, float, float dy, const IMouseMod& mod) {
    mWheel = false;
    mMods = mod;
    // The vertical drag delta of this event is the step the handler reads, with mWheel false to
    // mark it as a drag.
    mStepValue = dy;
    SendEditorMessage(*this, mMsgId);
}

void IBDragButtonControlQV::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
    mWheel = true;
    mMods = mod;
    // The wheel delta is the step, with mWheel true to mark it as a wheel step.
    mStepValue = d;
    SendEditorMessage(*this, mMsgId);
}

void IBDragButtonControlQV::OnMouseUp(float, float, const IMouseMod&) {
    mMods = IMouseMod();
    SetValue(0.0);
    SetDirty(true);
    // mWheel is cleared here and on mouse-out so that no stale wheel flag outlives the gesture.
    mWheel = false;
}

void IBDragButtonControlQV::OnMouseOut() {
    IControl::OnMouseOut();
    mWheel = false;
}

// ---- switches
// ----------------------------------------------------------------------------------------------

IBPushControlQV::IBPushControlQV(int x, int y, int paramIdx, const IBitmap& bitmap)
    : IBSwitchControl(static_cast<float>(x), static_cast<float>(y), bitmap, paramIdx) {}

// The base switch handling is not called: the value is 1 while held and 0 on release instead of
// stepping through the frames.
void IBPushControlQV::OnMouseDown(float, float, const IMouseMod& mod) {
    mMods = mod;
    mMouseDown = true;
    SetValue(1.0);
    SetDirty(true);
}

void IBPushControlQV::OnMouseUp(float, float, const IMouseMod&) {
    mMouseDown = false;
    mMods = IMouseMod();
    SetValue(0.0);
    SetDirty(true);
}

IBSwitchControlQV::IBSwitchControlQV(int x, int y, int paramIdx, const IBitmap& bitmap, bool visible,
                                     bool hoverHighlight)
    : HoverControl(static_cast<float>(x), static_cast<float>(y), bitmap, paramIdx), mVisible(visible),
      mHoverHighlight(hoverHighlight) {}

void IBSwitchControlQV::OnMouseDown(float x, float y, const IMouseMod& mod) {
    mMods = mod;
    // Modifiers are stored before the base switch handling runs.
    IBSwitchControl::OnMouseDown(x, y, mod);
}

void IBSwitchControlQV::OnMouseUp(float x, float y, const IMouseMod& mod) {
    mMods = IMouseMod();
    IBSwitchControl::OnMouseUp(x, y, mod);
}

void IBSwitchControlQV::Draw(IGraphics& g) {
    // A switch built as not visible draws nothing but keeps its other behaviour.
    if (!mVisible) return;
    const IRECT f = FrameRect(mBitmap, mRECT);
    if (mHoverHighlight && mHover) g.FillRoundRect(kHoverHighlight, f, 2.f);
    g.DrawBitmapFrame(mBitmap, f, FrameForValue(mBitmap, GetValue()), &mBlend);
}

IBSwitchControlTextOVQV::IBSwitchControlTextOVQV(const IRECT& bounds, const IBitmap& bitmap, int paramIdx,
                                                 const std::string& label, const IColor& onColor,
                                                 const IColor& offColor, const IText& text)
    : IBSwitchControl(bounds, bitmap, paramIdx), mLabel(label), mOnColor(onColor), mOffColor(offColor) {
    mText = text;
}

void IBSwitchControlTextOVQV::Draw(IGraphics& g) {
    IBSwitchControl::Draw(g);
    // Rounds the value to the nearest frame, and any frame other than 0 takes the on colour. For
    // example, with 3 frames and value 0.5, 0.5 × 2 + 0.5 = 1.5 gives frame 1, so the label is
    // on-coloured.
    const int frameIndex = static_cast<int>(GetValue() * (mBitmap.N() - 1) + 0.5);
    IColor c = frameIndex != 0 ? mOnColor : mOffColor;
    // A disabled switch draws its label at half alpha.
    if (IsDisabled()) c.A /= 2;
    g.DrawText(mText.WithFGColor(c), mLabel, mRECT);
}

// ---- IBUpdateControlQV -----------------------------------------------------------------------------------

IBUpdateControlQV::IBUpdateControlQV(int x, int y, const IBitmap& bitmap, int msgId)
    : HoverControl(BitmapRect(static_cast<float>(x), static_cast<float>(y), bitmap)), IBitmapBase(bitmap),
      mMsgId(msgId) {
    SetTooltip("Click to check for updates");
}

void IBUpdateControlQV::OnMouseDown(float, float, const IMouseMod&) {
    SendEditorMessage(*this, mMsgId);
}

void IBUpdateControlQV::Draw(IGraphics& g) {
    // Frame 2 is drawn while hovered and frame 1 otherwise; the value plays no part.
    g.DrawBitmapFrame(mBitmap, FrameRect(mBitmap, mRECT), mHover ? 2 : 1, &mBlend);
}

// ---- IBCornerResizerControlQV --------------------------------------------------------------------------

IBCornerResizerControlQV::IBCornerResizerControlQV(const IRECT& bounds, float cornerSize,
                                                   const IRECT& windowBounds, const IColor& color,
                                                   const IColor& mouseOverColor, const IColor& dragColor,
                                                   const IBitmap& bitmap, int resizeMode, int msgSizeEnd,
                                                   int msgSizeDblClick, int msgScaleEnd, int msgScaleDblClick,
                                                   float drawOffsetX, float drawOffsetY)
    : ICornerResizerControl(windowBounds, cornerSize, color, mouseOverColor, dragColor), IBitmapBase(bitmap),
      mMsgSizeEnd(msgSizeEnd), mMsgSizeDblClick(msgSizeDblClick), mMsgScaleEnd(msgScaleEnd),
      mMsgScaleDblClick(msgScaleDblClick), mResizeMode(resizeMode), mDrawOffsetX(drawOffsetX),
      mDrawOffsetY(drawOffsetY) {
    // Replaces the rectangle set up by the base constructor with the given bounds, both for
    // drawing and for hit testing.
    mRECT = mTargetRECT = bounds;
}

EUIResizerMode IBCornerResizerControlQV::ChooseMode(const IMouseMod& mod) const {
    if (mResizeMode == kAlwaysSize) return EUIResizerMode::Size;
    if (mResizeMode == kAlwaysScale) return EUIResizerMode::Scale;
    // Any other mode lets the Ctrl modifier choose scaling over resizing.
    return mod.C ? EUIResizerMode::Scale : EUIResizerMode::Size;
}

void IBCornerResizerControlQV::OnMouseDown(float, float, const IMouseMod& mod) {
    IGraphics* g = GetUI();
    if (!g) return;
    // The mode is set at the press so the drag that follows resizes or scales as chosen.
    g->SetResizerMode(ChooseMode(mod));
    g->SetResizingInProgress(true);
}

void IBCornerResizerControlQV::OnMouseDblClick(float, float, const IMouseMod& mod) {
    IGraphics* g = GetUI();
    if (!g) return;
    const EUIResizerMode mode = ChooseMode(mod);
    g->SetResizerMode(mode);
    // A negative resize mode still sets the mode but sends no double-click message.
    if (mResizeMode < 0) return;
    SendEditorMessage(*this, mode == EUIResizerMode::Size ? mMsgSizeDblClick : mMsgScaleDblClick);
}

void IBCornerResizerControlQV::OnRescale() {
    IGraphics* g = GetUI();
    if (!g || mResizeMode < 0) return;
    // After a rescale, reports the end of a size change or a scale change according to the mode
    // then in effect.
    SendEditorMessage(*this, g->GetResizerMode() == EUIResizerMode::Size ? mMsgSizeEnd : mMsgScaleEnd);
}

void IBCornerResizerControlQV::OnResize() {
    IGraphics* g = GetUI();
    if (!g) return;
    const float w = static_cast<float>(g->Width()), h = static_cast<float>(g->Height());
    const float s = static_cast<float>(mBitmap.FW());
    // Pins a square of the bitmap's frame width to the bottom-right corner. For example, 800 × 600
    // with FW 16 gives (784, 584, 800, 600).
    mRECT = mTargetRECT = IRECT(w - s, h - s, w, h);
    SetDirty(false);
}

void IBCornerResizerControlQV::Draw(IGraphics& g) {
    const bool lit = mMouseIsOver || g.GetResizingInProgress();
    // The lit frame 2 shows while hovered or during any resize.
    g.DrawBitmapFrame(mBitmap, mRECT.GetTranslated(mDrawOffsetX, mDrawOffsetY), lit ? 2 : 1, &mBlend);
}

// ---- invisible click areas
// ---------------------------------------------------------------------------------

IVClickControlHiddenQV::IVClickControlHiddenQV(const IRECT& bounds, int msgId)
    : IControl(bounds), mMsgId(msgId) {}

void IVClickControlHiddenQV::OnMouseDown(float, float, const IMouseMod& mod) {
    mMods = mod;
    // Negative ids are skipped here, unlike SendEditorMessage, which skips only -1.
    if (mMsgId >= 0) SendEditorMessage(*this, mMsgId);
}

void IVClickControlHiddenQV::OnMouseUp(float, float, const IMouseMod&) {
    mMods = IMouseMod();
}

IVClickControlHiddenMenuQV::IVClickControlHiddenMenuQV(const IRECT& bounds, int pressMsgId, int item1,
                                                       int msg1, int item2, int msg2, int item3, int msg3,
                                                       std::unique_ptr<IPopupMenu> menu)
    : IControl(bounds), mPressMsgId(pressMsgId), mMsgIds{msg1, msg2, msg3},
      mMenu(std::move(menu)), mItems{item1, item2, item3} {}

// A press only sends mPressMsgId.
void IVClickControlHiddenMenuQV::OnMouseDown(float, float, const IMouseMod&) {
    SendEditorMessage(*this, mPressMsgId);
}

void IVClickControlHiddenMenuQV::OnPopupMenuSelection(IPopupMenu* menu, int) {
    // Selections from any menu other than the one this control owns are ignored.
    if (!menu || menu != mMenu.get()) return;
    const int chosen = menu->GetChosenItemIdx();
    // The first matching item wins, and a choice that matches none sends nothing. For example,
    // with items {2, 5, 7}, choosing 5 sends msg2.
    for (int i = 0; i < 3; ++i)
        if (chosen == mItems[i]) {
            SendEditorMessage(*this, mMsgIds[i]);
            return;
        }
}

// ---- panel and text ---------------------------------------------------------------------------------------

IVPanelControlQV::IVPanelControlQV(const IRECT& bounds, const IPattern& fill, bool drawFrame,
                                   float cornerRadius, const IColor& frameColor, float frameThickness)
    : IControl(bounds), mPattern(fill), mDrawFrame(drawFrame), mCornerRadius(cornerRadius),
      mFrameThickness(frameThickness), mFrameColor(frameColor) {
    // The panel receives mouse events rather than ignoring them.
    SetIgnoreMouse(false);
}

void IVPanelControlQV::Draw(IGraphics& g) {
    // Without path support the panel falls back to a flat fill in the pattern's first stop colour,
    // which skips the round corners.
    if (g.HasPathSupport()) {
        g.PathClear();
        if (mCornerRadius > 0)
            g.PathRoundRect(mRECT, mCornerRadius);
        else
            g.PathRect(mRECT);
        g.PathFill(mPattern);
    } else {
        g.FillRect(mPattern.GetStop0Color(), mRECT);
    }
    // The frame is drawn after the fill so it stays on top.
    if (mDrawFrame) {
        if (mCornerRadius > 0)
            g.DrawRoundRect(mFrameColor, mRECT, mCornerRadius, nullptr, mFrameThickness);
        else
            g.DrawRect(mFrameColor, mRECT, nullptr, mFrameThickness);
    }
}

IVTextControlQV::IVTextControlQV(const IRECT& bounds, const IText& text, const std::string& str,
                                 bool ignoreMouse, const IColor& bgColor)
    : ITextControl(bounds, str, text, bgColor) {
    SetIgnoreMouse(ignoreMouse);
}

void IVTextControlQV::SetStr(const std::string& str) {
    // An unchanged string skips both the bounds recompute and the redraw.
    if (str == mStr) return;
    mStr = str;
    if (mSetBoundsBasedOnStr) SetBoundsBasedOnStr();
    SetDirty(true);
}

} // namespace velqar::editor
