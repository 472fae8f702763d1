// The cairo back end: what lands in the pixels for bitmaps, shapes, arcs, text, layers and snapshots,
// and the platform services.
#include "GraphicsTestSupport.h"

#include "platform/graphics/IControls.h"
#include "platform/graphics/IGraphicsCairo.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace iplug::igraphics;
using velqar::test::RecordingDelegate;

namespace {

struct Px {
    int a, r, g, b;
};

Px PixelAt(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // An ARGB32 pixel is one native 32-bit word with alpha in the top byte, so shifts give the
    // channels whatever the byte order. The stride may exceed 4 * width, so rows are addressed
    // through it, and the flush comes before reading the data.
    const uint32_t v = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x);
    return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
            static_cast<int>(v & 255)};
}

// Cairo's own gradient with the stops, their opacity times the weight: what the back end must match.
void AddStops(cairo_pattern_t* pat, const IColorStops& stops, float weight) {
    for (const IColorStop& c : stops)
        cairo_pattern_add_color_stop_rgba(pat, c.mOffset, c.mColor.Rf(), c.mColor.Gf(), c.mColor.Bf(),
                                          c.mColor.Af() * weight);
}

// The largest difference of any channel of any pixel of two pictures of w x h pixels.
int WorstDifference(cairo_surface_t* a, cairo_surface_t* b, int w, int h) {
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Px p = PixelAt(a, x, y), q = PixelAt(b, x, y);
            worst = std::max({worst, std::abs(p.a - q.a), std::abs(p.r - q.r), std::abs(p.g - q.g),
                              std::abs(p.b - q.b)});
        }
    return worst;
}

// A two-frame picture (frames stacked): frame 1 red, frame 2 blue, each 8 x 8 pixels.
std::vector<unsigned char> TwoFramePng() {
    // The two frames are stacked vertically: rows 0 to 7 red, rows 8 to 15 blue.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 16);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 8, 8);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 0, 8, 8, 8);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::vector<unsigned char> out;
    // Cairo hands the PNG out in chunks through the callback, and each chunk is appended to out
    // through the closure pointer.
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int len) {
            auto* v = static_cast<std::vector<unsigned char>*>(closure);
            v->insert(v->end(), data, data + len);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

// Columns of 4 pixels (2 design pixels at double resolution), white and black in turn, 16 x 8 pixels.
std::vector<unsigned char> ColumnsPng() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 8);
    cairo_t* cr = cairo_create(s);
    // A black background with white at columns 0 to 3 and 8 to 11.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    for (int x = 0; x < 16; x += 8) cairo_rectangle(cr, x, 0, 4, 8);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::vector<unsigned char> out;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int len) {
            auto* v = static_cast<std::vector<unsigned char>*>(closure);
            v->insert(v->end(), data, data + len);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

class BitmapProbe : public IControl {
public:
    BitmapProbe(const IRECT& r, IBitmap b, int frame) : IControl(r), mBitmap(std::move(b)), mFrame(frame) {}
    void Draw(IGraphics& g) override { g.DrawBitmapFrame(mBitmap, mRECT, mFrame); }
    IBitmap mBitmap;
    int mFrame;
};

class FnControl : public IControl {
public:
    FnControl(const IRECT& r, std::function<void(IGraphics&)> fn) : IControl(r), mFn(std::move(fn)) {}
    void Draw(IGraphics& g) override { mFn(g); }
    std::function<void(IGraphics&)> mFn;
};

struct CairoFixture : ::testing::Test {
    RecordingDelegate plug;
    // 100 x 100 design pixels at scale 2 give a surface of 200 x 200 device pixels.
    IGraphicsCairo g{plug, 100, 100, 2.f};
    std::vector<unsigned char> png = TwoFramePng();
    std::vector<unsigned char> columns = ColumnsPng();
    void SetUp() override {
        // The two in-memory pictures are served under upper-case names with the @2X suffix, and
        // every other name goes to the program's resources. The spans refer to the fixture's own
        // vectors, which live as long as g.
        g.SetResourceProvider([this](std::string_view name) -> std::span<const unsigned char> {
            if (name == "TEST@2X.PNG") return png;
            if (name == "COLUMNS@2X.PNG") return columns;
            return velqar::resources::Find(name);
        });
    }
};

} // namespace

