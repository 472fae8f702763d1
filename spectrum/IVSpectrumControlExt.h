#pragma once

#include "core/AnalyserFrameQueue.h"
#include "core/dsp/EqResponse.h"
#include "platform/graphics/IControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IPopupMenu.h"
#include "spectrum/SpectrumAnalyzerEngine.h"
#include "spectrum/SpectrumBandLink.h"
#include "spectrum/SpectrumColorMaps.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Velqar;

// One entry of a frequency range set: a piano key or a range of an EQ cheat sheet.
struct FrequencyRange {
    std::string name;      // key name ("C#4/Db4") or range name ("SUB BASS")
    std::string shortName; // two- or one-letter name of a range ("SB"); empty for keys
    double low = 0.0;      // Hz
    double high = 0.0;     // Hz
    bool shown = true;
    double centre = 0.0;   // key frequency, 0 for ranges
    bool isKey = false;
    bool black = false;    // one of the five black keys of an octave
    double drawLow = 0.0;  // left edge of the key as drawn (Hz)
    double drawHigh = 0.0; // right edge of the key as drawn (Hz)
};

// A named list of ranges: the piano keys or one EQ cheat sheet.
struct FrequencyRangeSet {
    std::string name;
    std::vector<std::unique_ptr<FrequencyRange>> ranges;
};

// Appends one piano key (shown, a key, no short name) to the set.
void AddPianoKey(FrequencyRangeSet& set, const char* name, double centre, double low, double high, double drawLow,
                 double drawHigh, bool black);
// Appends one cheat-sheet range (shown, not a key, centre and drawing extent 0) to the set.
void AddCheatSheetRange(FrequencyRangeSet& set, const char* name, const char* shortName, double low, double high);

// The style code of one curve of the display.
enum SpectrumCurveStyle : int {
    kCurveRaw = 1,            // spectrum: straight lines through per-pixel maxima
    kCurveSmoothed = 2,       // spectrum: cubic spline through per-slot maxima
    kCurveBars = 3,           // spectrum: one bar per slot
    kCurveDeltaRaw = 6,       // delta spectrum on the EQ axis, as 1
    kCurveDeltaSmoothed = 8,  // as 2
    kCurveDeltaBars = 10,     // as 3
    kCurveEq = 14,            // response queries, one point per pixel column
};

// Level in dB of a linear magnitude: 8.685889 ln(m), or that of the smallest normal float for m <= 0.
float MagnitudeToDb(float m);
// Display slope term in dB of frequency f for a slope s (dB per octave) around the pivot frequency;
// 0 when |s| < 0.01.
float SlopeTermDb(float f, float pivot, float s);

namespace iplug::igraphics {

// Asks the plug-in for one EQ magnitude: (owner, query, frequency in Hz, the display's sample rate,
// channel key, band) -> linear magnitude.
using SpectrumResponseFunc = std::function<float(Velqar*, SpectrumReponseCommand, float, float, int, int)>;

// The spectrum and EQ display of the editor: analysed spectra, spectrogram, EQ response curves, band
// handles, the piano-key or cheat-sheet strip and the three scale strips; pointer gestures on the plot
// become band edits through the plug-in. Three analyser channels (0 pre, 1 side chain, 2 post) of
// 1024-sample blocks. User-interface thread only.
class IVSpectrumControlExt : public IControl, public IVectorBase {
public:
    static constexpr int kChannels = 3;
    static constexpr int kBlockSize = 1024;
    static constexpr int kRangeSetCount = 14;
    static constexpr float kStripSize = 32.f;

    // The five value slots, bound to "FOffset", "FScale", "GOffset", "GScale" and "EQ Scale".
    enum ESlot : int { kSlotFOffset = 0, kSlotFScale, kSlotGOffset, kSlotGScale, kSlotEqScale };

