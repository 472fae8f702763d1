// The control base of the editor and the small bases the product's controls derive from.
#pragma once

#include "platform/graphics/IBitmap.h"
#include "platform/graphics/IGraphicsStructs.h"
#include "platform/graphics/IPopupMenu.h"
#include "platform/plug/IEditorDelegate.h"
#include "platform/plug/IParam.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

class IGraphics;
class IControl;

using IActionFunction = std::function<void(IControl*)>;

inline constexpr int kNoValIdx = -1;
inline constexpr int kNoTag = -1;

class IControl {
public:
    explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction action = nullptr);
    IControl(const IRECT& bounds, const std::vector<int>& paramIdxs, IActionFunction action = nullptr);
    virtual ~IControl();
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    // --- hooks, in the framework's order ---------------------------------------------------------
    virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
    virtual void OnMouseUp(float x, float y, const IMouseMod& mod) {}
    virtual void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) {}
    virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
    virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) {}
    // Called on every pointer move over the control while pointer-over tracking is on.
    virtual void OnMouseOver(float x, float y, const IMouseMod& mod) { mMouseIsOver = true; }
    virtual void OnMouseOut() { mMouseIsOver = false; }
    // Draw scale changed.
    virtual void OnRescale() {}
    // Bounds changed.
    virtual void OnResize() {}
    virtual void OnMsgFromDelegate(int msgTag, int dataSize, const void* data) {}
    // The menu holding the chosen item, or null when the menu was dismissed.
    virtual void OnPopupMenuSelection(IPopupMenu* menu, int valIdx);
    // A text typed into the text entry for a control without a parameter.
    virtual void OnTextEntryCompletion(const std::string& str, int valIdx) {}
    virtual void Draw(IGraphics& g) = 0;
    virtual void SetValueFromUserInput(double value, int valIdx = 0);
    virtual void SetValueFromDelegate(double value, int valIdx = 0);
    // Store value.
    virtual void SetValue(double value, int valIdx = 0);
    virtual void SetDisabled(bool disable);
    virtual void OnAttached() {}

    // --- values and parameters -------------------------------------------------------------------
    int NVals() const { return static_cast<int>(mVals.size()); }
    double GetValue(int valIdx = 0) const;
    int GetParamIdx(int valIdx = 0) const;
    void SetParamIdx(int paramIdx, int valIdx = 0);
    const IParam* GetParam(int valIdx = 0) const;
    // The value slot under the pointer; controls with one slot always answer 0.
    virtual int GetValIdxForPos(float x, float y) const { return NVals() > 1 ? kNoValIdx : 0; }
    // Marks the control for redrawing; with the trigger, the values of bound slots go to their parameters
    // (and the action function runs). Values are limited to 0..1 first.
    virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
    void SetClean() { mDirty = false; }
    bool IsDirty() const { return mDirty; }
    void SetActionFunction(IActionFunction fn) { mActionFunc = std::move(fn); }

    // Opens the framework's value prompt for the slot: a menu of the display texts of an enumerated
    // parameter, else a text entry 40 x 16 centred on the control.
    void PromptUserInput(int valIdx = 0);
    // Opens a text entry for the slot's parameter over the given rectangle.
    void PromptUserInput(const IRECT& bounds, int valIdx = 0);

    // --- geometry --------------------------------------------------------------------------------
    const IRECT& GetRECT() const { return mRECT; }
    const IRECT& GetTargetRECT() const { return mTargetRECT; }
    void SetRECT(const IRECT& r) { mRECT = r; }
    void SetTargetRECT(const IRECT& r) { mTargetRECT = r; }
    void SetTargetAndDrawRECTs(const IRECT& r) {
        mRECT = mTargetRECT = r;
        mMouseIsOver = false;
        OnResize();
    }
    // Moves the control so that its top-left corner is at (x, y), keeping its size.
    void SetPosition(float x, float y);
    virtual bool IsHit(float x, float y) const { return mTargetRECT.Contains(x, y); }

    // --- state -----------------------------------------------------------------------------------
    int GetTag() const { return mTag; }
    const std::string& GetGroup() const { return mGroup; }
    void Hide(bool hide);
    bool IsHidden() const { return mHide; }
    bool IsDisabled() const { return mDisabled; }
    void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
    bool GetIgnoreMouse() const { return mIgnoreMouse; }
    void SetMouseDblAsSingleClick(bool on) { mDblAsSingleClick = on; }
    bool GetMouseDblAsSingleClick() const { return mDblAsSingleClick; }
    void DisablePrompt(bool disable) { mDisablePrompt = disable; }
    bool GetPromptDisabled() const { return mDisablePrompt; }
    bool GetMouseIsOver() const { return mMouseIsOver; }
    void SetMouseIsOver(bool over) { mMouseIsOver = over; }
    void SetBlend(const IBlend& b) { mBlend = b; }
    const IBlend& GetBlend() const { return mBlend; }
    const IBlend* GetBlendPtr() const { return &mBlend; }
    void SetTooltip(std::string text) { mTooltip = std::move(text); }
    const std::string& GetTooltip() const { return mTooltip; }
    void SetText(const IText& text) { mText = text; }
    const IText& GetText() const { return mText; }

    IGraphics* GetUI() const { return mGraphics; }
    IEditorDelegate* GetDelegate() const { return mDelegate; }
    // Set by the graphics when the control is attached.
    void SetAttachment(IGraphics* graphics, IEditorDelegate* delegate, int tag, std::string group);

