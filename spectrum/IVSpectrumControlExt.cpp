/*
 * Builds the spectrum and EQ display: dB and slope helpers, the piano-key and cheat-sheet range
 * sets, axis views worked out from zoom and offset percentages, and the feed of analyser frames
 * into the analysis engine. The constructor lays out the plot and its three 32-pixel strips,
 * configures the analyser, builds the range sets, copies any band link, and only then computes the
 * three axis views from the default percentages. Each frame message stores the frame, follows a
 * sample-rate change, copies the shown channels' samples into the analyser, analyses, and asks for
 * a redraw only when the picture would change. Paint-time state such as mReadingsPainted, the
 * column buffers and the percentages is shared between these methods and the painting code.
 */
#include "spectrum/IVSpectrumControlExt.h"

#include "platform/graphics/IGraphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

float MagnitudeToDb(float m) {
    // 20 / ln 10, so the result is 20 log10 m; m = 0.5 gives about -6.02 dB. A NaN fails the m > 0
    // test and gets the floor level, about -758.6 dB.
    constexpr float k = 8.685889f;
    return m > 0.f ? k * std::log(m) : k * std::log(1.17549435e-38f);
}

// Octaves from the pivot times the slope: f = 4000, pivot 1000, s = 3 gives 2 octaves x 3 = 6 dB.
// f is raised to 1 Hz first so that 0 Hz or a negative frequency never reaches log10; the pivot is
// not guarded.
float SlopeTermDb(float f, float pivot, float s) {
    if (std::fabs(s) < 0.01f) return 0.f;
    const float log2 = std::log10(2.f);
    return (std::log10(std::max(f, 1.f)) / log2 - std::log10(pivot) / log2) * s;
}

// Fills every field of a new key; shortName stays empty. The set owns the entry through its
// unique_ptr.
void AddPianoKey(FrequencyRangeSet& set, const char* name, double centre, double low, double high, double drawLow,
                 double drawHigh, bool black) {
    auto r = std::make_unique<FrequencyRange>();
    r->name = name;
    r->low = low;
    r->high = high;
    r->shown = true;
    r->centre = centre;
    r->isKey = true;
    r->black = black;
    r->drawLow = drawLow;
    r->drawHigh = drawHigh;
    set.ranges.push_back(std::move(r));
}

// Leaves centre, drawLow and drawHigh at 0 and isKey false, which is how a range is told apart
// from a key.
void AddCheatSheetRange(FrequencyRangeSet& set, const char* name, const char* shortName, double low, double high) {
    auto r = std::make_unique<FrequencyRange>();
    r->name = name;
    r->shortName = shortName;
    r->low = low;
    r->high = high;
    r->shown = true;
    set.ranges.push_back(std::move(r));
}