    // A linear dB axis (magnitude of the spectra, or the EQ curves).
    struct LevelAxis {
        float fullLow, fullHigh, fullSpan, minSpan;
        float viewLow, viewHigh, viewSpan;
        bool operator==(const LevelAxis&) const = default;
    };
    // The logarithmic frequency axis: spans in decades.
    struct FrequencyAxis {
        float fullLow, fullHigh, fullSpan, minSpan; // Hz, Hz, decades, decades
        float viewLow, viewHigh;                    // Hz
        float viewLowLog, viewHighLog, viewSpan;    // log10 Hz, log10 Hz, decades
        bool operator==(const FrequencyAxis&) const = default;
    };
    // The percentages the views were last computed from.
    struct AxisPercents {
        float frequencyZoom = 100.f, frequencyOffset = 0.f;
        float magnitudeZoom = 100.f, magnitudeOffset = 0.f;
        float eqZoom = 100.f, eqOffset = 60.f / 144.f * 100.f;
        bool operator==(const AxisPercents&) const = default;
    };
    // Which area of the graph the pointer is over, and where (set by the pointer handling).
    struct PointerArea {
        bool inMagnitudeStrip = false;
        bool inFrequencyStrip = false;
        bool inEqStrip = false;
        bool inPlot = false;
        float x = 0.f, y = 0.f;
    };
    // The display settings (ApplySpectrumSettingsToDisplay copies the plug-in's display parameters in).
    struct Switches {
        bool readout = true;            // pointer read-outs
        bool grid = false;              // "Show Analyzer Grid"
        bool drawBackground = false;
        std::array<bool, kChannels> showChannel{}; // "Pre Filter Spectrum", "Sidechain Spectrum", "Post Filter Spectrum"
        bool showFilterResponse = true; // EQ curves
        bool showPreFilterCurves = false; // per-band curves
        std::array<bool, 5> showCurve{true, true, true, false, false}; // All, Left, Right, Mid, Side
        bool showDelta = false;         // "Delta In/Out Spectrum"
        bool showEqInfo = false;        // band read-out
        float slope = 0.f;              // dB per octave
        float slopeOffset = 0.f;
        bool showMax = false;           // max-hold curves
        int curveStyle = 1;             // 0 smoothed, 1 ISO smoothed, 2 raw data, 3 ISO bars
        int bandsPerOctave = 12;
        bool frozen = false;            // no spectra or curves
        bool showSpectrogram = false;
        int spectrogramColorSet = 0;
        bool spectrogramInverted = false;
        int spectrogramModeInplace = 0; // 0 off, 1 standard, 2 heat map
        int eqCheatSheet = 0;           // 0 off, 1 piano keys, 2..14 the cheat sheets
    };

    // displayMode is 1; params holds the five slot parameters; second and third are unused (empty);
    // bandLink may be null and is copied; bins is the analyser's bin count.
    IVSpectrumControlExt(int displayMode, const IRECT& bounds, const std::vector<int>& params,
                         SpectrumResponseFunc response, IActionFunction second, IActionFunction third,
                         const SpectrumBandLink* bandLink, Velqar* owner, const std::string& name,
                         const IVStyle& style, bool grid, bool drawBackground, float sampleRate, int bins);
    ~IVSpectrumControlExt() override;

    // --- pointer hooks (IVSpectrumControlExtInteraction.cpp) -------------------------------------------
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseOut() override;
    void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;

    // Band under the pointer from the painted handle rectangles; true when it differs from the last
    // hovered band.
    bool HitTestBands(float x, float y);
    // Builds and opens the band menu for the band under the pointer.
    void ShowBandMenu();
    void FrequencyViewToPercent(float lowHz, float highHz, float& offset, float& zoom) const;
    void MagnitudeViewToPercent(float lowDb, float highDb, float& offset, float& zoom) const;
    float ZoomFrequencyOffset(float frequency, float oldZoom, float newZoom) const;
    float ZoomMagnitudeOffset(float level, float oldZoom, float newZoom) const;
    // Stores a real value (limited to the slot parameter's range) normalised in the slot.
    void SetSlotRealValue(float value, int slot);
    void ResetSlotToDefault(int slot);

