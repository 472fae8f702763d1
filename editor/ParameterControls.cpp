/*
 * Implements the bitmap slider and the vector knob value boxes on the framework's slider and knob
 * bases. Both send wheel moves through WheelStepValue and reset to the default on an Alt press. At
 * a double click they remember the editor's interaction control, which is restored while the typed
 * value is applied. The slider places its handle on a track rectangle derived in OnResize and may
 * draw a read-out sized from a string of zeros. The knobs draw their value text, and the
 * colour-bar ones draw it over a bar.
 */
#include "editor/ParameterControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velqar::editor {

namespace {
double Round3(double v) {
    return std::floor(v * 1000.0 + 0.5) / 1000.0;
}

// A negative value index, or a control without a parameter, leaves the value unchanged. Otherwise
// the normalised default is set and SetDirty(true) runs the framework's value-change handling for
// that index.
void ResetToDefault(IControl& c, int valIdx) {
    if (valIdx < 0) return;
    if (const iplug::IParam* p = c.GetParam(valIdx)) {
        c.SetValue(p->GetDefaultNormalized(), valIdx);
        c.SetDirty(true, valIdx);
    }
}

// Runs the framework's handling of a typed value with the editor's interaction control set to the one
// remembered at the double click, and restores it afterwards.
template <class Fn> void WithInteraction(IControl& c, int remembered, Fn&& fn) {
    // Without a graphics context the handler simply runs; otherwise the swap of the index lasts
    // only for this one call.
    IGraphics* g = c.GetUI();
    if (!g) {
        fn();
        return;
    }
    const int saved = g->GetInteractionControlIdx();
    g->SetInteractionControlIdx(remembered);
    fn();
    g->SetInteractionControlIdx(saved);
}
} // namespace

// An unstepped parameter moves by d times 0.01 (0.1 with Ctrl) in normalised units, so 0.5 with d
// = -1 and Ctrl gives 0.4. A stepped one moves by exactly one step in real units, whatever the
// size of d: range 0..10, step 1 and value 0.3 give 3 + 1 = 4 and so 0.4.
double WheelStepValue(const iplug::IParam* p, double value, float d, bool ctrl) {
    double v = value + d * (ctrl ? 0.1 : 0.01);
    if (p && p->GetStepped() && p->GetStep() > 0 && p->GetRange() > 0 && d != 0) {
        const double range = p->GetRange(), min = p->GetMin();
        double r = value * range + min + (d > 0 ? p->GetStep() : -p->GetStep());
        r = Round3(std::clamp(r, min, p->GetMax()));
        v = (r - min) / range;
    }
    return v;
}

std::string DisplayTextWithUnit(const iplug::IParam& p, bool unit) {
    std::string s = p.GetDisplay();
    if (unit && !p.GetLabel().empty()) s += " " + p.GetLabel();
    return s;
}

// ---- IBSliderControlQV ------------------------------------------------------------------------------

IBSliderControlQV::IBSliderControlQV(float x, float y, int paramIdx, const IBitmap& handleBitmap,
                                     const IBitmap& trackBitmap, const IText& text, const IColor& readoutBG,
                                     int widthTemplateLength, int direction, double gearing, bool showOnHover,
                                     bool unit, int readoutPosition, bool readoutFollowsHandle,
                                     int textEntryPosition, bool textEntryFollowsHandle, bool alwaysShow,
                                     bool readoutBackground, bool displayRange, double displayLow,
                                     double displayHigh)
    : ISliderControlBase(BitmapRect(x, y, trackBitmap.IsValid() ? trackBitmap : handleBitmap), paramIdx,
                         direction == 1 ? EDirection::Horizontal : EDirection::Vertical, gearing,
                         static_cast<float>(direction == 1 ? handleBitmap.FW() : handleBitmap.FH())),
      IBitmapBase(handleBitmap), mTrackBitmap(trackBitmap), mBaseGearing(gearing), mUnit(unit),
      mShowOnHover(showOnHover), mAlwaysShow(alwaysShow), mReadoutBackground(readoutBackground),
      mReadoutBG(readoutBG), mWidthTemplate(static_cast<size_t>(std::max(0, widthTemplateLength)), '0'),
      mReadoutPosition(readoutPosition), mTextEntryPosition(textEntryPosition),
      mReadoutFollowsHandle(readoutFollowsHandle), mTextEntryFollowsHandle(textEntryFollowsHandle),
      mDisplayRange(displayRange), mDisplayLow(displayLow), mDisplayHigh(displayHigh) {
    mText = text;
    // A right press opens the value prompt.
    DisablePrompt(false);
    // Derives mTrackBounds at once, since GetHandleBounds, SnapToMouse and Draw read it before any
    // later resize.
    OnResize();
}