TEST_F(CairoFixture, BitmapsLoadByScaledNameAndDrawTheChosenFrame) {
    // The 2 gives the frame count. "test.png" is found under the scaled name served by the
    // fixture.
    IBitmap b = g.LoadBitmap("test.png", 2);
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.W(), 8);
    EXPECT_EQ(b.H(), 16);
    // Each 8 x 8 frame at scale 2 covers 4 x 4 design pixels.
    EXPECT_EQ(b.FW(), 4); // design pixels: half the frame's pixels
    EXPECT_EQ(b.FH(), 4);
    EXPECT_FALSE(g.LoadBitmap("missing.png").IsValid());
    g.Attach(std::make_unique<BitmapProbe>(IRECT(0, 0, 4, 4), b, 1));
    g.Attach(std::make_unique<BitmapProbe>(IRECT(10, 0, 14, 4), b, 2));
    g.Draw();
    // Device pixels are twice the design pixels.
    const Px red = PixelAt(g.GetSurface(), 3, 3), blue = PixelAt(g.GetSurface(), 23, 3);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.b, 0);
    EXPECT_EQ(blue.b, 255);
    EXPECT_EQ(blue.r, 0);
    EXPECT_EQ(PixelAt(g.GetSurface(), 40, 3).r, 0); // nothing drawn there
}

TEST_F(CairoFixture, PicturesAreScaledForTheDrawScaleAndPlacedOnWholePixels) {
    IBitmap b = g.LoadBitmap("columns.png");
    ASSERT_TRUE(b.IsValid());
    // At scale 2 the picture's own pixels; at a position between pixels it starts on the pixel before.
    g.Attach(std::make_unique<BitmapProbe>(IRECT(0, 0, 8, 4), b, 1));
    g.Attach(std::make_unique<BitmapProbe>(IRECT(20.25f, 0, 28.25f, 4), b, 1));
    g.Draw();
    // At scale 2 the 16-pixel picture fills 8 design pixels one to one, so white and black
    // alternate every 4 device pixels.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(PixelAt(g.GetSurface(), x, 2).r, (x / 4) % 2 == 0 ? 255 : 0) << x;
    // Design 20.25 is device 40.5, and the picture starts on pixel 40, so the columns are counted
    // from x - 40.
    for (int x = 41; x < 56; ++x) EXPECT_EQ(PixelAt(g.GetSurface(), x, 2).r, ((x - 40) / 4) % 2 == 0 ? 255 : 0) << x;
    // At scale 1, half the size: two design pixels white, two black, and a picture drawn again after the
    // change of scale is made anew for it.
    g.Resize(100, 100, 1.f);
    g.Draw();
    // At scale 1 the picture shrinks to 8 pixels, so the columns are 2 pixels wide and the second
    // copy starts on pixel 20.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(PixelAt(g.GetSurface(), x, 1).r, (x / 2) % 2 == 0 ? 255 : 0) << x;
    for (int x = 21; x < 28; ++x) EXPECT_EQ(PixelAt(g.GetSurface(), x, 1).r, ((x - 20) / 2) % 2 == 0 ? 255 : 0) << x;
}

TEST_F(CairoFixture, ArcsRunClockwiseFromTheTop) {
    g.Attach(std::make_unique<FnControl>(IRECT(0, 0, 100, 100),
                                         [](IGraphics& gr) { gr.FillArc(COLOR_WHITE, 50, 50, 40, 0, 90); }));
    g.Draw();
    // Only the upper right quarter is filled, so 0 degrees is at the top and angles grow
    // clockwise.
    EXPECT_EQ(PixelAt(g.GetSurface(), 120, 60).r, 255); // upper right quarter (design 60, 30)
    EXPECT_EQ(PixelAt(g.GetSurface(), 60, 60).r, 0);    // upper left
    EXPECT_EQ(PixelAt(g.GetSurface(), 120, 140).r, 0);  // lower right
}

