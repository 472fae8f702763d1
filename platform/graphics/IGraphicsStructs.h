// Value types of the editor's drawing layer: colours, rectangles, text styles, blends, patterns,
// pointer modifiers and the vector style record. All are literal types, so that styles built from
// them can be constant-initialised.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace iplug::igraphics {

// Colour with four integer channels 0..255, written (A, R, G, B).
struct IColor {
    int A = 255, R = 0, G = 0, B = 0;

    constexpr IColor() = default;
    constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
    constexpr bool operator==(const IColor&) const = default;

    // Channels as fractions 0..1 (alpha times the optional blend weight).
    double Rf() const { return R / 255.0; }
    double Gf() const { return G / 255.0; }
    double Bf() const { return B / 255.0; }
    double Af() const { return A / 255.0; }
};

constexpr IColor COLOR_TRANSPARENT(0, 0, 0, 0);
constexpr IColor COLOR_BLACK(255, 0, 0, 0);
constexpr IColor COLOR_WHITE(255, 255, 255, 255);
constexpr IColor COLOR_GRAY(255, 127, 127, 127);
constexpr IColor COLOR_LIGHT_GRAY(255, 240, 240, 240);
constexpr IColor COLOR_MID_GRAY(255, 200, 200, 200);
constexpr IColor COLOR_RED(255, 255, 0, 0);
constexpr IColor COLOR_GREEN(255, 0, 255, 0);
constexpr IColor COLOR_BLUE(255, 0, 0, 255);

// The default colours of the vector controls, in the order of an IVColorSpec.
constexpr IColor DEFAULT_BGCOLOR = COLOR_TRANSPARENT;
constexpr IColor DEFAULT_FGCOLOR = COLOR_MID_GRAY;
constexpr IColor DEFAULT_PRCOLOR = COLOR_LIGHT_GRAY;
constexpr IColor DEFAULT_FRCOLOR = COLOR_BLACK;
constexpr IColor DEFAULT_HLCOLOR(60, 0, 0, 0);
constexpr IColor DEFAULT_SHCOLOR(60, 0, 0, 0);
constexpr IColor DEFAULT_X1COLOR = COLOR_RED;
constexpr IColor DEFAULT_X2COLOR = COLOR_GREEN;
constexpr IColor DEFAULT_X3COLOR = COLOR_BLUE;

// Rectangle (left, top, right, bottom) in design pixels.
struct IRECT {
    float L = 0, T = 0, R = 0, B = 0;

    constexpr IRECT() = default;
    constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}
    constexpr bool operator==(const IRECT&) const = default;

    constexpr float W() const { return R - L; }
    constexpr float H() const { return B - T; }
    constexpr float MW() const { return 0.5f * (L + R); }
    constexpr float MH() const { return 0.5f * (T + B); }
    constexpr bool Empty() const { return L == 0 && T == 0 && R == 0 && B == 0; }
    // A point is inside when left <= x < right and top <= y < bottom.
    constexpr bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
    constexpr IRECT GetTranslated(float dx, float dy) const { return {L + dx, T + dy, R + dx, B + dy}; }
    constexpr IRECT GetPadded(float p) const { return {L - p, T - p, R + p, B + p}; }
    // A rectangle of size w x h centred in this one.
    constexpr IRECT GetCentredInside(float w, float h) const {
        const float l = L + 0.5f * (W() - w), t = T + 0.5f * (H() - h);
        return {l, t, l + w, t + h};
    }
    constexpr IRECT Union(const IRECT& o) const {
        if (Empty()) return o;
        if (o.Empty()) return *this;
        return {std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B)};
    }
    constexpr bool Intersects(const IRECT& o) const { return L < o.R && o.L < R && T < o.B && o.T < B; }
};

enum class EAlign { Near = 0, Center = 1, Far = 2 };
enum class EVAlign { Top = 0, Middle = 1, Bottom = 2 };

// Text style: font name, size (design pixels), colour, the colours of the text-entry box, angle
// (degrees) and alignment.
struct IText {
    static constexpr int kMaxFontNameLength = 63;

