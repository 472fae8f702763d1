// IVSpectrumControlExt painting of what moves with the audio: the analysed spectra with their max-hold
// (raw, smoothed, bars), the input/output difference on the EQ scale, the in-place level strips, and
// the EQ response curves with their range areas.
#include "spectrum/IVSpectrumControlExt.h"

#include "platform/graphics/IGraphics.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

namespace {

// The level below the plot that the spectrum fills close along.
constexpr float kFillFloorDb = -200.f;

// Clamps the requested alpha to 0..255 and keeps R, G and B, so a derived alpha such as color.A -
// 128 in the bar delta fill becomes 0 instead of wrapping when the colour's own alpha is 128 or
// less.
IColor WithAlpha(const IColor& c, int alpha) {
    return IColor(std::clamp(alpha, 0, 255), c.R, c.G, c.B);
}

// The colour of the in-place strip at position q (0..1): black, blue, yellow, green, red at 0, 0.25, 0.5,
// 0.75 and 1; the alpha rises from 0 to 128 over the first quarter.
IColor InplaceColor(float q) {
    // The five stops of the strip's gradient in R, G, B order, one per quarter boundary of q.
    static constexpr int kStops[5][3] = {{0, 0, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 0}, {255, 0, 0}};
    q = std::clamp(q, 0.f, 1.f);
    // The quarter q falls in; capping at 3 keeps q = 1 in the last quarter with t = 1, so seg + 1
    // never leaves the table. Example: q = 0.6 gives seg 2 and t = 0.4, so R = 255 - 255 * 0.4 =
    // 153, G = 255 and B = 0, between yellow and green.
    const int seg = std::min(static_cast<int>(q * 4.f), 3);
    const float t = q * 4.f - static_cast<float>(seg);
    int rgb[3];
    for (int k = 0; k < 3; ++k)
        rgb[k] = static_cast<int>(static_cast<float>(kStops[seg][k]) +
                                  (static_cast<float>(kStops[seg + 1][k]) - static_cast<float>(kStops[seg][k])) * t);
    // The alpha rises linearly over the first quarter, so q = 0.1 gives 51 and the quietest
    // columns fade out rather than painting black.
    const int alpha = q < 0.25f ? static_cast<int>(q / 0.25f * 128.f) : 128;
    return IColor(alpha, rgb[0], rgb[1], rgb[2]);
}

// Adds a curve with one point per pixel column to the path, leaving out the points that lie within
// kColumnTolerance pixels (vertically) of the straight line that replaces them: flat and straight
// stretches become one segment, bends keep every point they need.
class ColumnPath {
public:
    // Pixels of vertical error a dropped point may have from the segment that replaces it.
    static constexpr float kTolerance = 0.05f;
    // from: first column; step: +1 or -1; count: columns; y(i): the y of column i.
    template <typename Y>
    static void Add(IGraphics& g, float left, int from, int step, int count, Y&& y, bool moveFirst) {
        // With no columns nothing is added, not even the first point.
        if (count <= 0) return;
        float ax = left + static_cast<float>(from), ay = y(from);
        if (moveFirst)
            g.PathMoveTo(ax, ay);
        else
            g.PathLineTo(ax, ay);
        float lo = -1e30f, hi = 1e30f; // slopes from the anchor that keep every skipped point in tolerance
        float px = ax, py = ay;
        for (int k = 1; k < count; ++k) {
            const int i = from + k * step;
            const float x = left + static_cast<float>(i), v = y(i);
            // Slopes per column walked, in either direction.
            const float dx = std::fabs(x - ax), slope = (v - ay) / dx;
            // A slope outside the cone means the line from the anchor to this point would miss
            // some skipped point by more than the tolerance. At k = 1 the cone is still open, so
            // the first point after the anchor is never tested.
            if (k > 1 && (slope < lo || slope > hi)) {
                // The previous point ends the segment and anchors the next.
                g.PathLineTo(px, py);
                // The new anchor is the previous point, which is now a vertex, so the cone
                // restarts empty and the current point is the first one measured from it.
                ax = px, ay = py;
                lo = -1e30f, hi = 1e30f;
            }
            // The distance is taken again because the anchor may just have moved; after a move it
            // is one column.
            const float d = std::fabs(x - ax);
            lo = std::max(lo, (v - kTolerance - ay) / d);
            hi = std::min(hi, (v + kTolerance - ay) / d);
            px = x, py = v;
        }
        // The last column is always emitted, even when everything since the anchor was skipped.
        // Example: the anchor at y 10 is followed by 10.02 and 10.04, which narrow the cone to
        // -0.005..0.045. A third point at 10.5 has slope 0.167, so the 10.04 point becomes a
        // vertex.
        g.PathLineTo(px, py);
    }
};

} // namespace

