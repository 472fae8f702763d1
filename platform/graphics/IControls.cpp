/*
 * Implements the concrete controls: a bitmap button and switch, a corner resizer, a label, knob
 * and slider bases, a panel, and the framework's own text entry and popup menu. The button and
 * switch draw the frame chosen by their value. The knob and slider accumulate pointer drags into a
 * normalized value. The text entry and popup menu collect input and hand it back to the graphics
 * through SetControlValueAfterTextEdit and SetControlValueAfterPopupMenu. Each handler ends in
 * SetDirty: triggered where the user changed a value, so the parameter and action follow, and
 * untriggered where only a redraw is needed.
 */
#include "platform/graphics/IControls.h"

#include "platform/graphics/IGraphics.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

// ---- IBButtonControl -----------------------------------------------------------------------------

IBButtonControl::IBButtonControl(float x, float y, const IBitmap& bitmap, IActionFunction action)
    : IBButtonControl(BitmapRect(x, y, bitmap), bitmap, std::move(action)) {}

IBButtonControl::IBButtonControl(const IRECT& bounds, const IBitmap& bitmap, IActionFunction action)
    : IControl(bounds, kNoParameter, std::move(action)), IBitmapBase(bitmap) {
    // Double clicks count as single clicks, so each quick press fires.
    SetMouseDblAsSingleClick(true);
}

void IBButtonControl::Draw(IGraphics& g) {
    g.DrawBitmapFrame(mBitmap, FrameRect(mBitmap, mRECT), FrameForValue(mBitmap, GetValue()), &mBlend);
}

// A press sets 1 and triggers the action. The release only redraws, so the action runs once per
// click.
void IBButtonControl::OnMouseDown(float, float, const IMouseMod&) {
    SetValue(1.0);
    SetDirty(true);
}

void IBButtonControl::OnMouseUp(float, float, const IMouseMod&) {
    SetValue(0.0);
    SetDirty(false);
}

void IBButtonControl::OnRescale() {
    if (GetUI()) RescaleBitmap(*GetUI());
}

// ---- IBSwitchControl -----------------------------------------------------------------------------

IBSwitchControl::IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx)
    : IBSwitchControl(BitmapRect(x, y, bitmap), bitmap, paramIdx) {}

IBSwitchControl::IBSwitchControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx)
    : IControl(bounds, paramIdx), IBitmapBase(bitmap) {
    SetMouseDblAsSingleClick(true);
}

void IBSwitchControl::Draw(IGraphics& g) {
    g.DrawBitmapFrame(mBitmap, FrameRect(mBitmap, mRECT), FrameForValue(mBitmap, GetValue()), &mBlend);
}

// Each click advances the value by 1/(N-1) and wraps past 1 to 0. With N = 3 the sequence is 0,
// 0.5, 1.0, then 1.5, which wraps to 0.
void IBSwitchControl::OnMouseDown(float, float, const IMouseMod&) {
    mMouseDown = true;
    const int n = mBitmap.N();
    double v = GetValue() + (n >= 2 ? 1.0 / (n - 1) : 1.0);
    // The 1.001 limit absorbs rounding in the repeated additions, so a sum landing slightly above
    // 1.0 still shows the last frame.
    if (v > 1.001) v = 0.0;
    SetValue(v);
    SetDirty(true);
}

void IBSwitchControl::OnMouseUp(float, float, const IMouseMod&) {
    // The release only redraws; the value was already sent on the press.
    mMouseDown = false;
    SetDirty(false);
}

void IBSwitchControl::OnRescale() {
    if (GetUI()) RescaleBitmap(*GetUI());
}

// ---- ICornerResizerControl -----------------------------------------------------------------------

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color,
                                             const IColor& mouseOverColor, const IColor& dragColor)
    : IControl(IRECT(graphicsBounds.R - size, graphicsBounds.B - size, graphicsBounds.R, graphicsBounds.B)),
      mSize(size), mColor(color), mMouseOverColor(mouseOverColor), mDragColor(dragColor) {}

void ICornerResizerControl::Draw(IGraphics& g) {
    // The drag colour wins while resizing is in progress; otherwise the hover colour applies.
    const IColor& c = g.GetResizingInProgress() ? mDragColor : (mMouseIsOver ? mMouseOverColor : mColor);
    g.FillTriangle(c, mRECT.L, mRECT.B, mRECT.R, mRECT.T, mRECT.R, mRECT.B, &mBlend);
}

void ICornerResizerControl::OnMouseDown(float, float, const IMouseMod&) {
    if (GetUI()) GetUI()->SetResizingInProgress(true);
}

