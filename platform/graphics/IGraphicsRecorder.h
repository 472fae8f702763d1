// The recording back end: every drawing operation is logged with its geometry, colours and texts,
// so that tests can check what was drawn and in what order without comparing pixels.
#pragma once

#include "platform/graphics/IGraphics.h"

#include <string>
#include <vector>

namespace iplug::igraphics {

struct DrawOp {
    std::string op;        // "Bitmap", "FillRect", "DrawRect", "FillRoundRect", "DrawRoundRect", "Line",
                           // "FillCircle", "DrawCircle", "DrawArc", "FillArc", "FillTriangle", "FillPolygon",
                           // "PathClear", "PathMoveTo", "PathLineTo", "PathCubic", "PathClose", "PathRect",
                           // "PathRoundRect", "PathArc", "PathFill", "PathStroke", "Clip", "Text",
                           // "StartLayer", "EndLayer", "DrawLayer", "LayerPixels", "Control", "Note"
    IRECT rect;            // bounds of the operation
    IColor color;          // colour (first stop of a pattern)
    IPattern pattern;      // PathFill / PathStroke
    float thickness = 0.f; // strokes; radius of round rectangles, circles and arcs
    float miterLimit = 0.f; // PathStroke
    bool coarse = false;    // PathFill / PathStroke: drawn with coarse edges
    std::vector<float> points; // lines, arcs (cx, cy, r, a1, a2), polygons, paths
    std::string text;          // Text: the string; Bitmap: the picture's name; Note: the note
    IText textStyle;           // Text
    int srcX = 0, srcY = 0;    // Bitmap source offset (design pixels)
    int frame = 0;             // Bitmap: frame counted from 1 (derived from the source offset)
    float blend = 1.f;         // blend weight
    int controlIdx = -1;       // Control: index of the control whose drawing starts (-1 for the special ones)
};

class IGraphicsRecorder : public IGraphics {
public:
    using IGraphics::IGraphics;

    const std::vector<DrawOp>& Ops() const { return mOps; }
    void ClearOps() { mOps.clear(); }
    // The operations drawn by one control during the last Draw (index in the list).
    std::vector<DrawOp> OpsOfControl(int controlIdx) const;
    // Logs a line of the test's own (for example a callback made while drawing) between the drawing calls.
    void Note(const std::string& text);
    // Draws only one control and returns what it drew.
    std::vector<DrawOp> DrawControl(IControl& control);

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

    // Path support can be switched off to exercise the fallbacks of controls.
    bool HasPathSupport() const override { return mPathSupport; }
    void SetPathSupport(bool on) { mPathSupport = on; }

protected:
    void BeginFrame() override { mOps.clear(); }
    void BeginControl(const IControl& control, int index) override;

private:
    DrawOp& Add(const char* op, const IColor& c = {}, const IBlend* blend = nullptr);
    std::vector<DrawOp> mOps;
    std::vector<IRECT> mLayerStack;
    bool mPathSupport = true;
};

} // namespace iplug::igraphics