    std::array<char, kMaxFontNameLength + 1> mFont{};
    float mSize = 14.f;
    IColor mFGColor = COLOR_BLACK;
    IColor mTextEntryBGColor = COLOR_WHITE;
    IColor mTextEntryFGColor = COLOR_BLACK;
    float mAngle = 0.f;
    EAlign mAlign = EAlign::Center;
    EVAlign mVAlign = EVAlign::Middle;

    constexpr IText() : IText(14.f, COLOR_BLACK, "Roboto-Regular") {}
    constexpr IText(float size, IColor color, std::string_view font = "Roboto-Regular",
                    EAlign align = EAlign::Center, EVAlign valign = EVAlign::Middle, float angle = 0.f,
                    IColor teBG = COLOR_WHITE, IColor teFG = COLOR_BLACK)
        : mSize(size), mFGColor(color), mTextEntryBGColor(teBG), mTextEntryFGColor(teFG), mAngle(angle),
          mAlign(align), mVAlign(valign) {
        SetFont(font);
    }

    constexpr void SetFont(std::string_view font) {
        mFont = {};
        const size_t n = std::min(font.size(), static_cast<size_t>(kMaxFontNameLength));
        for (size_t i = 0; i < n; ++i) mFont[i] = font[i];
    }
    constexpr std::string_view Font() const {
        size_t n = 0;
        while (n < mFont.size() && mFont[n] != 0) ++n;
        return {mFont.data(), n};
    }
    constexpr IText WithFGColor(IColor c) const {
        IText t = *this;
        t.mFGColor = c;
        return t;
    }
    constexpr bool operator==(const IText&) const = default;
};

constexpr float DEFAULT_TEXT_SIZE = 14.f;
constexpr IText DEFAULT_TEXT{};
constexpr IText DEFAULT_VALUE_TEXT{DEFAULT_TEXT_SIZE, COLOR_BLACK};
constexpr IText DEFAULT_LABEL_TEXT{DEFAULT_TEXT_SIZE, COLOR_BLACK, "Roboto-Regular", EAlign::Center,
                                   EVAlign::Top};

enum class EBlend { Default, Clobber, Add };

// Blend applied when drawing: a weight on the source alpha.
struct IBlend {
    EBlend mMethod = EBlend::Default;
    float mWeight = 1.f;
    constexpr IBlend() = default;
    constexpr IBlend(EBlend method, float weight) : mMethod(method), mWeight(weight) {}
    constexpr bool operator==(const IBlend&) const = default;
};

inline float BlendWeight(const IBlend* b) {
    return b ? std::clamp(b->mWeight, 0.f, 1.f) : 1.f;
}

enum class EPatternType { Solid, Linear, Radial };

struct IColorStop {
    IColor mColor;
    float mOffset = 0.f;
    bool operator==(const IColorStop&) const = default;
};

// The colour stops of a gradient, held in place (up to kMax; further stops are ignored), so that
// patterns built while painting allocate nothing.
class IColorStops {
public:
    static constexpr size_t kMax = 16;

    constexpr IColorStops() = default;
    constexpr IColorStops(std::initializer_list<IColorStop> stops) {
        for (const IColorStop& s : stops) push_back(s);
    }
    constexpr void push_back(const IColorStop& s) {
        if (mN < kMax) mStops[mN++] = s;
    }
    constexpr void clear() { mN = 0; }
    constexpr size_t size() const { return mN; }
    constexpr bool empty() const { return mN == 0; }
    constexpr const IColorStop& front() const { return mStops[0]; }
    constexpr const IColorStop& back() const { return mStops[mN == 0 ? 0 : mN - 1]; }
    constexpr const IColorStop& operator[](size_t i) const { return mStops[i]; }
    constexpr IColorStop& operator[](size_t i) { return mStops[i]; }
    constexpr const IColorStop* begin() const { return mStops.data(); }
    constexpr const IColorStop* end() const { return mStops.data() + mN; }
    constexpr IColorStop* begin() { return mStops.data(); }
    constexpr IColorStop* end() { return mStops.data() + mN; }
    constexpr bool operator==(const IColorStops& o) const {
        if (mN != o.mN) return false;
        for (size_t i = 0; i < mN; ++i)
            if (!(mStops[i] == o.mStops[i])) return false;
        return true;
    }

private:
    std::array<IColorStop, kMax> mStops{};
    size_t mN = 0;
};

