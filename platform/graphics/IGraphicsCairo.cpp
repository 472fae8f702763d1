/*
 * Draws the editor with cairo onto an ARGB32 image surface whose size is the logical size times
 * the total scale, and shows it in an X11 window. All drawing goes through the one context mCr,
 * whose matrix maps logical units to device pixels. A frame calls BeginFrame, then
 * BeginRegion/EndRegion around each region and BeginControl/EndControl around each control. A
 * layer swaps mCr for a context on a new surface and stacks the outer one until EndLayer brings it
 * back. Gradient strips, radial pictures and scaled bitmaps are cached for the current scale and
 * dropped on resize and in the destructor.
 */
#include "platform/graphics/IGraphicsCairo.h"

#include "platform/graphics/X11Window.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Degrees clockwise from the top to cairo's radians (clockwise from the +x axis, y downwards).
double Rad(float deg) {
    // Worked example: 0 degrees (the top) gives -pi/2, and 90 degrees (the right) gives 0, which
    // is cairo's +x axis.
    return (static_cast<double>(deg) - 90.0) * kPi / 180.0;
}

// Owns its surface. Its pixel size is read from that surface when it is built, and SetPixelSize
// changes it when UpdateLayerPixels swaps the surface.
class CairoLayer : public ILayer {
public:
    CairoLayer(const IRECT& r, cairo_surface_t* s)
        : ILayer(r, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)), surface(s) {}
    ~CairoLayer() override {
        if (surface) cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface;
};

// The pattern's colour stops on a cairo gradient, their opacity times the weight.
void AddStops(cairo_pattern_t* gradient, const IPattern& p, double weight) {
    // Worked example: a stop with alpha 0.8 and a weight of 0.5 is added with alpha 0.4.
    for (const IColorStop& s : p.mStops)
        cairo_pattern_add_color_stop_rgba(gradient, s.mOffset, s.mColor.Rf(), s.mColor.Gf(), s.mColor.Bf(),
                                          s.mColor.Af() * weight);
}

// A picture of width x height device pixels whose corner is the device pixel (left, top), painted with the
// gradient (given in device space, and taken), as a pattern.
cairo_pattern_t* PaintedPicture(cairo_pattern_t* gradient, int width, int height, int left, int top) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // Shifting by (-left, -top) puts device pixel (left, top) at the picture's origin.
    cairo_translate(cr, -left, -top);
    cairo_set_source(cr, gradient);
    // SOURCE replaces the pixels outright, so transparent stops stay transparent rather than being
    // blended over something.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    // The gradient is taken: it is destroyed here, and callers must not use it afterwards.
    cairo_pattern_destroy(gradient);
    cairo_destroy(cr);
    cairo_pattern_t* picture = cairo_pattern_create_for_surface(surface);
    // The pattern keeps its own reference to the surface, so dropping ours leaves the picture
    // alive for as long as the pattern lives.
    cairo_surface_destroy(surface);
    return picture;
}
} // namespace

IGraphicsCairo::IGraphicsCairo(IEditorDelegate& delegate, int width, int height, float scale, int fps)
    : IGraphics(delegate, width, height, scale, fps) {
    // A surface exists from construction on, so drawing calls can use mCr before any window opens.
    CreateSurface();
}

IGraphicsCairo::~IGraphicsCairo() {
    // The window goes first, while the surface and context it was opened with still exist.
    mWindow.reset();
    DropScaledPictures();
    DropGradientStrips();
    for (auto& f : mLayerStack) {
        cairo_destroy(mCr);
        cairo_surface_destroy(f.surface);
        mCr = f.outer;
    }
    if (mCr) cairo_destroy(mCr);
    if (mSurface) cairo_surface_destroy(mSurface);
}

void IGraphicsCairo::CreateSurface() {
    if (mCr) cairo_destroy(mCr);
    if (mSurface) cairo_surface_destroy(mSurface);
    // Worked example: a width of 400 at scale 1.5 gives 600 device pixels. A size of zero becomes
    // 1, so cairo is always given a valid size.
    const int pw = std::max(1, static_cast<int>(std::lround(Width() * GetTotalScale())));
    const int ph = std::max(1, static_cast<int>(std::lround(Height() * GetTotalScale())));
    mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    mCr = cairo_create(mSurface);
    // Drawing code works in logical units from here on, and the context turns them into device
    // pixels.
    cairo_scale(mCr, GetTotalScale(), GetTotalScale());
}