    // --- bounds, messages, settings ----------------------------------------------------------------
    // Bounds changed: plot, strips and per-pixel buffers follow the new rectangle.
    void OnResize() override;
    void OnMsgFromDelegate(int msgTag, int dataSize, const void* data) override { HandleDelegateMessage(msgTag, dataSize, data); }
    // An analyser frame (tag 0, the frame's bytes), handed on by the editor's idle tick.
    void HandleDelegateMessage(int msgTag, int dataSize, const void* data);
    // 4096, 8192, 16384 or 32768 bins; a change restarts the analysis history.
    void SetAnalyzerResolution(int bins);
    // Release time in ms.
    void SetAnalyzerSpeed(float ms);
    // The analyser's channel enables and delta flags from the shown channels.
    void SelectAnalyzerChannels();
    // Line colour of an analyser channel; the fill colour is the same with alpha 127.
    void SetChannelColor(int channel, const IColor& color);
    // Attack and release of the analyser for the spectrogram switch (attack 0 / release 1 ms with the
    // spectrogram, else attack 5 ms and the stored release time); recomputes the ballistics.
    void ApplySpectrogramTimes();
    // Marks the display for redraw without handing values on.
    void Redraw() { SetDirty(false); }
    // Whether the frame just analysed changes what the display shows.
    bool FrameChangesPicture() const;
    // The band readings were refreshed: the display is redrawn when one that it shows (a dynamic band's
    // gain change, the chosen band's gauge) moved since it was painted.
    void FollowBandReadings();
    // The owner's count of changes to what the curves and handles show (band settings, filter designs):
    // the display is redrawn when it differs from the count it followed last.
    void FollowBandPicture(uint32_t version);

    // --- axes ------------------------------------------------------------------------------------------
    void UpdateFrequencyAxis();
    void UpdateMagnitudeAxis();
    void UpdateEqAxis();
    // Takes all six percentages and recomputes the three views.
    void SetAxisPercents(const AxisPercents& percents);
    // Recomputes an axis whose slot values changed since the last paint.
    void SyncAxesFromParams();
    // The real value of a value slot through its parameter (the normalised value when unbound).
    float GetSlotRealValue(int slot) const;
    // x of a frequency relative to the plot's left edge, for a plot of the given width.
    float FrequencyToX(float frequency, float width) const;

    // --- painting --------------------------------------------------------------------------------------
    void Draw(IGraphics& g) override;
    void PaintWidget(IGraphics& g);
    void DrawFrequencyAxis(IGraphics& g, bool grid, bool strip);
    void DrawMagnitudeAxis(IGraphics& g, bool grid, bool strip);
    void DrawEqAxis(IGraphics& g, bool grid, bool strip);
    void DrawRangeStrip(IGraphics& g, bool hover);
    void DrawPointerReadout(IGraphics& g, bool spectrogram);
    // One curve: bins are the K linear magnitudes (or delta ratios) of the curve's source; channel 0..2 or
    // -1 for the delta; s and o the slope (dB/octave) and level offset; n the slot divisor.
    void DrawCurve(IGraphics& g, const float* bins, int K, const IColor& color, int channel, float s, float o,
                   SpectrumCurveStyle style, bool fill, int n, int channelKey, int band, float lineWidth);
    void DrawSpectrogram(IGraphics& g, const float* post, int K, int colorSet, bool inverted, float viewHigh,
                         float viewLow, float s, bool newSpectrum);
    void DrawBandHandles(IGraphics& g, bool showPreFilterCurves);
    void DrawBandHandle(IGraphics& g, const IRECT& plot, const IColor& color, float cx, float cy, float r,
                        int active, bool selected, int band);
    void DrawBandReadout(IGraphics& g, int band, bool spectrogram);