// Reduces the K analyser bins to positions 0..last, each keeping the largest bin that lands there
// and the frequency of the highest such bin. The three outputs need last + 1 entries. has marks
// the positions that received any bin; peak and peakFreq are optional and are written only when
// non-null.
void IVSpectrumControlExt::BinIntoPositions(const float* bins, int K, float scale, int last, float* maxima,
                                            float* freqs, uint8_t* has, float* peak, float* peakFreq) const {
    std::fill_n(maxima, last + 1, 0.f);
    std::fill_n(freqs, last + 1, 0.f);
    std::fill_n(has, last + 1, uint8_t{0});
    if (peak) *peak = 0.f, *peakFreq = 0.f;
    // With no bins, or fewer than two, the cleared arrays are the result: every position is empty.
    if (!bins || K < 2) return;
    // Bins run from 0 Hz to half the sample rate in K - 1 steps. Example: 48000 Hz and K = 1025
    // give 23.4375 Hz per bin.
    const float bh = mSampleRate * 0.5f / static_cast<float>(K - 1);
    const float lo = mFreqAxis.viewLow, hi = mFreqAxis.viewHigh;
    // Reads from the shared cache. The reference stays usable here because nothing else touches
    // the cache within this loop.
    const std::vector<int>& position = PositionsOfBins(K, scale, last);
    for (int i = 0; i < K; ++i) {
        // Frequencies are clamped to the view, so the bins below it all land on position 0 and
        // report the view's low edge.
        const float f = std::clamp(static_cast<float>(i) * bh, lo, hi);
        const int c = position[static_cast<size_t>(i)];
        const float v = bins[i];
        // The first bin at a position sets it even if it is lower than the zero from the clear;
        // later bins replace it only when larger.
        if (!has[c] || v > maxima[c]) maxima[c] = v;
        freqs[c] = f;
        has[c] = 1;
        // The peak starts at 0, so only positive values can become the peak.
        if (peak && v > *peak) *peak = v, *peakFreq = f;
    }
}

// Caches the bin-to-position map per combination of bin count, positions, scale, view and sample
// rate, all compared exactly. A miss overwrites the cache entries in turn, so a returned reference
// holds until a later miss reuses its entry.
const std::vector<int>& IVSpectrumControlExt::PositionsOfBins(int K, float scale, int last) const {
    const float FL = mFreqAxis.viewLowLog, FS = mFreqAxis.viewSpan;
    const float lo = mFreqAxis.viewLow, hi = mFreqAxis.viewHigh;
    for (const BinPositions& p : mBinPositions) {
        if (p.K == K && p.last == last && p.scale == scale && p.low == lo && p.high == hi && p.logLow == FL &&
            p.span == FS && p.rate == mSampleRate)
            return p.position;
    }
    // Round-robin replacement: the oldest-written entry is reused whatever its age of use.
    BinPositions& p = mBinPositions[mBinPositionsNext];
    mBinPositionsNext = (mBinPositionsNext + 1) % mBinPositions.size();
    p.K = K, p.last = last, p.scale = scale, p.low = lo, p.high = hi, p.logLow = FL, p.span = FS;
    p.rate = mSampleRate;
    p.position.resize(static_cast<size_t>(K));
    const float bh = mSampleRate * 0.5f / static_cast<float>(K - 1);
    for (int i = 0; i < K; ++i) {
        const float f = std::clamp(static_cast<float>(i) * bh, lo, hi);
        // A position is the floor of the frequency's fraction of the log view times scale.
        // Example: viewLowLog 1.301, viewSpan 3 and scale 800 place 1000 Hz at (3 - 1.301) / 3 *
        // 800 = 453.1, so column 453. The max with 1 keeps log10 finite for a frequency of 0.
        p.position[static_cast<size_t>(i)] =
            std::clamp(static_cast<int>(scale * (std::log10(std::max(f, 1.f)) - FL) / FS), 0, last);
    }
    return p.position;
}