// Fill or stroke source: a solid colour or a linear or radial gradient with stops.
struct IPattern {
    EPatternType mType = EPatternType::Solid;
    // Linear: from (x1, y1) to (x2, y2). Radial: centre (x1, y1) and radius r.
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, r = 0;
    IColorStops mStops;

    IPattern() : mStops{{COLOR_BLACK, 0.f}} {}
    IPattern(const IColor& c) : mStops{{c, 0.f}} {}
    static IPattern CreateLinearGradient(float x1, float y1, float x2, float y2, const IColorStops& stops) {
        IPattern p;
        p.mType = EPatternType::Linear;
        p.x1 = x1, p.y1 = y1, p.x2 = x2, p.y2 = y2;
        p.mStops = stops;
        return p;
    }
    static IPattern CreateRadialGradient(float cx, float cy, float radius, const IColorStops& stops) {
        IPattern p;
        p.mType = EPatternType::Radial;
        p.x1 = cx, p.y1 = cy, p.r = radius;
        p.mStops = stops;
        return p;
    }
    const IColor& GetStop0Color() const { return mStops.front().mColor; }
    bool operator==(const IPattern&) const = default;
};

// How strokes join and end: the miter limit (the longest miter join, in line widths, before it is
// bevelled).
struct IStrokeOptions {
    float mMiterLimit = 10.f;
    constexpr bool operator==(const IStrokeOptions&) const = default;
};

// The pointer state with every pointer event.
struct IMouseMod {
    bool L = false, R = false, S = false, C = false, A = false;
    int touchID = 0;
    float touchRadius = 0.f;

    constexpr IMouseMod() = default;
    constexpr IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false)
        : L(l), R(r), S(s), C(c), A(a) {}
    constexpr bool operator==(const IMouseMod&) const = default;
};

// The colour set of a vector control, nine colours in order.
enum EVColor { kBG = 0, kFG, kPR, kFR, kHL, kSH, kX1, kX2, kX3, kNumVColors };

struct IVColorSpec {
    std::array<IColor, kNumVColors> mColors{DEFAULT_BGCOLOR, DEFAULT_FGCOLOR, DEFAULT_PRCOLOR,
                                            DEFAULT_FRCOLOR, DEFAULT_HLCOLOR, DEFAULT_SHCOLOR,
                                            DEFAULT_X1COLOR, DEFAULT_X2COLOR, DEFAULT_X3COLOR};
    constexpr IVColorSpec() = default;
    constexpr IVColorSpec(const std::array<IColor, kNumVColors>& c) : mColors(c) {}
    constexpr const IColor& GetColor(EVColor c) const { return mColors[static_cast<size_t>(c)]; }
    constexpr bool operator==(const IVColorSpec&) const = default;
};

constexpr IVColorSpec DEFAULT_COLOR_SPEC{};

// The vector style record that vector controls receive at construction.
struct IVStyle {
    bool hideCursor = true;
    bool showLabel = true;
    bool showValue = true;
    bool drawFrame = true;
    bool drawShadows = true;
    bool emboss = false;
    float roundness = 0.f;
    float frameThickness = 1.f;
    float shadowOffset = 3.f;
    float widgetFrac = 1.f;
    float angle = 0.f;
    IVColorSpec colorSpec = DEFAULT_COLOR_SPEC;
    IText labelText = DEFAULT_LABEL_TEXT;
    IText valueText = DEFAULT_VALUE_TEXT;

    constexpr bool operator==(const IVStyle&) const = default;
};

constexpr IVStyle DEFAULT_STYLE{};

} // namespace iplug::igraphics