    // --- state ------------------------------------------------------------------------------------------
    int DisplayMode() const { return mDisplayMode; }
    float SampleRate() const { return mSampleRate; }
    const SpectrumDataFrame& LastFrame() const { return mLastFrame; }
    SpectrumAnalyzerEngine& Analyzer() { return mAnalyzer; }
    const SpectrumAnalyzerEngine& Analyzer() const { return mAnalyzer; }
    const FrequencyAxis& FrequencyAxisView() const { return mFreqAxis; }
    const LevelAxis& MagnitudeAxisView() const { return mMagAxis; }
    const LevelAxis& EqAxisView() const { return mEqAxis; }
    const AxisPercents& Percents() const { return mPercents; }
    const IRECT& PlotRect() const { return mPlot; }
    const IRECT& FrequencyStrip() const { return mFreqStrip; }
    const IRECT& MagnitudeStrip() const { return mMagStrip; }
    const IRECT& EqStrip() const { return mEqStrip; }
    PointerArea& Pointer() { return mPointer; }
    const PointerArea& Pointer() const { return mPointer; }
    Switches& Settings() { return mSwitches; }
    const Switches& Settings() const { return mSwitches; }
    const IColor& ChannelLineColor(int c) const { return mLineColors[static_cast<size_t>(c)]; }
    const IColor& ChannelFillColor(int c) const { return mFillColors[static_cast<size_t>(c)]; }
    const IColor& EqCurveColor(int key) const { return mEqColors[static_cast<size_t>(key)]; }
    // The last paint's EQ curve of that colour: its y in each plot column from the left; null when none.
    const std::vector<float>* PaintedEqCurve(const IColor& color) const;
    float ReleaseTime() const { return mReleaseTime; }
    bool IsoBars() const { return mIsoBars; }
    const std::vector<std::unique_ptr<FrequencyRangeSet>>& RangeSets() const { return mRangeSets; }
    bool HasBandLink() const { return mHasBandLink; }
    SpectrumBandLink& BandLink() { return mBandLink; }
    const SpectrumBandLink& BandLink() const { return mBandLink; }
    // Handles exist (and can be hit) only with a band link while "Show Filter Response" is on.
    bool HandlesShown() const { return mHasBandLink && mSwitches.showFilterResponse; }
    SpectrumGesture& Gesture() { return mGesture; }
    const SpectrumGesture& Gesture() const { return mGesture; }
    Velqar* Owner() const { return mOwner; }
    const std::string& Name() const { return mName; }
    // The spectrogram's image: width x height pixels, R, G, B, A bytes, rows from the top.
    const std::vector<uint8_t>& SpectrogramImage() const { return mSpectrogramImage; }
    int SpectrogramWidth() const { return mSpectrogramW; }
    int SpectrogramHeight() const { return mSpectrogramH; }
    // The band menu and its pending command (-1 none) and value.
    IPopupMenu& BandMenu() { return mBandMenu; }
    int PendingMenuCommand() const { return mPendingCommand; }
    int PendingMenuValue() const { return mPendingValue; }

protected:
    // --- pointer handling (IVSpectrumControlExtInteraction.cpp) ----------------------------------------
    // Sends the gesture message to the plug-in (source UI, no sample offset).
    void NotifyOwner();
    // Clears the double-click, press, drag, wheel and hover flags.
    void ClearGestureFlags();
    // Frequency at a pointer x, spectrum level and EQ level at a pointer y, by the current views.
    float FrequencyAtX(float x) const;
    float MagnitudeAtY(float y) const;
    float EqLevelAtY(float y) const;
    // Pointer level and frequency of the gesture record.
    void StorePointerPosition(float x, float y);
    // Stores a value in a slot and hands it to the slot's parameter.
    void SetSlotAndTrigger(float value, int slot);
    void ResetSlotAndTrigger(int slot);
    // Restores the axis of the strip under the pointer to its parameter defaults; false over no strip.
    bool ResetStripAxis();
    // Area flags and pointer position of a hover.
    void UpdatePointerArea(float x, float y);