// Bins at one position per pixel column: scale is the plot width and last is the last column. The
// column buffers must already hold W entries, which DrawCurve ensures before any style draws.
void IVSpectrumControlExt::BinIntoColumns(const float* bins, int K) {
    const int W = static_cast<int>(mPlot.W());
    BinIntoPositions(bins, K, mPlot.W(), W - 1, mColumnMax.data(), mColumnFreq.data(), mColumnHas.data(), nullptr,
                     nullptr);
}

// The buffers only grow, so slot counts from narrower plots or coarser settings reuse the larger
// storage. All five keep the same size.
void IVSpectrumControlExt::EnsureSlotBuffers(size_t count) {
    if (mSlotMax.size() >= count) return;
    mSlotMax.resize(count);
    mSlotFreq.resize(count);
    mSlotHas.resize(count);
    mSlotX.resize(count);
    mSlotY.resize(count);
}

// The trace is called twice, because closing and filling consumes the path. It must rebuild the
// same outline each time and return the x where it ended.
template <typename Trace>
void IVSpectrumControlExt::FillAndStroke(IGraphics& g, Trace&& trace, const IColor& color, bool delta, bool fill) {
    const IRECT& P = mPlot;
    if (fill) {
        g.PathClear();
        const float lastX = trace();
        // The delta fills to its 0 dB line on the EQ scale. The spectrum fills to a level far
        // below the view, so the area reaches the plot's bottom edge and the clip region cuts it
        // there.
        const float floorY = delta ? YOfEq(0.f) : YOfMagnitude(kFillFloorDb);
        g.PathLineTo(lastX, floorY);
        g.PathLineTo(P.L, floorY);
        g.PathClose();
        if (delta)
            g.PathFill(IPattern(WithAlpha(color, 32)), &mBlend);
        else
            g.PathFill(IPattern::CreateLinearGradient(P.L, P.T, P.L, P.B,
                                                      {{WithAlpha(color, 31), 0.f}, {WithAlpha(color, 0), 1.f}}),
                       &mBlend);
    }
    // The outline is stroked from a fresh path, so the closing edges along the floor are not
    // stroked.
    g.PathClear();
    trace();
    g.PathStroke(IPattern(color), mLineThickness, &mBlend);
}

void IVSpectrumControlExt::DrawCurve(IGraphics& g, const float* bins, int K, const IColor& color, int channel,
                                     float s, float o, SpectrumCurveStyle style, bool fill, int n, int channelKey,
                                     int band, float lineWidth) {
    // An empty plot draws nothing and leaves the edge mode and the clip untouched.
    if (mPlot.W() < 1.f || mPlot.H() <= 0.f) return;
    EnsureColumnBuffers(static_cast<int>(mPlot.W()));
    g.PathClipRegion(mPlot);
    // A spectrum changes with every analyser frame: its fill and outline are drawn with coarse edges,
    // which costs much less. The EQ curves keep smooth edges.
    const bool coarseBefore = g.GetCoarseEdges();
    g.SetCoarseEdges(style != kCurveEq);
    switch (style) {
    case kCurveRaw:
    case kCurveDeltaRaw:
        DrawRawCurve(g, bins, K, color, channel, s, o, style == kCurveDeltaRaw, fill);
        break;
    case kCurveSmoothed:
    case kCurveDeltaSmoothed:
        DrawSmoothedCurve(g, bins, K, color, channel, s, o, style == kCurveDeltaSmoothed, fill, n);
        break;
    case kCurveBars:
    case kCurveDeltaBars:
        DrawBarCurve(g, bins, K, color, channel, s, o, style == kCurveDeltaBars, fill, n);
        break;
    case kCurveEq:
        DrawEqCurve(g, color, fill, channelKey, band, lineWidth);
        break;
    }
    // Restored only after every path of the style is finished, including the in-place strip, so
    // later drawing keeps the caller's edge mode.
    g.SetCoarseEdges(coarseBefore);
}

