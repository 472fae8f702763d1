// IVSpectrumControlExt painting of the bands: one handle per band, the gain-reduction gauge of the
// selected dynamic band, and the box with the selected band's values.
#include "spectrum/IVSpectrumControlExt.h"

#include "platform/graphics/IGraphics.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Gauge angle of a level in dB: -60 dB at 60 degrees, 0 dB at the top (360), +12 dB at 420.
float GaugeAngle(double db) {
    return static_cast<float>(GainReductionToHue(db) + 60.0);
}

// The point at angle a (degrees clockwise from the top) and distance r from (cx, cy).
void PointAt(float cx, float cy, float a, float r, float& x, float& y) {
    // Degrees become radians and a quarter turn is taken off so that 0 points up; because screen y
    // grows downward, larger angles turn clockwise. Example: a = 90 gives rad = 0, the point (cx +
    // r, cy), right of the centre.
    const float rad = a * kPi / 180.f - kPi / 2.f;
    x = cx + std::cos(rad) * r;
    y = cy + std::sin(rad) * r;
}

// Types 0 to 2 carry a gain: their handles sit at the gain level and the readout shows the gain;
// every other type is placed at level 0.
bool IsShelfOrPeak(int type) {
    return type >= 0 && type <= 2;
}

} // namespace

// Clips to the plot before the pointer checks, so the clip is set even when the method returns
// early. Each band's 18 by 18 hit square around its radius-7 circle is written back into
// handleRects on every paint, so HitTestBands always tests the positions last drawn.
void IVSpectrumControlExt::DrawBandHandles(IGraphics& g, bool showPreFilterCurves) {
    const IRECT& P = mPlot;
    g.PathClipRegion(P);
    const int count = mBandLink.bandCount;
    if (!mBandLink.freq || !mBandLink.gain || !mBandLink.type || !mBandLink.active) return;
    for (int i = 0; i < count; ++i) {
        const float x = FrequencyToX(static_cast<float>(mBandLink.freq[i].Get()), P.W());
        const int type = mBandLink.type[i];
        const float level = IsShelfOrPeak(type) ? static_cast<float>(mBandLink.gain[i].Get()) : 0.f;
        const float cy = YOfEq(level);
        const float cx = P.L + x;
        // Colours run backwards over the wheel by band index: with 5 bands, band 1 gets (5 - 1 -
        // 1) / 4 = 0.75; a lone band gets 0, which also avoids dividing by zero.
        const IColor color = BandColorWheel(0.0, 1.0, count > 1 ? double(count - 1 - i) / double(count - 1) : 0.0);
        DrawBandHandle(g, P, color, cx, cy, 7.f, mBandLink.active[i], i == mBandLink.currentBand, i);
        if (mBandLink.handleRects)
            mBandLink.handleRects[i] = {cx - 9.f, cy - 9.f, cx + 9.f, cy + 9.f};
    }
}