// This empty override stops a double click from opening the value prompt.
void ICornerResizerControl::OnMouseDblClick(float, float, const IMouseMod&) {}

// This keeps the square pinned to the editor's bottom-right corner at its fixed size.
void ICornerResizerControl::OnRescale() {
    if (!GetUI()) return;
    const float w = static_cast<float>(GetUI()->Width()), h = static_cast<float>(GetUI()->Height());
    SetTargetAndDrawRECTs({w - mSize, h - mSize, w, h});
}

// ---- ITextControl --------------------------------------------------------------------------------

ITextControl::ITextControl(const IRECT& bounds, const std::string& str, const IText& text,
                           const IColor& bgColor, bool setBoundsBasedOnStr)
    : IControl(bounds), mStr(str), mBGColor(bgColor), mSetBoundsBasedOnStr(setBoundsBasedOnStr) {
    mText = text;
    SetIgnoreMouse(true);
}

void ITextControl::Draw(IGraphics& g) {
    // A transparent background skips the fill.
    if (!(mBGColor == COLOR_TRANSPARENT)) g.FillRect(mBGColor, mRECT, &mBlend);
    if (!mStr.empty()) g.DrawText(mText, mStr, mRECT, &mBlend);
}

void ITextControl::SetStr(const std::string& str) {
    // An unchanged string causes no re-measure and no redraw.
    if (str == mStr) return;
    mStr = str;
    if (mSetBoundsBasedOnStr) SetBoundsBasedOnStr();
    SetDirty(false);
}

// Without a graphics the bounds stay as they are. Otherwise MeasureText adjusts r from the current
// rectangle, and both rectangles take the result.
void ITextControl::SetBoundsBasedOnStr() {
    if (!GetUI()) return;
    IRECT r = mRECT;
    GetUI()->MeasureText(mText, mStr, r);
    mRECT = mTargetRECT = r;
}

// ---- IKnobControlBase ----------------------------------------------------------------------------

IKnobControlBase::IKnobControlBase(const IRECT& bounds, int paramIdx, EDirection direction, double gearing)
    : IControl(bounds, paramIdx), mDirection(direction), mGearing(gearing) {}

void IKnobControlBase::OnMouseDown(float x, float y, const IMouseMod& mod) {
    mMouseDown = true;
    // The drag accumulates in mMouseDragValue, starting from the current value. The base handler
    // still runs, so a right click can prompt.
    mMouseDragValue = GetValue();
    if (mHideCursorOnDrag && GetUI()) GetUI()->HideMouseCursor(true, true);
    IControl::OnMouseDown(x, y, mod);
}

void IKnobControlBase::OnMouseUp(float, float, const IMouseMod&) {
    mMouseDown = false;
    if (mHideCursorOnDrag && GetUI()) GetUI()->HideMouseCursor(false);
    SetDirty(false);
}

void IKnobControlBase::OnMouseDrag(float, float, float dx, float dy, const IMouseMod& mod) {
    const double gearing = mod.C ? mGearing * 10.0 : mGearing;
    const IRECT b = GetKnobDragBounds();
    if (mDirection == EDirection::Vertical)
        mMouseDragValue += dy / static_cast<double>(b.T - b.B) / gearing;
    else
        mMouseDragValue += dx / static_cast<double>(b.R - b.L) / gearing;
    // Clamping the accumulator makes a reversed drag respond at once, instead of first unwinding
    // an overshoot.
    mMouseDragValue = std::clamp(mMouseDragValue, 0.0, 1.0);
    SetValue(mMouseDragValue);
    SetDirty(true);
}

void IKnobControlBase::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
    const double step = mod.C ? 0.001 : 0.01;
    // The sum is not clamped here; SetDirty limits it to 0..1.
    SetValue(GetValue() + d * step);
    SetDirty(true);
}

// ---- ISliderControlBase --------------------------------------------------------------------------

ISliderControlBase::ISliderControlBase(const IRECT& bounds, int paramIdx, EDirection direction,
                                       double gearing, float handleSize)
    : IControl(bounds, paramIdx), mDirection(direction), mTrackBounds(bounds), mHandleSize(handleSize),
      mGearing(gearing) {}

void ISliderControlBase::OnMouseDown(float x, float y, const IMouseMod& mod) {
    mMouseDown = true;
    if (mHideCursorOnDrag && GetUI()) GetUI()->HideMouseCursor(true, true);
    mMouseDragValue = GetValue();
    IControl::OnMouseDown(x, y, mod);
}

void ISliderControlBase::OnMouseUp(float, float, const IMouseMod&) {
    mMouseDown = false;
    if (mHideCursorOnDrag && GetUI()) GetUI()->HideMouseCursor(false);
    SetDirty(false);
}