bool IGraphicsCairo::IsReady() const {
    // A failed cairo create still returns an object, in an error state, so the status has to be
    // checked as well as the pointer.
    return mSurface && cairo_surface_status(mSurface) == CAIRO_STATUS_SUCCESS && mCr &&
           cairo_status(mCr) == CAIRO_STATUS_SUCCESS;
}

void IGraphicsCairo::OnSizeChanged() {
    CreateSurface();
    // ScaledPicture looks entries up by bitmap data only, not by scale. Without dropping them
    // here, a scale change would keep reusing pictures of the old size.
    DropScaledPictures();
    DropGradientStrips();
    if (mWindow) mWindow->SizeChanged();
}

void IGraphicsCairo::BeginRegion(const IRECT& area) {
    // The outer save keeps the clip in place until EndRegion restores it.
    cairo_save(mCr);
    cairo_rectangle(mCr, area.L, area.T, area.W(), area.H());
    cairo_clip(mCr);
    // The inner save and restore limit the SOURCE operator and the black source to the clearing
    // paint. The area becomes opaque black before any control draws into it.
    cairo_save(mCr);
    cairo_set_operator(mCr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(mCr, 0, 0, 0, 1);
    cairo_paint(mCr);
    cairo_restore(mCr);
    cairo_new_path(mCr);
}

void IGraphicsCairo::EndRegion() {
    // Must pair with a BeginRegion; it removes that region's clip.
    cairo_restore(mCr);
}

// ---- the editor in a host window ---------------------------------------------------------------------

void* IGraphicsCairo::OpenWindow(void* parent) {
    // A second open hands back the window that already exists rather than making another.
    if (mWindow) return reinterpret_cast<void*>(mWindow->WindowId());
    // The parent pointer is passed on as an integer window id.
    mWindow = X11Window::Open(*this, reinterpret_cast<std::uintptr_t>(parent));
    // Dialogs (file prompts, message boxes) belong to the editor's window.
    if (auto* desktop = dynamic_cast<DesktopPlatformServices*>(&GetPlatformServices()))
        desktop->SetParentWindow(mWindow ? static_cast<unsigned long>(mWindow->WindowId()) : 0);
    // Null when the window could not be opened; dialogs then get no parent (0).
    return mWindow ? reinterpret_cast<void*>(mWindow->WindowId()) : nullptr;
}

void IGraphicsCairo::CloseWindow() {
    // Dialogs are detached before the window they belonged to goes away.
    if (auto* desktop = dynamic_cast<DesktopPlatformServices*>(&GetPlatformServices())) desktop->SetParentWindow(0);
    mWindow.reset();
    SetShown(true);
}

int IGraphicsCairo::GetWindowEventFd() const {
    // -1 when no window is open, so there is no descriptor to poll.
    return mWindow ? mWindow->ConnectionFd() : -1;
}

void IGraphicsCairo::ProcessWindowEvents() {
    if (mWindow) mWindow->ProcessEvents();
}

void IGraphicsCairo::OnWindowTimer() {
    if (mWindow) mWindow->OnTimer();
}

void IGraphicsCairo::PokeWindowEvents() {
    if (mWindow) mWindow->Poke();
}

int IGraphicsCairo::GetWindowTimerInterval() const {
    // Worked example: 60 fps gives 1000/60 = 16.7, which rounds to 17 ms. An fps of 0 or below
    // counts as 1, giving 1000 ms. A very high rate such as 3000 rounds to 0 and is raised to 1
    // ms.
    return std::max(1, static_cast<int>(std::lround(1000.0 / std::max(1, FPS()))));
}

void IGraphicsCairo::GetWindowSize(int& width, int& height) const {
    // Device pixels, rounded the same way as in CreateSurface but without the floor of 1.
    width = static_cast<int>(std::lround(Width() * GetTotalScale()));
    height = static_cast<int>(std::lround(Height() * GetTotalScale()));
}

// Converts the device size to logical units, clamps it to the constraints, and converts back.
// Worked example: at scale 2, a width of 1001 becomes 500.5, which rounds to 501 and is returned
// as 1002. When maxW is below minW the width is pinned to minW. The result is always true.
bool IGraphicsCairo::ConstrainWindowSize(int& width, int& height) const {
    int minW = 0, maxW = 0, minH = 0, maxH = 0;
    GetSizeConstraints(minW, maxW, minH, maxH);
    const float s = GetTotalScale();
    const int w = std::clamp(static_cast<int>(std::lround(width / s)), minW, std::max(minW, maxW));
    const int h = std::clamp(static_cast<int>(std::lround(height / s)), minH, std::max(minH, maxH));
    width = static_cast<int>(std::lround(w * s));
    height = static_cast<int>(std::lround(h * s));
    return true;
}

void IGraphicsCairo::OnHostResize(int width, int height) {
    ResizeFromHost(width, height);
}

void IGraphicsCairo::PlatformHideCursor(bool hide, bool lock) {
    if (mWindow) mWindow->HideCursor(hide, lock);
}

bool IGraphicsCairo::SaveSnapshot(const std::string& path) {
    if (!IsReady()) return false;
    // The flush makes pending drawing reach the pixel data before the PNG is written. Both a
    // missing surface and a failed write give false.
    cairo_surface_flush(mSurface);
    return cairo_surface_write_to_png(mSurface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void IGraphicsCairo::BeginFrame() {
    cairo_save(mCr);
    // The clip is reset so that the whole surface is cleared, even if a region's clip was left
    // behind.
    cairo_reset_clip(mCr);
    cairo_set_operator(mCr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(mCr, 0, 0, 0, 1);
    cairo_paint(mCr);
    cairo_restore(mCr);
}

void IGraphicsCairo::BeginControl(const IControl& control, int) {
    cairo_save(mCr);
    // The control's rectangle is recorded so that PathClipRegion can keep any later clip inside
    // it. The draw-order argument is not used.
    mControlClip = control.GetRECT();
    mInControl = true;
    cairo_rectangle(mCr, mControlClip.L, mControlClip.T, mControlClip.W(), mControlClip.H());
    cairo_clip(mCr);
    cairo_new_path(mCr);
}

void IGraphicsCairo::EndControl() {
    cairo_restore(mCr);
    mInControl = false;
}

void IGraphicsCairo::SetColor(const IColor& c, const IBlend* blend) {
    // The alpha is scaled by the blend's weight.
    cairo_set_source_rgba(mCr, c.Rf(), c.Gf(), c.Bf(), c.Af() * BlendWeight(blend));
}

// Tries the cached shortcuts first. A vertical linear gradient (x1 equal to x2, y1 different from
// y2) uses a strip, and a radial one with a positive radius uses a picture. Anything else falls
// through to a plain cairo pattern, as does any shortcut that returns null.
void IGraphicsCairo::SetSource(const IPattern& p, const IBlend* blend) {
    const double w = BlendWeight(blend);
    if (p.mType == EPatternType::Solid) {
        SetColor(p.GetStop0Color(), blend);
        return;
    }
    if (p.mType == EPatternType::Linear && p.x1 == p.x2 && p.y1 != p.y2) {
        if (cairo_pattern_t* strip = VerticalGradientStrip(p, w)) {
            cairo_set_source(mCr, strip);
            return;
        }
    }
    if (p.mType == EPatternType::Radial && p.r > 0.f) {
        if (cairo_pattern_t* picture = RadialGradientPicture(p, w)) {
            cairo_set_source(mCr, picture);
            return;
        }
    }
    cairo_pattern_t* pat = p.mType == EPatternType::Linear
                               ? cairo_pattern_create_linear(p.x1, p.y1, p.x2, p.y2)
                               : cairo_pattern_create_radial(p.x1, p.y1, 0, p.x1, p.y1, p.r);
    AddStops(pat, p, w);
    cairo_set_source(mCr, pat);
    // The context holds its own reference to the source, so releasing ours here is enough.
    cairo_pattern_destroy(pat);
}

// Returns a pattern that the cache owns: callers set it as the source but must not destroy it.
cairo_pattern_t* IGraphicsCairo::VerticalGradientStrip(const IPattern& p, double weight) {
    cairo_matrix_t ctm;
    cairo_get_matrix(mCr, &ctm);
    // The group target is the surface now being drawn. Inside a layer, that is the layer's
    // surface.
    cairo_surface_t* target = cairo_get_group_target(mCr);
    // Only where device rows are user rows (no rotation or shear), on a picture.
    if (ctm.xy != 0.0 || ctm.yx != 0.0 || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    // The strip is as tall as the whole target, so every device row has its own entry.
    const int rows = cairo_image_surface_get_height(target);
    if (rows < 1) return nullptr;
    // Shear terms are not compared because the check above already requires them to be zero. The
    // weight is compared exactly, so only an identical blend weight reuses an entry.
    auto same = [&](const GradientStrip& e) {
        return e.strip && e.rows == rows && e.weight == weight && e.ctm.xx == ctm.xx && e.ctm.yy == ctm.yy &&
               e.ctm.x0 == ctm.x0 && e.ctm.y0 == ctm.y0 && e.pattern == p;
    };
    for (const GradientStrip& e : mGradientStrips)
        if (same(e)) return e.strip;
    // Every row of the target, as the gradient (padded beyond its ends) gives it at the row's pixels;
    // a few columns wide, repeated across.
    constexpr int kColumns = 64;
    double x = p.x1, ya = p.y1, yb = p.y2;
    cairo_matrix_transform_point(&ctm, &x, &ya);
    // Transforming a point overwrites x, so x is reset before the second end is mapped. Only the
    // device y of each end is used.
    x = p.x1;
    cairo_matrix_transform_point(&ctm, &x, &yb);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0.0, ya, 0.0, yb);
    AddStops(gradient, p, weight);
    // Painted from the device origin, so row n of the strip holds the gradient's value at device
    // row n.
    cairo_pattern_t* strip = PaintedPicture(gradient, kColumns, rows, 0, 0);
    cairo_pattern_set_extend(strip, CAIRO_EXTEND_REPEAT);
    // NEAREST gives each device pixel exactly its row's colour, with no blending between
    // neighbouring rows.
    cairo_pattern_set_filter(strip, CAIRO_FILTER_NEAREST);
    // User space to the strip's space is user space to device space.
    cairo_pattern_set_matrix(strip, &ctm);
    // A failed allocation shows up as a pattern error status. That case falls back to the plain
    // gradient.
    if (cairo_pattern_status(strip) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(strip);
        return nullptr;
    }
    return Keep(mGradientStrips, mGradientStripNext, GradientStrip{p, weight, ctm, rows, strip});
}

template <size_t N>
cairo_pattern_t* IGraphicsCairo::Keep(std::array<GradientStrip, N>& cache, size_t& next, GradientStrip e) {
    GradientStrip& slot = cache[next];
    next = (next + 1) % N;
    if (slot.strip) cairo_pattern_destroy(slot.strip);
    slot = e;
    return slot.strip;
}

cairo_pattern_t* IGraphicsCairo::RadialGradientPicture(const IPattern& p, double weight) {
    cairo_matrix_t ctm;
    cairo_get_matrix(mCr, &ctm);
    cairo_surface_t* target = cairo_get_group_target(mCr);
    // Only where a user circle is a device circle (equal scales, no rotation or shear), on a picture.
    if (ctm.xy != 0.0 || ctm.yx != 0.0 || ctm.xx != ctm.yy || ctm.xx <= 0.0 ||
        cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    // The target's height is not part of the key because the picture does not depend on it. yy
    // matches because it was required to equal xx above.
    for (const GradientStrip& e : mRadialPictures)
        if (e.strip && e.weight == weight && e.ctm.xx == ctm.xx && e.ctm.x0 == ctm.x0 && e.ctm.y0 == ctm.y0 &&
            e.pattern == p)
            return e.strip;
    double cx = p.x1, cy = p.y1;
    cairo_matrix_transform_point(&ctm, &cx, &cy);
    // Worked example: a centre at device x 100.3 with r 10 gives left = 90 - 2 = 88 and right =
    // 111 + 2 = 113, for a width of 25. The size is the larger of the width and the height, so the
    // picture is square.
    const double r = p.r * ctm.xx;
    // Whole device pixels around the circle with a margin, so that every edge pixel lies beyond the
    // circle and padding the picture gives the gradient's own padding.
    const int left = static_cast<int>(std::floor(cx - r)) - 2, top = static_cast<int>(std::floor(cy - r)) - 2;
    const int size = std::max(static_cast<int>(std::ceil(cx + r)) + 2 - left,
                              static_cast<int>(std::ceil(cy + r)) + 2 - top);
    // Pictures above 4096 pixels a side are not made; the caller then uses a plain radial pattern.
    if (size < 1 || size > 4096) return nullptr;
    cairo_pattern_t* gradient = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    AddStops(gradient, p, weight);
    cairo_pattern_t* picture = PaintedPicture(gradient, size, size, left, top);
    cairo_pattern_set_extend(picture, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(picture, CAIRO_FILTER_NEAREST);
    // User space to the picture's space: to device space, then to the picture's corner.
    cairo_matrix_t toPicture = ctm;
    // Moves device pixel (left, top) to the picture's origin, matching how PaintedPicture drew it.
    toPicture.x0 -= left;
    toPicture.y0 -= top;
    cairo_pattern_set_matrix(picture, &toPicture);
    if (cairo_pattern_status(picture) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(picture);
        return nullptr;
    }
    // The row count is 0 because radial entries are never matched on it.
    return Keep(mRadialPictures, mRadialPictureNext, GradientStrip{p, weight, ctm, 0, picture});
}

void IGraphicsCairo::DropGradientStrips() {
    auto drop = [](auto& cache) {
        for (GradientStrip& e : cache) {
            if (e.strip) cairo_pattern_destroy(e.strip);
            // Nulling the pointers makes both the lookups and Keep skip freed entries. The slots
            // and the next indices are left as they are.
            e.strip = nullptr;
        }
    };
    drop(mGradientStrips);
    drop(mRadialPictures);
}

void IGraphicsCairo::DropScaledPictures() {
    for (auto& [key, entry] : mScaledPictures) cairo_surface_destroy(entry.surface);
    mScaledPictures.clear();
}

cairo_surface_t* IGraphicsCairo::ScaledPicture(const IBitmap& bitmap) {
    const BitmapData* data = bitmap.GetData();
    auto it = mScaledPictures.find(data);
    if (it != mScaledPictures.end()) {
        // The entry holds the bitmap's shared data weakly. If that data has expired or now points
        // to something else, the address has been reused and the old picture is stale.
        if (it->second.data.lock().get() == data) return it->second.surface;
        // Another picture now lives where a dropped one was.
        cairo_surface_destroy(it->second.surface);
        mScaledPictures.erase(it);
    }
    // Wraps the bitmap's own pixels in place, with rows of width * 4 bytes. The wrapper is
    // destroyed once the copy has been painted.
    cairo_surface_t* src = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(data->pixels.data())), CAIRO_FORMAT_ARGB32,
        data->width, data->height, data->width * 4);
    // Worked example: a 100-pixel bitmap at scale 1 drawn at total scale 1.5 gives f = 1.5 and 150
    // pixels. Rounding up keeps any partial last pixel.
    const double f = GetTotalScale() / bitmap.GetScale();
    const int w = std::max(1, static_cast<int>(std::ceil(data->width * f)));
    const int h = std::max(1, static_cast<int>(std::ceil(data->height * f)));
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(out);
    cairo_scale(cr, f, f);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(src);
    cairo_surface_flush(out);
    // Cached under the data's address, so later draws of the same bitmap at this scale skip the
    // scaling.
    mScaledPictures.emplace(data, ScaledPictureEntry{bitmap.GetSharedData(), out});
    return out;
}

void IGraphicsCairo::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int srcX, int srcY,
                                const IBlend* blend) {
    const BitmapData* data = bitmap.GetData();
    if (!data || data->pixels.empty()) return;
    // The picture is scaled once for the drawing scale and placed on whole device pixels (a part of a
    // pixel is dropped: a meter's source starts on a whole row), so that a drawing is a plain copy.
    cairo_surface_t* picture = ScaledPicture(bitmap);
    // Places the bitmap so that source pixel (srcX, srcY) lands at the top-left of bounds. That
    // origin is then converted to device pixels.
    double x = static_cast<double>(bounds.L) - srcX, y = static_cast<double>(bounds.T) - srcY;
    cairo_user_to_device(mCr, &x, &y);
    cairo_save(mCr);
    cairo_rectangle(mCr, bounds.L, bounds.T, bounds.W(), bounds.H());
    cairo_clip(mCr);
    // With the identity matrix one picture pixel is one device pixel. The clip set just before
    // stays in device space.
    cairo_identity_matrix(mCr);
    // The 1e-3 keeps a value such as 29.9996, from float rounding, on 30 rather than 29.
    cairo_set_source_surface(mCr, picture, std::floor(x + 1e-3), std::floor(y + 1e-3));
    cairo_paint_with_alpha(mCr, BlendWeight(blend));
    cairo_restore(mCr);
}

void IGraphicsCairo::FillRect(const IColor& c, const IRECT& r, const IBlend* blend) {
    cairo_new_path(mCr);
    cairo_rectangle(mCr, r.L, r.T, r.W(), r.H());
    SetColor(c, blend);
    cairo_fill(mCr);
}

// Cairo strokes on the centre of the edge, so half the thickness lies outside r.
void IGraphicsCairo::DrawRect(const IColor& c, const IRECT& r, const IBlend* blend, float thickness) {
    cairo_new_path(mCr);
    cairo_rectangle(mCr, r.L, r.T, r.W(), r.H());
    SetColor(c, blend);
    cairo_set_line_width(mCr, thickness);
    cairo_stroke(mCr);
}

void IGraphicsCairo::FillRoundRect(const IColor& c, const IRECT& r, float radius, const IBlend* blend) {
    PathClear();
    PathRoundRect(r, radius);
    // Goes through the path calls, so it gets PathFill's coarse-edge setting.
    PathFill(IPattern(c), blend);
}

void IGraphicsCairo::DrawRoundRect(const IColor& c, const IRECT& r, float radius, const IBlend* blend,
                                   float thickness) {
    PathClear();
    PathRoundRect(r, radius);
    PathStroke(IPattern(c), thickness, blend);
}

void IGraphicsCairo::DrawLine(const IColor& c, float x1, float y1, float x2, float y2, const IBlend* blend,
                              float thickness) {
    cairo_new_path(mCr);
    cairo_move_to(mCr, x1, y1);
    cairo_line_to(mCr, x2, y2);
    SetColor(c, blend);
    cairo_set_line_width(mCr, thickness);
    cairo_stroke(mCr);
}

void IGraphicsCairo::FillCircle(const IColor& c, float cx, float cy, float r, const IBlend* blend) {
    cairo_new_path(mCr);
    cairo_arc(mCr, cx, cy, r, 0, 2 * kPi);
    SetColor(c, blend);
    cairo_fill(mCr);
}

void IGraphicsCairo::DrawCircle(const IColor& c, float cx, float cy, float r, const IBlend* blend,
                                float thickness) {
    cairo_new_path(mCr);
    cairo_arc(mCr, cx, cy, r, 0, 2 * kPi);
    SetColor(c, blend);
    cairo_set_line_width(mCr, thickness);
    cairo_stroke(mCr);
}

void IGraphicsCairo::DrawArc(const IColor& c, float cx, float cy, float r, float a1, float a2,
                             const IBlend* blend, float thickness) {
    cairo_new_path(mCr);
    cairo_arc(mCr, cx, cy, r, Rad(a1), Rad(a2));
    SetColor(c, blend);
    cairo_set_line_width(mCr, thickness);
    cairo_stroke(mCr);
}

void IGraphicsCairo::FillArc(const IColor& c, float cx, float cy, float r, float a1, float a2,
                             const IBlend* blend) {
    cairo_new_path(mCr);
    // Starting at the centre and closing the path makes the fill a pie slice rather than a chord.
    cairo_move_to(mCr, cx, cy);
    cairo_arc(mCr, cx, cy, r, Rad(a1), Rad(a2));
    cairo_close_path(mCr);
    SetColor(c, blend);
    cairo_fill(mCr);
}

void IGraphicsCairo::FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3, float y3,
                                  const IBlend* blend) {
    cairo_new_path(mCr);
    cairo_move_to(mCr, x1, y1);
    cairo_line_to(mCr, x2, y2);
    cairo_line_to(mCr, x3, y3);
    cairo_close_path(mCr);
    SetColor(c, blend);
    cairo_fill(mCr);
}

void IGraphicsCairo::FillConvexPolygon(const IColor& c, const std::vector<float>& x,
                                       const std::vector<float>& y, const IBlend* blend) {
    // Uses the shorter of the two vectors. Fewer than three points draw nothing.
    const size_t n = std::min(x.size(), y.size());
    if (n < 3) return;
    cairo_new_path(mCr);
    cairo_move_to(mCr, x[0], y[0]);
    for (size_t i = 1; i < n; ++i) cairo_line_to(mCr, x[i], y[i]);
    cairo_close_path(mCr);
    SetColor(c, blend);
    cairo_fill(mCr);
}

void IGraphicsCairo::PathClear() {
    cairo_new_path(mCr);
}
void IGraphicsCairo::PathMoveTo(float x, float y) {
    cairo_move_to(mCr, x, y);
}
void IGraphicsCairo::PathLineTo(float x, float y) {
    cairo_line_to(mCr, x, y);
}
void IGraphicsCairo::PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) {
    cairo_curve_to(mCr, c1x, c1y, c2x, c2y, x2, y2);
}
void IGraphicsCairo::PathClose() {
    cairo_close_path(mCr);
}
void IGraphicsCairo::PathRect(const IRECT& r) {
    cairo_rectangle(mCr, r.L, r.T, r.W(), r.H());
}

void IGraphicsCairo::PathRoundRect(const IRECT& r, float radius) {
    // The radius is limited to half the shorter side. Worked example: a 20x10 rectangle with
    // radius 8 gets 5. A radius of zero or less gives a square-cornered rectangle.
    const double rad = std::min({static_cast<double>(radius), r.W() / 2.0, r.H() / 2.0});
    if (rad <= 0) {
        PathRect(r);
        return;
    }
    // A new sub-path stops the first arc from being joined by a line to the previous current
    // point.
    cairo_new_sub_path(mCr);
    // The corners run clockwise, starting at the top right from -pi/2.
    cairo_arc(mCr, r.R - rad, r.T + rad, rad, -kPi / 2, 0);
    cairo_arc(mCr, r.R - rad, r.B - rad, rad, 0, kPi / 2);
    cairo_arc(mCr, r.L + rad, r.B - rad, rad, kPi / 2, kPi);
    cairo_arc(mCr, r.L + rad, r.T + rad, rad, kPi, 3 * kPi / 2);
    cairo_close_path(mCr);
}

void IGraphicsCairo::PathArc(float cx, float cy, float r, float a1, float a2) {
    // Cairo joins the current point, if there is one, to the start of the arc with a line.
    cairo_arc(mCr, cx, cy, r, Rad(a1), Rad(a2));
}

void IGraphicsCairo::SetCoarse(bool on) {
    // Does nothing unless coarse edges are turned on, so the default antialiasing and tolerance
    // are left alone.
    if (!GetCoarseEdges()) return;
    // Coarse edges: fast antialiasing, and curves flattened to fewer segments (half a pixel from the
    // curve at most, in place of a tenth).
    cairo_set_antialias(mCr, on ? CAIRO_ANTIALIAS_FAST : CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_tolerance(mCr, on ? 0.5 : 0.1);
}

void IGraphicsCairo::PathFill(const IPattern& pattern, const IBlend* blend) {
    SetSource(pattern, blend);
    // Coarse edges apply only to this fill. They are switched back off at once so that other
    // drawing keeps the defaults.
    SetCoarse(true);
    cairo_fill(mCr);
    SetCoarse(false);
}

void IGraphicsCairo::PathStroke(const IPattern& pattern, float thickness, const IBlend* blend) {
    SetSource(pattern, blend);
    cairo_set_line_width(mCr, thickness);
    // The miter limit comes from the shared stroke options each time, since the context keeps
    // whatever was set last.
    cairo_set_miter_limit(mCr, GetStrokeOptions().mMiterLimit);
    SetCoarse(true);
    cairo_stroke(mCr);
    SetCoarse(false);
}

void IGraphicsCairo::PathClipRegion(const IRECT& r) {
    // Replaces the clip rather than narrowing it. Inside a control the new clip is then limited to
    // the control's rectangle.
    cairo_reset_clip(mCr);
    IRECT clip = r;
    if (mInControl) {
        // Worked example: within a control clip of (0,0,100,100), r = (50,50,200,80) clips to
        // (50,50,100,80). An empty r restores the control's own clip.
        clip = r.Empty() ? mControlClip
                         : IRECT(std::max(r.L, mControlClip.L), std::max(r.T, mControlClip.T),
                                 std::min(r.R, mControlClip.R), std::min(r.B, mControlClip.B));
    }
    // Outside a control, an empty r leaves the clip reset, so the whole surface can be drawn on.
    if (clip.Empty() && !mInControl) return;
    cairo_new_path(mCr);
    // When the intersection is empty its width or height is clamped to 0, so everything is clipped
    // away.
    cairo_rectangle(mCr, clip.L, clip.T, std::max(0.f, clip.W()), std::max(0.f, clip.H()));
    cairo_clip(mCr);
}

float IGraphicsCairo::DrawText(const IText& text, const std::string& str, const IRECT& bounds,
                               const IBlend* blend) {
    float x = 0, baseline = 0, width = 0;
    TextOrigin(text, str, bounds, x, baseline, width);
    const IFont* font = GetFont(text.Font());
    // The width from TextOrigin is returned even when nothing is drawn.
    if (!font || str.empty()) return width;
    double dx = x, dy = baseline;
    cairo_user_to_device(mCr, &dx, &dy);
    double sx = 1, sy = 0;
    // The device length of one horizontal unit gives the scale. Worked example: at scale 2,
    // 14-point text is rasterised at 28 pixels.
    cairo_user_to_device_distance(mCr, &sx, &sy);
    const float pxSize = static_cast<float>(text.mSize * sx);
    // The mask and its rows live in buffers that are reused from text to text.
    IFont::Mask& m = mTextMask;
    font->Rasterise(str, pxSize, static_cast<float>(dx), m);
    if (m.w <= 0 || m.h <= 0) return width;
    // A8 rows are padded to cairo's stride, which can exceed m.w, so the rows are copied one at a
    // time. Padding bytes are left at zero.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, m.w);
    mTextRows.assign(static_cast<size_t>(stride * m.h), 0);
    for (int row = 0; row < m.h; ++row)
        std::copy_n(m.alpha.begin() + row * m.w, m.w, mTextRows.begin() + row * stride);
    cairo_surface_t* mask =
        cairo_image_surface_create_for_data(mTextRows.data(), CAIRO_FORMAT_A8, m.w, m.h, stride);
    cairo_save(mCr);
    // With the identity matrix the mask is placed in device pixels at its rasterised size.
    cairo_identity_matrix(mCr);
    SetColor(text.mFGColor, blend);
    // The mask is placed at the floored device x and the rounded baseline, each plus the mask's
    // own offsets m.x0 and m.y0.
    cairo_mask_surface(mCr, mask, std::floor(dx) + m.x0, std::round(dy) + m.y0);
    cairo_restore(mCr);
    // Only the wrapper is destroyed; the bytes stay in mTextRows for the next text.
    cairo_surface_destroy(mask);
    return width;
}

// Pushes the current context with the new surface and bounds, then draws into the surface. The
// surface's origin is r's top-left corner, at the total scale. Each StartLayer needs a matching
// EndLayer.
void IGraphicsCairo::StartLayer(IControl*, const IRECT& r) {
    const double s = GetTotalScale();
    int pw = 1, ph = 1;
    LayerPixelSize(r, pw, ph);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    mLayerStack.push_back({mCr, surface, r});
    mCr = cairo_create(surface);
    cairo_scale(mCr, s, s);
    cairo_translate(mCr, -r.L, -r.T);
}

ILayerPtr IGraphicsCairo::EndLayer() {
    if (mLayerStack.empty()) return nullptr;
    // Null when no layer is open. Otherwise the layer's context is destroyed, the outer context
    // comes back, and the surface passes to the returned CairoLayer.
    LayerFrame f = mLayerStack.back();
    mLayerStack.pop_back();
    cairo_destroy(mCr);
    mCr = f.outer;
    cairo_surface_flush(f.surface);
    return std::make_unique<CairoLayer>(f.bounds, f.surface);
}

void IGraphicsCairo::DrawLayer(const ILayerPtr& layer, const IBlend* blend) {
    auto* l = dynamic_cast<CairoLayer*>(layer.get());
    // Layers from other backends, and ones without a surface, are skipped.
    if (!l || !l->surface) return;
    const IRECT& r = l->Bounds();
    cairo_save(mCr);
    cairo_rectangle(mCr, r.L, r.T, r.W(), r.H());
    cairo_clip(mCr);
    cairo_translate(mCr, r.L, r.T);
    // Fits the layer's pixels into its bounds. Worked example: bounds 100 wide holding 200 pixels
    // gives 0.5, which at an outer scale of 2 maps one layer pixel to one device pixel.
    cairo_scale(mCr, r.W() / l->PixelW(), r.H() / l->PixelH());
    cairo_set_source_surface(mCr, l->surface, 0, 0);
    cairo_paint_with_alpha(mCr, BlendWeight(blend));
    cairo_restore(mCr);
}

void IGraphicsCairo::UpdateLayerPixels(ILayer& layer, const uint8_t* rgba, int width, int height) {
    auto* l = dynamic_cast<CairoLayer*>(&layer);
    if (!l || !rgba || width <= 0 || height <= 0) return;
    // Straight alpha to cairo's premultiplied words; the layer's surface is reused when its size fits.
    const bool reuse = l->surface && cairo_image_surface_get_width(l->surface) == width &&
                       cairo_image_surface_get_height(l->surface) == height;
    cairo_surface_t* s = reuse ? l->surface : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // The flush comes before the pixels are written directly, and mark_dirty after, so cairo sees
    // the new data.
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(dst + y * stride);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = rgba + 4 * (static_cast<size_t>(y) * width + x);
            const uint32_t a = p[3];
            // Premultiplies each channel by alpha; the +127 makes the division round to nearest.
            // Worked example: red 200 at alpha 128 gives (25600 + 127) / 255 = 100. Source rows
            // are packed at width * 4 bytes, and destination rows use cairo's stride.
            row[x] = (a << 24) | (((p[0] * a + 127) / 255) << 16) | (((p[1] * a + 127) / 255) << 8) |
                     ((p[2] * a + 127) / 255);
        }
    }
    cairo_surface_mark_dirty(s);
    if (!reuse) {
        if (l->surface) cairo_surface_destroy(l->surface);
        l->surface = s;
    }
    // DrawLayer scales by the pixel size, so it must follow any change of surface size.
    l->SetPixelSize(width, height);
}

} // namespace iplug::igraphics
