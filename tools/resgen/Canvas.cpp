/*
 * Draws a strip of equal-sized frames with cairo into one ARGB image at twice the design scale,
 * then writes it as a PNG. The constructor scales the context by two, so every drawing call works
 * in design units while the surface holds device pixels. BeginFrame moves the origin to frame i
 * and clips to it; each BeginFrame must be matched by an EndFrame, which restores the saved state.
 * The shape helpers build a path, set the colour and fill or stroke in one call. Text measures and
 * rasterises glyphs with stb_truetype from a Font, builds a coverage mask in device pixels and
 * paints the colour through it.
 */
#include "Canvas.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace resgen {

namespace {
// Font keeps its stbtt_fontinfo as raw bytes; this casts them back for the stb_truetype calls.
const stbtt_fontinfo* Info(const Font& f) {
    return static_cast<const stbtt_fontinfo*>(f.Info());
}
} // namespace

// Reads the whole file into mData. stbtt_InitFont keeps a pointer into that buffer, so mData must
// stay unchanged for as long as the Font is used. Only the first font of a collection (index 0) is
// taken.
bool Font::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    mData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    mInfo.assign(sizeof(stbtt_fontinfo), 0);
    auto* info = reinterpret_cast<stbtt_fontinfo*>(mInfo.data());
    // The emptiness test short-circuits, so stbtt_InitFont never sees an empty buffer. A missing
    // or empty file, or one stb_truetype cannot parse, returns false.
    return !mData.empty() && stbtt_InitFont(info, mData.data(), stbtt_GetFontOffsetForIndex(mData.data(), 0));
}

// Frame size is in design units: a 400x100 px horizontal strip of 4 frames gives 100 px per frame,
// which is 50x50 units. Integer division drops leftover pixels, so 401 px still gives 100 px
// frames.
Canvas::Canvas(int widthPx, int heightPx, int frames, bool horizontal)
    : mFrames(frames), mHorizontal(horizontal) {
    mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, widthPx, heightPx);
    mCr = cairo_create(mSurface);
    // Makes one design unit equal to two device pixels for every later drawing call.
    cairo_scale(mCr, 2.0, 2.0);
    mFrameW = (horizontal ? widthPx / frames : widthPx) / 2.0;
    mFrameH = (horizontal ? heightPx : heightPx / frames) / 2.0;
}

Canvas::~Canvas() {
    cairo_destroy(mCr);
    cairo_surface_destroy(mSurface);
}

// The translate and clip sit inside a save, so EndFrame's restore undoes both. Without that, frame
// offsets would accumulate and the clip would narrow on each frame.
void Canvas::BeginFrame(int i) {
    cairo_save(mCr);
    if (mHorizontal)
        cairo_translate(mCr, i * mFrameW, 0);
    else
        cairo_translate(mCr, 0, i * mFrameH);
    cairo_rectangle(mCr, 0, 0, mFrameW, mFrameH);
    cairo_clip(mCr);
}

void Canvas::EndFrame() {
    cairo_restore(mCr);
}