void IBSliderControlQV::OnResize() {
    // Without a track bitmap, the track is a strip along the slider, as thick as the handle's
    // frame and centred across it.
    if (mTrackBitmap.IsValid()) {
        mTrackBounds = FrameRect(mTrackBitmap, mRECT);
    } else if (mDirection == EDirection::Horizontal) {
        const float h = static_cast<float>(mBitmap.FH());
        mTrackBounds = {mRECT.L, mRECT.MH() - h / 2, mRECT.R, mRECT.MH() + h / 2};
    } else {
        const float w = static_cast<float>(mBitmap.FW());
        mTrackBounds = {mRECT.MW() - w / 2, mRECT.T, mRECT.MW() + w / 2, mRECT.B};
    }
    SetDirty(false);
}

IRECT IBSliderControlQV::GetHandleBounds(double x) const {
    // With a display range, the real value is clamped into that range and placed between its
    // bounds. Low 20, high 80 and value 50 give 0.5, and value 10 gives 0. A reversed range also
    // works. Equal bounds fall back to the normalised value.
    if (x < 0) {
        const iplug::IParam* p = GetParam();
        if (mDisplayRange && p && mDisplayHigh != mDisplayLow)
            x = (std::clamp(p->Value(), std::min(mDisplayLow, mDisplayHigh),
                            std::max(mDisplayLow, mDisplayHigh)) -
                 mDisplayLow) /
                (mDisplayHigh - mDisplayLow);
        else
            x = GetValue();
    }
    const float hw = static_cast<float>(mBitmap.FW()), hh = static_cast<float>(mBitmap.FH());
    if (mDirection == EDirection::Horizontal) {
        // The handle travels the track length less its own size, so it stays on the track: a track
        // 200 wide, a handle 20 wide and x 0.5 put its left edge 90 in. Vertical positions below
        // are inverted, so 1 is at the top.
        const float l = static_cast<float>(mTrackBounds.L + (mTrackBounds.W() - hw) * x);
        return {l, mTrackBounds.T, l + hw, mTrackBounds.T + hh};
    }
    const float t = static_cast<float>(mTrackBounds.T + (mTrackBounds.H() - hh) * (1.0 - x));
    return {mTrackBounds.L, t, mTrackBounds.L + hw, t + hh};
}

IRECT IBSliderControlQV::GetReadoutBox(const IRECT& anchor, int position) const {
    IRECT measured = anchor;
    // The width comes from the zero template, not the shown text, so the box keeps its size as the
    // value changes. Without a graphics context it is 0.6 of the text size per character: 5
    // characters at size 10 give 30.
    float w = static_cast<float>(mWidthTemplate.size()) * mText.mSize * 0.6f;
    float h = mText.mSize;
    if (GetUI()) {
        w = GetUI()->MeasureText(mText, mWidthTemplate, measured);
        h = measured.H();
    }
    const float l = anchor.MW() - w / 2;
    float t = anchor.MH() - h / 2;
    // Mode 0 aligns the box to the anchor's top and 2 to its bottom; any other mode centres it.
    if (position == 0) t = anchor.T;
    if (position == 2) t = anchor.B - h;
    return {l, t, l + w, t + h};
}