TEST_F(CairoFixture, ShapesGradientsClippingAndBlend) {
    g.Attach(std::make_unique<FnControl>(IRECT(0, 0, 100, 100), [](IGraphics& gr) {
        gr.FillRect(COLOR_WHITE, IRECT(0, 0, 10, 10));
        // A white fill at half weight over the black surface gives about 128 per channel.
        IBlend half(EBlend::Default, 0.5f);
        gr.FillRect(COLOR_WHITE, IRECT(20, 0, 30, 10), &half);
        gr.PathClear();
        gr.PathRect(IRECT(0, 20, 100, 30));
        gr.PathFill(IPattern::CreateLinearGradient(0, 0, 100, 0, {{COLOR_BLACK, 0.f}, {COLOR_WHITE, 1.f}}));
        gr.PathClipRegion(IRECT(0, 40, 50, 60));
        gr.FillRect(COLOR_RED, IRECT(0, 40, 100, 60));
        // An empty rectangle removes the clip again, so the polygon after it is drawn unclipped.
        gr.PathClipRegion(IRECT());
        // The vertices are (60, 70), (80, 70) and (70, 90). Device (140, 150) is design (70, 75),
        // inside the triangle.
        gr.FillConvexPolygon(COLOR_GREEN, {60, 80, 70}, {70, 70, 90});
    }));
    g.Draw();
    cairo_surface_t* s = g.GetSurface();
    EXPECT_EQ(PixelAt(s, 10, 10).r, 255);
    EXPECT_NEAR(PixelAt(s, 50, 10).r, 128, 2);
    // Design y 25 lies in the gradient band, and red grows from the black left end towards the
    // white right end.
    EXPECT_LT(PixelAt(s, 20, 50).r, PixelAt(s, 180, 50).r);
    EXPECT_EQ(PixelAt(s, 60, 100).r, 255);
    // Device (140, 100) is design (70, 50), past the clip's right edge of 50.
    EXPECT_EQ(PixelAt(s, 140, 100).r, 0); // outside the clip
    EXPECT_EQ(PixelAt(s, 140, 150).g, 255);
}

TEST_F(CairoFixture, VerticalGradientsGiveCairosOwnPixels) {
    // Vertical gradients (ends between pixels, reversed, three stops, half weight, on a slanted shape)
    // against the same drawing made with cairo's gradients directly; then again at another size and
    // scale, where the gradients meet the target anew.
    struct Fill {
        float l, r, y1, y2;
        IColorStops stops;
        float weight;
    };
    const std::vector<Fill> fills = {
        {0, 30, 10.3f, 80.7f, {{IColor(200, 255, 0, 0), 0.f}, {IColor(50, 0, 0, 255), 1.f}}, 1.f},
        {35, 65, 90.f, 5.f, {{IColor(255, 0, 255, 0), 0.f}, {IColor(128, 255, 255, 0), 0.4f}, {IColor(0, 0, 0, 255), 1.f}}, 0.5f},
        {70, 100, -20.f, 60.f, {{IColor(31, 100, 127, 100), 0.f}, {IColor(0, 100, 127, 100), 1.f}}, 1.f},
    };
    // The outline is given as calls to two callables, so exactly the same shape is drawn through
    // IGraphics paths and through cairo directly.
    auto shape = [](auto&& moveTo, auto&& lineTo, const Fill& f) {
        moveTo(f.l, 100.f);
        lineTo(f.l, 3.f);
        lineTo(f.r, 37.5f);
        lineTo(f.r, 100.f);
    };
    g.Attach(std::make_unique<FnControl>(IRECT(0, 0, 100, 100), [&](IGraphics& gr) {
        gr.FillRect(COLOR_BLACK, IRECT(0, 0, 100, 100));
        for (const Fill& f : fills) {
            gr.PathClear();
            shape([&](float x, float y) { gr.PathMoveTo(x, y); }, [&](float x, float y) { gr.PathLineTo(x, y); }, f);
            gr.PathClose();
            const IBlend blend(EBlend::Default, f.weight);
            gr.PathFill(IPattern::CreateLinearGradient(f.l, f.y1, f.l, f.y2, f.stops), &blend);
        }
    }));
    for (const float scale : {2.f, 1.f}) {
        if (scale == 1.f) g.Resize(100, 100, 1.f);
        g.Draw();
        cairo_surface_t* s = g.GetSurface();
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        cairo_surface_t* ref = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(ref);
        // The reference is drawn in design units and scaled like the back end, so both pictures
        // have the same device pixels.
        cairo_scale(cr, scale, scale);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        for (const Fill& f : fills) {
            shape([&](float x, float y) { cairo_move_to(cr, x, y); }, [&](float x, float y) { cairo_line_to(cr, x, y); },
                  f);
            cairo_close_path(cr);
            cairo_pattern_t* pat = cairo_pattern_create_linear(f.l, f.y1, f.l, f.y2);
            AddStops(pat, f.stops, f.weight);
            cairo_set_source(cr, pat);
            cairo_fill(cr);
            cairo_pattern_destroy(pat);
        }
        cairo_destroy(cr);
        const int worst = WorstDifference(s, ref, w, h);
        cairo_surface_destroy(ref);
        // No channel of any pixel may differ by more than 1 from cairo's own rendering.
        EXPECT_LE(worst, 1) << "at scale " << scale;
        // The first fill runs from red-heavy at design y 10.3 to blue at y 80.7, so red is
        // stronger at y 20 than at y 70.
        EXPECT_GT(PixelAt(s, static_cast<int>(15 * scale), static_cast<int>(20 * scale)).r,
                  PixelAt(s, static_cast<int>(15 * scale), static_cast<int>(70 * scale)).r);
    }
}