void ISliderControlBase::OnMouseDrag(float, float, float dx, float dy, const IMouseMod& mod) {
    // Shift or control gives fine movement. On a vertical track of height 200, dy = -20 adds 0.1.
    const double gearing = (mod.S || mod.C) ? mGearing * 10.0 : mGearing;
    if (mDirection == EDirection::Vertical)
        mMouseDragValue += -dy / static_cast<double>(mTrackBounds.H()) / gearing;
    else
        mMouseDragValue += dx / static_cast<double>(mTrackBounds.W()) / gearing;
    mMouseDragValue = std::clamp(mMouseDragValue, 0.0, 1.0);
    double v = mMouseDragValue;
    // Stepped parameters are truncated down to a multiple of the step in real units; with a step
    // of 0.5, 2.7 becomes 2.5. The accumulator keeps the unsnapped value, so small moves add up.
    if (const IParam* p = GetParam(); p && p->GetStepped() && p->GetStep() > 0) {
        double r = p->FromNormalized(v);
        r -= std::fmod(r, p->GetStep());
        v = p->ToNormalized(r);
    }
    SetValue(v);
    SetDirty(true);
}

void ISliderControlBase::OnResize() {
    // The track follows the new bounds.
    mTrackBounds = mRECT;
    SetDirty(false);
}

void ISliderControlBase::SnapToMouse(float x, float y, EDirection direction, const IRECT& bounds, int valIdx,
                                     double minClip, double maxClip) {
    // The point is clamped into the bounds, and a vertical position is measured from the bottom.
    // With T = 0 and a height of 100, y = 25 gives 0.75, which is then limited to
    // minClip..maxClip.
    const float cx = std::clamp(x, bounds.L, bounds.R), cy = std::clamp(y, bounds.T, bounds.B);
    double v = direction == EDirection::Vertical ? 1.0 - (cy - bounds.T) / static_cast<double>(bounds.H())
                                                 : (cx - bounds.L) / static_cast<double>(bounds.W());
    v = std::clamp(v, minClip, maxClip);
    if (valIdx > kNoValIdx)
        SetValue(v, valIdx);
    else
        for (int i = 0; i < NVals(); ++i) SetValue(v, i);
    // kNoValIdx sets every slot and sends them all.
    SetDirty(true, valIdx);
}

// ---- IPanelControl -------------------------------------------------------------------------------

IPanelControl::IPanelControl(const IRECT& bounds, const IColor& color, bool drawFrame)
    : IControl(bounds), mColor(color), mDrawFrame(drawFrame) {
    SetIgnoreMouse(true);
}

void IPanelControl::Draw(IGraphics& g) {
    g.FillRect(mColor, mRECT, &mBlend);
    if (mDrawFrame) g.DrawRect(COLOR_BLACK, mRECT, &mBlend);
}

// ---- ITextEntryControl ---------------------------------------------------------------------------

ITextEntryControl::ITextEntryControl() : IControl(IRECT()) {
    // The entry stays hidden until Open shows it.
    Hide(true);
}

void ITextEntryControl::Open(const IText& text, const IRECT& bounds, const std::string& str) {
    mText = text;
    mEdit = str;
    // This also clears the hover state and runs OnResize before the entry is shown.
    SetTargetAndDrawRECTs(bounds);
    Hide(false);
}

void ITextEntryControl::Draw(IGraphics& g) {
    g.FillRect(mText.mTextEntryBGColor, mRECT);
    g.DrawRect(mText.mTextEntryFGColor, mRECT);
    // The bar after the text acts as the caret at the end.
    g.DrawText(mText.WithFGColor(mText.mTextEntryFGColor), mEdit + "|", mRECT);
}

// Clicks inside the entry are swallowed.
void ITextEntryControl::OnMouseDown(float, float, const IMouseMod&) {}

bool ITextEntryControl::OnKey(int key) {
    IGraphics* g = GetUI();
    if (!g) return false;
    // Enter commits and Escape cancels through the graphics. Backspace drops the last character,
    // and printable ASCII 32..126 is appended. Any other key returns false and leaves the text
    // unchanged.
    if (key == 13) {
        g->SetControlValueAfterTextEdit(mEdit);
    } else if (key == 27) {
        g->CancelTextEntry();
    } else if (key == 8) {
        if (!mEdit.empty()) mEdit.pop_back();
    } else if (key >= 32 && key < 127) {
        mEdit.push_back(static_cast<char>(key));
    } else {
        return false;
    }
    SetDirty(false);
    return true;
}

