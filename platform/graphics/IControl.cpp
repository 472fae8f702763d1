/*
 * Implements the control base and the bitmap helpers. Each control holds value slots, and each
 * slot pairs a parameter index with a normalized value. SetDirty keeps those values in 0..1 and,
 * when triggered, pushes them to the delegate. The value prompt opens either a menu or a text
 * entry, and the menu's answer comes back through OnPopupMenuSelection into SetValueFromUserInput.
 * Parameter lookups return null until SetAttachment has given the control its delegate.
 */
#include "platform/graphics/IControl.h"

#include "platform/graphics/IGraphics.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction action)
    : mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(action)) {
    // This constructor always makes exactly one slot, even when paramIdx is kNoParameter.
    mVals.push_back({paramIdx, 0.0});
}

IControl::IControl(const IRECT& bounds, const std::vector<int>& paramIdxs, IActionFunction action)
    : mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(action)) {
    for (int p : paramIdxs) mVals.push_back({p, 0.0});
    // An empty list still yields one unbound slot, so slot 0 exists for every control.
    if (mVals.empty()) mVals.push_back({kNoParameter, 0.0});
}

IControl::~IControl() = default;

// Before this call the delegate is null, so GetParam returns null and SetDirty sends nothing.
void IControl::SetAttachment(IGraphics* graphics, IEditorDelegate* delegate, int tag, std::string group) {
    mGraphics = graphics;
    mDelegate = delegate;
    mTag = tag;
    mGroup = std::move(group);
    // A control bound to a parameter starts at the parameter's current value.
    for (int i = 0; i < NVals(); ++i)
        if (const IParam* p = GetParam(i)) mVals[static_cast<size_t>(i)].value = p->GetNormalized();
}

// An out-of-range slot, such as kNoValIdx, reads as 0.0 rather than failing.
double IControl::GetValue(int valIdx) const {
    return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)].value : 0.0;
}

int IControl::GetParamIdx(int valIdx) const {
    return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)].paramIdx : kNoParameter;
}

void IControl::SetParamIdx(int paramIdx, int valIdx) {
    if (valIdx >= 0 && valIdx < NVals()) mVals[static_cast<size_t>(valIdx)].paramIdx = paramIdx;
}

const IParam* IControl::GetParam(int valIdx) const {
    const int idx = GetParamIdx(valIdx);
    // Yields null for indices not above kNoParameter and for controls not yet attached.
    return idx > kNoParameter && mDelegate ? mDelegate->GetParam(idx) : nullptr;
}

void IControl::SetValue(double value, int valIdx) {
    if (valIdx >= 0 && valIdx < NVals()) mVals[static_cast<size_t>(valIdx)].value = value;
}

void IControl::SetDirty(bool triggerAction, int valIdx) {
    // Values are clamped before they are sent; a stored 1.3 goes out as 1.0. kNoValIdx means every
    // slot.
    auto limit = [this](int v) { SetValue(std::clamp(GetValue(v), 0.0, 1.0), v); };
    if (valIdx > kNoValIdx)
        limit(valIdx);
    else
        for (int v = 0; v < NVals(); ++v) limit(v);
    mDirty = true;
    if (!triggerAction) return;
    // Only slots bound to a parameter are sent. The graphics is told which control and slot
    // changed.
    auto send = [this](int v) {
        if (GetParamIdx(v) > kNoParameter && mDelegate) {
            mDelegate->SendParameterValueFromUI(GetParamIdx(v), GetValue(v));
            if (mGraphics) mGraphics->UpdatePeers(this, v);
        }
    };
    if (valIdx > kNoValIdx)
        send(valIdx);
    else
        for (int v = 0; v < NVals(); ++v) send(v);
    // The action runs once per triggered call, after all sends, even when no slot is bound.
    if (mActionFunc) mActionFunc(this);
}

void IControl::Hide(bool hide) {
    mHide = hide;
    SetDirty(false);
}

void IControl::SetDisabled(bool disable) {
    mDisabled = disable;
    mBlend.mWeight = disable ? 0.25f : 1.0f;
    SetDirty(false);
}

