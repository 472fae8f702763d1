/*
 * Logs each drawing call as a DrawOp appended to mOps: Add stamps the operation name, colour and
 * clamped blend weight, and each override then fills in only the fields it needs. BeginFrame
 * clears the log and BeginControl inserts a "Control" marker before each control's calls, which is
 * what OpsOfControl slices on. DrawControl skips the frame and draws a single control on its own.
 * Open layers are kept on mLayerStack so that EndLayer can report the rectangle given to the
 * matching StartLayer.
 */
#include "platform/graphics/IGraphicsRecorder.h"

namespace iplug::igraphics {

// The returned reference points into mOps and is invalidated by the next push_back, so callers
// finish filling one op before calling Add again. Blend is stored as BlendWeight's value: a null
// blend gives 1, and weights outside 0..1 are clamped.
DrawOp& IGraphicsRecorder::Add(const char* op, const IColor& c, const IBlend* blend) {
    DrawOp d;
    d.op = op;
    d.color = c;
    d.blend = BlendWeight(blend);
    mOps.push_back(std::move(d));
    return mOps.back();
}

// Each "Control" marker switches collection on or off. Ops before the first marker are never
// returned, and Notes inside a control's run are included. If the same index has two runs, both
// are returned in order.
std::vector<DrawOp> IGraphicsRecorder::OpsOfControl(int controlIdx) const {
    std::vector<DrawOp> out;
    bool inside = false;
    for (const DrawOp& d : mOps) {
        if (d.op == "Control") {
            inside = d.controlIdx == controlIdx;
            continue;
        }
        if (inside) out.push_back(d);
    }
    return out;
}

// The log is cleared first, so whatever the last frame recorded is lost. No "Control" marker is
// written because BeginControl is not called. The control is marked clean afterwards.
std::vector<DrawOp> IGraphicsRecorder::DrawControl(IControl& control) {
    mOps.clear();
    control.Draw(*this);
    control.SetClean();
    return mOps;
}

void IGraphicsRecorder::Note(const std::string& text) {
    Add("Note").text = text;
}

void IGraphicsRecorder::BeginControl(const IControl& control, int index) {
    DrawOp& d = Add("Control");
    d.rect = control.GetRECT();
    d.controlIdx = index;
}

void IGraphicsRecorder::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int srcX, int srcY,
                                   const IBlend* blend) {
    DrawOp& d = Add("Bitmap", {}, blend);
    d.rect = bounds;
    d.text = bitmap.GetName();
    d.srcX = srcX;
    d.srcY = srcY;
    // Frame number example: with horizontal frames FW 40 and srcX 80, 80 % 40 == 0 gives frame 3.
    // A srcX of 50 is not a multiple and gives 0. A step of 0 also gives 0, which avoids the
    // division.
    const int step = bitmap.GetFramesAreHorizontal() ? bitmap.FW() : bitmap.FH();
    const int off = bitmap.GetFramesAreHorizontal() ? srcX : srcY;
    d.frame = step > 0 && off % step == 0 ? off / step + 1 : 0;
}

void IGraphicsRecorder::FillRect(const IColor& c, const IRECT& r, const IBlend* blend) {
    Add("FillRect", c, blend).rect = r;
}

void IGraphicsRecorder::DrawRect(const IColor& c, const IRECT& r, const IBlend* blend, float thickness) {
    DrawOp& d = Add("DrawRect", c, blend);
    d.rect = r;
    d.thickness = thickness;
}

void IGraphicsRecorder::FillRoundRect(const IColor& c, const IRECT& r, float radius, const IBlend* blend) {
    DrawOp& d = Add("FillRoundRect", c, blend);
    d.rect = r;
    // The radius goes into points[0]; thickness stays 0 here.
    d.points = {radius};
}

void IGraphicsRecorder::DrawRoundRect(const IColor& c, const IRECT& r, float radius, const IBlend* blend,
                                      float thickness) {
    DrawOp& d = Add("DrawRoundRect", c, blend);
    d.rect = r;
    d.points = {radius};
    d.thickness = thickness;
}

void IGraphicsRecorder::DrawLine(const IColor& c, float x1, float y1, float x2, float y2, const IBlend* blend,
                                 float thickness) {
    DrawOp& d = Add("Line", c, blend);
    d.points = {x1, y1, x2, y2};
    d.thickness = thickness;
}

void IGraphicsRecorder::FillCircle(const IColor& c, float cx, float cy, float r, const IBlend* blend) {
    Add("FillCircle", c, blend).points = {cx, cy, r};
}

void IGraphicsRecorder::DrawCircle(const IColor& c, float cx, float cy, float r, const IBlend* blend,
                                   float thickness) {
    DrawOp& d = Add("DrawCircle", c, blend);
    d.points = {cx, cy, r};
    d.thickness = thickness;
}

void IGraphicsRecorder::DrawArc(const IColor& c, float cx, float cy, float r, float a1, float a2,
                                const IBlend* blend, float thickness) {
    DrawOp& d = Add("DrawArc", c, blend);
    d.points = {cx, cy, r, a1, a2};
    d.thickness = thickness;
}

