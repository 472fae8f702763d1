// The cairo back end: draws the editor into an image surface of (width x scale) x (height x scale)
// pixels; texts are rasterised with stb_truetype.
#pragma once

#include "platform/graphics/IGraphics.h"

#include <cairo.h>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace iplug::igraphics {

class X11Window;

class IGraphicsCairo : public IGraphics {
public:
    IGraphicsCairo(IEditorDelegate& delegate, int width, int height, float scale = 1.f, int fps = 60);
    ~IGraphicsCairo() override;

    bool IsReady() const override;
    cairo_surface_t* GetSurface() const { return mSurface; }
    bool SaveSnapshot(const std::string& path) override;

    // The editor in a host's window (an X11 child window of parent, an X11 window id). Returns the
    // editor's own window id, or null when no window could be opened (no display).
    void* OpenWindow(void* parent) override;
    void CloseWindow() override;
    bool HasWindow() const { return mWindow != nullptr; }
    int GetWindowEventFd() const override;
    void ProcessWindowEvents() override;
    void OnWindowTimer() override;
    void PokeWindowEvents() override;
    int GetWindowTimerInterval() const override;
    void GetWindowSize(int& width, int& height) const override;
    bool ConstrainWindowSize(int& width, int& height) const override;
    void OnHostResize(int width, int height) override;

    void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int srcX, int srcY,
                    const IBlend* blend) override;
    void FillRect(const IColor& c, const IRECT& r, const IBlend* blend) override;
    void DrawRect(const IColor& c, const IRECT& r, const IBlend* blend, float thickness) override;
    void FillRoundRect(const IColor& c, const IRECT& r, float radius, const IBlend* blend) override;
    void DrawRoundRect(const IColor& c, const IRECT& r, float radius, const IBlend* blend,
                       float thickness) override;
    void DrawLine(const IColor& c, float x1, float y1, float x2, float y2, const IBlend* blend,
                  float thickness) override;
    void FillCircle(const IColor& c, float cx, float cy, float r, const IBlend* blend) override;
    void DrawCircle(const IColor& c, float cx, float cy, float r, const IBlend* blend,
                    float thickness) override;
    void DrawArc(const IColor& c, float cx, float cy, float r, float a1, float a2, const IBlend* blend,
                 float thickness) override;
    void FillArc(const IColor& c, float cx, float cy, float r, float a1, float a2,
                 const IBlend* blend) override;
    void FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3, float y3,
                      const IBlend* blend) override;
    void FillConvexPolygon(const IColor& c, const std::vector<float>& x, const std::vector<float>& y,
                           const IBlend* blend) override;

    void PathClear() override;
    void PathMoveTo(float x, float y) override;
    void PathLineTo(float x, float y) override;
    void PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) override;
    void PathClose() override;
    void PathRect(const IRECT& r) override;
    void PathRoundRect(const IRECT& r, float radius) override;
    void PathArc(float cx, float cy, float r, float a1, float a2) override;
    void PathFill(const IPattern& pattern, const IBlend* blend) override;
    void PathStroke(const IPattern& pattern, float thickness, const IBlend* blend) override;
    void PathClipRegion(const IRECT& r) override;

    float DrawText(const IText& text, const std::string& str, const IRECT& bounds,
                   const IBlend* blend) override;

    void StartLayer(IControl* control, const IRECT& r) override;
    ILayerPtr EndLayer() override;
    void DrawLayer(const ILayerPtr& layer, const IBlend* blend) override;
    void UpdateLayerPixels(ILayer& layer, const uint8_t* rgba, int width, int height) override;

protected:
    void BeginFrame() override;
    void BeginControl(const IControl& control, int index) override;
    void EndControl() override;
    void OnSizeChanged() override;
    void BeginRegion(const IRECT& area) override;
    void EndRegion() override;
    void PlatformHideCursor(bool hide, bool lock) override;

private:
    void CreateSurface();
    // The picture at the current drawing scale, made once per picture and scale.
    cairo_surface_t* ScaledPicture(const IBitmap& bitmap);
    void DropScaledPictures();
    void SetSource(const IPattern& pattern, const IBlend* blend);
    // Sets the coarse-edge state of a fill or stroke while coarse edges are on (on), and sets it back (off).
    void SetCoarse(bool on);
    // A vertical linear gradient as a narrow picture of the target's rows, repeated across, made once
    // per gradient, weight, transform and target height: pixman composites a picture much faster than
    // it evaluates a gradient at every pixel, and each row holds the very value the gradient gives there.
    cairo_pattern_t* VerticalGradientStrip(const IPattern& pattern, double weight);
    // A radial gradient as a picture of the device pixels around its circle (padded beyond), made once
    // per gradient, weight and transform, for the same reason.
    cairo_pattern_t* RadialGradientPicture(const IPattern& pattern, double weight);
    void DropGradientStrips();
    void SetColor(const IColor& c, const IBlend* blend);

    cairo_surface_t* mSurface = nullptr;
    cairo_t* mCr = nullptr;
    // Layers being drawn: the context to return to and the layer's rectangle.
    struct LayerFrame {
        cairo_t* outer;
        cairo_surface_t* surface;
        IRECT bounds;
    };
    std::vector<LayerFrame> mLayerStack;
    IRECT mControlClip;
    bool mInControl = false;
    // Reused by every text: the rasterised run and its rows at cairo's stride.
    IFont::Mask mTextMask;
    std::vector<unsigned char> mTextRows;
    std::unique_ptr<X11Window> mWindow;
    struct ScaledPictureEntry {
        std::weak_ptr<const BitmapData> data;
        cairo_surface_t* surface = nullptr;
    };
    std::unordered_map<const BitmapData*, ScaledPictureEntry> mScaledPictures;
    struct GradientStrip {
        IPattern pattern;
        double weight = 0.0;
        cairo_matrix_t ctm{};
        int rows = 0;
        cairo_pattern_t* strip = nullptr;
    };
    std::array<GradientStrip, 8> mGradientStrips;
    size_t mGradientStripNext = 0;
    std::array<GradientStrip, 16> mRadialPictures; // rows: unused
    size_t mRadialPictureNext = 0;
    // Keeps e in cache in place of its oldest entry; returns e's pattern.
    template <size_t N> static cairo_pattern_t* Keep(std::array<GradientStrip, N>& cache, size_t& next, GradientStrip e);
};

} // namespace iplug::igraphics