void IBSliderControlQV::SnapToMouse(float x, float y, EDirection direction, const IRECT& b, int valIdx,
                                    double minClip, double maxClip) {
    const float cx = std::clamp(x, b.L, b.R), cy = std::clamp(y, b.T, b.B);
    // The pointer is clamped into the bounds, so a press beyond an end gives 0 or 1; vertical
    // fractions count from the bottom.
    double p = direction == EDirection::Horizontal ? (cx - b.L) / static_cast<double>(b.W())
                                                   : 1.0 - (cy - b.T) / static_cast<double>(b.H());
    // With a display range, the fraction is turned into a real value between the bounds and then
    // converted back to normalised: low 20, high 80 and a fraction of 0.25 give 35.
    if (mDisplayRange)
        if (const iplug::IParam* param = GetParam())
            p = param->ToNormalized(mDisplayLow + (mDisplayHigh - mDisplayLow) * p);
    const double v = std::clamp(Round3(p), minClip, maxClip);
    if (valIdx > kNoValIdx)
        SetValue(v, valIdx);
    else
        for (int i = 0; i < NVals(); ++i) SetValue(v, i);
    SetDirty(true, valIdx);
}

void IBSliderControlQV::OnMouseDown(float x, float y, const IMouseMod& mod) {
    mMods = mod;
    mMouseDown = true;
    const IRECT handle = GetHandleBounds();
    // A press on the handle never moves it; with Alt it resets to the default.
    if (!handle.Empty() && handle.Contains(x, y)) {
        if (mod.A) ResetToDefault(*this, GetValIdxForPos(x, y));
    } else {
        const iplug::IParam* p = GetParam();
        // Off the handle, an unstepped parameter jumps to the pointer over the whole track, and a
        // stepped one keeps its value. The drag value is read afterwards, so a drag continues from
        // the jump.
        if (!(p && p->GetStepped())) SnapToMouse(x, y, mDirection, mTrackBounds, kNoValIdx, 0.0, 1.0);
    }
    mMouseDragValue = GetValue();
    if (mHideCursorOnDrag && GetUI()) GetUI()->HideMouseCursor(true, true);
    IControl::OnMouseDown(x, y, mod);
}

void IBSliderControlQV::OnMouseUp(float, float, const IMouseMod&) {
    mMouseDown = false;
    mMods = IMouseMod();
    if (GetUI()) GetUI()->HideMouseCursor(false);
}

void IBSliderControlQV::OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) {
    // Alt presses only reset, so Alt drags are ignored. The gearing is recomputed on each move, so
    // pressing or releasing Ctrl takes effect mid-drag.
    if (mod.A) return;
    mGearing = mod.C ? mBaseGearing * 2.0 : mBaseGearing;
    ISliderControlBase::OnMouseDrag(x, y, dx, dy, mod);
}

void IBSliderControlQV::OnMouseDblClick(float x, float y, const IMouseMod&) {
    // The index is remembered before the prompt opens, for SetValueFromUserInput to restore while
    // the typed value is applied.
    if (GetUI()) mRememberedIdx = GetUI()->GetInteractionControlIdx();
    const IRECT anchor = mTextEntryFollowsHandle ? GetHandleBounds() : mRECT;
    PromptUserInput(GetReadoutBox(anchor, mTextEntryPosition), std::max(0, GetValIdxForPos(x, y)));
}

void IBSliderControlQV::SetValueFromUserInput(double value, int valIdx) {
    WithInteraction(*this, mRememberedIdx, [&] { IControl::SetValueFromUserInput(value, valIdx); });
}

void IBSliderControlQV::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
    // GetModifiers reports the wheel's modifiers only while the stepped value is set and passed
    // on; they are cleared afterwards.
    mMods = mod;
    SetValue(WheelStepValue(GetParam(), GetValue(), d, mod.C));
    SetDirty(true);
    mMods = IMouseMod();
}

