// The editor's text styles, the spectrum display's vector style and the style record every
// parameter knob copies (ParameterControlStyle). All of them are constant data.
#pragma once

#include "platform/graphics/IGraphicsStructs.h"

#include <cstdint>

namespace iplug::igraphics {
class IGraphics;
}

namespace velqar::editor {

using iplug::igraphics::EAlign;
using iplug::igraphics::EVAlign;
using iplug::igraphics::IColor;
using iplug::igraphics::IText;
using iplug::igraphics::IVStyle;

// Font ids and the font resources they are loaded from.
inline constexpr const char* kFontRoboto = "Roboto-Regular";
inline constexpr const char* kFontVerdana = "Verdana Normal";
inline constexpr const char* kFontVerdanaBold = "Verdana Bold";

// Loads the three fonts into the graphics ("Roboto-Regular.ttf", "verdana.ttf", "verdanab.ttf").
bool LoadEditorFonts(iplug::igraphics::IGraphics& g);
// Points the graphics at the pictures and fonts embedded in the deliverable.
void UseEmbeddedResources(iplug::igraphics::IGraphics& g);

inline constexpr IText kKnobValueText{12.f, IColor(255, 255, 255, 255), kFontVerdanaBold, EAlign::Center,
                                      EVAlign::Middle};
inline constexpr IText kBandNumberText{12.f, IColor(255, 0, 0, 0), kFontVerdanaBold, EAlign::Center,
                                       EVAlign::Middle};
inline constexpr IText kBandMeterReadoutText{12.f, IColor(255, 255, 255, 255), kFontVerdana, EAlign::Far,
                                             EVAlign::Middle};
inline constexpr IText kMainMeterReadoutText{13.f, IColor(255, 255, 255, 255), kFontVerdana, EAlign::Far,
                                             EVAlign::Middle};
inline constexpr IText kPresetNameText{16.f, IColor(255, 159, 160, 161), kFontVerdanaBold, EAlign::Center,
                                       EVAlign::Middle};
inline constexpr IText kSpectrumLabelText{16.f, IColor(255, 127, 127, 127), kFontRoboto, EAlign::Center,
                                          EVAlign::Middle};

// The spectrum display's vector style.
inline constexpr IVStyle kSpectrumStyle = [] {
    IVStyle s;
    s.hideCursor = true;
    s.showLabel = false;
    s.showValue = false;
    s.drawFrame = false;
    s.drawShadows = false;
    s.emboss = false;
    s.roundness = 0.f;
    s.frameThickness = 1.f;
    s.shadowOffset = 2.f;
    s.widgetFrac = 1.f;
    s.angle = 0.f;
    s.colorSpec = iplug::igraphics::IVColorSpec(
        {IColor(255, 0, 0, 0), IColor(255, 30, 34, 38), IColor(255, 240, 240, 240), IColor(0, 0, 0, 0),
         IColor(255, 240, 240, 240), IColor(60, 0, 0, 0), IColor(255, 0, 0, 0), IColor(255, 0, 255, 0),
         IColor(255, 0, 0, 255)});
    s.labelText = kSpectrumLabelText;
    s.valueText = iplug::igraphics::DEFAULT_VALUE_TEXT;
    return s;
}();

// The style record a parameter knob keeps a copy of.
struct ParameterStyleRecord {
    bool flags[4]; // the third is the draw-frame flag
    float roundness;
    float frameThickness;
    IColor color; // first colour
    IColor frameColor;
    IText text1;
    IText text2;
    int32_t reserved;
};

// Constant-initialised from the framework's default colours and value text, so that no order of
// static initialisation can observe it half built.
inline constexpr ParameterStyleRecord ParameterControlStyle{{true, true, true, false},
                                                            0.f,
                                                            1.f,
                                                            iplug::igraphics::DEFAULT_FRCOLOR,
                                                            iplug::igraphics::DEFAULT_FGCOLOR,
                                                            iplug::igraphics::DEFAULT_VALUE_TEXT,
                                                            iplug::igraphics::DEFAULT_VALUE_TEXT,
                                                            0};

static_assert(ParameterControlStyle.color == IColor(255, 0, 0, 0));
static_assert(ParameterControlStyle.frameColor == IColor(255, 200, 200, 200));

} // namespace velqar::editor
