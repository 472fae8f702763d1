// The continuous controls: the bitmap threshold slider and the vector parameter knobs (value boxes
// with an optional colour bar). Alt resets to the default, Ctrl makes drags finer and wheel steps
// coarser, and a wheel notch on a stepped parameter moves exactly one step.
#pragma once

#include "editor/EditorStyles.h"
#include "platform/graphics/IControls.h"
#include "platform/graphics/IGraphics.h"

#include <string>

namespace velqar::editor {

using namespace iplug::igraphics;

// Shared wheel rule: step 0.01 (0.1 with Ctrl) of the normalised range; a stepped parameter moves by
// one step in real units, rounded to three decimals and limited to its range.
double WheelStepValue(const iplug::IParam* param, double value, float d, bool ctrl);

// The parameter's display text, followed by a blank and its unit when asked for and not empty.
std::string DisplayTextWithUnit(const iplug::IParam& param, bool unit);

class IBSliderControlQV : public ISliderControlBase, public IBitmapBase {
public:
    IBSliderControlQV(float x, float y, int paramIdx, const IBitmap& handleBitmap, const IBitmap& trackBitmap,
                      const IText& text, const IColor& readoutBG, int widthTemplateLength, int direction,
                      double gearing, bool showOnHover, bool unit, int readoutPosition,
                      bool readoutFollowsHandle, int textEntryPosition, bool textEntryFollowsHandle,
                      bool alwaysShow, bool readoutBackground, bool displayRange, double displayLow,
                      double displayHigh);

    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseOut() override;
    void OnResize() override;
    void Draw(IGraphics& g) override;
    void SetValueFromUserInput(double value, int valIdx) override;
    void SnapToMouse(float x, float y, EDirection direction, const IRECT& bounds, int valIdx = kNoValIdx,
                     double minClip = 0.0, double maxClip = 1.0) override;

    // The handle's rectangle at position x (0..1); a negative x stands for the current value.
    IRECT GetHandleBounds(double x = -1.0) const;
    // The read-out box for an anchor and a position mode (0 top, 1 centre, 2 bottom).
    IRECT GetReadoutBox(const IRECT& anchor, int position) const;
    const IMouseMod& GetModifiers() const { return mMods; }
    // The unit-step wheel flag: kept for completeness, no instance sets it.
    bool GetUnitStepWheel() const { return mUnitStepWheel; }

private:
    IBitmap mTrackBitmap;
    double mBaseGearing;
    bool mHover = false;
    bool mUnit;
    bool mShowOnHover;
    bool mAlwaysShow;
    bool mReadoutBackground;
    IColor mReadoutBG;
    std::string mWidthTemplate;
    int mReadoutPosition;
    int mTextEntryPosition;
    bool mReadoutFollowsHandle;
    bool mTextEntryFollowsHandle;
    bool mUnitStepWheel = false;
    IMouseMod mMods;
    bool mDisplayRange;
    double mDisplayLow, mDisplayHigh;
    int mRememberedIdx = -1;
};

class IVParameterControlQV : public IKnobControlBase {
public:
    IVParameterControlQV(const IRECT& bounds, int paramIdx, const IText& text, int direction, double gearing,
                         bool promptDisabled, bool unit);

    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
    void Draw(IGraphics& g) override;
    void SetValueFromUserInput(double value, int valIdx) override;
    void SetDisabled(bool disable) override { IControl::SetDisabled(disable); }

    const IMouseMod& GetModifiers() const { return mMods; }
    const ParameterStyleRecord& GetStyleRecord() const { return mStyle; }
    bool GetUnitStepWheel() const { return mUnitStepWheel; }

protected:
    // The value text of the current value.
    virtual std::string ValueText(const iplug::IParam& param) const;
    void DrawValueText(IGraphics& g);
    bool mUnit;

private:
    bool mUnitStepWheel = false;
    IMouseMod mMods;
    int mRememberedIdx = -1;
    ParameterStyleRecord mStyle = ParameterControlStyle;
};

// The value in the Hz number format: three decimals below 100, two below 1000, one below 10000, else none.
class IVParameterControlHzQV : public IVParameterControlQV {
public:
    using IVParameterControlQV::IVParameterControlQV;
    static std::string FormatHz(double value);

protected:
    std::string ValueText(const iplug::IParam& param) const override;
};

class IVParameterControlColorBarQV : public IVParameterControlQV {
public:
    IVParameterControlColorBarQV(const IColor& barColor, const IRECT& bounds, int paramIdx, const IText& text,
                                 int direction, double gearing, bool promptDisabled, bool unit);
    void Draw(IGraphics& g) override;

private:
    IColor mBarColor;
};

class IVParameterControlColorBarHzQV : public IVParameterControlHzQV {
public:
    IVParameterControlColorBarHzQV(const IColor& barColor, const IRECT& bounds, int paramIdx,
                                   const IText& text, int direction, double gearing, bool promptDisabled,
                                   bool unit);
    void Draw(IGraphics& g) override;

private:
    IColor mBarColor;
};

} // namespace velqar::editor