static void SetColor(cairo_t* cr, Rgb c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void Canvas::Fill(double x, double y, double w, double h, Rgb c) {
    cairo_rectangle(mCr, x, y, w, h);
    SetColor(mCr, c);
    cairo_fill(mCr);
}

// Clamps the radius to half the smaller side: w=10, h=4, r=5 gives r=2, which is a pill shape. The
// four quarter arcs run clockwise from the top right. Only the path is built; the caller fills or
// strokes it.
void Canvas::RoundRect(double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    // Starting a new sub-path stops cairo joining the first arc to a current point left by earlier
    // drawing.
    cairo_new_sub_path(mCr);
    cairo_arc(mCr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(mCr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(mCr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(mCr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(mCr);
}

void Canvas::FillRound(double x, double y, double w, double h, double r, Rgb c) {
    RoundRect(x, y, w, h, r);
    SetColor(mCr, c);
    cairo_fill(mCr);
}

void Canvas::StrokeRound(double x, double y, double w, double h, double r, Rgb c, double width) {
    // Insets the path by half the line width so the stroke stays inside the box: with x=0, w=20
    // and width 2, the path runs from 1 to 19 and the stroke covers 0 to 20.
    RoundRect(x + width / 2, y + width / 2, w - width, h - width, r);
    SetColor(mCr, c);
    cairo_set_line_width(mCr, width);
    cairo_stroke(mCr);
}

void Canvas::VGradient(double x, double y, double w, double h, Rgb top, Rgb bottom) {
    // The gradient runs only along y, from y to y+h, so it does not depend on x or w.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_rectangle(mCr, x, y, w, h);
    cairo_set_source(mCr, p);
    cairo_fill(mCr);
    cairo_pattern_destroy(p);
}

void Canvas::Line(double x0, double y0, double x1, double y1, Rgb c, double width) {
    cairo_move_to(mCr, x0, y0);
    cairo_line_to(mCr, x1, y1);
    SetColor(mCr, c);
    cairo_set_line_width(mCr, width);
    // Round caps extend each end of the line by half its width.
    cairo_set_line_cap(mCr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(mCr);
}

void Canvas::Circle(double cx, double cy, double r, Rgb c) {
    cairo_new_sub_path(mCr);
    cairo_arc(mCr, cx, cy, r, 0, 2 * M_PI);
    SetColor(mCr, c);
    cairo_fill(mCr);
}

void Canvas::Ring(double cx, double cy, double r, Rgb c, double width) {
    Arc(cx, cy, r, 0, 2 * M_PI, c, width);
}

void Canvas::Arc(double cx, double cy, double r, double a0, double a1, Rgb c, double width) {
    cairo_new_sub_path(mCr);
    cairo_arc(mCr, cx, cy, r, a0, a1);
    SetColor(mCr, c);
    cairo_set_line_width(mCr, width);
    cairo_stroke(mCr);
}

// Takes x,y pairs flattened into one vector. An odd trailing value is ignored, and the path is
// closed back to the first point before it is filled.
void Canvas::Polygon(const std::vector<double>& xy, Rgb c) {
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        if (i == 0)
            cairo_move_to(mCr, xy[i], xy[i + 1]);
        else
            cairo_line_to(mCr, xy[i], xy[i + 1]);
    }
    cairo_close_path(mCr);
    SetColor(mCr, c);
    cairo_fill(mCr);
}

// Returns width in design units, because the font is scaled to a pixel height of size. It sums
// each byte's advance plus the kerning with the next byte. Each byte counts as its own codepoint
// in the range 0–255.
double Canvas::TextWidth(const Font& font, const std::string& s, double size) const {
    const stbtt_fontinfo* info = Info(font);
    const float scale = stbtt_ScaleForPixelHeight(info, static_cast<float>(size));
    double w = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(info, static_cast<unsigned char>(s[i]), &adv, &lsb);
        w += adv * scale;
        if (i + 1 < s.size())
            w += scale * stbtt_GetCodepointKernAdvance(info, static_cast<unsigned char>(s[i]),
                                                       static_cast<unsigned char>(s[i + 1]));
    }
    return w;
}

void Canvas::Text(const Font& font, const std::string& s, double x, double cy, double size, Rgb c,
                  Align align) {
    const stbtt_fontinfo* info = Info(font);
    const double width = TextWidth(font, s, size);
    // cy is the vertical centre of the text. Only x moves for alignment: half the width for
    // Center, the full width for Right.
    if (align == Align::Center) x -= width / 2;
    if (align == Align::Right) x -= width;

    // Rasterise in device pixels (two per design unit).
    const double px = size * 2.0;
    const float scale = stbtt_ScaleForPixelHeight(info, static_cast<float>(px));
    int hx0, hy0, hx1, hy1;
    stbtt_GetCodepointBitmapBox(info, 'H', scale, scale, &hx0, &hy0, &hx1, &hy1);
    // The height of 'H' stands in for the cap height and is used to centre capitals on cy.
    const double capH = hy1 - hy0;

    double dx = x, dy = cy;
    // Converts to device coordinates, which include BeginFrame's frame offset. The baseline is
    // then rounded to a whole pixel: dy=40.3 with capH=14 gives floor(47.8)=47.
    cairo_user_to_device(mCr, &dx, &dy);
    const double baseline = std::floor(dy + capH / 2 + 0.5);

    // Glyph coverage accumulated into one A8 mask covering the whole run.
    const int maskW = static_cast<int>(std::ceil(width * 2 + px)) + 4;
    const int maskH = static_cast<int>(std::ceil(px * 1.6)) + 4;
    const int top = static_cast<int>(baseline - px * 1.1);
    const int left = static_cast<int>(std::floor(dx)) - 2;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, maskW, maskH);
    // Cairo leaves a new image surface zeroed. The flush comes before the bytes are written
    // directly, and mark_dirty afterwards tells cairo they changed.
    cairo_surface_flush(mask);
    unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    std::vector<unsigned char> glyph;

    // The pen position is counted from the mask's left edge, not from the canvas.
    double penX = dx - left;
    for (size_t i = 0; i < s.size(); ++i) {
        const int cp = static_cast<unsigned char>(s[i]);
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(info, cp, &adv, &lsb);
        // The integer part places the bitmap, and the fraction goes to stb_truetype as a subpixel
        // shift. Glyphs at fractional pen positions are therefore drawn offset, not snapped.
        const double fx = std::floor(penX);
        const float shift = static_cast<float>(penX - fx);
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBoxSubpixel(info, cp, scale, scale, shift, 0, &x0, &y0, &x1, &y1);
        const int gw = x1 - x0, gh = y1 - y0;
        if (gw > 0 && gh > 0) {
            glyph.assign(static_cast<size_t>(gw * gh), 0);
            stbtt_MakeCodepointBitmapSubpixel(info, glyph.data(), gw, gh, gw, scale, scale, shift, 0, cp);
            for (int gy = 0; gy < gh; ++gy) {
                // y0 is negative for the parts above the baseline. Rows and columns that fall
                // outside the mask are skipped, not written.
                const int my = static_cast<int>(baseline) - top + y0 + gy;
                if (my < 0 || my >= maskH) continue;
                for (int gx = 0; gx < gw; ++gx) {
                    const int mx = static_cast<int>(fx) + x0 + gx;
                    if (mx < 0 || mx >= maskW) continue;
                    unsigned char& d = data[my * stride + mx];
                    // Coverage is added and capped at 255, so overlapping kerned glyphs darken
                    // without wrapping around.
                    d = static_cast<unsigned char>(
                        std::min(255, d + glyph[static_cast<size_t>(gy * gw + gx)]));
                }
            }
        }
        // The advance and kerning are in device pixels here, because scale was computed for px.
        penX += adv * scale;
        if (i + 1 < s.size())
            penX += scale * stbtt_GetCodepointKernAdvance(info, cp, static_cast<unsigned char>(s[i + 1]));
    }
    cairo_surface_mark_dirty(mask);

    cairo_save(mCr);
    // The identity matrix places the mask at device pixel (left, top), which bypasses the 2x scale
    // and the frame translate already applied above. The frame's clip still applies.
    cairo_identity_matrix(mCr);
    SetColor(mCr, c);
    cairo_mask_surface(mCr, mask, left, top);
    cairo_restore(mCr);
    cairo_surface_destroy(mask);
}

// Flushes pending drawing to the surface first. Returns false for any cairo status other than
// success, such as an unwritable path.
bool Canvas::WritePng(const std::string& path) {
    cairo_surface_flush(mSurface);
    return cairo_surface_write_to_png(mSurface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace resgen
