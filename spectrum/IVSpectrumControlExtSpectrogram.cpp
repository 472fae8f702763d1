// The spectrum display's scrolling spectrogram of the post-filter channel.
#include "spectrum/IVSpectrumControlExt.h"

#include "platform/graphics/IGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace iplug::igraphics {

// Draws a scrolling spectrogram of the post spectrum. Each new spectrum is binned into one value
// per pixel column, turned into dB with a slope term, mapped to a colour of the chosen colour set
// and written as the bottom row of an RGBA picture whose older rows move up by one. The picture is
// kept in mSpectrogramImage, copied into a layer the size of the plot and drawn with mBlend. Calls
// without a new spectrum only redraw the picture, and a change in the layer's pixel size discards
// the history.
void IVSpectrumControlExt::DrawSpectrogram(IGraphics& g, const float* post, int K, int colorSet, bool inverted,
                                           float viewHigh, float viewLow, float s, bool newSpectrum) {
    const IRECT& P = mPlot;
    g.PathClipRegion(P);
    // The layer over the plot, replaced whenever it no longer fits the plot at the current scale.
    if (!g.CheckLayer(mSpectrogramLayer, P)) {
        g.StartLayer(this, P);
        mSpectrogramLayer = g.EndLayer();
    }
    if (!mSpectrogramLayer) return;
    const int D = mSpectrogramLayer->PixelW(), E = mSpectrogramLayer->PixelH();
    if (D <= 0 || E <= 0) return;
    // A new pixel size starts an empty (transparent) picture.
    if (D != mSpectrogramW || E != mSpectrogramH) {
        mSpectrogramW = D;
        mSpectrogramH = E;
        mSpectrogramImage.assign(static_cast<size_t>(D) * static_cast<size_t>(E) * 4, 0);
        mSpectrogramMax.assign(static_cast<size_t>(D), 0.f);
        mSpectrogramFreq.assign(static_cast<size_t>(D), 0.f);
        mSpectrogramHas.assign(static_cast<size_t>(D), 0);
    }

    if (newSpectrum && post && K >= 2) {
        const size_t rowBytes = static_cast<size_t>(D) * 4;
        // The buffers overlap, so memmove is needed. The top row is dropped and every other row
        // moves up one. The last row keeps its old bytes until the loop below overwrites it.
        std::memmove(mSpectrogramImage.data(), mSpectrogramImage.data() + rowBytes,
                     mSpectrogramImage.size() - rowBytes);
        BinIntoPositions(post, K, static_cast<float>(D), D - 1, mSpectrogramMax.data(), mSpectrogramFreq.data(),
                         mSpectrogramHas.data(), nullptr, nullptr);
        // A column that received no bin repeats the filled column to its left, so gaps become flat
        // runs. Column 0 keeps whatever BinIntoPositions left there.
        for (int c = 1; c < D; ++c) {
            const size_t i = static_cast<size_t>(c);
            if (mSpectrogramHas[i]) continue;
            mSpectrogramMax[i] = mSpectrogramMax[i - 1];
            mSpectrogramFreq[i] = mSpectrogramFreq[i - 1];
        }
        uint8_t* row = mSpectrogramImage.data() + static_cast<size_t>(E - 1) * rowBytes;
        const float span = viewHigh - viewLow;
        for (int c = 0; c < D; ++c) {
            const size_t i = static_cast<size_t>(c);
            // The slope s pivots at 1000 Hz, the same pivot the analyser uses for its tilt.
            float v = MagnitudeToDb(mSpectrogramMax[i]) + SlopeTermDb(mSpectrogramFreq[i], 1000.f, s);
            v = std::clamp(v, viewLow, viewHigh);
            // The level maps to 0..1 within the view. For example, a view from -100 to 0 dB and v
            // = -25 gives p = 0.75. An empty or inverted span gives 0, so every column gets the
            // lowest colour.
            const float p = span > 0.f ? (v - viewLow) / span : 0.f;
            const IColor color = mColorMaps.ColorOfLevel(colorSet, p, inverted);
            row[4 * i + 0] = static_cast<uint8_t>(color.R);
            row[4 * i + 1] = static_cast<uint8_t>(color.G);
            row[4 * i + 2] = static_cast<uint8_t>(color.B);
            row[4 * i + 3] = static_cast<uint8_t>(color.A);
        }
    }

    // The picture is uploaded on every call, including calls without a new spectrum, so the layer
    // always matches mSpectrogramImage.
    g.UpdateLayerPixels(*mSpectrogramLayer, mSpectrogramImage.data(), D, E);
    g.DrawLayer(mSpectrogramLayer, &mBlend);
}

} // namespace iplug::igraphics