void IVSpectrumControlExt::DrawRawCurve(IGraphics& g, const float* bins, int K, const IColor& color, int channel,
                                        float s, float o, bool delta, bool fill) {
    if (!bins) return;
    const IRECT& P = mPlot;
    const int W = static_cast<int>(P.W());
    BinIntoColumns(bins, K);
    // The delta takes the column's dB on the EQ scale. The spectrum goes through SpectrumLevel
    // with the column's frequency and s and o onto the magnitude scale.
    auto y = [&](int c) {
        return delta ? YOfEq(MagnitudeToDb(mColumnMax[static_cast<size_t>(c)]))
                     : YOfMagnitude(SpectrumLevel(mColumnMax[static_cast<size_t>(c)], mColumnFreq[static_cast<size_t>(c)], s, o));
    };
    auto tracePath = [&]() {
        float lastX = P.L;
        g.PathMoveTo(P.L, y(0));
        for (int c = 1; c < W; ++c) {
            // Columns without a bin are bridged by a straight line from the last column that had
            // one, where bins are sparser than pixels.
            if (!mColumnHas[static_cast<size_t>(c)]) continue;
            lastX = P.L + static_cast<float>(c);
            g.PathLineTo(lastX, y(c));
        }
        return lastX;
    };
    FillAndStroke(g, tracePath, color, delta, fill);
    // The strip reuses the column buffers filled just above, so no second binning is needed.
    if (!delta && mSwitches.spectrogramModeInplace != 0) DrawInplaceStrip(g, bins, K, channel, s, o);
}

void IVSpectrumControlExt::DrawSmoothedCurve(IGraphics& g, const float* bins, int K, const IColor& color,
                                             int channel, float s, float o, bool delta, bool fill, int n) {
    if (!bins || n < 1) return;
    const IRECT& P = mPlot;
    // n is pixels per slot here, so m = W / n slots of width n. Example: W = 800 and n = 4 give m
    // = 200, and the 201 positions 0..200 include the view's top edge.
    const int m = static_cast<int>(P.W()) / n;
    const size_t slots = static_cast<size_t>(m) + 1;
    EnsureSlotBuffers(slots);
    BinIntoPositions(bins, K, static_cast<float>(m), m, mSlotMax.data(), mSlotFreq.data(), mSlotHas.data(), nullptr,
                     nullptr);
    // The slots with data as screen points.
    int d = 0;
    for (size_t i = 0; i < slots; ++i) {
        if (!mSlotHas[i]) continue;
        const float v = delta ? MagnitudeToDb(mSlotMax[i]) : SpectrumLevel(mSlotMax[i], mSlotFreq[i], s, o);
        // Each point sits at its slot's reported frequency rather than at the slot's index, so
        // uneven bin coverage does not shift the curve.
        mSlotX[static_cast<size_t>(d)] = P.L + FrequencyToX(mSlotFreq[i], P.W());
        mSlotY[static_cast<size_t>(d)] = delta ? YOfEq(v) : YOfMagnitude(v);
        ++d;
    }
    if (d == 0) return;
    // Each segment's handles follow the chord between the neighbours of its ends, a quarter of it
    // long. At the ends the missing neighbour is the point itself. A single point gives only a
    // move, so nothing is stroked.
    auto spline = [&]() {
        const float* X = mSlotX.data();
        const float* Y = mSlotY.data();
        g.PathMoveTo(X[0], Y[0]);
        for (int k = 0; k + 1 < d; ++k) {
            const int prev = std::max(k - 1, 0), next2 = std::min(k + 2, d - 1);
            g.PathCubicBezierTo(X[k] + (X[k + 1] - X[prev]) / 4.f, Y[k] + (Y[k + 1] - Y[prev]) / 4.f,
                                X[k + 1] - (X[next2] - X[k]) / 4.f, Y[k + 1] - (Y[next2] - Y[k]) / 4.f, X[k + 1],
                                Y[k + 1]);
        }
        return X[d - 1];
    };
    FillAndStroke(g, spline, color, delta, fill);
    if (!delta && mSwitches.spectrogramModeInplace != 0) {
        // The slot buffers hold the smoothed data, so the columns are binned afresh for the strip.
        BinIntoColumns(bins, K);
        DrawInplaceStrip(g, bins, K, channel, s, o);
    }
}