void IBSliderControlQV::OnMouseOver(float x, float y, const IMouseMod& mod) {
    IControl::OnMouseOver(x, y, mod);
    // Hover is tracked only when the read-out shows on hover, and then a redraw is requested on
    // every move.
    if (!mShowOnHover) return;
    mHover = true;
    SetDirty(false);
}

void IBSliderControlQV::OnMouseOut() {
    IControl::OnMouseOut();
    if (!mShowOnHover) return;
    mHover = false;
    SetDirty(false);
}

void IBSliderControlQV::Draw(IGraphics& g) {
    if (mTrackBitmap.IsValid()) g.DrawBitmapFrame(mTrackBitmap, mRECT, 1, &mBlend);
    g.DrawBitmapFrame(mBitmap, GetHandleBounds(), 1, &mBlend);
    // The read-out appears while hovered when show-on-hover is set, or at all times when
    // always-show is set. Disabled text is drawn at half alpha.
    if (!((mHover && mShowOnHover) || mAlwaysShow)) return;
    const iplug::IParam* p = GetParam();
    if (!p) return;
    IText t = mText;
    if (IsDisabled()) t.mFGColor.A /= 2;
    const IRECT box = GetReadoutBox(mReadoutFollowsHandle ? GetHandleBounds() : mRECT, mReadoutPosition);
    if (mReadoutBackground) g.FillRect(mReadoutBG, box);
    g.DrawText(t, DisplayTextWithUnit(*p, mUnit), box);
}

// ---- IVParameterControlQV -----------------------------------------------------------------------------

IVParameterControlQV::IVParameterControlQV(const IRECT& bounds, int paramIdx, const IText& text,
                                           int direction, double gearing, bool promptDisabled, bool unit)
    : IKnobControlBase(bounds, paramIdx, direction == 1 ? EDirection::Horizontal : EDirection::Vertical,
                       gearing),
      mUnit(unit) {
    mText = text;
    DisablePrompt(promptDisabled);
}

// Unlike the slider, a press never moves the value and IControl's handler is not called.
void IVParameterControlQV::OnMouseDown(float x, float y, const IMouseMod& mod) {
    mMods = mod;
    mMouseDown = true;
    mMouseDragValue = GetValue();
    if (mHideCursorOnDrag && GetUI()) GetUI()->HideMouseCursor(true, true);
    if (mod.A) ResetToDefault(*this, GetValIdxForPos(x, y));
}

void IVParameterControlQV::OnMouseUp(float, float, const IMouseMod&) {
    mMouseDown = false;
    mMods = IMouseMod();
    if (GetUI()) GetUI()->HideMouseCursor(false);
}

void IVParameterControlQV::OnMouseDrag(float, float, float dx, float dy, const IMouseMod& mod) {
    if (mod.A) return;
    const double g = mod.C ? mGearing * 10.0 : mGearing;
    const IRECT b = GetKnobDragBounds();
    // Bounds are taken top minus bottom, so an upward move (negative dy) raises the value: a
    // height of 100, gearing 1 and dy = -25 add 0.25. Ctrl gives ten times the gearing, which
    // divides each move by ten.
    const double travel = mDirection == EDirection::Vertical ? dy / static_cast<double>(b.T - b.B)
                                                             : dx / static_cast<double>(b.R - b.L);
    // The unquantised drag position is kept, so small moves on a stepped parameter add up until
    // they cross a step.
    mMouseDragValue = std::clamp(mMouseDragValue + travel / g, 0.0, 1.0);
    double v = mMouseDragValue;
    if (const iplug::IParam* p = GetParam(); p && p->GetStepped() && p->GetStep() > 0 && p->GetRange() > 0) {
        double r = p->GetRange() * v + p->GetMin();
        // Truncates the real value to a multiple of the step counted from zero: range 0..10, step
        // 2 and v 0.57 give 5.7 - 1.7 = 4 and so 0.4.
        r -= std::fmod(r, p->GetStep());
        v = (r - p->GetMin()) / p->GetRange();
    }
    SetValue(v);
    SetDirty(true);
}

