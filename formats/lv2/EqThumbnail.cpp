/*
 * Paints the inline-display picture with cairo into an ARGB32 buffer the caller owns. It draws the
 * background, the grid lines at fixed frequencies and levels, and a brighter 0 dB line, then each
 * curve as a line through one point per column, optionally shaded down to 0 dB. FrequencyOfColumn
 * and RowOfDb map columns and levels onto the fixed axes, and callers fill each curve's db at
 * FrequencyOfColumn's frequencies. Surface and context sit in unique_ptrs with cairo deleters, so
 * they are released on every return.
 */
#include "formats/lv2/EqThumbnail.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace velqar::lv2 {

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// 255 maps to 1.0 and 128 to about 0.502.
double Unit(uint8_t channel) {
    return channel / 255.0;
}

/// The thickness of the curves: one pixel in the smallest pictures, more as they grow.
double LineWidth(int height) {
    // A height of 50 or less gives 1 pixel, 100 gives 2, and 150 or more gives 3.
    return std::clamp(height / 50.0, 1.0, 3.0);
}

} // namespace

double EqThumbnail::FrequencyOfColumn(int x, int width) {
    // Width 100: column 0 has t 0.005, about 20.7 Hz; column 99 has t 0.995, about 19.3 kHz. max
    // keeps a zero width from dividing by zero.
    const double t = (x + 0.5) / std::max(width, 1);
    return kLowHz * std::pow(kHighHz / kLowHz, t);
}

double EqThumbnail::RowOfDb(double db, int height) {
    // Integer division: height 101 gives 50.5, the centre of row 50.
    const double zero = height / 2 + 0.5;
    // Two pixels kept free at each end of the range.
    const double pixelsPerDb = std::max(height / 2.0 - 2.0, 1.0) / kRangeDb;
    return zero - db * pixelsPerDb;
}

void EqThumbnail::Paint(unsigned char* pixels, int width, int height, int stride,
                        std::span<const EqThumbnailCurve> curves, bool dimmed) {
    // No buffer or an empty size leaves nothing painted.
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    const std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride));
    // When cairo cannot wrap the buffer, the pixels stay untouched; the deleter still destroys the
    // failed surface.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
    const std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
    cairo_t* cr = context.get();

    cairo_set_source_rgb(cr, Unit(kBackground[0]), Unit(kBackground[1]), Unit(kBackground[2]));
    cairo_paint(cr);

    // The grid on pixel centres, so that its one-pixel lines stay sharp.
    cairo_set_line_width(cr, 1.0);
    cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 0.10);
    // All grid lines go into one path and are drawn by the single stroke below.
    for (const double hz : kGridHz) {
        // 1000 Hz gives t = ln 50 / ln 1000, about 0.566, so x is 56.5 in a 100-pixel picture.
        const double t = std::log(hz / kLowHz) / std::log(kHighHz / kLowHz);
        const double x = std::floor(t * width) + 0.5;
        cairo_move_to(cr, x, 0.0);
        cairo_line_to(cr, x, height);
    }
    for (const double db : kGridDb) {
        const double y = std::floor(RowOfDb(db, height)) + 0.5;
        cairo_move_to(cr, 0.0, y);
        cairo_line_to(cr, width, y);
    }
    cairo_stroke(cr);
    const double zero = RowOfDb(0.0, height);
    cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 0.28);
    cairo_move_to(cr, 0.0, zero);
    cairo_line_to(cr, width, zero);
    cairo_stroke(cr);

    // Kept near the picture: far beyond it, a path is only slower to draw.
    const double margin = 4.0 * LineWidth(height);
    const auto rowAt = [&](const EqThumbnailCurve& curve, int x) {
        const double db = curve.db[static_cast<std::size_t>(x)];
        // +inf goes above the top and -inf below the bottom; NaN also goes below, because it is
        // not greater than 0. The clamp then keeps every row within margin of the picture.
        const double row = std::isfinite(db) ? RowOfDb(db, height) : (db > 0.0 ? -margin : height + margin);
        return std::clamp(row, -margin, height + margin);
    };
    // Joins of one column's step each: bevels look the same there and cost far less than round ones.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
    cairo_set_tolerance(cr, 0.25);
    for (const EqThumbnailCurve& curve : curves) {
        // A curve with fewer values than columns ends at column n; values beyond the width are
        // ignored.
        const int n = std::min(width, static_cast<int>(curve.db.size()));
        if (n < 1) continue;
        double r = Unit(curve.rgb[0]), g = Unit(curve.rgb[1]), b = Unit(curve.rgb[2]);
        if (dimmed) r = g = b = 0.45;
        cairo_new_path(cr);
        // The line starts at the left edge at column 0's level, passes every column centre and
        // ends at x = n, so it reaches both edges.
        cairo_move_to(cr, 0.0, rowAt(curve, 0));
        for (int x = 0; x < n; ++x) cairo_line_to(cr, x + 0.5, rowAt(curve, x));
        cairo_line_to(cr, n, rowAt(curve, n - 1));
        // The shape is closed along the 0 dB line. cairo_fill consumes the path, so the curve is
        // traced again for the stroke.
        if (curve.fill) {
            cairo_line_to(cr, n, zero);
            cairo_line_to(cr, 0.0, zero);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, r, g, b, 0.22);
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            cairo_fill(cr);
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
            cairo_move_to(cr, 0.0, rowAt(curve, 0));
            for (int x = 0; x < n; ++x) cairo_line_to(cr, x + 0.5, rowAt(curve, x));
            cairo_line_to(cr, n, rowAt(curve, n - 1));
        }
        cairo_set_source_rgb(cr, r, g, b);
        cairo_set_line_width(cr, LineWidth(height));
        cairo_stroke(cr);
    }
    // Flushing makes cairo finish its writes into the caller's buffer before the surface is
    // destroyed.
    cairo_surface_flush(surface.get());
}

} // namespace velqar::lv2