// ---- IPopupMenuControl ---------------------------------------------------------------------------

IPopupMenuControl::IPopupMenuControl(const IText& text, const IRECT& bounds) : IControl(bounds) {
    mText = text;
    // The menu stays hidden until Open shows it.
    Hide(true);
}

IRECT IPopupMenuControl::ItemRect(int i) const {
    // Rows stack downward from the top at kRowHeight each.
    return {mRECT.L, mRECT.T + i * kRowHeight, mRECT.R, mRECT.T + (i + 1) * kRowHeight};
}

void IPopupMenuControl::Open(IPopupMenu& menu, const IRECT& anchor) {
    mShown = &menu;
    mAnchor = anchor;
    // The width is at least 120 and grows to the widest item plus 30. That leaves room for the
    // 16-pixel check column on the left and the arrow column on the right.
    float w = 120.f;
    if (GetUI())
        for (int i = 0; i < menu.NItems(); ++i) {
            IRECT r;
            w = std::max(w, GetUI()->MeasureText(mText, menu.GetItem(i)->GetText(), r) + 30.f);
        }
    // An empty menu still gets one row of height.
    const float h = std::max(1, menu.NItems()) * kRowHeight;
    // The list opens below the anchor and moves left to fit the editor's width. It flips above the
    // anchor, but not past the top, when it would overflow the bottom. For example, in an editor
    // 300 high with the anchor's bottom at 280 and h = 60, t becomes max(0, anchor.T - 60).
    float l = anchor.L, t = anchor.B;
    if (GetUI()) {
        l = std::min(l, static_cast<float>(GetUI()->Width()) - w);
        if (t + h > GetUI()->Height()) t = std::max(0.f, anchor.T - h);
    }
    // The control covers the whole editor so that a click anywhere reaches it; the list is drawn at
    // the menu's own rectangle.
    mTargetRECT =
        GetUI() ? IRECT(0, 0, static_cast<float>(GetUI()->Width()), static_cast<float>(GetUI()->Height()))
                : IRECT(l, t, l + w, t + h);
    mRECT = {l, t, l + w, t + h};
    Hide(false);
}

void IPopupMenuControl::Close() {
    mShown = nullptr;
    Hide(true);
}

void IPopupMenuControl::Draw(IGraphics& g) {
    // Nothing is drawn when no menu is shown.
    if (!mShown) return;
    g.FillRect(IColor(255, 40, 44, 48), mRECT);
    g.DrawRect(IColor(255, 90, 96, 102), mRECT);
    for (int i = 0; i < mShown->NItems(); ++i) {
        const IPopupMenu::Item* item = mShown->GetItem(i);
        const IRECT r = ItemRect(i);
        if (item->GetIsSeparator()) {
            g.DrawLine(IColor(255, 90, 96, 102), r.L + 4, r.MH(), r.R - 4, r.MH());
            continue;
        }
        IText t = mText;
        t.mAlign = EAlign::Near;
        t.mFGColor = item->GetEnabled() ? IColor(255, 220, 224, 228) : IColor(255, 110, 114, 118);
        if (item->GetChecked()) g.DrawText(t, "*", {r.L + 4, r.T, r.L + 16, r.B});
        g.DrawText(t, item->GetText(), {r.L + 16, r.T, r.R - 14, r.B});
        if (item->GetSubmenu()) g.DrawText(t, ">", {r.R - 12, r.T, r.R, r.B});
    }
}

void IPopupMenuControl::OnMouseDown(float x, float y, const IMouseMod&) {
    IGraphics* g = GetUI();
    if (!mShown || !g) return;
    // A click outside the list closes the menu and reports null, which means it was dismissed.
    if (!mRECT.Contains(x, y)) {
        Close();
        g->SetControlValueAfterPopupMenu(nullptr);
        return;
    }
    // The row comes from the y offset; a null item is ignored.
    const int i = static_cast<int>((y - mRECT.T) / kRowHeight);
    IPopupMenu::Item* item = mShown->GetItem(i);
    // Separators, disabled items and titles ignore the click, and the menu stays open.
    if (!item || item->GetIsSeparator() || !item->GetEnabled() || item->GetIsTitle()) return;
    // A submenu replaces the shown list at the same anchor, and a later choice is reported on the
    // submenu.
    if (IPopupMenu* sub = item->GetSubmenu()) {
        Open(*sub, mAnchor);
        return;
    }
    // The menu is saved before Close clears mShown.
    IPopupMenu* chosen = mShown;
    chosen->SetChosenItemIdx(i);
    Close();
    g->SetControlValueAfterPopupMenu(chosen);
}

} // namespace iplug::igraphics