namespace iplug::igraphics {

namespace {

// Key edges are kept to two decimals, like the key frequencies below.
double Round2(double hz) {
    // Rounds to the nearest hundredth, halves away from zero: 16.35 x 2^(-1/24) = 15.8846 becomes
    // 15.88.
    return std::round(hz * 100.0) / 100.0;
}

// Equal-tempered key frequencies (A4 = 440 Hz), C0 to B8, one octave a row from C, to two decimals.
// Kept as a table rather than computed: a few entries (E5, D8) differ from 440 * 2^(n/12) rounded.
constexpr std::array<double, 108> kKeyChart = {
    16.35,   17.32,   18.35,   19.45,   20.60,   21.83,   23.12,   24.50,   25.96,   27.50,   29.14,   30.87,
    32.70,   34.65,   36.71,   38.89,   41.20,   43.65,   46.25,   49.00,   51.91,   55.00,   58.27,   61.74,
    65.41,   69.30,   73.42,   77.78,   82.41,   87.31,   92.50,   98.00,   103.83,  110.00,  116.54,  123.47,
    130.81,  138.59,  146.83,  155.56,  164.81,  174.61,  185.00,  196.00,  207.65,  220.00,  233.08,  246.94,
    261.63,  277.18,  293.66,  311.13,  329.63,  349.23,  369.99,  392.00,  415.30,  440.00,  466.16,  493.88,
    523.25,  554.37,  587.33,  622.25,  659.25,  698.46,  739.99,  783.99,  830.61,  880.00,  932.33,  987.77,
    1046.50, 1108.73, 1174.66, 1244.51, 1318.51, 1396.91, 1479.98, 1567.98, 1661.22, 1760.00, 1864.66, 1975.53,
    2093.00, 2217.46, 2349.32, 2489.02, 2637.02, 2793.83, 2959.96, 3135.96, 3322.44, 3520.00, 3729.31, 3951.07,
    4186.01, 4434.92, 4698.63, 4978.03, 5274.04, 5587.65, 5919.91, 6271.93, 6644.88, 7040.00, 7458.62, 7902.13,
};

// One range of a sheet in Hz; several begin at 0, and neighbouring ranges may leave gaps (Vocal
// has none from 100 to 200 Hz).
struct CheatRange {
    const char* name;
    const char* shortName;
    double low, high;
};
// A named sheet; its index among the sheets fixes its place among the range sets.
struct CheatSheet {
    const char* name;
    std::vector<CheatRange> ranges;
};

// Built once on first call; the standard makes that initialisation thread-safe. Its 13 sheets plus
// the piano keys give the 14 range sets, in this order after the keys.
const std::vector<CheatSheet>& CheatSheets() {
    static const std::vector<CheatSheet> sheets = {
        {"General 1",
         {{"SUB BASS", "SB", 0, 40},
          {"BASS", "B", 40, 160},
          {"UPPER BASS", "UB", 160, 300},
          {"LOWER MID", "LM", 300, 800},
          {"MID", "M", 800, 2500},
          {"UPPER MID", "UM", 2500, 5000},
          {"HIGH", "H", 5000, 10000},
          {"ULTRA HIGH", "UH", 10000, 20000}}},
        {"General 2",
         {{"RUMBLE", "RU", 0, 60},
          {"BOTTOM", "BO", 60, 100},
          {"WARMTH", "WA", 100, 450},
          {"HONK", "HO", 450, 1000},
          {"TINNY", "TI", 1000, 2000},
          {"CRUNCH", "CR", 2000, 4000},
          {"PRESENCE", "PR", 4000, 6000},
          {"DEFINITION", "DE", 6000, 10000},
          {"AIR", "AI", 10000, 20000}}},
        {"Octaves",
         {{"0", "0", 16.35, 32.7},
          {"1", "1", 32.7, 65.41},
          {"2", "2", 65.41, 130.81},
          {"3", "3", 130.81, 261.63},
          {"4", "4", 261.63, 523.25},
          {"5", "5", 523.25, 1046.5},
          {"6", "6", 1046.5, 2093},
          {"7", "7", 2093, 4186.01},
          {"8", "8", 4186.01, 8372.02}}},
        {"Vocal",
         {{"RUMBLE", "RU", 0, 100},
          {"MUD", "MU", 200, 500},
          {"WORD CLARITY", "WO", 800, 1500},
          {"PRESENCE", "PR", 2500, 4500},
          {"SIBILANTS", "SI", 5000, 10000},
          {"AIR", "AI", 10000, 16000}}},
        {"Bass Guitar",
         {{"RUMBLE", "RU", 0, 70},
          {"BODY", "BO", 80, 200},
          {"MUD", "MU", 250, 500},
          {"DEFINITION", "DE", 500, 800},
          {"ATTACK", "AT", 1200, 1500},
          {"STRING NOISE", "ST", 2000, 5000}}},
        {"Electric Guitar",
         {{"RUMBLE", "RU", 0, 120},
          {"BODY", "BO", 150, 300},
          {"CHARACTER", "CH", 300, 1000},
          {"HONK", "HO", 1000, 2000},
          {"PRESENCE", "PR", 3000, 10000}}},
        {"Acoustic Guitar",
         {{"RUMBLE", "RU", 0, 70},
          {"WOOD", "WO", 200, 400},
          {"WARMTH", "WA", 500, 1000},
          {"DEFINITION", "DE", 1500, 2500},
          {"AIR", "AI", 7000, 10000}}},
        {"Piano",
         {{"LOW END", "LE", 0, 50},
          {"WARMTH", "WA", 50, 250},
          {"BODY", "BO", 250, 3000},
          {"PRESENCE", "PR", 3000, 5000},
          {"ATTACK", "AT", 5000, 6000},
          {"CLARITY", "CL", 7000, 9000},
          {"SHARP", "SH", 10000, 15000}}},
        {"Strings",
         {{"LOW END", "LE", 0, 50},
          {"WEIGHT", "WE", 80, 300},
          {"ATTACK", "AT", 500, 1000},
          {"NOISES", "NO", 2000, 5000},
          {"SPARKLE", "SP", 7000, 12000}}},
        {"Drums:Bass",
         {{"LOW END", "LE", 0, 40},
          {"BODY", "BO", 90, 145},
          {"MUD", "MU", 250, 600},
          {"KNOCK", "KN", 2000, 4000},
          {"CLICK", "CL", 4000, 8000}}},
        {"Drums:Snare",
         {{"LOW END", "LE", 0, 120},
          {"BODY", "BO", 200, 400},
          {"RING", "RI", 400, 600},
          {"SMACK", "SM", 2000, 4000},
          {"DEFINITION", "DE", 6000, 10000}}},
        {"Drums:Tom",
         {{"LOW END", "LE", 0, 100},
          {"BODY", "BO", 100, 300},
          {"ATTACK", "AT", 3000, 5000},
          {"PRESENCE", "PR", 5000, 12000}}},
        {"Drums:HiHat Cymbals", {{"LOW END", "LE", 0, 200}, {"CLANK", "CL", 200, 400}, {"AIR", "AI", 6000, 15000}}},
    };
    return sheets;
}

} // namespace

IVSpectrumControlExt::IVSpectrumControlExt(int displayMode, const IRECT& bounds, const std::vector<int>& params,
                                           SpectrumResponseFunc response, IActionFunction second,
                                           IActionFunction third, const SpectrumBandLink* bandLink, Velqar* owner,
                                           const std::string& name, const IVStyle& style, bool grid,
                                           bool drawBackground, float sampleRate, int bins)
    : IControl(bounds, params), IVectorBase(style), mDisplayMode(displayMode), mSampleRate(sampleRate),
      mResponse(std::move(response)), mSecondCallback(std::move(second)), mThirdCallback(std::move(third)),
      mOwner(owner), mName(name) {
    // -1 is the no-data mark: HandleDelegateMessage stores such a frame but analyses nothing.
    mLastFrame.sampleRate = -1.0f;
    mLastFrame.channelCount = kChannels;

    // Full low, full high, full span, minimum span, then the view: -144 to 12 dB shown whole,
    // zoomable down to 12 dB.
    mMagAxis = {-144.f, 12.f, 156.f, 12.f, -144.f, 12.f, 156.f};
    // EQ scale -84 to 60 dB (span 144), zoomable down to 6 dB.
    mEqAxis = {-84.f, 60.f, 144.f, 6.f, -84.f, 60.f, 144.f};
    // Spans in decades: full 10 Hz to 24 kHz is about 3.380 decades; the narrowest view is
    // log10(900/500), about 0.255 decades.
    const float logLow = std::log10(10.f), logHigh = std::log10(24000.f);
    mFreqAxis = {10.f,   24000.f, logHigh - logLow, std::log10(900.f) - std::log10(500.f), 10.f, 24000.f,
                 1.0f, logHigh, logHigh - 1.f};

    mSwitches.grid = grid;
    mSwitches.drawBackground = drawBackground;
    mEqColors = {IColor(255, 245, 186, 43), IColor(223, 170, 170, 255), IColor(223, 255, 170, 170),
                 IColor(223, 255, 255, 170), IColor(223, 170, 255, 170)};
    // About 41.67 %. With this offset the view works out to -84 span/144 up to 60 span/144, so 0
    // dB stays 84/144 (about 58 %) up the plot at every EQ zoom: zoom 0 gives -3.5 to 2.5 dB.
    mPercents.eqOffset = 60.f / mEqAxis.fullSpan * 100.f;

    // The plot is the control shrunk by mInset on each side; the frequency strip runs along its
    // bottom, the magnitude and EQ strips along its left and right sides, stopping above the
    // frequency strip so that no strip overlaps another. OnResize repeats this layout and must
    // stay in step with it.
    mPlot = mRECT.GetPadded(-mInset);
    mFreqStrip = IRECT(mPlot.L, mPlot.B - kStripSize, mPlot.R, mPlot.B);
    mMagStrip = IRECT(mPlot.L, mPlot.T, mPlot.L + kStripSize, mPlot.B - kStripSize);
    mEqStrip = IRECT(mPlot.R - kStripSize, mPlot.T, mPlot.R, mPlot.B - kStripSize);
    // Every channel starts hidden, with black lines and half-transparent black fills until
    // SetChannelColor.
    for (int c = 0; c < kChannels; ++c) {
        mSwitches.showChannel[static_cast<size_t>(c)] = false;
        mLineColors[static_cast<size_t>(c)] = IColor(255, 0, 0, 0);
        mFillColors[static_cast<size_t>(c)] = IColor(127, 0, 0, 0);
    }

    // The sample rate is set before the ballistics are recomputed, in the same order as when a
    // frame brings a new rate.
    mAnalyzer.Configure(kChannels, kBlockSize, bins);
    mAnalyzer.SetSampleRate(mSampleRate);
    mAnalyzer.UpdateBallistics();

    BuildRangeSets();

    // Without a band link mHasBandLink stays false, so HandlesShown is false and ReadingsShown
    // always yields nothing.
    if (bandLink) {
        mBandLink.notifyMessage = bandLink->notifyMessage;
        mBandLink.typeParam = bandLink->typeParam;
        mBandLink.channelParam = bandLink->channelParam;
        mBandLink.slopeParam = bandLink->slopeParam;
        mBandLink.modeParam = bandLink->modeParam;
        mBandLink.currentBand = bandLink->currentBand;
        mBandLink.bandCount = bandLink->bandCount;
        mBandLink.active = bandLink->active;
        mBandLink.unused = bandLink->unused;
        mBandLink.type = bandLink->type;
        mBandLink.gain = bandLink->gain;
        mBandLink.freq = bandLink->freq;
        mBandLink.q = bandLink->q;
        mBandLink.channel = bandLink->channel;
        mBandLink.slope = bandLink->slope;
        mBandLink.solo = bandLink->solo;
        mBandLink.level = bandLink->level;
        mBandLink.threshold = bandLink->threshold;
        mBandLink.grReading = bandLink->grReading;
        mBandLink.grHeld = bandLink->grHeld;
        mBandLink.handleRects = bandLink->handleRects;
        mHasBandLink = true;
        // Gestures go to the plug-in under the band link's message.
        mGesture.notifyMessage = mBandLink.notifyMessage;
    }

    // Run last so that the views follow mPercents and the full spans set above.
    UpdateFrequencyAxis();
    UpdateMagnitudeAxis();
    UpdateEqAxis();
}

IVSpectrumControlExt::~IVSpectrumControlExt() = default;

// Clears first, so a second call rebuilds rather than appends. Set 0 is the piano keys; the cheat
// sheets follow.
void IVSpectrumControlExt::BuildRangeSets() {
    mRangeSets.clear();
    auto keys = std::make_unique<FrequencyRangeSet>();
    keys->name = "PianoKeys";
    // The reference stays valid after the move below, because moving the unique_ptr leaves the
    // object where it is.
    FrequencyRangeSet& k = *keys;
    mRangeSets.push_back(std::move(keys));

    static constexpr const char* kWhite[7] = {"C", "D", "E", "F", "G", "A", "B"};
    // Offsets within the chart's 12-entry octave rows; the black keys' steps are in fourteenths of
    // an octave.
    static constexpr int kWhiteSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr const char* kBlack[5][2] = {{"C#", "Db"}, {"D#", "Eb"}, {"F#", "Gb"}, {"G#", "Ab"}, {"A#", "Bb"}};
    static constexpr int kBlackSemitone[5] = {1, 3, 6, 8, 10};
    // Each black key is drawn 2/14 of an octave wide, centred on the border of two white keys:
    // C#'s 1/14 to 3/14 is centred on the C/D border at 1/7.
    static constexpr int kBlackStep[5] = {1, 3, 7, 9, 11};
    // A key spans half a semitone to each side of its own frequency, so that neighbouring keys
    // share their edge; the drawn keys tile the octave from the low edge of its C.
    const double halfDown = std::pow(2.0, -1.0 / 24.0), halfUp = std::pow(2.0, 1.0 / 24.0);
    // A4 (entry 57): 440 x 2^(-1/24) = 427.474, kept as 427.47.
    auto lowEdge = [&](int n) { return Round2(kKeyChart[static_cast<std::size_t>(n)] * halfDown); };
    // Using the next key's rounded low edge makes neighbours share exactly the same number; B8,
    // the last entry, has no neighbour and takes its own half semitone up, about 8134 Hz.
    auto highEdge = [&](int n) {
        return n + 1 < static_cast<int>(kKeyChart.size()) ? lowEdge(n + 1)
                                                          : Round2(kKeyChart[static_cast<std::size_t>(n)] * halfUp);
    };
    auto addKey = [&](const char* name, int n, double drawLow, double drawHigh, bool black) {
        AddPianoKey(k, name, kKeyChart[static_cast<std::size_t>(n)], lowEdge(n), highEdge(n), Round2(drawLow),
                    Round2(drawHigh), black);
    };
    // The longest name, "C#8/Db8", needs 8 bytes; the buffer can be reused because each name is
    // copied into the key's std::string.
    char name[16];
    // 9 octaves of 12 keys use all 108 entries of the chart; within an octave the seven white keys
    // come before the five black keys, so the set is not in pitch order.
    for (int octave = 0; octave <= 8; ++octave) {
        // The unrounded low edge of the octave's C (octave 4: about 254.18 Hz); the seven white
        // keys split the octave from there into equal logarithmic widths.
        const double edge = kKeyChart[static_cast<std::size_t>(12 * octave)] * halfDown;
        for (int j = 0; j < 7; ++j) {
            std::snprintf(name, sizeof(name), "%s%d", kWhite[j], octave);
            addKey(name, 12 * octave + kWhiteSemitone[j], edge * std::pow(2.0, j / 7.0),
                   edge * std::pow(2.0, (j + 1) / 7.0), false);
        }
        for (int j = 0; j < 5; ++j) {
            std::snprintf(name, sizeof(name), "%s%d/%s%d", kBlack[j][0], octave, kBlack[j][1], octave);
            addKey(name, 12 * octave + kBlackSemitone[j], edge * std::pow(2.0, kBlackStep[j] / 14.0),
                   edge * std::pow(2.0, (kBlackStep[j] + 2) / 14.0), true);
        }
    }

    // The sheets follow the keys in table order, so a set's index is its eqCheatSheet value minus
    // 1.
    for (const CheatSheet& sheet : CheatSheets()) {
        auto set = std::make_unique<FrequencyRangeSet>();
        set->name = sheet.name;
        FrequencyRangeSet& s = *set;
        mRangeSets.push_back(std::move(set));
        for (const CheatRange& r : sheet.ranges) AddCheatSheetRange(s, r.name, r.shortName, r.low, r.high);
    }
}

// ---- bounds, messages and settings ------------------------------------------------------------------

void IVSpectrumControlExt::OnResize() {
    // The widget rectangle is the whole control (widget fraction 1).
    SetTargetRECT(mRECT);
    mPlot = mRECT.GetPadded(-mInset);
    mFreqStrip = IRECT(mPlot.L, mPlot.B - kStripSize, mPlot.R, mPlot.B);
    mMagStrip = IRECT(mPlot.L, mPlot.T, mPlot.L + kStripSize, mPlot.B - kStripSize);
    mEqStrip = IRECT(mPlot.R - kStripSize, mPlot.T, mPlot.R, mPlot.B - kStripSize);
    // The plot width is cut to whole pixels for the per-column buffers.
    EnsureColumnBuffers(static_cast<int>(mPlot.W()));
    Redraw();
}

void IVSpectrumControlExt::EnsureColumnBuffers(int width) {
    // A negative width counts as 0. Resizing refills all three buffers with zeros; an unchanged
    // width keeps them as they are.
    const size_t n = static_cast<size_t>(std::max(width, 0));
    if (mColumnMax.size() == n) return;
    mColumnMax.assign(n, 0.f);
    mColumnFreq.assign(n, 0.f);
    mColumnHas.assign(n, 0);
}

void IVSpectrumControlExt::HandleDelegateMessage(int msgTag, int dataSize, const void* data) {
    // Only tag 0 carries frames; a disabled control ignores them.
    if (IsDisabled() || msgTag != 0) return;
    // A message shorter than a frame carries no new samples: nothing to analyse.
    if (dataSize < static_cast<int>(sizeof(SpectrumDataFrame)) || !data) return;
    // Only the frame's own size is copied; any longer message's extra bytes are ignored.
    std::memcpy(&mLastFrame, data, sizeof(SpectrumDataFrame));
    if (mLastFrame.sampleRate == -1.0f) return;
    // An exact comparison: any different rate re-tunes the analyser before this frame is analysed.
    if (mLastFrame.sampleRate != mSampleRate) {
        mSampleRate = mLastFrame.sampleRate;
        mAnalyzer.SetSampleRate(mSampleRate);
        mAnalyzer.UpdateBallistics();
    }
    if (!mAnalyzer.Configured()) return;
    // Copies no more than the analyser's block or the frame holds, whichever is smaller.
    const int blockSize = std::min(mAnalyzer.BlockSize(), SpectrumDataFrame::kSamples);
    for (int c = 0; c < kChannels && c < mAnalyzer.Channels(); ++c) {
        // With the delta on, every channel is fed, hidden ones included.
        if (!mSwitches.showChannel[static_cast<size_t>(c)] && !mSwitches.showDelta) continue;
        // A channel without a newest block is skipped.
        if (float* block = mAnalyzer.NewestBlock(c)) std::copy_n(mLastFrame.samples[c], blockSize, block);
    }
    mAnalyzer.AnalyzeFrame(0.f, 0.f);
    if (FrameChangesPicture()) Redraw();
}

bool IVSpectrumControlExt::FrameChangesPicture() const {
    if (mSwitches.frozen) return false;
    // The spectrogram scrolls by a row with every analysed frame.
    if (mSwitches.showSpectrogram) return mSwitches.showChannel[2];
    const bool shown = mSwitches.showChannel[0] || mSwitches.showChannel[1] || mSwitches.showChannel[2] ||
                       mSwitches.showDelta;
    return shown && mAnalyzer.LastFrameChanged();
}

void IVSpectrumControlExt::ReadingsShown(std::vector<int>& out) const {
    out.clear();
    // Cleared first, so an empty list means no readings are shown.
    if (!HandlesShown() || mSwitches.frozen || !mBandLink.active || !mBandLink.grReading) return;
    // Tenths of a decibel: finer changes move nothing on the screen.
    auto tenths = [](double db) { return static_cast<int>(std::lround(std::clamp(db, -1000.0, 1000.0) * 10.0)); };
    for (int b = 0; b < mBandLink.bandCount; ++b) {
        // Only bands whose active value is 2 are listed.
        if (mBandLink.active[b] != 2) continue;
        // A dynamic band's gain moves the summed curve; the chosen band's gauge shows all three readings.
        out.push_back(b);
        out.push_back(tenths(mBandLink.grReading[b].Get()));
        if (b == mBandLink.currentBand && mBandLink.level && mBandLink.grHeld) {
            out.push_back(tenths(mBandLink.level[b].Get()));
            out.push_back(tenths(mBandLink.grHeld[b].Get()));
        }
    }
}

void IVSpectrumControlExt::FollowBandReadings() {
    ReadingsShown(mReadingsNow);
    // Compared with the readings recorded for the last paint.
    if (mReadingsNow != mReadingsPainted) Redraw();
}

void IVSpectrumControlExt::FollowBandPicture(uint32_t version) {
    // The optional starts empty, so the first call redraws whatever the version, 0 included.
    if (mBandPictureFollowed == version) return;
    mBandPictureFollowed = version;
    Redraw();
}

void IVSpectrumControlExt::SelectAnalyzerChannels() {
    // Channel 0 (pre) and channel 2 (post) stay enabled while the delta is shown, even when
    // hidden, since the delta is made from them; channel 1 follows its own switch only.
    mAnalyzer.SetChannelEnabled(0, mSwitches.showChannel[0] || mSwitches.showDelta);
    mAnalyzer.SetChannelEnabled(1, mSwitches.showChannel[1]);
    mAnalyzer.SetChannelEnabled(2, mSwitches.showChannel[2] || mSwitches.showDelta);
    // Delta and delta cap are switched on whatever the switches say.
    mAnalyzer.SetDeltaEnabled(true);
    mAnalyzer.SetDeltaCap(true);
}

void IVSpectrumControlExt::ApplySpectrogramTimes() {
    if (mSwitches.showSpectrogram) {
        mAnalyzer.SetAttackTime(0.f);
        mAnalyzer.SetReleaseTime(1.f);
    } else {
        mAnalyzer.SetAttackTime(5.f);
        mAnalyzer.SetReleaseTime(mReleaseTime);
    }
    mAnalyzer.UpdateBallistics();
}

void IVSpectrumControlExt::SetAnalyzerSpeed(float ms) {
    // Stored even while the spectrogram is shown; it takes effect once the spectrogram is switched
    // off.
    mReleaseTime = ms;
    ApplySpectrogramTimes();
    Redraw();
}

void IVSpectrumControlExt::SetAnalyzerResolution(int bins) {
    // Reconfiguring restarts the analysis history, so times, ballistics and the channel enables
    // are sent again to the analyser.
    mAnalyzer.Configure(kChannels, kBlockSize, bins);
    if (mSwitches.showSpectrogram) {
        mAnalyzer.SetAttackTime(0.f);
        mAnalyzer.SetReleaseTime(0.f);
    } else {
        mAnalyzer.SetAttackTime(5.f);
        mAnalyzer.SetReleaseTime(mReleaseTime);
    }
    mAnalyzer.UpdateBallistics();
    SelectAnalyzerChannels();
    Redraw();
}

void IVSpectrumControlExt::SetChannelColor(int channel, const IColor& color) {
    // Channels outside 0..2 are ignored.
    if (channel < 0 || channel >= kChannels) return;
    mLineColors[static_cast<size_t>(channel)] = color;
    mFillColors[static_cast<size_t>(channel)] = IColor(127, color.R, color.G, color.B);
}

// ---- axes ---------------------------------------------------------------------------------------------

void IVSpectrumControlExt::UpdateFrequencyAxis() {
    FrequencyAxis& a = mFreqAxis;
    const float F = a.fullSpan, m = a.minSpan;
    // Zoom 100 gives the full span and 0 the minimum; the clamp keeps other values between them.
    // Zoom 50 and offset 50 give 1.818 decades starting at 10^1.781, about 60 Hz to about 3970 Hz.
    const float span = std::clamp((F - m) * mPercents.frequencyZoom / 100.f + m, m, F);
    // Offset 0 puts the view at 10 Hz; offset 100 ends it at 24 kHz.
    const float start = (F - span) * mPercents.frequencyOffset / 100.f + std::log10(a.fullLow);
    a.viewLowLog = start;
    a.viewHighLog = start + span;
    a.viewSpan = span;
    a.viewLow = std::pow(10.f, a.viewLowLog);
    a.viewHigh = std::pow(10.f, a.viewHighLog);
}

void IVSpectrumControlExt::UpdateMagnitudeAxis() {
    LevelAxis& a = mMagAxis;
    const float span =
        std::clamp((a.fullSpan - a.minSpan) * mPercents.magnitudeZoom / 100.f + a.minSpan, a.minSpan, a.fullSpan);
    // The offset runs from the top down: zoom 0 with offset 0 gives 0 to 12 dB; with offset 100 it
    // gives -144 to -132 dB.
    a.viewLow = (1.f - mPercents.magnitudeOffset / 100.f) * (a.fullSpan - span) + a.fullLow;
    a.viewHigh = a.viewLow + span;
    a.viewSpan = span;
}

void IVSpectrumControlExt::UpdateEqAxis() {
    LevelAxis& a = mEqAxis;
    const float span =
        std::clamp((a.fullSpan - a.minSpan) * mPercents.eqZoom / 100.f + a.minSpan, a.minSpan, a.fullSpan);
    a.viewLow = (1.f - mPercents.eqOffset / 100.f) * (a.fullSpan - span) + a.fullLow;
    a.viewHigh = a.viewLow + span;
    a.viewSpan = span;
}

void IVSpectrumControlExt::SetAxisPercents(const AxisPercents& percents) {
    // All three views are recomputed, even when only one percentage changed.
    mPercents = percents;
    UpdateFrequencyAxis();
    UpdateMagnitudeAxis();
    UpdateEqAxis();
}

float IVSpectrumControlExt::GetSlotRealValue(int slot) const {
    const double v = GetValue(slot);
    // The slot's stored value is normalised; the percentages are kept in the parameter's real
    // units.
    if (const IParam* p = GetParam(slot)) return static_cast<float>(p->FromNormalized(v));
    return static_cast<float>(v);
}

void IVSpectrumControlExt::SyncAxesFromParams() {
    // Needs all five slots; only the frequency-scale slot is checked for a bound parameter.
    if (NVals() < 5 || !GetParam(kSlotFScale)) return;
    constexpr float kEps = 1e-5f;
    const float fz = GetSlotRealValue(kSlotFScale), fo = GetSlotRealValue(kSlotFOffset);
    // A view is recomputed only when its percentages move by more than 1e-5, sparing every paint
    // the work.
    if (std::fabs(fz - mPercents.frequencyZoom) > kEps || std::fabs(fo - mPercents.frequencyOffset) > kEps) {
        mPercents.frequencyZoom = fz;
        mPercents.frequencyOffset = fo;
        UpdateFrequencyAxis();
    }
    const float mz = GetSlotRealValue(kSlotGScale), mo = GetSlotRealValue(kSlotGOffset);
    if (std::fabs(mz - mPercents.magnitudeZoom) > kEps || std::fabs(mo - mPercents.magnitudeOffset) > kEps) {
        mPercents.magnitudeZoom = mz;
        mPercents.magnitudeOffset = mo;
        UpdateMagnitudeAxis();
    }
    // The EQ offset has no slot here, so it keeps the value set by SetAxisPercents or the default.
    const float ez = GetSlotRealValue(kSlotEqScale);
    if (std::fabs(ez - mPercents.eqZoom) > kEps) {
        mPercents.eqZoom = ez;
        UpdateEqAxis();
    }
}

float IVSpectrumControlExt::FrequencyToX(float frequency, float width) const {
    // Not clamped: frequencies outside the view give x below 0 or beyond width. Over the full view
    // 1000 Hz lies 2/3.380 across, about 591.7 of a 1000-pixel width.
    return (std::log10(std::max(frequency, 1.f)) - mFreqAxis.viewLowLog) / mFreqAxis.viewSpan * width;
}

float IVSpectrumControlExt::ResponseAt(SpectrumReponseCommand command, float frequency, int channelKey, int band) {
    // Without a response function every query answers 0; the display's current sample rate goes
    // with each query.
    return mResponse ? mResponse(mOwner, command, frequency, mSampleRate, channelKey, band) : 0.f;
}

} // namespace iplug::igraphics
