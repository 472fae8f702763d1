// The spectrum display's painting: the order of the layers, the three axes with their grid, strips and
// labels, the piano-key or cheat-sheet strip and the pointer read-outs.
#include "spectrum/IVSpectrumControlExt.h"

#include "platform/graphics/IGraphics.h"
#include "spectrum/MusicalNoteOfFrequency.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace iplug::igraphics {

namespace {

// Grid lines fall at each multiple 2..9 of every decade from 20 Hz to 10 kHz, plus 20 kHz. The
// label sets grow denser as the frequency zoom falls below 40 and 15.
constexpr float kGridFrequencies[] = {20,   30,   40,   50,   60,   70,   80,   90,   100,  200,
                                      300,  400,  500,  600,  700,  800,  900,  1000, 2000, 3000,
                                      4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000};
constexpr float kLabelsAlways[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
constexpr float kLabelsBelow40[] = {30, 70, 300, 700, 3000, 7000};
constexpr float kLabelsBelow15[] = {40, 60, 80, 90, 400, 600, 800, 900, 4000, 6000, 8000, 9000};

const IColor kReadoutBoxColor(64, 0, 0, 0);

// A strip gradient: the strip colour transparent at the start point, opaque at the end point.
IPattern StripGradient(const IColor& c, float x1, float y1, float x2, float y2) {
    return IPattern::CreateLinearGradient(x1, y1, x2, y2,
                                          {{IColor(0, c.R, c.G, c.B), 0.f}, {IColor(255, c.R, c.G, c.B), 1.f}});
}

} // namespace

void IVSpectrumControlExt::FormatText(const char* format, ...) {
    // Text longer than 127 characters is cut. The result lands in the shared mText, which each
    // DrawText reads, so every FormatText must come right before its draw.
    char buf[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    mText.assign(buf);
}

void IVSpectrumControlExt::Draw(IGraphics& g) {
    if (mSwitches.drawBackground) g.FillRect(GetColor(kBG), mRECT, &mBlend);
    PaintWidget(g);
}

void IVSpectrumControlExt::PaintWidget(IGraphics& g) {
    // Axes are synced from the slots first, so every view used below matches them.
    SyncAxesFromParams();
    // Nothing to paint before the plot has a size.
    if (mPlot.W() < 1.f || mPlot.H() <= 0.f) return;
    // Column buffers follow the plot's width in whole pixels.
    EnsureColumnBuffers(static_cast<int>(mPlot.W()));
    // In display mode 2 with the spectrogram on, the magnitude grid and labels are left out; the
    // magnitude strip is still drawn.
    const bool spectrogramMode2 = mDisplayMode == 2 && mSwitches.showSpectrogram;

    // The grid, the strips and the axis labels change only with the views, the colours or the pointer
    // entering a strip: each is painted once into a layer kept until then (or a new size or scale).
    if (const AxesLook look = CurrentAxesLook(spectrogramMode2); !(look == mAxesLook)) {
        mAxesLook = look;
        mGridLayer.reset();
        mAxesLayer.reset();
    }
    if (mSwitches.grid) {
        DrawKeptLayer(g, mGridLayer, [&] {
            DrawFrequencyAxis(g, true, false);
            DrawEqAxis(g, true, false);
            if (!spectrogramMode2) DrawMagnitudeAxis(g, true, false);
        });
        // The kept layer can leave another clip behind, so the plot clip is set again before the
        // curves.
        g.PathClipRegion(mPlot);
    }

    // A frozen display skips curves, handles and the cheat sheet, but still paints the axes and
    // readouts.
    if (!mSwitches.frozen) {
        mIsoBars = mSwitches.curveStyle == 3;
        // Integer maths: 3 bands per octave give 30 / 3 - 1 = 9, 12 give 39.
        const int isoDivisor = mSwitches.bandsPerOctave * 10 / 3 - 1;
        SpectrumCurveStyle style = kCurveSmoothed, deltaStyle = kCurveDeltaSmoothed;
        int divisor = 4;
        // Styles 0 and 1 are smoothed with divisors 2 and 4, 2 is raw and 3 is bars, both using
        // the iso divisor; any other value stays smoothed with divisor 4.
        switch (mSwitches.curveStyle) {
        case 0:
            divisor = 2;
            break;
        case 1:
            divisor = 4;
            break;
        case 2:
            style = kCurveRaw, deltaStyle = kCurveDeltaRaw, divisor = isoDivisor;
            break;
        case 3:
            style = kCurveBars, deltaStyle = kCurveDeltaBars, divisor = isoDivisor;
            break;
        default:
            break;
        }
        const int K = mAnalyzer.Bins();
        const float s = mSwitches.slope, o = mSwitches.slopeOffset;

        // No channel curve is drawn while the spectrogram is on. The max-hold curve goes first so
        // the live curve lies on top; it takes the line colour in the smoothed style and the fill
        // colour otherwise.
        for (int c = 0; c < kChannels; ++c) {
            if (!mSwitches.showChannel[static_cast<size_t>(c)] || mSwitches.showSpectrogram) continue;
            if (mSwitches.showMax) {
                const IColor& maxColor =
                    style == kCurveSmoothed ? mLineColors[static_cast<size_t>(c)] : mFillColors[static_cast<size_t>(c)];
                DrawCurve(g, mAnalyzer.MaxHold(c), K, maxColor, c, s, o, style, false, divisor, 0, -1, 3.f);
            }
            DrawCurve(g, mAnalyzer.Smoothed(c), K, mLineColors[static_cast<size_t>(c)], c, s, o, style, true, divisor,
                      0, -1, 3.f);
        }

        // The spectrogram draws channel 2's smoothed data and needs that channel shown.
        if (mSwitches.showSpectrogram && mSwitches.showChannel[2])
            DrawSpectrogram(g, mAnalyzer.Smoothed(2), K, mSwitches.spectrogramColorSet,
                            mSwitches.spectrogramInverted, mMagAxis.viewHigh, mMagAxis.viewLow, s,
                            mAnalyzer.NewSpectrum());

        if (mSwitches.showDelta && !mSwitches.showSpectrogram)
            DrawCurve(g, mAnalyzer.Delta(), K, mDeltaColor, -1, s, o, deltaStyle, true, divisor, 0, -1, 3.f);

        // While listening, a 64 px column runs from the pointer down to the plot's bottom.
        if (mGesture.listening) {
            g.PathClipRegion(mPlot);
            g.FillRect(IColor(64, 255, 255, 127),
                       IRECT(mPointer.x - 32.f, mPointer.y, mPointer.x + 32.f, mPlot.B), &mBlend);
        }

        if (mSwitches.showFilterResponse) {
            DrawEqCurves(g);
            if (mHasBandLink) DrawBandHandles(g, mSwitches.showPreFilterCurves);
        }

        if (mSwitches.eqCheatSheet > 0) {
            // The full cheat sheet goes first, then the hover pass on top of it.
            DrawRangeStrip(g, false);
            DrawRangeStrip(g, true);
        }
    }

    // Strips go first and labels over them; the magnitude strip is always drawn, its labels only
    // outside spectrogram mode 2.
    DrawKeptLayer(g, mAxesLayer, [&] {
        DrawFrequencyAxis(g, false, true);
        DrawEqAxis(g, false, true);
        DrawMagnitudeAxis(g, false, true);

        DrawFrequencyAxis(g, false, false);
        DrawEqAxis(g, false, false);
        if (!spectrogramMode2) DrawMagnitudeAxis(g, false, false);
    });

    // The pointer readout shows only over the plot itself, not over a strip.
    if (mSwitches.readout && mPointer.inPlot) DrawPointerReadout(g, mSwitches.showSpectrogram);

    // The band readout shows only while the pointer is held down over a band.
    if (mSwitches.showFilterResponse && mSwitches.showEqInfo && mGesture.pointerDown &&
        mGesture.bandUnderPointer >= 0)
        DrawBandReadout(g, mGesture.bandUnderPointer, mSwitches.showSpectrogram);

    // The new-spectrum flag has reached DrawSpectrogram once and is cleared here, so a later
    // repaint passes false unless the flag is set again.
    mAnalyzer.ClearNewSpectrum();
    ReadingsShown(mReadingsPainted);
}

IVSpectrumControlExt::AxesLook IVSpectrumControlExt::CurrentAxesLook(bool spectrogramMode2) const {
    // Every input the kept layers read must be in this record, since only a difference in it drops
    // the layers; an input left out would keep a stale layer on screen.
    return {mPlot,
            mMagStrip,
            mEqStrip,
            mFreqAxis,
            mMagAxis,
            mEqAxis,
            mPercents,
            mStyle.labelText,
            mStyle.frameThickness,
            GetColor(kFG),
            GetColor(kHL),
            mStripColor,
            mEqColors[0],
            mBlend,
            mPointer.inFrequencyStrip,
            mPointer.inMagnitudeStrip,
            mPointer.inEqStrip,
            spectrogramMode2};
}

// ---- axes ---------------------------------------------------------------------------------------------

void IVSpectrumControlExt::DrawFrequencyAxis(IGraphics& g, bool grid, bool strip) {
    const IRECT& P = mPlot;
    const float FL = mFreqAxis.viewLowLog, FS = mFreqAxis.viewSpan;
    g.PathClipRegion(P);
    if (grid) {
        const IColor& gridColor = GetColor(kFG);
        for (float f : kGridFrequencies) {
            // Only fractions strictly inside 0..1 draw, so no line sits on the plot's edges.
            const float fraction = (std::log10(f) - FL) / FS;
            if (fraction > 0.f && fraction < 1.f)
                g.DrawVerticalLine(gridColor, P, fraction, &mBlend, mStyle.frameThickness);
        }
        return;
    }
    if (strip) {
        g.PathClear();
        // The strip is a trapezoid along the bottom, inset by kStripSize at both ends so it meets
        // the side strips on a diagonal.
        g.PathMoveTo(P.L, P.B);
        g.PathLineTo(P.L + kStripSize, P.B - kStripSize);
        g.PathLineTo(P.R - kStripSize, P.B - kStripSize);
        g.PathLineTo(P.R, P.B);
        g.PathClose();
        g.PathFill(StripGradient(mStripColor, P.L, P.B - kStripSize, P.L, P.B), &mBlend);
        return;
    }
    IText text = mStyle.labelText;
    text.mAlign = EAlign::Center;
    if (mPointer.inFrequencyStrip) text.mFGColor = GetColor(kHL);
    auto label = [&](float f) {
        // x is truncated to a whole pixel; 2000 prints "2k", 500 prints "500", in a 12 px box
        // centred on x.
        const float x = static_cast<float>(static_cast<int>(P.W() * (std::log10(f) - FL) / FS)) + P.L;
        if (f < 1000.f)
            FormatText("%.f", f);
        else
            FormatText("%.fk", f / 1000.f);
        g.DrawText(text, mText, IRECT(x - 6.f, P.B - 12.f, x + 6.f, P.B), &mBlend);
    };
    for (float f : kLabelsAlways) label(f);
    if (mPercents.frequencyZoom < 40.f)
        for (float f : kLabelsBelow40) label(f);
    if (mPercents.frequencyZoom < 15.f)
        for (float f : kLabelsBelow15) label(f);
}

void IVSpectrumControlExt::DrawMagnitudeAxis(IGraphics& g, bool grid, bool strip) {
    const IRECT& P = mPlot;
    if (grid) return; // the magnitude axis has no grid lines
    if (strip) {
        g.PathClipRegion(P);
        g.PathClear();
        g.PathMoveTo(P.L, P.T);
        g.PathLineTo(P.L + kStripSize, P.T);
        g.PathLineTo(P.L + kStripSize, P.B - kStripSize);
        g.PathLineTo(P.L, P.B);
        g.PathClose();
        // The gradient is opaque at the plot's left edge and fades inward.
        g.PathFill(StripGradient(mStripColor, P.L + kStripSize, P.T, P.L, P.T), &mBlend);
        return;
    }
    g.PathClipRegion(mMagStrip);
    IText text = mStyle.labelText;
    text.mAlign = EAlign::Far;
    if (mPointer.inMagnitudeStrip) text.mFGColor = GetColor(kHL);
    const LevelAxis& a = mMagAxis;
    auto label = [&](float v) {
        FormatText("%.f", v);
        g.DrawText(text, mText, MagnitudeLabelRect(g, text, YOfMagnitude(v)), &mBlend);
    };
    const float zoom = mPercents.magnitudeZoom;
    // Label spacing follows the zoom: every 3 dB below 10 (skipping anything within 3 dB of the
    // view's bottom), 6 dB below 20, 12 dB below 70, otherwise every 24 dB counted from fullHigh +
    // 12.
    if (zoom < 10.f) {
        for (float v = a.fullHigh; v >= a.fullLow; v -= 3.f)
            if (v >= a.viewLow + 3.f && v <= a.viewHigh) label(v);
    } else if (zoom < 70.f) {
        const float step = zoom < 20.f ? 6.f : 12.f;
        for (float v = a.fullHigh; v >= a.fullLow; v -= step)
            if (v >= a.viewLow && v <= a.viewHigh) label(v);
    } else {
        for (float v = a.fullHigh + 12.f; v >= a.fullLow + 12.f; v -= 24.f)
            if (v >= a.viewLow && v <= a.viewHigh) label(v);
    }
}

IRECT IVSpectrumControlExt::MagnitudeLabelRect(IGraphics& g, const IText& text, float y) const {
    // Right-aligned at L + 24; a text wider than that ("-120") moves right until it starts a pixel inside
    // the plot, so that the strip's clip never cuts it.
    IRECT box(mPlot.L, y - 6.f, mPlot.L + 24.f, y + 6.f);
    IRECT measured = box;
    const float width = g.MeasureText(text, mText, measured);
    box.R = std::max(box.R, mPlot.L + 1.f + width);
    return box;
}

void IVSpectrumControlExt::DrawEqAxis(IGraphics& g, bool grid, bool strip) {
    const IRECT& P = mPlot;
    const LevelAxis& a = mEqAxis;
    const float zoom = mPercents.eqZoom;
    if (grid) {
        g.PathClipRegion(P);
        // EQ grid lines fall every 1, 3 or 6 dB as the zoom crosses 20 and 70.
        const float step = zoom < 20.f ? 1.f : zoom < 70.f ? 3.f : 6.f;
        const IColor& gridColor = GetColor(kFG);
        for (float v = a.fullHigh; v >= a.fullLow; v -= step)
            if (v >= a.viewLow && v <= a.viewHigh)
                g.DrawHorizontalLine(gridColor, P, (v - a.viewLow) / a.viewSpan, &mBlend, mStyle.frameThickness);
        return;
    }
    if (strip) {
        g.PathClipRegion(P);
        g.PathClear();
        // Mirror of the left strip, a trapezoid along the right edge.
        g.PathMoveTo(P.R - kStripSize, P.T);
        g.PathLineTo(P.R, P.T);
        g.PathLineTo(P.R, P.B);
        g.PathLineTo(P.R - kStripSize, P.B - kStripSize);
        g.PathClose();
        g.PathFill(StripGradient(mStripColor, P.R - kStripSize, P.T, P.R, P.T), &mBlend);
        return;
    }
    g.PathClipRegion(mEqStrip);
    IText text = mStyle.labelText;
    text.mAlign = EAlign::Far;
    if (mPointer.inEqStrip) text.mFGColor = mEqColors[0];
    auto label = [&](float v) {
        const float y = YOfEq(v);
        FormatText("%.f", v);
        g.DrawText(text, mText, IRECT(P.R - 24.f, y - 6.f, P.R, y + 6.f), &mBlend);
    };
    // Labels come every 1, 3, 6 or 12 dB; below zoom 70 the lowest step above fullLow is skipped.
    const float step = zoom < 10.f ? 1.f : zoom < 20.f ? 3.f : zoom < 70.f ? 6.f : 12.f;
    const float lowest = zoom < 70.f ? a.fullLow + step : a.fullLow;
    for (float v = a.fullHigh; v >= lowest; v -= step)
        if (v >= a.viewLow && v <= a.viewHigh) label(v);
}

// ---- range strip and read-outs --------------------------------------------------------------------------

void IVSpectrumControlExt::DrawRangeStrip(IGraphics& g, bool hover) {
    const IRECT& P = mPlot;
    g.PathClipRegion(P);
    static constexpr IText kNormal{15.f, IColor(255, 151, 151, 151), "Roboto-Regular", EAlign::Near, EVAlign::Middle};
    static constexpr IText kHover{15.f, IColor(255, 255, 255, 255), "Roboto-Regular", EAlign::Near, EVAlign::Middle};
    // The cheat-sheet switch is one-based: 0 means off, and a value past the last set draws
    // nothing.
    const int index = mSwitches.eqCheatSheet - 1;
    if (index < 0 || index >= static_cast<int>(mRangeSets.size())) return;
    float fp = 0.f;
    if (hover) {
        if (P.Empty() || !P.Contains(mPointer.x, mPointer.y)) return;
        // In the hover pass only ranges holding the pointer's frequency are drawn, and only while
        // the pointer is over the plot.
        fp = std::pow(10.f, (mPointer.x - P.L) / (P.R - P.L) * mFreqAxis.viewSpan + mFreqAxis.viewLowLog);
    }
    const float W = P.W();
    // Range colours come from the wheel by the range's low edge, placed between ln 10 and ln
    // 22000.
    const float lnLow = std::log(10.f), lnHigh = std::log(22000.f);
    for (const auto& range : mRangeSets[static_cast<size_t>(index)]->ranges) {
        const FrequencyRange& r = *range;
        if (!r.shown) continue;
        if (hover && !(r.low <= fp && fp <= r.high)) continue;
        // Key ranges draw as piano keys: black keys 10 px tall and inset 2 px on each side, white
        // keys 15 px tall and inset 1 px, all red in the hover pass.
        if (r.isKey) {
            const float inset = r.black ? 2.f : 1.f;
            const float left = std::max(0.f, FrequencyToX(static_cast<float>(r.drawLow), W)) + P.L + inset;
            const float right = std::max(0.f, FrequencyToX(static_cast<float>(r.drawHigh), W)) + P.L - inset;
            const IColor c = hover ? IColor(128, 255, 0, 0)
                                   : r.black ? IColor(192, 0, 0, 0) : IColor(192, 255, 255, 255);
            g.FillRect(c, IRECT(left, P.T, right, P.T + (r.black ? 10.f : 15.f)), &mBlend);
            continue;
        }
        const float left = std::max(0.f, FrequencyToX(static_cast<float>(r.low), W)) + P.L;
        const float right = std::max(0.f, FrequencyToX(static_cast<float>(r.high), W)) + P.L;
        IColor c = BandColorWheel(lnLow, lnHigh, std::log(r.low));
        c.A = 128;
        g.DrawLine(c, left, P.T, left, P.B, &mBlend, 1.f);
        g.DrawLine(c, right, P.T, right, P.B, &mBlend, 1.f);
        const IRECT box(left, P.T, right, P.T + 15.f);
        g.FillRect(c, box, &mBlend);
        const IText& style = hover ? kHover : kNormal;
        IRECT measured = box;
        const std::string* shown = nullptr;
        // The full name is drawn if it fits, then the short name, otherwise no text; a text
        // exactly as wide as the box counts as not fitting.
        if (g.MeasureText(style, r.name, measured) < right - left)
            shown = &r.name;
        else if (measured = box; g.MeasureText(style, r.shortName, measured) < right - left)
            shown = &r.shortName;
        if (shown) g.DrawText(style, *shown, box, &mBlend);
    }
}

void IVSpectrumControlExt::DrawPointerReadout(IGraphics& g, bool spectrogram) {
    const IRECT& P = mPlot;
    g.PathClipRegion(P);
    const float px = mPointer.x, py = mPointer.y;
    // The same mapping as FrequencyAtX.
    const float fp = std::pow(10.f, (px - P.L) / P.W() * mFreqAxis.viewSpan + mFreqAxis.viewLowLog);
    IText text = mStyle.labelText;
    text.mAlign = EAlign::Center;
    text.mFGColor = GetColor(kHL);

    // A 32 px box centred on the pointer's x, kept inside the plot; the note box sits just above
    // it.
    const float xr = std::clamp(px, P.L + 16.f, P.R - 16.f) - 16.f;
    const IRECT frequencyBox(xr, P.B - 12.f, xr + 32.f, P.B);
    g.FillRect(kReadoutBoxColor, frequencyBox, &mBlend);
    FormatText("%.f", fp);
    g.DrawText(text, mText, frequencyBox, &mBlend);

    const IRECT noteBox(xr, P.B - 24.f, xr + 32.f, P.B - 12.f);
    g.FillRect(kReadoutBoxColor, noteBox, &mBlend);
    char note[kMusicalNoteTextSize] = {}, cents[kMusicalNoteTextSize] = {};
    int octave = 0;
    MusicalNoteOfFrequency(note, cents, octave, fp);
    FormatText("%s", note);
    g.DrawText(text, mText, noteBox, &mBlend);

    IText right = text;
    right.mAlign = EAlign::Far;
    // No magnitude value is shown over the spectrogram; the EQ value always is, on the right edge
    // in the EQ colour.
    if (!spectrogram) {
        const float v = (P.B - py) / P.H() * mMagAxis.viewSpan + mMagAxis.viewLow;
        FormatText("%.f", v);
        g.DrawText(right, mText, MagnitudeLabelRect(g, right, YOfMagnitude(v)), &mBlend);
    }
    const float v = (P.B - py) / P.H() * mEqAxis.viewSpan + mEqAxis.viewLow;
    const float y = YOfEq(v);
    FormatText("%.f", v);
    right.mFGColor = mEqColors[0];
    g.DrawText(right, mText, IRECT(P.R - 24.f, y - 6.f, P.R, y + 6.f), &mBlend);
}

} // namespace iplug::igraphics
