// The framework's own control classes: bitmap button and switch, corner resizer, text, knob and
// slider bases, plain panel, and the text-entry and popup-menu controls of the editor.
#pragma once

#include "platform/graphics/IControl.h"

#include <string>

namespace iplug::igraphics {

enum class EDirection { Vertical = 0, Horizontal = 1 };

// A momentary bitmap button: frame by value.
class IBButtonControl : public IControl, public IBitmapBase {
public:
    IBButtonControl(float x, float y, const IBitmap& bitmap, IActionFunction action = nullptr);
    IBButtonControl(const IRECT& bounds, const IBitmap& bitmap, IActionFunction action = nullptr);
    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnRescale() override;
};

// A latching bitmap switch bound to a parameter: each press steps to the next frame, wrapping to 0.
class IBSwitchControl : public IControl, public IBitmapBase {
public:
    IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter);
    IBSwitchControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx = kNoParameter);
    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnRescale() override;

protected:
    bool mMouseDown = false; // the pressed flag
};

// The handle in the editor's bottom-right corner that resizes or rescales the window.
class ICornerResizerControl : public IControl {
public:
    ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color = {10, 0, 0, 0},
                          const IColor& mouseOverColor = COLOR_BLACK, const IColor& dragColor = COLOR_BLACK);
    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    // Places the handle at the corner of the editor.
    void OnRescale() override;

protected:
    float mSize;
    IColor mColor, mMouseOverColor, mDragColor;
};

// A text label; the fit flag makes its rectangle follow the text.
class ITextControl : public IControl {
public:
    ITextControl(const IRECT& bounds, const std::string& str, const IText& text = DEFAULT_TEXT,
                 const IColor& bgColor = COLOR_TRANSPARENT, bool setBoundsBasedOnStr = false);
    void Draw(IGraphics& g) override;
    virtual void SetStr(const std::string& str);
    const std::string& GetStr() const { return mStr; }
    bool GetSetBoundsBasedOnStr() const { return mSetBoundsBasedOnStr; }
    void SetBoundsBasedOnStr();

protected:
    std::string mStr;
    IColor mBGColor;
    bool mSetBoundsBasedOnStr;
};

// Knob base: vertical or horizontal drags with a gearing; the pointer hides during a drag.
class IKnobControlBase : public IControl {
public:
    IKnobControlBase(const IRECT& bounds, int paramIdx = kNoParameter,
                     EDirection direction = EDirection::Vertical, double gearing = 4.0);
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
    virtual IRECT GetKnobDragBounds() const { return mRECT; }
    double GetGearing() const { return mGearing; }
    void SetGearing(double g) { mGearing = g; }
    bool GetMouseDown() const { return mMouseDown; }

protected:
    bool mHideCursorOnDrag = true;
    EDirection mDirection;
    double mGearing;
    bool mMouseDown = false;
    double mMouseDragValue = 0.0;
};

// Slider base: a track, a handle size and a gearing; drags move the value along the track.
class ISliderControlBase : public IControl {
public:
    ISliderControlBase(const IRECT& bounds, int paramIdx = kNoParameter,
                       EDirection direction = EDirection::Vertical, double gearing = 4.0,
                       float handleSize = 0.f);
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    // value = drag start + travel / track length / gearing (x 10 with Shift or Ctrl), limited to 0..1;
    // a stepped parameter's real value is lowered to a multiple of its step.
    void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) override;
    void OnResize() override;
    virtual void SnapToMouse(float x, float y, EDirection direction, const IRECT& bounds,
                             int valIdx = kNoValIdx, double minClip = 0.0, double maxClip = 1.0);
    const IRECT& GetTrackBounds() const { return mTrackBounds; }
    double GetGearing() const { return mGearing; }
    bool GetMouseDown() const { return mMouseDown; }

protected:
    bool mHideCursorOnDrag = true;
    EDirection mDirection;
    IRECT mTrackBounds;
    float mHandleSize;
    double mGearing;
    bool mMouseDown = false;
    double mMouseDragValue = 0.0;
};

// A rectangle filled with one colour; it ignores the pointer.
class IPanelControl : public IControl {
public:
    IPanelControl(const IRECT& bounds, const IColor& color, bool drawFrame = false);
    void Draw(IGraphics& g) override;
    const IColor& GetColor() const { return mColor; }

private:
    IColor mColor;
    bool mDrawFrame;
};

// The editor's text-entry box, shown over a control while a value is typed.
class ITextEntryControl : public IControl {
public:
    ITextEntryControl();
    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void Open(const IText& text, const IRECT& bounds, const std::string& str);
    void Close() { Hide(true); }
    bool OnKey(int key);
    const std::string& GetEditText() const { return mEdit; }

private:
    std::string mEdit;
};

// The editor's popup-menu control: shows one level of a menu as a list; a click chooses, a click
// outside dismisses, an item with a submenu opens it in place.
class IPopupMenuControl : public IControl {
public:
    IPopupMenuControl(const IText& text, const IRECT& bounds);
    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void Open(IPopupMenu& menu, const IRECT& anchor);
    void Close();
    IPopupMenu* GetShownMenu() const { return mShown; }
    static constexpr float kRowHeight = 18.f;

private:
    IRECT ItemRect(int i) const;
    IPopupMenu* mShown = nullptr;
    IRECT mAnchor;
};

} // namespace iplug::igraphics