TEST_F(CairoFixture, CoarseEdgesCoverTheSameShapeAndEndWhenSwitchedOff) {
    // The same slanted triangle three times, in rows 30 design pixels apart: smooth, coarse, then smooth
    // again after coarse edges were switched off.
    auto triangle = [](IGraphics& gr, float top) {
        gr.PathClear();
        gr.PathMoveTo(0.3f, top);
        gr.PathLineTo(97.7f, top + 3.1f);
        gr.PathLineTo(0.3f, top + 21.7f);
        gr.PathClose();
        gr.PathFill(IPattern(COLOR_WHITE));
    };
    g.Attach(std::make_unique<FnControl>(IRECT(0, 0, 100, 100), [&](IGraphics& gr) {
        triangle(gr, 2.f);
        gr.SetCoarseEdges(true);
        triangle(gr, 32.f);
        gr.SetCoarseEdges(false);
        triangle(gr, 62.f);
    }));
    g.Draw();
    // Device rows (scale 2): the coverage of each triangle, its partly covered pixels, and the pixels
    // where the coarse one differs from the smooth one.
    long area[3] = {}, partial[3] = {};
    int differs = 0;
    // Each triangle fits in the 60 device rows of its band: it starts 30 design rows after the one
    // before and spans at most 21.7 design rows.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            int a[3];
            for (int k = 0; k < 3; ++k) {
                a[k] = PixelAt(g.GetSurface(), x, y + 60 * k).r;
                area[k] += a[k];
                if (a[k] > 0 && a[k] < 255) ++partial[k];
            }
            // After coarse edges are switched off, the third triangle must match the first
            // exactly.
            EXPECT_EQ(a[2], a[0]) << "smooth edges again at " << x << ", " << y;
            EXPECT_LE(std::abs(a[1] - a[0]), 64) << "the coarse edge strays at " << x << ", " << y;
            if (a[1] != a[0]) ++differs;
        }
    // The coarse triangle's total coverage must be within 2 % of the smooth one's, so it covers
    // the same shape.
    EXPECT_NEAR(static_cast<double>(area[1]), static_cast<double>(area[0]), 0.02 * static_cast<double>(area[0]));
    EXPECT_GT(partial[1], 0) << "coarse edges are still antialiased";
    EXPECT_GT(differs, 0) << "the coarse edges were not drawn coarse";
}

