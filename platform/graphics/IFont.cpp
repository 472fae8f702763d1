/*
 * Decodes UTF-8 text into code points and uses stb_truetype to measure text and build coverage
 * masks. Load copies the font bytes and keeps the stbtt_fontinfo in a byte buffer that InfoOf
 * reads back, and every later call starts from it. Rasterise first sizes its mask with VMetrics
 * and MeasureWidth, then places each glyph that GetGlyph returns. GetGlyph caches bitmaps by code
 * point, scale and quarter-pixel offset. The decode buffers and the glyph cache are mutable
 * members, so these const calls still change shared state.
 */
#include "platform/graphics/IFont.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

namespace {
const stbtt_fontinfo* InfoOf(const std::vector<unsigned char>& v) {
    return reinterpret_cast<const stbtt_fontinfo*>(v.data());
}
} // namespace

// One slot per byte is reserved, the most code points the text can yield, since each byte produces
// at most one.
std::vector<uint32_t> DecodeUTF8(std::string_view s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    DecodeUTF8(s, out);
    return out;
}

void DecodeUTF8(std::string_view s, std::vector<uint32_t>& out) {
    out.clear();
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
        // 11110xxx is 4, and any other lead (a continuation byte or 0xF8 and above) gives 0.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A bad lead byte, or a sequence cut off by the end of the text, becomes one U+FFFD and
        // consumes a single byte.
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Only the lead's payload bits are kept: 0x7F >> len leaves 5 bits for length 2, 4 for
        // length 3 and 3 for length 4.
        uint32_t cp = len == 1 ? c : (c & (0x7F >> len));
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc >> 6) != 2) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // On a bad continuation byte only the lead is skipped, so the next byte is decoded afresh;
        // C3 41 gives U+FFFD, then 'A'.
        i += ok ? static_cast<size_t>(len) : 1;
    }
}

std::shared_ptr<IFont> IFont::Load(std::span<const unsigned char> bytes) {
    // Inputs under 12 bytes are refused before stb_truetype reads them.
    if (bytes.size() < 12) return nullptr;
    std::shared_ptr<IFont> font(new IFont());
    // The font keeps its own copy because the stbtt_fontinfo built below points into this buffer.
    font->mData.assign(bytes.begin(), bytes.end());
    font->mInfo.assign(sizeof(stbtt_fontinfo), 0);
    auto* info = reinterpret_cast<stbtt_fontinfo*>(font->mInfo.data());
    // Only the first font of a collection (index 0) is used; a negative offset means the data is
    // not recognised as a font.
    const int offset = stbtt_GetFontOffsetForIndex(font->mData.data(), 0);
    if (offset < 0 || !stbtt_InitFont(info, font->mData.data(), offset)) return nullptr;
    return font;
}

IFont::~IFont() = default;

float IFont::MeasureWidth(std::string_view text, float size) const {
    const stbtt_fontinfo* info = InfoOf(mInfo);
    const float scale = stbtt_ScaleForPixelHeight(info, size);
    DecodeUTF8(text, mMeasureCodes);
    const std::vector<uint32_t>& cps = mMeasureCodes;
    float w = 0;
    for (size_t i = 0; i < cps.size(); ++i) {
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(info, static_cast<int>(cps[i]), &adv, &lsb);
        // Advances are in font units, and scale turns them into pixels for a font whose
        // ascender-to-descender height is size.
        w += adv * scale;
        if (i + 1 < cps.size())
            w += scale *
                 stbtt_GetCodepointKernAdvance(info, static_cast<int>(cps[i]), static_cast<int>(cps[i + 1]));
    }
    return w;
}

void IFont::VMetrics(float size, float& ascent, float& descent) const {
    const stbtt_fontinfo* info = InfoOf(mInfo);
    const float scale = stbtt_ScaleForPixelHeight(info, size);
    int a = 0, d = 0, gap = 0;
    stbtt_GetFontVMetrics(info, &a, &d, &gap);
    ascent = a * scale;
    descent = d * scale;
}