void IGraphicsRecorder::FillArc(const IColor& c, float cx, float cy, float r, float a1, float a2,
                                const IBlend* blend) {
    Add("FillArc", c, blend).points = {cx, cy, r, a1, a2};
}

void IGraphicsRecorder::FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3,
                                     float y3, const IBlend* blend) {
    Add("FillTriangle", c, blend).points = {x1, y1, x2, y2, x3, y3};
}

void IGraphicsRecorder::FillConvexPolygon(const IColor& c, const std::vector<float>& x,
                                          const std::vector<float>& y, const IBlend* blend) {
    DrawOp& d = Add("FillPolygon", c, blend);
    // Coordinates are interleaved as x0, y0, x1, y1 and so on. If one vector is longer, its extra
    // entries are dropped.
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
        d.points.push_back(x[i]);
        d.points.push_back(y[i]);
    }
}

void IGraphicsRecorder::PathClear() {
    Add("PathClear");
}
void IGraphicsRecorder::PathMoveTo(float x, float y) {
    Add("PathMoveTo").points = {x, y};
}
void IGraphicsRecorder::PathLineTo(float x, float y) {
    Add("PathLineTo").points = {x, y};
}
void IGraphicsRecorder::PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) {
    Add("PathCubic").points = {c1x, c1y, c2x, c2y, x2, y2};
}
void IGraphicsRecorder::PathClose() {
    Add("PathClose");
}
void IGraphicsRecorder::PathRect(const IRECT& r) {
    Add("PathRect").rect = r;
}
void IGraphicsRecorder::PathRoundRect(const IRECT& r, float radius) {
    DrawOp& d = Add("PathRoundRect");
    d.rect = r;
    d.points = {radius};
}
void IGraphicsRecorder::PathArc(float cx, float cy, float r, float a1, float a2) {
    Add("PathArc").points = {cx, cy, r, a1, a2};
}
void IGraphicsRecorder::PathFill(const IPattern& pattern, const IBlend* blend) {
    // The logged colour is the pattern's first stop. The coarse-edge state is read at the time of
    // the call, not at path building.
    DrawOp& d = Add("PathFill", pattern.GetStop0Color(), blend);
    d.pattern = pattern;
    d.coarse = GetCoarseEdges();
}
void IGraphicsRecorder::PathStroke(const IPattern& pattern, float thickness, const IBlend* blend) {
    DrawOp& d = Add("PathStroke", pattern.GetStop0Color(), blend);
    d.pattern = pattern;
    d.thickness = thickness;
    // The miter limit comes from the stroke options current at this call.
    d.miterLimit = GetStrokeOptions().mMiterLimit;
    d.coarse = GetCoarseEdges();
}
void IGraphicsRecorder::PathClipRegion(const IRECT& r) {
    Add("Clip").rect = r;
}

float IGraphicsRecorder::DrawText(const IText& text, const std::string& str, const IRECT& bounds,
                                  const IBlend* blend) {
    DrawOp& d = Add("Text", text.mFGColor, blend);
    d.rect = bounds;
    d.text = str;
    d.textStyle = text;
    // MeasureText works on a copy, so the logged rect stays exactly the bounds passed in. The
    // returned width is whatever MeasureText gives.
    IRECT r = bounds;
    return MeasureText(text, str, r);
}

void IGraphicsRecorder::StartLayer(IControl*, const IRECT& r) {
    Add("StartLayer").rect = r;
    mLayerStack.push_back(r);
}

ILayerPtr IGraphicsRecorder::EndLayer() {
    // An EndLayer with no open layer logs nothing and returns null.
    if (mLayerStack.empty()) return nullptr;
    const IRECT r = mLayerStack.back();
    mLayerStack.pop_back();
    Add("EndLayer").rect = r;
    // w and h start at 1 before LayerPixelSize gives the layer's pixel size. The returned layer
    // carries the rectangle from the matching StartLayer.
    int w = 1, h = 1;
    LayerPixelSize(r, w, h);
    return std::make_unique<ILayer>(r, w, h);
}

void IGraphicsRecorder::DrawLayer(const ILayerPtr& layer, const IBlend* blend) {
    // A null layer is ignored and nothing is logged.
    if (layer) Add("DrawLayer", {}, blend).rect = layer->Bounds();
}

void IGraphicsRecorder::UpdateLayerPixels(ILayer& layer, const uint8_t* rgba, int width, int height) {
    // Null pixels or a non-positive size are ignored. Otherwise the size is logged in points as
    // (width, height) and also set on the layer.
    if (!rgba || width <= 0 || height <= 0) return;
    DrawOp& d = Add("LayerPixels");
    d.rect = layer.Bounds();
    d.points = {static_cast<float>(width), static_cast<float>(height)};
    layer.SetPixelSize(width, height);
}

} // namespace iplug::igraphics
