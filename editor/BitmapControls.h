// The editor's simple controls: plain and metering bitmaps, message buttons, switches, the update
// button, the corner resizer, invisible click areas, the panel, the text label and the invisible
// parameter holder.
#pragma once

#include "platform/graphics/IControls.h"
#include "platform/graphics/IGraphics.h"

#include <memory>
#include <string>

namespace velqar::editor {

using namespace iplug::igraphics;

// Sends an editor message: the plug-in's parameter-change hook with (id, "UI", -1); -1 sends nothing.
void SendEditorMessage(const IControl& control, int msgId);
// Stores the control's tooltip (shown while the editor's tooltips are on).
void SetControlTooltip(IControl* control, const std::string& text);

inline constexpr IColor kHoverHighlight{16, 255, 255, 255};

// A control that keeps whether the pointer is over it and redraws when that changes. The flag is its
// own: the framework's pointer-over flag is cleared whenever the control is placed anew.
template <typename Base> class HoverControl : public Base {
public:
    using Base::Base;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override {
        this->IControl::OnMouseOver(x, y, mod);
        mHover = true;
        this->SetDirty(false);
    }
    void OnMouseOut() override {
        this->IControl::OnMouseOut();
        mHover = false;
        this->SetDirty(false);
    }
    bool GetHover() const { return mHover; }

protected:
    bool mHover = false;
};

class IBBitmapControlQV : public IControl, public IBitmapBase {
public:
    IBBitmapControlQV(int x, int y, const IBitmap& bitmap);
    IBBitmapControlQV(const IRECT& bounds, const IBitmap& bitmap);
    void OnMouseDown(float, float, const IMouseMod&) override {}
    void OnMouseUp(float, float, const IMouseMod&) override {}
    void OnMouseDrag(float, float, float, float, const IMouseMod&) override {}
    void OnMouseDblClick(float, float, const IMouseMod&) override {}
    void OnMouseWheel(float, float, const IMouseMod&, float) override {}
    void Draw(IGraphics& g) override;
};

// One bitmap showing the lit meter, cropped by the value: a bar growing upwards, or (from-top) hanging
// from the top and shrinking as the value grows.
class IBMeterControlQV : public IBBitmapControlQV {
public:
    IBMeterControlQV(int x, int y, const IBitmap& bitmap, bool fromTop);
    void Draw(IGraphics& g) override;

private:
    bool mFromTop;
};

// A 2-pixel line across the frame at the height of the value.
class IBMeterControlLineQV : public IBBitmapControlQV {
public:
    IBMeterControlLineQV(int x, int y, const IBitmap& bitmap, const IColor& lineColor);
    void Draw(IGraphics& g) override;

private:
    IColor mLineColor;
};

// A momentary button that sends a message; with the hold-value flag it shows its pressed frame while held.
class IBClickButtonControlQV : public HoverControl<IBButtonControl> {
public:
    IBClickButtonControlQV(int x, int y, int msgId, const IBitmap& bitmap, bool holdValue,
                           bool hoverHighlight);
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float, float, float, float, const IMouseMod&) override {}
    void OnMouseDblClick(float, float, const IMouseMod&) override {}
    void OnMouseWheel(float, float, const IMouseMod&, float) override {}
    void Draw(IGraphics& g) override;

    const IMouseMod& GetModifiers() const { return mMods; }
    int GetMsgId() const { return mMsgId; }

private:
    int mMsgId;
    IMouseMod mMods;
    bool mHoldValue;
    bool mHoverHighlight;
};

// A button that turns each drag event and wheel turn into a message carrying the step.
class IBDragButtonControlQV : public IBButtonControl {
public:
    IBDragButtonControlQV(int x, int y, int msgId, const IBitmap& bitmap);
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) override;
    void OnMouseDblClick(float, float, const IMouseMod&) override {}
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
    void OnMouseOut() override;

    const IMouseMod& GetModifiers() const { return mMods; }
    int GetMsgId() const { return mMsgId; }
    float GetStepValue() const { return mStepValue; }
    bool GetWheelFlag() const { return mWheel; }

private:
    int mMsgId;
    IMouseMod mMods;
    float mStepValue = 0.f;
    bool mWheel = false;
};

// A momentary switch bound to a parameter: 1 while pressed, 0 after the release.
class IBPushControlQV : public IBSwitchControl {
public:
    IBPushControlQV(int x, int y, int paramIdx, const IBitmap& bitmap);
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float, float, float, float, const IMouseMod&) override {}
    void OnMouseDblClick(float, float, const IMouseMod&) override {}
    void OnMouseWheel(float, float, const IMouseMod&, float) override {}
    const IMouseMod& GetModifiers() const { return mMods; }
    bool GetPressed() const { return mMouseDown; }

private:
    IMouseMod mMods;
};