    // Level of a spectrum position (magnitude, its frequency) with slope and offset.
    float SpectrumLevel(float magnitude, float frequency, float s, float o) const {
        return MagnitudeToDb(magnitude) + SlopeTermDb(frequency, 1000.f, s) + o;
    }
    // Screen y of a spectrum level / an EQ level.
    float YOfMagnitude(float v) const { return mPlot.B - (v - mMagAxis.viewLow) / mMagAxis.viewSpan * mPlot.H(); }
    float YOfEq(float v) const { return mPlot.B - (v - mEqAxis.viewLow) / mEqAxis.viewSpan * mPlot.H(); }
    float ResponseAt(SpectrumReponseCommand command, float frequency, int channelKey, int band);
    // Bins every bin (clamped to the frequency view) into `count` positions of the given buffers: the
    // position of frequency f is int(scale x (log10 f - FL) / FS) clamped to 0..last.
    void BinIntoPositions(const float* bins, int K, float scale, int last, float* maxima, float* freqs,
                          uint8_t* has, float* peak, float* peakFreq) const;
    // The position of every bin for BinIntoPositions, worked out again only when the bin count, the
    // positions, the frequency view or the sample rate change (a paint bins into a few kinds of
    // positions: slots, pixel columns, spectrogram rows).
    struct BinPositions {
        int K = 0, last = -1;
        float scale = 0.f, low = 0.f, high = 0.f, logLow = 0.f, span = 0.f, rate = 0.f;
        std::vector<int> position;
    };
    const std::vector<int>& PositionsOfBins(int K, float scale, int last) const;
    // Sizes the per-pixel buffers to the plot width (only when it changed).
    void EnsureColumnBuffers(int width);
    // Bins the spectrum into the per-pixel column buffers.
    void BinIntoColumns(const float* bins, int K);
    // Grows the slot arrays of the smoothed and bar styles to hold `count` slots.
    void EnsureSlotBuffers(size_t count);
    // Strokes the outline that `trace` adds to the path (it returns the outline's last x); with `fill`,
    // first fills under it down to the floor (0 dB on the EQ scale for the delta): flat for the delta,
    // a fading gradient for the spectrum.
    template <typename Trace>
    void FillAndStroke(IGraphics& g, Trace&& trace, const IColor& color, bool delta, bool fill);
    void DrawRawCurve(IGraphics& g, const float* bins, int K, const IColor& color, int channel, float s, float o,
                      bool delta, bool fill);
    void DrawSmoothedCurve(IGraphics& g, const float* bins, int K, const IColor& color, int channel, float s,
                           float o, bool delta, bool fill, int n);
    void DrawBarCurve(IGraphics& g, const float* bins, int K, const IColor& color, int channel, float s, float o,
                      bool delta, bool fill, int n);
    void DrawEqCurve(IGraphics& g, const IColor& color, bool fill, int channelKey, int band, float lineWidth);
    // An EQ curve as drawn: its colour, line width, and its y per plot column (with the range area's
    // bounds when it has one).
    struct EqTrace {
        IColor color;
        float width = 1.f;
        bool range = false;
        std::vector<float> rangeStart, rangeEnd, curve;
        bool operator==(const EqTrace&) const = default;
    };
    // Evaluates the response of one EQ curve (band -1: the sum for channelKey) into t.
    void TraceEqCurve(EqTrace& t, const IColor& color, bool fill, int channelKey, int band, float lineWidth);
    void PaintEqTrace(IGraphics& g, const EqTrace& t);
    // The band curves and the EQ curves with their range areas; once they stay the same from one paint to
    // the next, painted into a layer that is kept while they, the plot and the scale stay the same.
    void DrawEqCurves(IGraphics& g);
    // Draws layer over the plot, painting it first with paint() when it is missing or no longer fits the
    // plot's size and the scale.
    template <typename Paint> void DrawKeptLayer(IGraphics& g, ILayerPtr& layer, Paint&& paint) {
        if (!g.CheckLayer(layer, mPlot)) {
            g.StartLayer(this, mPlot);
            paint();
            layer = g.EndLayer();
        }
        g.DrawLayer(layer);
    }
    // Everything the grid, the strips and the axis labels are painted from but the plot's size and the
    // scale; their layers are dropped when it changes.
    struct AxesLook {
        IRECT plot, magStrip, eqStrip;
        FrequencyAxis freq;
        LevelAxis mag, eq;
        AxisPercents percents;
        IText labelText;
        float frameThickness;
        IColor foreground, highlight, strip, eqLabel;
        IBlend blend;
        bool inFrequencyStrip, inMagnitudeStrip, inEqStrip, spectrogramMode2;
        bool operator==(const AxesLook&) const = default;
    };
    AxesLook CurrentAxesLook(bool spectrogramMode2) const;
    void DrawInplaceStrip(IGraphics& g, const float* bins, int K, int channel, float s, float o);
    void FormatText(const char* format, ...);
    // Where the magnitude label of mText at screen y goes: right-aligned at L + 24, or further right
    // where the text would otherwise reach past the plot's left edge.
    IRECT MagnitudeLabelRect(IGraphics& g, const IText& text, float y) const;
    // The band readings the picture depends on, as they are now (band, tenths of a dB, ...).
    void ReadingsShown(std::vector<int>& out) const;
    void BuildRangeSets();

private:
    int mDisplayMode;
    float mSampleRate;
    SpectrumDataFrame mLastFrame;
    SpectrumAnalyzerEngine mAnalyzer;
    LevelAxis mMagAxis;
    LevelAxis mEqAxis;
    FrequencyAxis mFreqAxis;