void IVSpectrumControlExt::DrawBarCurve(IGraphics& g, const float* bins, int K, const IColor& color, int channel,
                                        float s, float o, bool delta, bool fill, int n) {
    if (!bins || n < 1) return;
    const IRECT& P = mPlot;
    // Here n is the number of bars. Positions run 0..n, so there are n + 1 bars, with the first
    // and last centred on the plot's edges.
    const size_t bars = static_cast<size_t>(n) + 1;
    EnsureSlotBuffers(bars);
    BinIntoPositions(bins, K, static_cast<float>(n), n, mSlotMax.data(), mSlotFreq.data(), mSlotHas.data(), nullptr,
                     nullptr);
    // An empty bar takes the value of the bar before it, and because that one may itself have been
    // filled just before, one bin spreads over a run of empty bars at the low end. Empty bars
    // before the first bin stay empty.
    for (size_t i = 1; i < bars; ++i) {
        if (mSlotHas[i] || !mSlotHas[i - 1]) continue;
        mSlotMax[i] = mSlotMax[i - 1];
        mSlotFreq[i] = mSlotFreq[i - 1];
        mSlotHas[i] = 1;
    }
    const float pitch = P.W() / static_cast<float>(n);
    // The bar's half-width leaves one pixel between neighbours. Example: W = 800 and n = 40 give a
    // pitch of 20 and a half of 9.5, so bar 3 spans L + 50.5 to L + 69.5.
    const float half = (pitch - 1.f) / 2.f;
    auto top = [&](size_t i) {
        return delta ? YOfEq(MagnitudeToDb(mSlotMax[i])) : YOfMagnitude(SpectrumLevel(mSlotMax[i], mSlotFreq[i], s, o));
    };
    auto centre = [&](size_t i) { return P.L + static_cast<float>(i) * pitch; };
    // The bodies as one path filled once (the delta's from the 0 dB line, the spectrum's down to the
    // bottom), then the tops as one path stroked once.
    if (delta || fill) {
        const float zero = YOfEq(0.f);
        g.PathClear();
        for (size_t i = 0; i < bars; ++i) {
            if (!mSlotHas[i]) continue;
            const float x = centre(i), y = top(i);
            // A delta body spans from the 0 dB line to its top in whichever direction, so cuts
            // hang below the line and boosts rise above it. The delta bodies are filled even when
            // fill is off.
            g.PathRect(delta ? IRECT(x - half, std::min(y, zero), x + half, std::max(y, zero))
                             : IRECT(x - half, y, x + half, P.B));
        }
        if (delta)
            g.PathFill(IPattern(WithAlpha(color, color.A - 128)), &mBlend);
        else
            g.PathFill(IPattern::CreateLinearGradient(P.L, P.T, P.L, P.B,
                                                      {{WithAlpha(color, 31), 0.f}, {WithAlpha(color, 0), 1.f}}),
                       &mBlend);
    }
    g.PathClear();
    for (size_t i = 0; i < bars; ++i) {
        if (!mSlotHas[i]) continue;
        const float x = centre(i), y = top(i);
        g.PathMoveTo(x - half, y);
        g.PathLineTo(x + half, y);
    }
    g.PathStroke(IPattern(color), mLineThickness, &mBlend);
    if (!delta && mSwitches.spectrogramModeInplace != 0) {
        BinIntoColumns(bins, K);
        DrawInplaceStrip(g, bins, K, channel, s, o);
    }
}