protected:
    IRECT mRECT, mTargetRECT;
    IText mText;
    IBlend mBlend;
    std::string mTooltip;
    bool mMouseIsOver = false;

private:
    struct Slot {
        int paramIdx = kNoParameter;
        double value = 0.0;
    };
    std::vector<Slot> mVals;
    IActionFunction mActionFunc;
    IGraphics* mGraphics = nullptr;
    IEditorDelegate* mDelegate = nullptr;
    int mTag = kNoTag;
    std::string mGroup;
    bool mDirty = true;
    bool mHide = false;
    bool mDisabled = false;
    bool mIgnoreMouse = false;
    bool mDblAsSingleClick = false;
    bool mDisablePrompt = true;
    std::unique_ptr<IPopupMenu> mPromptMenu;
};

// A control drawn from frames of one bitmap.
class IBitmapBase {
public:
    explicit IBitmapBase(const IBitmap& bitmap) : mBitmap(bitmap) {}
    virtual ~IBitmapBase() = default;

    const IBitmap& GetBitmap() const { return mBitmap; }
    void SetBitmap(const IBitmap& b) { mBitmap = b; }
    // Frame by value (counted from 1): int(value x (N - 1) + 0.5) + 1, limited to 1..N.
    static int FrameForValue(const IBitmap& bitmap, double value);
    // The rectangle of one frame centred in the given bounds.
    static IRECT FrameRect(const IBitmap& bitmap, const IRECT& bounds);
    // Fetches the bitmap again at the editor's scale (same resource, frames and layout).
    void RescaleBitmap(IGraphics& g);

protected:
    IBitmap mBitmap;
};

// The rectangle (x, y, x + frame width, y + frame height) of a control built from a bitmap.
inline IRECT BitmapRect(float x, float y, const IBitmap& b) {
    return {x, y, x + static_cast<float>(b.FW()), y + static_cast<float>(b.FH())};
}

// A control drawn with vector primitives from a style record.
class IVectorBase {
public:
    explicit IVectorBase(const IVStyle& style) : mStyle(style) {}
    virtual ~IVectorBase() = default;
    const IVStyle& GetStyle() const { return mStyle; }
    void SetStyle(const IVStyle& s) { mStyle = s; }
    const IColor& GetColor(EVColor c) const { return mStyle.colorSpec.GetColor(c); }

protected:
    IVStyle mStyle;
};

} // namespace iplug::igraphics