// A latching switch bound to a parameter; it can be invisible and still take presses.
class IBSwitchControlQV : public HoverControl<IBSwitchControl> {
public:
    IBSwitchControlQV(int x, int y, int paramIdx, const IBitmap& bitmap, bool visible, bool hoverHighlight);
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void Draw(IGraphics& g) override;
    const IMouseMod& GetModifiers() const { return mMods; }

private:
    IMouseMod mMods;
    bool mVisible;
    bool mHoverHighlight;
};

// The framework switch with a label on top (the band number on each band's mode switch).
class IBSwitchControlTextOVQV : public IBSwitchControl {
public:
    IBSwitchControlTextOVQV(const IRECT& bounds, const IBitmap& bitmap, int paramIdx,
                            const std::string& label, const IColor& onColor, const IColor& offColor,
                            const IText& text);
    void Draw(IGraphics& g) override;

private:
    std::string mLabel;
    IColor mOnColor, mOffColor;
};

// The update-check button: sends its message; values pushed to it never change its look.
class IBUpdateControlQV : public HoverControl<IControl>, public IBitmapBase {
public:
    IBUpdateControlQV(int x, int y, const IBitmap& bitmap, int msgId);
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float, float, const IMouseMod&) override {}
    void OnMouseDrag(float, float, float, float, const IMouseMod&) override {}
    void OnMouseDblClick(float, float, const IMouseMod&) override {}
    void OnMouseWheel(float, float, const IMouseMod&, float) override {}
    void Draw(IGraphics& g) override;
    void SetValue(double, int) override {}
    int GetMsgId() const { return mMsgId; }

private:
    int mMsgId;
};

// The corner handle that resizes or rescales the editor and stores the result through messages.
class IBCornerResizerControlQV : public ICornerResizerControl, public IBitmapBase {
public:
    enum Mode { kCtrlDecides = 0, kAlwaysSize = 1, kAlwaysScale = 2 };

    IBCornerResizerControlQV(const IRECT& bounds, float cornerSize, const IRECT& windowBounds,
                             const IColor& color, const IColor& mouseOverColor, const IColor& dragColor,
                             const IBitmap& bitmap, int resizeMode, int msgSizeEnd, int msgSizeDblClick,
                             int msgScaleEnd, int msgScaleDblClick, float drawOffsetX = 0.f,
                             float drawOffsetY = 0.f);
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    // Sends the end-of-resize message of the editor's current resize mode.
    void OnRescale() override;
    // Moves the handle to the editor's bottom-right corner.
    void OnResize() override;
    void Draw(IGraphics& g) override;

private:
    EUIResizerMode ChooseMode(const IMouseMod& mod) const;
    int mMsgSizeEnd, mMsgSizeDblClick, mMsgScaleEnd, mMsgScaleDblClick;
    int mResizeMode;
    float mDrawOffsetX, mDrawOffsetY;
};

// An invisible click area that sends a message.
class IVClickControlHiddenQV : public IControl {
public:
    IVClickControlHiddenQV(const IRECT& bounds, int msgId);
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void Draw(IGraphics&) override {}
    const IMouseMod& GetModifiers() const { return mMods; }
    int GetMsgId() const { return mMsgId; }

private:
    int mMsgId;
    IMouseMod mMods;
};

// An invisible click area with a menu: a press sends a message; a choice in its own menu sends the
// message paired with the chosen item.
class IVClickControlHiddenMenuQV : public IControl {
public:
    IVClickControlHiddenMenuQV(const IRECT& bounds, int pressMsgId, int item1, int msg1, int item2, int msg2,
                               int item3, int msg3, std::unique_ptr<IPopupMenu> menu);
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;
    void Draw(IGraphics&) override {}
    IPopupMenu* GetMenu() const { return mMenu.get(); }

private:
    int mPressMsgId;
    int mMsgIds[3];
    std::unique_ptr<IPopupMenu> mMenu;
    int mItems[3];
};

// A filled, optionally framed and rounded rectangle that takes the pointer.
class IVPanelControlQV : public IControl {
public:
    IVPanelControlQV(const IRECT& bounds, const IPattern& fill, bool drawFrame, float cornerRadius,
                     const IColor& frameColor, float frameThickness);
    void Draw(IGraphics& g) override;

private:
    IPattern mPattern;
    bool mDrawFrame;
    float mCornerRadius;
    float mFrameThickness;
    IColor mFrameColor;
};

// A text label; setting a new text draws it at once, setting the same text does nothing.
class IVTextControlQV : public ITextControl {
public:
    IVTextControlQV(const IRECT& bounds, const IText& text, const std::string& str, bool ignoreMouse,
                    const IColor& bgColor = COLOR_TRANSPARENT);
    void SetStr(const std::string& str) override;
};

// A control with an empty rectangle bound to a parameter that has no visible control.
class IVParameterControlHiddenQV : public IControl {
public:
    explicit IVParameterControlHiddenQV(int paramIdx) : IControl(IRECT(), paramIdx) {}
    void Draw(IGraphics&) override {}
};

} // namespace velqar::editor
