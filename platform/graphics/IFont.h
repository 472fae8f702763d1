// TrueType fonts rasterised with stb_truetype: measuring and coverage masks of text runs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

namespace iplug::igraphics {

class IFont {
public:
    // Copies the font file's bytes; null when they are not a TrueType font.
    static std::shared_ptr<IFont> Load(std::span<const unsigned char> bytes);
    ~IFont();
    IFont(const IFont&) = delete;
    IFont& operator=(const IFont&) = delete;

    // Width of a UTF-8 text at a size (the height from descender to ascender), with kerning.
    float MeasureWidth(std::string_view text, float size) const;
    // Ascender (positive) and descender (negative) at a size.
    void VMetrics(float size, float& ascent, float& descent) const;

    // Coverage of a text run at a pixel size, with the pen starting at penX (fractional part used) on
    // the baseline y = 0. The mask's top-left pixel is at (x0, y0) relative to (floor(penX), 0).
    struct Mask {
        int x0 = 0, y0 = 0, w = 0, h = 0;
        std::vector<uint8_t> alpha;
    };
    Mask Rasterise(std::string_view text, float pixelSize, float penX) const;
    // The same into a mask whose buffer is reused (nothing is allocated once it is large enough).
    void Rasterise(std::string_view text, float pixelSize, float penX, Mask& out) const;

private:
    IFont() = default;
    // One rasterised glyph at one size and sub-pixel offset (a quarter pixel).
    struct Glyph {
        int x0 = 0, y0 = 0, w = 0, h = 0;
        std::vector<uint8_t> alpha;
    };
    const Glyph& GetGlyph(uint32_t codepoint, float scale, int quarterShift) const;

    std::vector<unsigned char> mData;
    std::vector<unsigned char> mInfo; // stbtt_fontinfo
    // Glyphs drawn so far (user-interface thread only); emptied when it grows large.
    mutable std::map<std::tuple<uint32_t, float, int>, Glyph> mGlyphs;
    // Decoded code points of the text being measured or rasterised (user-interface thread only).
    mutable std::vector<uint32_t> mMeasureCodes;
    mutable std::vector<uint32_t> mRasterCodes;
};

// Decodes UTF-8 into code points; malformed bytes become U+FFFD.
std::vector<uint32_t> DecodeUTF8(std::string_view text);
// The same into out (cleared first; its storage is reused).
void DecodeUTF8(std::string_view text, std::vector<uint32_t>& out);

} // namespace iplug::igraphics
