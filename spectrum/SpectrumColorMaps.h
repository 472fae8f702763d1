#pragma once

#include "platform/graphics/IGraphicsStructs.h"

#include <vector>

// A colour at a position 0 ... 1 of a gradient.
struct GradientStop {
    double position = 0.0;
    iplug::igraphics::IColor color;
};

// The colour sets of the spectrogram and of the coloured spectrum fill ("Spectrogram Color Set": 0 "Black
// White", 1 "Blue", 2 "Green", 3 "Vulcan", 4 "Plasma", 5 "Accent", 6 "Nature") and the small colour
// operations of the spectrum display. User-interface thread only.
class SpectrumColorMaps {
public:
    static constexpr int kTableSize = 512;
    static constexpr int kSetCount = 7;

    SpectrumColorMaps();

    // The colour of level p (0 ... 1) in a colour set: quiet cells transparent, loud ones opaque. A level
    // that is not a number counts as 0; an unknown set gives opaque black.
    iplug::igraphics::IColor ColorOfLevel(int colorSet, double p, bool inverted) const;

    const std::vector<GradientStop>& BlackWhiteStops() const { return blackWhite_; }
    // The table of set 1 ... 6 (512 colours, lowest level first); empty for other sets.
    const std::vector<iplug::igraphics::IColor>& Table(int colorSet) const;

private:
    std::vector<GradientStop> blackWhite_;
    std::vector<iplug::igraphics::IColor> tables_[6];
};

// The colour at position x of a gradient (x limited to 0 ... 1, then mirrored when invert is set); with
// alphaRamp the alpha becomes int(position * 255). No stop gives (0, 0, 0, 0).
iplug::igraphics::IColor ColorFromGradientStops(const std::vector<GradientStop>& stops, double x, bool invert,
                                                bool alphaRamp);

// The eight-colour band wheel: lo gives colour 0 (231, 33, 75), hi colour 7 (135, 45, 138). An empty span
// (hi == lo) or a value that is not a number gives colour 0.
iplug::igraphics::IColor BandColorWheel(double lo, double hi, double value);

// a at lo, b at hi, linear in between on every channel. An empty span or a value that is not a number
// gives a.
iplug::igraphics::IColor BlendColors(const iplug::igraphics::IColor& a, const iplug::igraphics::IColor& b,
                                     double lo, double hi, double value);

// Hue in degrees for a gain reduction in dB: 0 at -60 dB and below, 360 at +12 dB and above (0 for a value
// that is not a number).
double GainReductionToHue(double db);