void IVParameterControlQV::OnMouseDblClick(float x, float y, const IMouseMod&) {
    if (GetPromptDisabled()) return;
    if (GetUI()) mRememberedIdx = GetUI()->GetInteractionControlIdx();
    PromptUserInput(mRECT, std::max(0, GetValIdxForPos(x, y)));
}

void IVParameterControlQV::SetValueFromUserInput(double value, int valIdx) {
    WithInteraction(*this, mRememberedIdx, [&] { IControl::SetValueFromUserInput(value, valIdx); });
}

void IVParameterControlQV::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
    mMods = mod;
    SetValue(WheelStepValue(GetParam(), GetValue(), d, mod.C));
    SetDirty(true);
    mMods = IMouseMod();
}

std::string IVParameterControlQV::ValueText(const iplug::IParam& p) const {
    return DisplayTextWithUnit(p, mUnit);
}

void IVParameterControlQV::DrawValueText(IGraphics& g) {
    const iplug::IParam* p = GetParam();
    if (!p) return;
    IText t = mText;
    if (IsDisabled()) t.mFGColor.A /= 2;
    g.DrawText(t, ValueText(*p), mRECT);
}

void IVParameterControlQV::Draw(IGraphics& g) {
    DrawValueText(g);
}

std::string IVParameterControlHzQV::FormatHz(double v) {
    // Rounding before the format is chosen keeps the digit count right at the limits: 99.9996
    // becomes 100 and prints as 100.00, and 1234.567 prints as 1234.6.
    v = std::floor(v * 1000.0 + 0.5) / 1000.0;
    const char* fmt = v < 100 ? "%.3lf" : v < 1000 ? "%.2lf" : v < 10000 ? "%.1lf" : "%.0lf";
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

std::string IVParameterControlHzQV::ValueText(const iplug::IParam& p) const {
    std::string s = FormatHz(p.Value());
    if (mUnit && !p.GetLabel().empty()) s += " " + p.GetLabel();
    return s;
}

static void DrawBar(IGraphics& g, const IControl& c, const IColor& color) {
    const IRECT r = c.GetRECT();
    const double v = std::clamp(c.GetValue(), 0.0, 1.0);
    // The bar is inset by 4 on each side, and its length follows the clamped normalised value: a
    // width of 108 leaves 100, so 0.3 fills 30. Callers draw the text afterwards, so it lies over
    // the bar.
    g.FillRect(color, IRECT(r.L + 4, r.T + 4, static_cast<float>(r.L + 4 + v * (r.W() - 8)), r.B - 4));
}

IVParameterControlColorBarQV::IVParameterControlColorBarQV(const IColor& barColor, const IRECT& bounds,
                                                           int paramIdx, const IText& text, int direction,
                                                           double gearing, bool promptDisabled, bool unit)
    : IVParameterControlQV(bounds, paramIdx, text, direction, gearing, promptDisabled, unit),
      mBarColor(barColor) {}

void IVParameterControlColorBarQV::Draw(IGraphics& g) {
    DrawBar(g, *this, mBarColor);
    IVParameterControlQV::Draw(g);
}

IVParameterControlColorBarHzQV::IVParameterControlColorBarHzQV(const IColor& barColor, const IRECT& bounds,
                                                               int paramIdx, const IText& text, int direction,
                                                               double gearing, bool promptDisabled, bool unit)
    : IVParameterControlHzQV(bounds, paramIdx, text, direction, gearing, promptDisabled, unit),
      mBarColor(barColor) {}

void IVParameterControlColorBarHzQV::Draw(IGraphics& g) {
    DrawBar(g, *this, mBarColor);
    IVParameterControlHzQV::Draw(g);
}

} // namespace velqar::editor