// The target rectangle keeps its offset from the drawn rectangle. With a drawn rectangle of
// (10,10,50,30) and a target of (8,8,52,32), moving to (100,0) gives (100,0,140,20) and
// (98,-2,142,22).
void IControl::SetPosition(float x, float y) {
    const float w = mRECT.W(), h = mRECT.H();
    const float tdx = mTargetRECT.L - mRECT.L, tdy = mTargetRECT.T - mRECT.T;
    const float tw = mTargetRECT.W(), th = mTargetRECT.H();
    mRECT = {x, y, x + w, y + h};
    mTargetRECT = {x + tdx, y + tdy, x + tdx + tw, y + tdy + th};
    // Geometry derived from the bounds (a slider's track) follows the move.
    OnResize();
    SetDirty(false);
}

void IControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
    // With several slots, the default GetValIdxForPos answers kNoValIdx, so the prompt returns at
    // once.
    if (mod.R) PromptUserInput(GetValIdxForPos(x, y));
}

void IControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
    PromptUserInput(GetValIdxForPos(x, y));
}

void IControl::SetValueFromUserInput(double value, int valIdx) {
    SetValue(value, valIdx);
    SetDirty(true, valIdx);
}

void IControl::SetValueFromDelegate(double value, int valIdx) {
    // Equal values cause no redraw, and the untriggered SetDirty sends nothing back to the
    // delegate.
    if (GetValue(valIdx) != value) {
        SetValue(value, valIdx);
        SetDirty(false, valIdx);
    }
}

void IControl::PromptUserInput(int valIdx) {
    // mDisablePrompt starts true, so a prompt opens only after DisablePrompt(false).
    if (valIdx < 0 || GetPromptDisabled() || !mGraphics) return;
    const IParam* p = GetParam(valIdx);
    if (!p) return;
    if (p->NDisplayTexts() > 0 && p->Type() == IParam::kTypeEnum) {
        mPromptMenu = std::make_unique<IPopupMenu>(p->GetName());
        // The normalized value is mapped back to real units and rounded, for example 1.98 to 2. It
        // is then matched against each display text's value to place the check mark.
        const int current = static_cast<int>(std::lround(p->FromNormalized(GetValue(valIdx))));
        for (int i = 0; i < p->NDisplayTexts(); ++i) {
            IPopupMenu::Item* item = mPromptMenu->AddItem(p->GetDisplayTextAt(i).second);
            if (static_cast<int>(p->GetDisplayTextAt(i).first) == current) item->SetChecked(true);
        }
        // The menu is kept in mPromptMenu so that OnPopupMenuSelection can recognise it by its
        // pointer.
        mGraphics->CreatePopupMenu(*this, *mPromptMenu, mRECT, valIdx);
    } else {
        PromptUserInput(mRECT.GetCentredInside(40.f, 16.f), valIdx);
    }
}

void IControl::PromptUserInput(const IRECT& bounds, int valIdx) {
    if (valIdx < 0 || !mGraphics) return;
    const IParam* p = GetParam(valIdx);
    if (!p) return;
    mGraphics->CreateTextEntry(*this, mText, bounds, p->GetDisplay(p->FromNormalized(GetValue(valIdx))),
                               valIdx);
}

void IControl::OnPopupMenuSelection(IPopupMenu* menu, int valIdx) {
    // The value prompt's menu: the chosen display text becomes the value.
    if (!menu || menu != mPromptMenu.get() || valIdx < 0) return;
    const IParam* p = GetParam(valIdx);
    const int chosen = menu->GetChosenItemIdx();
    if (!p || chosen < 0 || chosen >= p->NDisplayTexts()) return;
    // The chosen entry's real value is normalized and goes through the user path, so it reaches
    // the parameter.
    SetValueFromUserInput(p->ToNormalized(p->GetDisplayTextAt(chosen).first), valIdx);
}

// With N = 5 and a value of 0.6, the frame is int(2.4 + 0.5) + 1 = 3. The clamp catches values
// outside 0..1, and a bitmap with a single frame always gives frame 1.
int IBitmapBase::FrameForValue(const IBitmap& bitmap, double value) {
    const int n = bitmap.N();
    if (n < 2) return 1;
    const int frame = static_cast<int>(value * (n - 1) + 0.5) + 1;
    return std::clamp(frame, 1, n);
}

IRECT IBitmapBase::FrameRect(const IBitmap& bitmap, const IRECT& bounds) {
    return bounds.GetCentredInside(static_cast<float>(bitmap.FW()), static_cast<float>(bitmap.FH()));
}

void IBitmapBase::RescaleBitmap(IGraphics& g) {
    // The rescaled bitmap replaces the current one.
    mBitmap = g.GetScaledBitmap(mBitmap);
}

} // namespace iplug::igraphics