void IVSpectrumControlExt::DrawInplaceStrip(IGraphics& g, const float* bins, int K, int channel, float s, float o) {
    // Only channels 0 and 2 have a strip: 0 is labelled IN and drawn 68 to 52 pixels above the
    // bottom, and 2 is labelled OUT and drawn 48 to 32 above it.
    if (channel != 0 && channel != 2) return;
    const IRECT& P = mPlot;
    const int W = static_cast<int>(P.W());
    // The peak over all columns (the binning kept it as the largest column).
    float peak = 0.f, peakFreq = 0.f;
    for (int c = 0; c < W; ++c) {
        if (mColumnHas[static_cast<size_t>(c)] && mColumnMax[static_cast<size_t>(c)] > peak)
            peak = mColumnMax[static_cast<size_t>(c)], peakFreq = mColumnFreq[static_cast<size_t>(c)];
    }
    // Empty columns copy the column to their left so the strip has no holes. The copy runs left to
    // right, so one column covers a whole gap, and leading empty columns stay marked as empty.
    for (int c = 1; c < W; ++c) {
        const size_t i = static_cast<size_t>(c);
        if (mColumnHas[i]) continue;
        mColumnMax[i] = mColumnMax[i - 1];
        mColumnFreq[i] = mColumnFreq[i - 1];
        mColumnHas[i] = mColumnHas[i - 1];
    }
    const float ML = mMagAxis.viewLow, MH = mMagAxis.viewHigh, S = MH - ML;
    // The peak's level with the same slope term and offset as each column, the reference for the
    // heat mode.
    const float vp = SlopeTermDb(peakFreq, 1000.f, s) + MagnitudeToDb(peak) + o;
    const bool heat = mSwitches.spectrogramModeInplace == 2;
    const float top = channel == 0 ? P.B - 68.f : P.B - 48.f;
    const float bottom = channel == 0 ? P.B - 52.f : P.B - 32.f;
    for (int c = 0; c < W; ++c) {
        const size_t i = static_cast<size_t>(c);
        float v = SlopeTermDb(mColumnFreq[i], 1000.f, s) + MagnitudeToDb(mColumnMax[i]) + o;
        float q;
        if (heat) {
            // In heat mode levels are taken relative to the peak, unless the peak itself is at -90
            // dB or below. Example: with a view of -90..0 (S = 90), a peak at -20 and a column at
            // -50, v = -30 and q = 60 / 90 = 0.667.
            if (vp > -90.f) v -= vp;
            q = (std::clamp(v, -S, 0.f) + S) / S;
        } else {
            // Otherwise q is the level's place within the magnitude view, clamped to its ends.
            q = (std::clamp(v, ML, MH) - ML) / S;
        }
        const float x = P.L + static_cast<float>(c);
        g.DrawLine(InplaceColor(q), x, top, x, bottom, &mBlend, 1.f);
    }
    IText text = mStyle.labelText;
    text.mAlign = EAlign::Near;
    text.mFGColor = GetColor(kHL);
    mText.assign(channel == 0 ? "IN" : "OUT");
    g.DrawText(text, mText, IRECT(P.L + 32.f, top, P.R, bottom), &mBlend);
}

void IVSpectrumControlExt::DrawEqCurve(IGraphics& g, const IColor& color, bool fill, int channelKey, int band,
                                       float lineWidth) {
    // Traced into a scratch trace and painted at once, with no record for PaintedEqCurve and no
    // layer.
    TraceEqCurve(mEqScratch, color, fill, channelKey, band, lineWidth);
    PaintEqTrace(g, mEqScratch);
}

void IVSpectrumControlExt::TraceEqCurve(EqTrace& t, const IColor& color, bool fill, int channelKey, int band,
                                        float lineWidth) {
    const IRECT& P = mPlot;
    // The width is clamped at zero so a negative plot width gives empty traces rather than a
    // negative resize.
    const int W = std::max(0, static_cast<int>(P.W()));
    t.color = color;
    t.width = lineWidth * mLineThickness;
    ResponseAt(kResponseCurve, -1.f, channelKey, -1);
    const float FL = mFreqAxis.viewLowLog, FS = mFreqAxis.viewSpan;
    // Maps pixel column i back to a frequency on the log view. Example: W = 800, viewLowLog 1.301
    // and viewSpan 3 give 10^2.801, about 632 Hz, for column 400.
    auto frequencyOf = [&](int i) {
        return std::pow(10.f, static_cast<float>(i) / P.W() * FS + FL);
    };
    // The range area: between the range's start and end curves.
    t.range = fill && mDisplayMode == 1;
    t.rangeStart.resize(t.range ? static_cast<size_t>(W) : 0);
    t.rangeEnd.resize(t.rangeStart.size());
    if (t.range) {
        for (int i = 0; i < W; ++i) {
            const float f = frequencyOf(i);
            const size_t k = static_cast<size_t>(i);
            t.rangeStart[k] = YOfEq(ResponseAt(kResponseRangeStart, f, channelKey, band));
            t.rangeEnd[k] = YOfEq(ResponseAt(kResponseRangeEnd, f, channelKey, band));
        }
    }
    t.curve.resize(static_cast<size_t>(W));
    for (int i = 0; i < W; ++i)
        t.curve[static_cast<size_t>(i)] = YOfEq(ResponseAt(kResponseCurve, frequencyOf(i), channelKey, band));
}