void IVSpectrumControlExt::DrawBandHandle(IGraphics& g, const IRECT& plot, const IColor& color, float cx, float cy,
                                          float r, int active, bool selected, int band) {
    // An inactive band (active 0) is drawn at 30% opacity, alpha 76; the light rim colour adds 102
    // to each channel, capped at 255.
    const float k = active != 0 ? 1.f : 0.3f;
    const int alpha = static_cast<int>(std::min(k, 1.f) * 255.f);
    const IColor light(alpha, std::min(color.R + 102, 255), std::min(color.G + 102, 255), std::min(color.B + 102, 255));
    const IColor body(alpha, color.R, color.G, color.B);
    // Without a type array the type is -1, which keeps the gauge off.
    const int type = mBandLink.type ? static_cast<int>(mBandLink.type[band]) : -1;

    bool outline = true;
    IColor outlineColor(alpha, 23, 25, 28);
    // The gauge replaces the plain outline and shows only for the selected band in display mode 1,
    // with active equal to 2 and a type that has a gain; its radius is 4r, 28 px for the r of 7
    // passed by DrawBandHandles.
    if (selected && mDisplayMode == 1 && active == 2 && IsShelfOrPeak(type)) {
        const float gauge = 4.f * r;
        g.FillCircle(IColor(128, 64, 64, 64), cx, cy, gauge, &mBlend);
        const float startLevel = GaugeAngle(-60.0);
        const double level = mBandLink.level ? mBandLink.level[band].Get() : -144.0;
        const float levelAngle = GaugeAngle(level);
        // Each wedge is one filled sector out to the gauge's rim (its centre lies under the handle).
        const float rim = gauge + 0.5f;
        // Grey wedge from the -60 dB start angle to the current level's angle.
        g.FillArc(IColor(255, 128, 128, 128), cx, cy, rim, startLevel, levelAngle, &mBlend);
        const double reduction = mBandLink.grReading ? mBandLink.grReading[band].Get() : 0.0;
        // Readings within ±0.1 dB draw no red wedge. Either way the arc runs clockwise from the
        // smaller angle: a positive reduction from the top (360) to its angle, a negative one from
        // its angle back to the top.
        if (reduction > 0.1 || reduction < -0.1) {
            const float a = GaugeAngle(reduction);
            const float from = reduction > 0.1 ? 360.f : a, to = reduction > 0.1 ? a : 360.f;
            g.FillArc(IColor(255, 171, 71, 71), cx, cy, rim, from, to, &mBlend);
        }
        float x = 0.f, y = 0.f;
        const double threshold = mBandLink.threshold ? mBandLink.threshold[band].Get() : 0.0;
        PointAt(cx, cy, GaugeAngle(threshold), gauge, x, y);
        // The threshold line is drawn twice, one pixel apart diagonally, to make it thicker.
        g.DrawLine(IColor(192, 255, 255, 127), cx, cy, x, y, &mBlend, 1.f);
        g.DrawLine(IColor(192, 255, 255, 127), cx + 1.f, cy + 1.f, x + 1.f, y + 1.f, &mBlend, 1.f);
        const double held = mBandLink.grHeld ? mBandLink.grHeld[band].Get() : 0.0;
        PointAt(cx, cy, GaugeAngle(held), gauge, x, y);
        g.DrawLine(IColor(255, 171, 71, 71), cx, cy, x, y, &mBlend, 1.f);
        outline = false;
    } else if (selected) {
        // A selected band without the gauge gets a dark ring at r + 4 and a light 3 px ring at r +
        // 2, and its own outline turns a lighter grey.
        g.DrawCircle(IColor(alpha, 23, 25, 28), cx, cy, r + 4.f, &mBlend, 1.f);
        g.DrawCircle(IColor(alpha, 200, 200, 200), cx, cy, r + 2.f, &mBlend, 3.f);
        outlineColor = IColor(alpha, 70, 70, 70);
    }

    if (outline) g.DrawCircle(outlineColor, cx, cy, r, &mBlend, 1.f);
    // The path is cleared first so the gradient fill covers only this circle and none of an
    // earlier path.
    g.PathClear();
    g.PathCircle(cx, cy, r);
    g.PathFill(IPattern::CreateRadialGradient(cx, cy, r, {{body, 0.f}, {light, 1.f}}), &mBlend);

    // Channel marks sit 14 to 21 px from the centre: 1 a left-pointing triangle on the left, 2 a
    // right-pointing one on the right in the second EQ colour, 3 a downward one below, 4 both side
    // triangles in the left colour; 0, any other value or no channel array draws none.
    const int channel = mBandLink.channel ? static_cast<int>(mBandLink.channel[band]) : 0;
    const IColor left(alpha, mEqColors[1].R, mEqColors[1].G, mEqColors[1].B);
    const IColor right(alpha, mEqColors[2].R, mEqColors[2].G, mEqColors[2].B);
    auto leftMark = [&]() { g.FillTriangle(left, cx - 21.f, cy, cx - 14.f, cy - 7.f, cx - 14.f, cy + 7.f, &mBlend); };
    switch (channel) {
    case 1:
        leftMark();
        break;
    case 2:
        g.FillTriangle(right, cx + 21.f, cy, cx + 14.f, cy - 7.f, cx + 14.f, cy + 7.f, &mBlend);
        break;
    case 3:
        g.FillTriangle(left, cx - 7.f, cy + 14.f, cx + 7.f, cy + 14.f, cx, cy + 21.f, &mBlend);
        break;
    case 4:
        g.FillTriangle(left, cx + 21.f, cy, cx + 14.f, cy - 7.f, cx + 14.f, cy + 7.f, &mBlend);
        leftMark();
        break;
    default:
        break;
    }
}