    // Per-pixel work buffers of the curve drawing: column maximum, frequency of its last bin, data mark.
    std::vector<float> mColumnMax;
    std::vector<float> mColumnFreq;
    std::vector<uint8_t> mColumnHas;
    mutable std::array<BinPositions, 3> mBinPositions;
    mutable size_t mBinPositionsNext = 0;
    // Slot arrays of the smoothed and bar styles (emptied for each drawing) and the EQ range bounds.
    std::vector<float> mSlotMax, mSlotFreq, mSlotX, mSlotY;
    std::vector<uint8_t> mSlotHas;
    EqTrace mEqScratch; // a curve drawn on its own
    std::vector<float> mPolyX, mPolyY;
    std::string mText; // the painters' formatted texts
    std::vector<int> mReadingsPainted, mReadingsNow; // band readings at the last paint, and now
    std::optional<uint32_t> mBandPictureFollowed;     // the owner's count that FollowBandPicture saw last

    float mInset = 4.f;
    IRECT mPlot;
    IRECT mFreqStrip, mMagStrip, mEqStrip;
    PointerArea mPointer;
    Switches mSwitches;
    std::array<IColor, kChannels> mLineColors;
    std::array<IColor, kChannels> mFillColors;
    std::array<IColor, 5> mEqColors;
    IColor mDeltaColor{255, 1, 143, 183};
    IColor mStripColor{255, 25, 26, 29};
    AxisPercents mPercents;
    float mReleaseTime = 80.f;
    bool mIsoBars = false;
    SpectrumColorMaps mColorMaps;

    // The spectrogram: its layer, its image (R, G, B, A per pixel) and the image's pixel size.
    ILayerPtr mSpectrogramLayer;
    // The EQ layer, the curves of the last paint (those the layer holds when there is one), and this
    // paint's curves mEqTraces[0, mEqTraceCount).
    ILayerPtr mEqLayer;
    // The grid (under the spectra) and the strips with the axis labels (over them), kept while mAxesLook
    // holds.
    ILayerPtr mGridLayer, mAxesLayer;
    AxesLook mAxesLook{};
    std::vector<EqTrace> mEqTraces, mEqLayerTraces;
    size_t mEqTraceCount = 0;
    std::vector<uint8_t> mSpectrogramImage;
    int mSpectrogramW = 0, mSpectrogramH = 0;
    std::vector<float> mSpectrogramMax, mSpectrogramFreq;
    std::vector<uint8_t> mSpectrogramHas;

    std::vector<std::unique_ptr<FrequencyRangeSet>> mRangeSets;
    bool mHasBandLink = false;
    SpectrumBandLink mBandLink;

    // Gesture and band-menu state (IVSpectrumControlExtInteraction.cpp).
    SpectrumGesture mGesture;
    IPopupMenu mBandMenu;
    int mToggleItem = -1, mSoloItem = -1, mResetItem = -1, mInvertGainItem = -1, mInvertGainAllItem = -1,
        mMoveOutItem = -1;
    IPopupMenu* mModeMenu = nullptr;
    IPopupMenu* mTypeMenu = nullptr;
    IPopupMenu* mChannelMenu = nullptr;
    IMouseMod mMenuPress; // the press that opened the band menu
    int mPendingCommand = -1;
    int mPendingValue = -1;

    SpectrumResponseFunc mResponse;
    IActionFunction mSecondCallback;
    IActionFunction mThirdCallback;
    Velqar* mOwner;
    std::string mName;
    float mLineThickness = 1.f;
};

} // namespace iplug::igraphics