const IFont::Glyph& IFont::GetGlyph(uint32_t codepoint, float scale, int quarterShift) const {
    const auto key = std::make_tuple(codepoint, scale, quarterShift);
    if (auto it = mGlyphs.find(key); it != mGlyphs.end()) return it->second;
    // Past 4096 entries the whole cache is dropped instead of single glyphs being evicted.
    if (mGlyphs.size() > 4096) mGlyphs.clear();
    const stbtt_fontinfo* info = InfoOf(mInfo);
    const float shift = quarterShift / 4.f;
    const int cp = static_cast<int>(codepoint);
    Glyph g;
    int x1 = 0, y1 = 0;
    // The box is in pixels relative to the pen on the baseline, with y growing downward, shifted
    // right by quarterShift / 4 of a pixel.
    stbtt_GetCodepointBitmapBoxSubpixel(info, cp, scale, scale, shift, 0, &g.x0, &g.y0, &x1, &y1);
    g.w = std::max(0, x1 - g.x0);
    g.h = std::max(0, y1 - g.y0);
    // Empty glyphs such as a space keep an empty alpha buffer but are still cached.
    if (g.w > 0 && g.h > 0) {
        g.alpha.assign(static_cast<size_t>(g.w * g.h), 0);
        stbtt_MakeCodepointBitmapSubpixel(info, g.alpha.data(), g.w, g.h, g.w, scale, scale, shift, 0, cp);
    }
    return mGlyphs.emplace(key, std::move(g)).first->second;
}

IFont::Mask IFont::Rasterise(std::string_view text, float pixelSize, float penX) const {
    Mask m;
    Rasterise(text, pixelSize, penX, m);
    return m;
}

void IFont::Rasterise(std::string_view text, float pixelSize, float penX, Mask& m) const {
    const stbtt_fontinfo* info = InfoOf(mInfo);
    const float scale = stbtt_ScaleForPixelHeight(info, pixelSize);
    DecodeUTF8(text, mRasterCodes);
    const std::vector<uint32_t>& cps = mRasterCodes;
    float ascent = 0, descent = 0;
    VMetrics(pixelSize, ascent, descent);

    // Only the fractional pen position matters because the mask is placed relative to floor(penX);
    // penX 10.6 starts the pen at 0.6.
    const float start = penX - std::floor(penX);
    const float width = MeasureWidth(text, pixelSize);
    // The mask has margins of 2 pixels to the left and 2 above the ascender, and 6 extra columns;
    // ascent 12.3 and descent -3.2 give y0 = -15 and h = ceil(15.5) + 5 = 21.
    m.x0 = -2;
    m.y0 = -static_cast<int>(std::ceil(ascent)) - 2;
    m.w = static_cast<int>(std::ceil(width + start)) + 6;
    m.h = static_cast<int>(std::ceil(ascent - descent)) + 5;
    if (m.w <= 0 || m.h <= 0 || cps.empty()) {
        m.w = m.h = 0;
        return;
    }
    m.alpha.assign(static_cast<size_t>(m.w * m.h), 0);

    float pen = start;
    for (size_t i = 0; i < cps.size(); ++i) {
        const int cp = static_cast<int>(cps[i]);
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(info, cp, &adv, &lsb);
        int fx = static_cast<int>(std::floor(pen));
        // The fractional pen is rounded to the nearest quarter pixel; pen 3.9 gives fx 3 and
        // quarter lround(3.6) = 4, which rolls over to fx 4 and quarter 0.
        int quarter = static_cast<int>(std::lround((pen - fx) * 4.f));
        if (quarter == 4) ++fx, quarter = 0;
        const Glyph& g = GetGlyph(cps[i], scale, quarter);
        for (int gy = 0; gy < g.h; ++gy) {
            const int my = g.y0 + gy - m.y0;
            if (my < 0 || my >= m.h) continue;
            for (int gx = 0; gx < g.w; ++gx) {
                const int mx = fx + g.x0 + gx - m.x0;
                if (mx < 0 || mx >= m.w) continue;
                uint8_t& d = m.alpha[static_cast<size_t>(my * m.w + mx)];
                // Overlapping glyphs add their coverage, which saturates at 255.
                d = static_cast<uint8_t>(std::min(255, d + g.alpha[static_cast<size_t>(gy * g.w + gx)]));
            }
        }
        // The pen advances with the same advance and kerning as MeasureWidth uses, so the run
        // matches the width the mask was sized for.
        pen += adv * scale;
        if (i + 1 < cps.size())
            pen += scale * stbtt_GetCodepointKernAdvance(info, cp, static_cast<int>(cps[i + 1]));
    }
}

} // namespace iplug::igraphics
