// A small drawing surface for the picture generator: cairo for shapes, stb_truetype for captions,
// so that the output depends only on the font files and never on the fonts installed on the machine.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace resgen {

struct Rgb {
    double r, g, b, a = 1.0;
};

class Font {
public:
    bool Load(const std::string& path);
    const std::vector<unsigned char>& Data() const { return mData; }
    const void* Info() const { return mInfo.data(); }

private:
    std::vector<unsigned char> mData;
    std::vector<unsigned char> mInfo; // storage for stbtt_fontinfo
};

enum class Align { Left, Center, Right };

// One picture: `frames` frames of fw x fh pixels, stacked downwards or side by side. Drawing happens
// in design units (half a pixel), per frame, with the frame's top-left corner at (0, 0).
class Canvas {
public:
    Canvas(int widthPx, int heightPx, int frames, bool horizontal);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* Cr() { return mCr; }
    int Frames() const { return mFrames; }
    double FrameW() const { return mFrameW; } // design units
    double FrameH() const { return mFrameH; }

    // Moves the origin to frame i and clips to it.
    void BeginFrame(int i);
    void EndFrame();

    void Fill(double x, double y, double w, double h, Rgb c);
    void RoundRect(double x, double y, double w, double h, double r);
    void FillRound(double x, double y, double w, double h, double r, Rgb c);
    void StrokeRound(double x, double y, double w, double h, double r, Rgb c, double width);
    void VGradient(double x, double y, double w, double h, Rgb top, Rgb bottom);
    void Line(double x0, double y0, double x1, double y1, Rgb c, double width);
    void Circle(double cx, double cy, double r, Rgb c);
    void Ring(double cx, double cy, double r, Rgb c, double width);
    // An open arc from angle a0 to a1 (radians, clockwise on the picture from the +x axis).
    void Arc(double cx, double cy, double r, double a0, double a1, Rgb c, double width);
    void Polygon(const std::vector<double>& xy, Rgb c);

    // Text with its baseline placed so that the cap height is centred on cy.
    void Text(const Font& font, const std::string& s, double x, double cy, double size, Rgb c,
              Align align = Align::Left);
    double TextWidth(const Font& font, const std::string& s, double size) const;

    bool WritePng(const std::string& path);

private:
    cairo_surface_t* mSurface = nullptr;
    cairo_t* mCr = nullptr;
    int mFrames;
    bool mHorizontal;
    double mFrameW, mFrameH;
};

} // namespace resgen