void IVSpectrumControlExt::PaintEqTrace(IGraphics& g, const EqTrace& t) {
    const float left = mPlot.L;
    const int W = static_cast<int>(t.curve.size());
    if (t.range && W > 1) {
        // One path along the start curve and back along the end curve, filled once.
        g.PathClear();
        // The outline runs forward along the start curve and backward along the end curve. The
        // second call continues the path with a line, and closing returns to column 0.
        ColumnPath::Add(g, left, 0, 1, W, [&](int i) { return t.rangeStart[static_cast<size_t>(i)]; }, true);
        ColumnPath::Add(g, left, W - 1, -1, W, [&](int i) { return t.rangeEnd[static_cast<size_t>(i)]; }, false);
        g.PathClose();
        g.PathFill(IPattern(WithAlpha(t.color, 32)), &mBlend);
    }
    g.PathClear();
    ColumnPath::Add(g, left, 0, 1, W, [&](int i) { return t.curve[static_cast<size_t>(i)]; }, true);
    g.PathStroke(IPattern(t.color), t.width, &mBlend);
}

// Finds the first trace from the last DrawEqCurves with exactly this colour. The pre-filter curves
// share one grey, so for that colour only the first is found, and an unknown colour gives nullptr.
const std::vector<float>* IVSpectrumControlExt::PaintedEqCurve(const IColor& color) const {
    for (size_t i = 0; i < mEqTraceCount; ++i)
        if (mEqTraces[i].color == color) return &mEqTraces[i].curve;
    return nullptr;
}

void IVSpectrumControlExt::DrawEqCurves(IGraphics& g) {
    if (mPlot.W() < 1.f || mPlot.H() <= 0.f) return;
    // The traces are reused in place and their storage only grows, so the count, not the
    // container's size, says which are current.
    mEqTraceCount = 0;
    auto trace = [&](const IColor& color, bool fill, int channelKey, int band, float lineWidth) {
        if (mEqTraceCount == mEqTraces.size()) mEqTraces.emplace_back();
        TraceEqCurve(mEqTraces[mEqTraceCount++], color, fill, channelKey, band, lineWidth);
    };
    // Pre-filter curves are traced for the bands whose active value is 2: thin, grey and unfilled.
    if (mSwitches.showPreFilterCurves && mHasBandLink && mBandLink.active) {
        for (int j = 0; j < mBandLink.bandCount; ++j)
            if (mBandLink.active[j] == 2) trace(IColor(255, 127, 127, 127), false, 0, j, 1.f);
    }
    ResponseAt(kResponseBeginRead, -1.f, 0, -1);
    // Key 0 is traced last, so it is painted over the other curves and is the last one
    // PaintedEqCurve can see.
    static constexpr int kOrder[5] = {1, 2, 3, 4, 0};
    for (int key : kOrder)
        if (mSwitches.showCurve[static_cast<size_t>(key)]) trace(mEqColors[static_cast<size_t>(key)], true, key, -1, 3.f);
    ResponseAt(kResponseEndRead, -1.f, 0, -1);

    g.PathClipRegion(mPlot);
    // Curves that stayed the same since the last paint are painted into a layer, which is then kept while
    // they stay so (and the plot's size and the scale): a new analyser frame alone repaints the spectra
    // under them and puts the layer back on top. Curves that move (a dynamic band's gain reduction moves
    // them with the programme) are painted directly, as a layer would serve only once.
    const bool steady = mEqLayerTraces.size() == mEqTraceCount &&
                        std::equal(mEqLayerTraces.begin(), mEqLayerTraces.end(), mEqTraces.begin());
    // Steady means the same number of traces and each equal, by EqTrace's ==, to the copy kept at
    // the last paint. A change drops the layer, paints directly and keeps the new traces, so only
    // a following paint with unchanged traces reaches DrawKeptLayer.
    if (!steady) {
        mEqLayer.reset();
        for (size_t i = 0; i < mEqTraceCount; ++i) PaintEqTrace(g, mEqTraces[i]);
        mEqLayerTraces.resize(mEqTraceCount);
        for (size_t i = 0; i < mEqTraceCount; ++i) mEqLayerTraces[i] = mEqTraces[i];
        return;
    }
    // The closure paints the same traces as the direct path, so the layer's content matches what a
    // direct paint would give.
    DrawKeptLayer(g, mEqLayer, [&] {
        for (size_t i = 0; i < mEqTraceCount; ++i) PaintEqTrace(g, mEqTraces[i]);
    });
}

} // namespace iplug::igraphics