TEST_F(CairoFixture, RadialGradientsAndCubicPaths) {
    g.Attach(std::make_unique<FnControl>(IRECT(0, 0, 100, 100), [](IGraphics& gr) {
        gr.PathClear();
        gr.PathRect(IRECT(0, 0, 40, 40));
        gr.PathFill(IPattern::CreateRadialGradient(20, 20, 20, {{COLOR_WHITE, 0.f}, {COLOR_BLACK, 1.f}}));
        gr.PathClear();
        gr.PathMoveTo(50, 90);
        gr.PathCubicBezierTo(50, 50, 90, 50, 90, 90);
        gr.PathClose();
        gr.PathFill(IPattern(COLOR_BLUE));
    }));
    g.Draw();
    // Device (40, 40) is the gradient centre, design (20, 20), where the white stop is.
    EXPECT_GT(PixelAt(g.GetSurface(), 40, 40).r, 240);
    // Device (2, 2) is design (1, 1), about 27 design pixels from the centre and past the radius
    // of 20, so it is expected dark.
    EXPECT_LT(PixelAt(g.GetSurface(), 2, 2).r, 40);
    // Device (140, 160) is design (70, 80), below the curve's peak. Device (104, 104) is design
    // (52, 52), outside the curve near its start.
    EXPECT_EQ(PixelAt(g.GetSurface(), 140, 160).b, 255); // inside the curve
    EXPECT_EQ(PixelAt(g.GetSurface(), 104, 104).b, 0);   // outside its bulge
}

TEST_F(CairoFixture, TextIsMeasuredAndDrawnWithTheLoadedFonts) {
    ASSERT_TRUE(g.LoadFont("Verdana Bold", "verdanab.ttf"));
    // Loading a font from a file that cannot be found reports failure.
    EXPECT_FALSE(g.LoadFont("Nope", "nope.ttf"));
    const IText small(12.f, COLOR_WHITE, "Verdana Bold"), big(24.f, COLOR_WHITE, "Verdana Bold");
    IRECT r(0, 0, 100, 20);
    const float w12 = g.MeasureText(small, "00000000", r);
    EXPECT_GT(w12, 30.f);
    // MeasureText rewrites r to the text's bounds: a height of the font size and a centre at the
    // middle of the given rectangle.
    EXPECT_FLOAT_EQ(r.H(), 12.f);
    EXPECT_NEAR(r.MW(), 50.f, 0.01f); // centred in the given bounds
    IRECT r2(0, 0, 100, 20);
    // Doubling the font size doubles the width of the same string, within half a design pixel.
    EXPECT_NEAR(g.MeasureText(big, "00000000", r2), 2 * w12, 0.5f);
    g.Attach(std::make_unique<FnControl>(IRECT(0, 0, 100, 100), [&](IGraphics& gr) {
        gr.DrawText(IText(14.f, COLOR_WHITE, "Verdana Bold", EAlign::Near, EVAlign::Top), "HHHH",
                    IRECT(10, 10, 90, 30));
    }));
    g.Draw();
    int lit = 0, outside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            // The text rectangle, design 10 to 90 by 10 to 30, is device 20 to 180 by 20 to 60 at
            // scale 2.
            const bool inBox = x >= 20 && x < 180 && y >= 20 && y < 60;
            if (PixelAt(g.GetSurface(), x, y).r > 128) (inBox ? lit : outside)++;
        }
    EXPECT_GT(lit, 100);
    // No bright pixel may fall outside the rectangle given to DrawText.
    EXPECT_EQ(outside, 0);
}

TEST_F(CairoFixture, LayersKeepWhatWasDrawnAndTakeUploadedPixels) {
    ILayerPtr layer;
    g.Attach(std::make_unique<FnControl>(IRECT(0, 0, 100, 100), [&](IGraphics& gr) {
        // The layer is recorded only on the first draw; later draws show the kept layer.
        if (!layer) {
            gr.StartLayer(nullptr, IRECT(10, 10, 30, 30));
            gr.FillRect(COLOR_GREEN, IRECT(10, 10, 30, 30));
            layer = gr.EndLayer();
        }
        gr.DrawLayer(layer);
    }));
    g.Draw();
    EXPECT_EQ(PixelAt(g.GetSurface(), 40, 40).g, 255);
    // Two by two pixels of opaque red, in RGBA byte order.
    const uint8_t rgba[] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    // The 2 x 2 pixels replace the layer's picture, which is then stretched over the layer's 20 x
    // 20 design pixels on the next draw.
    g.UpdateLayerPixels(*layer, rgba, 2, 2);
    EXPECT_EQ(layer->PixelW(), 2);
    g.Draw();
    const Px p = PixelAt(g.GetSurface(), 40, 40);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    // Device (70, 70) is design (35, 35), past the layer's right and bottom edge of 30.
    EXPECT_EQ(PixelAt(g.GetSurface(), 70, 70).r, 0); // outside the layer
}