// Returns with nothing drawn for a band outside 0..bandCount-1 or when freq, gain or type is
// missing; a missing q prints as 0.
void IVSpectrumControlExt::DrawBandReadout(IGraphics& g, int band, bool spectrogram) {
    const IRECT& P = mPlot;
    g.PathClipRegion(P);
    if (band < 0 || band >= mBandLink.bandCount || !mBandLink.freq || !mBandLink.gain || !mBandLink.type) return;
    const double frequency = mBandLink.freq[band].Get();
    const int type = mBandLink.type[band];
    const bool withGain = IsShelfOrPeak(type);
    const float x = FrequencyToX(static_cast<float>(frequency), P.W());
    // Height of the handle above the plot's bottom.
    const float handleY = P.B - YOfEq(withGain ? static_cast<float>(mBandLink.gain[band].Get()) : 0.f);
    const float H = P.H();
    // The 72 by 48 box centres on the handle's x, kept at least 36 px from each side so it stays
    // inside the plot.
    const float centreX = std::min(std::max(P.L + x, P.L + 36.f), P.R - 36.f);
    // A handle in the upper half gets the box 48 px below it, otherwise 48 px above, then the box
    // is clamped inside the plot. Example: T = 0, B = 200, handle at y = 30: handleY = 170 > 100,
    // so centreY = 200 - 122 = 78.
    float centreY = handleY > H / 2.f ? P.B - (handleY - 48.f) : P.B - (handleY + 48.f);
    centreY = std::clamp(centreY, P.T + 24.f, P.B - 24.f);
    const IRECT box(centreX - 36.f, centreY - 24.f, centreX + 36.f, centreY + 24.f);
    g.FillRect(IColor(64, 0, 0, 0), box, &mBlend);

    IText text = mStyle.labelText;
    text.mAlign = EAlign::Center;
    text.mFGColor = GetColor(kHL);
    // Fewer decimals as the frequency grows keep the line short: 50 Hz prints "F: 50.000", 12345
    // Hz prints "F: 12345".
    if (frequency < 100.0)
        FormatText("F: %.3f", frequency);
    else if (frequency < 1000.0)
        FormatText("F: %.2f", frequency);
    else if (frequency < 10000.0)
        FormatText("F: %.1f", frequency);
    else
        FormatText("F: %.0f", frequency);
    // Three 16 px rows fill the 48 px box: frequency, gain, Q.
    g.DrawText(text, mText, IRECT(box.L, box.T, box.R, box.T + 16.f), &mBlend);
    if (withGain)
        FormatText("G: %.2f", mBandLink.gain[band].Get());
    else
        mText.assign("G: -----");
    g.DrawText(text, mText, IRECT(box.L, box.T + 16.f, box.R, box.T + 32.f), &mBlend);
    FormatText("Q: %.3f", mBandLink.q ? mBandLink.q[band].Get() : 0.0);
    g.DrawText(text, mText, IRECT(box.L, box.T + 32.f, box.R, box.T + 48.f), &mBlend);
}

} // namespace iplug::igraphics