TEST_F(CairoFixture, ResizeRebuildsTheSurfaceAndSnapshotsArePng) {
    // At scale 1 the surface is rebuilt with exactly the design size.
    g.Resize(120, 80, 1.f);
    EXPECT_EQ(cairo_image_surface_get_width(g.GetSurface()), 120);
    EXPECT_EQ(cairo_image_surface_get_height(g.GetSurface()), 80);
    g.Draw();
    const std::string path = ::testing::TempDir() + "velqar_snapshot_test.png";
    ASSERT_TRUE(g.SaveSnapshot(path));
    // The saved file must read back through cairo's PNG loader with the same width.
    cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(back), 120);
    cairo_surface_destroy(back);
    std::remove(path.c_str());
    // A folder that does not exist makes SaveSnapshot report failure.
    EXPECT_FALSE(g.SaveSnapshot("/nonexistent-folder/x.png"));
}

TEST(PlatformServices, AddressesArePassedAsOneArgumentWithoutAShell) {
    namespace fs = std::filesystem;
    // The process id makes the folder unique, so test runs in parallel do not share it.
    const fs::path dir = fs::path(::testing::TempDir()) / ("velqar_open_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Shell syntax in the address must reach the program untouched: `touch` creates exactly this name.
    const fs::path target = dir / "a b;touch c $(x)";
    DesktopPlatformServices services;
    services.SetOpener("touch");
    ASSERT_TRUE(services.OpenURL(target.string()));
    // The opener runs as a child process, so the file is checked only after waiting for it.
    services.WaitForChildren();
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(fs::exists(dir / "c"));
    // An empty address is refused, and so is an opener program that cannot be started.
    EXPECT_FALSE(services.OpenURL(""));
    services.SetOpener("velqar-no-such-program");
    EXPECT_FALSE(services.OpenURL("https://example.org"));
    fs::remove_all(dir);
}

TEST(PlatformServices, GraphicsRoutesServicesToTheInstalledImplementation) {
    RecordingDelegate plug;
    IGraphicsCairo g(plug, 10, 10);
    auto rec = std::make_unique<RecordingPlatformServices>();
    // g takes ownership, and r stays valid only while g holds it.
    RecordingPlatformServices* r = rec.get();
    g.SetPlatformServices(std::move(rec));
    r->fileAnswer = "/tmp/x.zrs";
    std::string file, folder = "/data";
    g.PromptForFile(file, folder, EFileAction::Open, "zrs");
    EXPECT_EQ(file, "/tmp/x.zrs");
    EXPECT_TRUE(g.OpenURL("file:///data"));
    r->messageBoxAnswer = EMsgBoxResult::kNo;
    // With a title and message the URL is opened only after a message box; the answer No makes
    // OpenURL return false.
    EXPECT_FALSE(g.OpenURL("https://x", "T", "Open?")); // declined: nothing opened
    g.HideMouseCursor(true);
    // The declined call records only its MessageBox, so four calls: prompt, open, message box,
    // hide.
    ASSERT_EQ(r->calls.size(), 4u);
    EXPECT_EQ(r->calls[0].what, "PromptForFile:Open");
    EXPECT_EQ(r->calls[1].a, "file:///data");
    EXPECT_EQ(r->calls[2].what, "MessageBox");
    EXPECT_EQ(r->calls[3].a, "hide");
}

TEST(Fonts, MalformedUtf8BecomesReplacementCharacters) {
    // The two bytes C3 A9 decode to U+00E9. A lone lead byte decodes to one U+FFFD.
    EXPECT_EQ(DecodeUTF8("a\xC3\xA9"), (std::vector<uint32_t>{'a', 0xE9}));
    EXPECT_EQ(DecodeUTF8("\xC3"), (std::vector<uint32_t>{0xFFFD}));
    // The literal is split so that b is not read as part of the \xFF escape. The invalid byte
    // gives U+FFFD and decoding resumes with b.
    EXPECT_EQ(DecodeUTF8("\xFF"
                         "b"),
              (std::vector<uint32_t>{0xFFFD, 'b'}));
    const unsigned char junk[] = {1, 2, 3};
    // Three bytes that are no font file give no font.
    EXPECT_EQ(IFont::Load(junk), nullptr);
}

TEST_F(CairoFixture, RadialGradientsGiveCairosOwnPixels) {
    // Radial gradients (centres between pixels, three stops, half weight, a shape reaching past the
    // circle into the padding) against the same drawing made with cairo's gradients directly, painted
    // twice (the second time from the kept picture); then again at another size and scale.
    struct Fill {
        float cx, cy, r, reach;
        IColorStops stops;
        float weight;
    };
    const std::vector<Fill> fills = {
        {20.3f, 20.6f, 9.7f, 9.7f, {{IColor(255, 79, 79, 79), 0.f}, {IColor(255, 120, 180, 255), 1.f}}, 1.f},
        {60.5f, 25.f, 12.f, 20.f, {{IColor(255, 0, 255, 0), 0.f}, {IColor(128, 255, 255, 0), 0.4f}, {IColor(0, 0, 0, 255), 1.f}}, 0.5f},
        {30.f, 70.25f, 6.f, 25.f, {{IColor(200, 255, 0, 0), 0.f}, {IColor(60, 0, 0, 255), 1.f}}, 1.f},
    };
    auto square = [](const Fill& f) { return IRECT(f.cx - f.reach, f.cy - f.reach, f.cx + f.reach, f.cy + f.reach); };
    g.Attach(std::make_unique<FnControl>(IRECT(0, 0, 100, 100), [&](IGraphics& gr) {
        gr.FillRect(COLOR_BLACK, IRECT(0, 0, 100, 100));
        for (const Fill& f : fills) {
            gr.PathClear();
            // When reach exceeds the radius a square is filled, so the gradient's last stop covers
            // the padding outside the circle. Otherwise only the circle is filled.
            if (f.reach > f.r)
                gr.PathRect(square(f));
            else
                gr.PathCircle(f.cx, f.cy, f.r);
            const IBlend blend(EBlend::Default, f.weight);
            gr.PathFill(IPattern::CreateRadialGradient(f.cx, f.cy, f.r, f.stops), &blend);
        }
    }));
    for (const float scale : {2.f, 1.f}) {
        if (scale == 1.f) g.Resize(100, 100, 1.f);
        // Each scale is painted twice, and the second drawing must match cairo's rendering as well
        // as the first.
        for (int paint = 0; paint < 2; ++paint) {
            g.Draw();
            cairo_surface_t* s = g.GetSurface();
            const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
            cairo_surface_t* ref = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t* cr = cairo_create(ref);
            cairo_scale(cr, scale, scale);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_paint(cr);
            for (const Fill& f : fills) {
                if (f.reach > f.r) {
                    const IRECT q = square(f);
                    cairo_rectangle(cr, q.L, q.T, q.W(), q.H());
                } else {
                    // A full circle of radius r, matching the shape PathCircle draws.
                    cairo_arc(cr, f.cx, f.cy, f.r, 0, 6.283185307179586);
                }
                // Both circles of the pattern share the centre, from radius 0 to r, which is the
                // gradient CreateRadialGradient is expected to give.
                cairo_pattern_t* pat = cairo_pattern_create_radial(f.cx, f.cy, 0, f.cx, f.cy, f.r);
                AddStops(pat, f.stops, f.weight);
                cairo_set_source(cr, pat);
                cairo_fill(cr);
                cairo_pattern_destroy(pat);
            }
            cairo_destroy(cr);
            const int worst = WorstDifference(s, ref, w, h);
            cairo_surface_destroy(ref);
            EXPECT_LE(worst, 1) << "at scale " << scale << ", paint " << paint;
        }
    }
}
