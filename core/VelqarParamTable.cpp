/*
 * Builds the plugin's parameter table as ParamSpec records, each holding range, default, display
 * texts, flags, group and a "mirror" that links the parameter to a field of VelqarSettings. Global
 * rows are written out one by one. Band rows are templates that BuildSpecs expands once per band,
 * turning the name pattern, default and mirror into band-specific values. VelqarParamSpecs builds
 * the table once and returns it indexed by parameter index. VelqarParamDeclarationOrder gives a
 * separate order in which to declare parameters, DeclareParam turns one spec into an iplug IParam
 * initialisation, and ReadMirror and WriteMirror copy values between a spec's settings field and a
 * plain double.
 */
#include "core/VelqarParamTable.h"

#include <cmath>
#include <cstdio>

namespace {

using iplug::IParam;
using S = VelqarSettings;

// Short aliases for the iplug flag bits, combined with | in rows that need more than one flag.
constexpr int kStepped = IParam::kFlagStepped;
constexpr int kNoAutomation = IParam::kFlagCannotAutomate;

// Two shared two-entry text lists, lowercase and capitalised; rows pick one for display, and
// either gives an enum range of 0..1.
const std::vector<std::string_view> kOffOn = {"off", "on"};
const std::vector<std::string_view> kOffOnCaps = {"Off", "On"};

// The rows name their fields, so that a value in the wrong place cannot pass unnoticed.
struct EnumRow {
    // The parameter index this row fills; BuildSpecs uses it as the slot in the table, so rows may
    // be listed in any order.
    int index;
    std::string_view name;
    int def;
    std::string_view group;
    // The number of texts sets the enum's maximum in Enum(), so every row must supply at least one
    // text; three texts give the range 0..2.
    std::vector<std::string_view> texts = {};
    ParamMirror mirror;
    // Defaults to stepped; a row that sets flags replaces this value, so such rows must include
    // kStepped themselves, as the GUI rows do with kNoAutomation | kStepped.
    int flags = kStepped;
};

struct IntRow {
    int index;
    std::string_view name;
    // Designated initialisers must follow declaration order, which is why Int rows give def before
    // min and max.
    int def;
    int min;
    int max;
    std::string_view group;
    ParamMirror mirror;
    // No default here, unlike EnumRow, so every Int row must state its flags, including kStepped.
    int flags;
};

struct RealRow {
    int index;
    std::string_view name;
    double min;
    double max;
    double def;
    double step;
    std::string_view label;
    int unit;
    std::string_view group;
    ParamMirror mirror;
    // Flags default to none and shape defaults to linear; only the GUI Scale row overrides the
    // flags.
    int flags = 0;
    IParam::Shape shape = IParam::ShapeLinear{};
};

/// An analyser percentage up to 100 in whole steps.
struct PercentRow {
    // Only the index, name, lower bound, default and mirror vary; Percent() fixes the maximum at
    // 100, step 1, the "%" label, the percentage unit and the "Analyzer" group.
    int index;
    std::string_view name;
    double min;
    double def;
    ParamMirror mirror;
};

// Builds an enum spec whose range always starts at 0 and ends at the last text's position. For
// example, the five meter-mode texts give minValue 0, maxValue 4, step 1, with the integer default
// widened to double.
ParamSpec Enum(EnumRow r) {
    ParamSpec s;
    s.index = r.index;
    s.name = std::string(r.name);
    s.kind = ParamKind::Enum;
    s.minValue = 0.0;
    // The size must be read here, before the texts are moved out further down; after the move the
    // vector's size is no longer meaningful.
    s.maxValue = static_cast<double>(r.texts.size()) - 1.0;
    s.step = 1.0;
    s.defaultValue = r.def;
    s.unit = IParam::kUnitCustom;
    s.group = std::string(r.group);
    s.flags = r.flags;
    // Moving is allowed because r is a by-value copy owned by this function.
    s.texts = std::move(r.texts);
    s.mirror = r.mirror;
    return s;
}

// Integer specs always use step 1 and the custom unit and carry no label; min, max and default
// come from the row unchanged.
ParamSpec Int(IntRow r) {
    ParamSpec s;
    s.index = r.index;
    s.name = std::string(r.name);
    s.kind = ParamKind::Int;
    s.minValue = r.min;
    s.maxValue = r.max;
    s.step = 1.0;
    s.defaultValue = r.def;
    s.unit = IParam::kUnitCustom;
    s.group = std::string(r.group);
    s.flags = r.flags;
    s.mirror = r.mirror;
    return s;
}

// Copies every RealRow field unchanged into a Double spec; it is the only builder here that passes
// through a label, unit and shape.
ParamSpec Real(RealRow r) {
    ParamSpec s;
    s.index = r.index;
    s.name = std::string(r.name);
    s.kind = ParamKind::Double;
    s.minValue = r.min;
    s.maxValue = r.max;
    s.step = r.step;
    s.defaultValue = r.def;
    s.label = std::string(r.label);
    s.unit = r.unit;
    s.group = std::string(r.group);
    s.shape = r.shape;
    s.flags = r.flags;
    s.mirror = r.mirror;
    return s;
}

// For example, FScale with min 1 and default 100 becomes a Double spec from 1 to 100 in steps of
// 1, labelled "%".
ParamSpec Percent(PercentRow r) {
    return Real({.index = r.index,
                 .name = r.name,
                 .min = r.min,
                 .max = 100.0,
                 .def = r.def,
                 .step = 1.0,
                 .label = "%",
                 .unit = IParam::kUnitPercentage,
                 .group = "Analyzer",
                 .mirror = r.mirror});
}

// Global, analyser, display and meter parameters (everything outside the bands).
std::vector<ParamSpec> GlobalRows() {
    // The order of this list does not matter, because BuildSpecs places each spec at its own
    // index; it only has to cover the global parameters the table expects.
    return {
        Real({.index = kGuiScale,
              .name = "GUI Scale",
              .min = 0.5,
              .max = 3.0,
              .def = 1.0,
              .step = 0.01,
              .label = "",
              .unit = IParam::kUnitCustom,
              .group = "GUI",
              .mirror = &S::guiScale,
              .flags = kNoAutomation}),
        Int({.index = kGuiWidth,
             .name = "GUI Width",
             .def = 1364,
             .min = 1364,
             .max = 4092,
             .group = "GUI",
             .mirror = &S::guiWidth,
             .flags = kNoAutomation | kStepped}),
        Int({.index = kGuiHeight,
             .name = "GUI Height",
             .def = 734,
             .min = 734,
             .max = 2202,
             .group = "GUI",
             .mirror = &S::guiHeight,
             .flags = kNoAutomation | kStepped}),
        Enum({.index = kToggleTooltips,
              .name = "Toggle Tooltips",
              .def = 1,
              .group = "GUI",
              .texts = kOffOn,
              .mirror = &S::toggleTooltips,
              .flags = kNoAutomation | kStepped}),
        Enum({.index = kos_mode,
              .name = "OS Mode",
              .def = 0,
              .group = "Processing",
              .texts = {"Off", "2x", "4x"},
              .mirror = &S::osMode}),
        Enum({.index = kFilterBypass,
              .name = "Filter Bypass",
              .def = 0,
              .group = "Processing",
              .texts = kOffOn,
              .mirror = &S::filterBypass}),
        Enum({.index = kHold,
              .name = "Hold",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::hold}),
        Enum({.index = kMainMeterMode,
              .name = "Main Meter Mode",
              .def = 0,
              .group = "Meter",
              .texts = {"Peak", "RMS", "EBU ML", "EBU SL", "VU"},
              .mirror = &S::mainMeterMode}),
        Enum({.index = kMainMeterChannelMode,
              .name = "Main Meter Channel Mode",
              .def = 0,
              .group = "Meter",
              .texts = {"In/Out", "In L/R", "Out L/R", "In M/S", "Out M/S", "Off"},
              .mirror = &S::mainMeterChannelMode}),
        Enum({.index = kVarnelLiteMode,
              .name = "Varnel Lite Mode",
              .def = 0,
              .group = "Processing",
              .texts = {"Varnel Lite off", "Varnel Lite fast", "Varnel Lite slow"},
              .mirror = &S::varnelLiteMode}),
        Real({.index = kOutputGain,
              .name = "Output Gain",
              .min = -48.0,
              .max = 48.0,
              .def = 0.0,
              .step = 0.1,
              .label = "dB",
              .unit = IParam::kUnitDB,
              .group = "Processing",
              .mirror = &S::outputGain}),
        Real({.index = kMix,
              .name = "Mix",
              .min = 0.0,
              .max = 100.0,
              .def = 100.0,
              .step = 1.0,
              .label = "%",
              .unit = IParam::kUnitCustom,
              .group = "Processing",
              .mirror = &S::mix}),
        Enum({.index = kMonitorDelta,
              .name = "Monitor Delta In/Out",
              .def = 0,
              .group = "Processing",
              .texts = kOffOnCaps,
              .mirror = &S::monitorDelta}),

        Percent({.index = kFScale, .name = "FScale", .min = 1.0, .def = 100.0, .mirror = &S::fScale}),
        Percent({.index = kFOffset, .name = "FOffset", .min = 0.0, .def = 30.0, .mirror = &S::fOffset}),
        Percent({.index = kGScale, .name = "GScale", .min = 1.0, .def = 73.0, .mirror = &S::gScale}),
        Real({.index = kDBOffset,
              .name = "DBOffset",
              .min = -60.0,
              .max = 60.0,
              .def = 0.0,
              .step = 0.1,
              .label = "dB",
              .unit = IParam::kUnitDB,
              .group = "Analyzer",
              .mirror = &S::dbOffset}),
        Real({.index = kSlope,
              .name = "Slope",
              .min = -9.0,
              .max = 9.0,
              .def = 0.0,
              .step = 0.1,
              .label = "dB",
              .unit = IParam::kUnitDB,
              .group = "Analyzer",
              .mirror = &S::slope}),
        Enum({.index = kLinkEQ,
              .name = "Link EQ",
              .def = 1,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::linkEQ}),
        Percent({.index = kEQScale, .name = "EQ Scale", .min = 1.0, .def = 25.0, .mirror = &S::eqScale}),
        Real({.index = kAnalyzerSpeed,
              .name = "Analyzer Speed",
              .min = 0.0,
              .max = 9999.0,
              .def = 3000.0,
              .step = 1.0,
              .label = "ms",
              .unit = IParam::kUnitCustom,
              .group = "Analyzer",
              .mirror = &S::analyzerSpeed}),
        Enum({.index = kAnalyzerMode,
              .name = "Analyzer Mode",
              .def = 0,
              .group = "Analyzer",
              .texts = {"All", "Left", "Right", "Mid", "Side"},
              .mirror = &S::analyzerMode}),
        Enum({.index = kPreFilterSpectrum,
              .name = "Pre Filter Spectrum",
              .def = 1,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::preFilterSpectrum}),
        Enum({.index = kSidechainSpectrum,
              .name = "Sidechain Spectrum",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOnCaps,
              .mirror = &S::sidechainSpectrum}),
        Enum({.index = kPostFilterSpectrum,
              .name = "Post Filter Spectrum",
              .def = 1,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::postFilterSpectrum}),
        Enum({.index = kDeltaSpectrum,
              .name = "Delta In/Out Spectrum",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOnCaps,
              .mirror = &S::deltaSpectrum}),
        Enum({.index = kShowAnalyzerGrid,
              .name = "Show Analyzer Grid",
              .def = 1,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::showAnalyzerGrid}),
        Enum({.index = kShowPreFilterCurves,
              .name = "Show Pre-Filter Curves",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::showPreFilterCurves}),
        Enum({.index = kShowMusicalNote,
              .name = "Show Musical Note",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::showMusicalNote}),
        Enum({.index = kEQCheatSheet,
              .name = "EQ Cheat Sheet",
              .def = 0,
              .group = "Analyzer",
              .texts = {"Off", "Piano Keys", "General 1", "General 2", "Octaves", "Vocal", "Bass Guitar",
                        "Electric Guitar", "Acoustic Guitar", "Piano", "Strings", "Drums:Bass Drum",
                        "Drums:Snare", "Drums:Tom", "Drums:HiHat Cymbals"},
              .mirror = &S::eqCheatSheet}),
        Enum({.index = kLargeScope,
              .name = "Large Scope",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::largeScope}),
        Enum({.index = kShowCurveAll,
              .name = "Show Curve All",
              .def = 1,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::showCurveAll}),
        Enum({.index = kShowCurveLeft,
              .name = "Show Curve Left",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::showCurveLeft}),
        Enum({.index = kShowCurveRight,
              .name = "Show Curve Right",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::showCurveRight}),
        Enum({.index = kShowCurveMid,
              .name = "Show Curve Mid",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::showCurveMid}),
        Enum({.index = kShowCurveSide,
              .name = "Show Curve Side",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::showCurveSide}),
        Enum({.index = kSpectrumCurveType,
              .name = "Spectrum Curve Type",
              .def = 7,
              .group = "Analyzer",
              .texts = {"Smoothed", "ISO Smoothed", "Raw Data", "ISO Bar 1/6", "ISO Bar 1/12", "ISO Bar 1/24",
                        "ISO Bar 1/36", "ISO Bar 1/48"},
              .mirror = &S::spectrumCurveType}),
        Enum({.index = kShowOnlySelectedCurve,
              .name = "Show only selected curve",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::showOnlySelectedCurve}),
        Enum({.index = kShowMax,
              .name = "Show Max",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::showMax}),
        Enum({.index = kHiResAnalyzer,
              .name = "HiRes Analyzer",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = NoMirror{}}),
        Enum({.index = kFrequencyTracking,
              .name = "Frequency Tracking",
              .def = 0,
              .group = "Analyzer",
              .texts = {"Off", "Pre Filter", "Post Filter"},
              .mirror = &S::frequencyTracking}),
        Enum({.index = kSpectrogramModeInplace,
              .name = "Spectrogram Mode Inplace",
              .def = 0,
              .group = "Analyzer",
              .texts = {"Off", "Standard", "Heat map"},
              .mirror = &S::spectrogramModeInplace}),
        Enum({.index = kPredictivePostSpectrum,
              .name = "Predictive Post Spectrum",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::predictivePostSpectrum}),
        Enum({.index = kDeltaPostRefSpectrum,
              .name = "Delta Post/Reference Spectrum",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::deltaPostRefSpectrum}),
        Enum({.index = kResetSpectrum,
              .name = "Reset Spectrum",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = NoMirror{}}),
        Enum({.index = kShowEQInfo,
              .name = "Show EQ Info",
              .def = 1,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::showEQInfo}),
        Enum({.index = kShowSpectrogram,
              .name = "Show Spectrogram",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::showSpectrogram}),
        Enum({.index = kSpectrogramColorSet,
              .name = "Spectrogram Color Set",
              .def = 0,
              .group = "Analyzer",
              .texts = {"Black White", "Blue", "Green", "Vulcan", "Plasma", "Accent", "Nature"},
              .mirror = &S::spectrogramColorSet}),
        Enum({.index = kSpectrogramColorInverted,
              .name = "Spectrogram Color Inverted",
              .def = 0,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::spectrogramColorInverted}),
        Enum({.index = kSpectrogramOrientation,
              .name = "Spectrogram Orientation",
              .def = 0,
              .group = "Analyzer",
              .texts = {"Horizontal", "Vertical"},
              .mirror = &S::spectrogramOrientation}),
        Enum({.index = kSpectrogramFrequencyScale,
              .name = "Spectrogram Frequency Scale",
              .def = 0,
              .group = "Analyzer",
              .texts = {"Linear", "Log10", "Mel", "Bark", "ERB"},
              .mirror = &S::spectrogramFrequencyScale}),
        Enum({.index = kSpectrogramLegend,
              .name = "Spectrogram Legend",
              .def = 1,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::spectrogramLegend}),
        Enum({.index = kGRMeterMode,
              .name = "GR Meter Mode",
              .def = 0,
              .group = "Meter",
              .texts = {"12dB", "6dB", "3dB"},
              .mirror = &S::grMeterMode}),
        Enum({.index = kOnlineUpdateCheck,
              .name = "Online Update Check",
              .def = 1,
              .group = "GUI",
              .texts = kOffOnCaps,
              .mirror = &S::onlineUpdateCheck,
              .flags = kNoAutomation | kStepped}),
        Real({.index = kVarnelLiteGain,
              .name = "VarnelLiteGain",
              .min = -12.0,
              .max = 12.0,
              .def = 0.0,
              .step = 0.1,
              .label = "dB",
              .unit = IParam::kUnitCustom,
              .group = "Varnel",
              .mirror = &S::varnelLiteGain}),
        Percent({.index = kGOffset, .name = "GOffset", .min = 0.0, .def = 0.0, .mirror = &S::gOffset}),
        Enum({.index = kAnalyzerUpdateSpeed,
              .name = "Analyzer Update Speed",
              .def = 2,
              .group = "Analyzer",
              .texts = {"Very Fast", "Fast", "Medium", "Slow", "Very Slow", "AVG"},
              .mirror = &S::analyzerUpdateSpeed}),
        Enum({.index = kShowFilterResponse,
              .name = "Show Filter Response",
              .def = 1,
              .group = "Analyzer",
              .texts = kOffOn,
              .mirror = &S::showFilterResponse}),
        Enum({.index = kCurrentFilterNr,
              .name = "Current filter nr",
              .def = 0,
              .group = "Analyzer",
              .texts = {"1", "2", "3", "4", "5", "6", "7", "8"},
              .mirror = &S::currentFilterNr}),
        Enum({.index = kAnalyzerResolution,
              .name = "Analyzer resolution",
              .def = 0,
              .group = "Analyzer",
              .texts = {"low", "medium", "high", "ultra"},
              .mirror = &S::analyzerResolution}),
    };
}

// A band row: the name pattern holds %d for the band number 1..8.
struct BandRow {
    // Per-band offset that BandParam combines with the band number to give the real parameter
    // index.
    int offset;
    // A printf-style pattern that WithBandNumber fills with the one-based band number, so it must
    // hold exactly one %d.
    const char* namePattern;
    ParamKind kind;
    // Range and step are shared by all bands; only the default differs between bands.
    double minValue, maxValue, step;
    // One default per band, indexed by the zero-based band number in BuildSpecs.
    std::array<double, kNumBands> defaults;
    const char* label = "";
    int unit = IParam::kUnitCustom;
    IParam::Shape shape = IParam::ShapeLinear{};
    // Defaults to no flags, so each enum band row sets kStepped explicitly.
    int flags = 0;
    std::vector<std::string_view> texts = {};
    // An optional pair of value and text, so that the value is shown as that text; for example,
    // Range at -60 is displayed as "off".
    std::optional<std::pair<double, std::string_view>> exactText = std::nullopt;
    // The per-band settings member that the parameter mirrors; alternative 0 is an int container
    // and alternative 1 a double container, and BuildSpecs picks the mirror kind from which
    // alternative is held.
    std::variant<VelqarSettings::PerBand<int> VelqarSettings::*,
                 VelqarSettings::PerBand<double> VelqarSettings::*>
        field;
};

// Returns the templates for the per-band parameters. Freq and Q use an exponential shape, and
// Ratio, Attack and Release use a power curve of 2. For the enum rows, maxValue is stated by hand
// and matches the text count: Type has eleven texts and maxValue 10, and ExtSC has four texts and
// maxValue 3.
std::vector<BandRow> BandRows() {
    using E = ParamKind;
    const IParam::Shape exp = IParam::ShapeExp{};
    const IParam::Shape pow2 = IParam::ShapePowCurve{2.0};
    return {
        {.offset = kFilter_Active,
         .namePattern = "Active %d",
         .kind = E::Enum,
         .minValue = 0,
         .maxValue = 2,
         .step = 1,
         .defaults = {0, 0, 0, 0, 0, 0, 0, 0},
         .flags = kStepped,
         .texts = {"Off", "Static", "Dynamic"},
         .field = &S::bandActive},
        {.offset = kFilter_Type,
         .namePattern = "Type %d",
         .kind = E::Enum,
         .minValue = 0,
         .maxValue = 10,
         .step = 1,
         .defaults = {4, 0, 1, 1, 1, 1, 2, 8},
         .flags = kStepped,
         .texts = {"LowShelf", "Peak EQ", "HighShelf", "LC 6", "LC 12", "LC 24", "LC 48", "HC 6", "HC 12",
                   "HC 24", "HC 48"},
         .field = &S::bandType},
        {.offset = kFilter_Source,
         .namePattern = "ChMode %d",
         .kind = E::Enum,
         .minValue = 0,
         .maxValue = 4,
         .step = 1,
         .defaults = {0, 0, 0, 0, 0, 0, 0, 0},
         .flags = kStepped,
         .texts = {"All", "Left", "Right", "Mid", "Side"},
         .field = &S::bandChannelMode},
        {.offset = kFilter_Freq,
         .namePattern = "Freq %d",
         .kind = E::Double,
         .minValue = 10,
         .maxValue = 20000,
         .step = 0.01,
         .defaults = {50, 150, 300, 800, 1500, 3000, 5000, 10000},
         .label = "Hz",
         .unit = IParam::kUnitFrequency,
         .shape = exp,
         .field = &S::bandFreq},
        {.offset = kFilter_Q,
         .namePattern = "Q %d",
         .kind = E::Double,
         .minValue = 0.01,
         .maxValue = 100,
         .step = 0.01,
         .defaults = {0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7},
         .shape = exp,
         .field = &S::bandQ},
        {.offset = kFilter_Gain,
         .namePattern = "Gain %d",
         .kind = E::Double,
         .minValue = -48,
         .maxValue = 48,
         .step = 0.01,
         .defaults = {0, 0, 0, 0, 0, 0, 0, 0},
         .label = "dB",
         .unit = IParam::kUnitDB,
         .field = &S::bandGain},
        {.offset = kFilter_Threshold,
         .namePattern = "Threshold %d",
         .kind = E::Double,
         .minValue = -90,
         .maxValue = 0,
         .step = 0.1,
         .defaults = {0, 0, 0, 0, 0, 0, 0, 0},
         .label = "dB",
         .field = &S::bandThreshold},
        {.offset = kFilter_Ratio,
         .namePattern = "Ratio %d",
         .kind = E::Double,
         .minValue = 0.5,
         .maxValue = 50,
         .step = 0.01,
         .defaults = {2, 2, 2, 2, 2, 2, 2, 2},
         .shape = pow2,
         .field = &S::bandRatio},
        {.offset = kFilter_Attack,
         .namePattern = "Attack %d",
         .kind = E::Double,
         .minValue = 0,
         .maxValue = 1000,
         .step = 0.1,
         .defaults = {35, 19, 15, 10, 7.5, 5, 2.4, 1},
         .label = "ms",
         .shape = pow2,
         .field = &S::bandAttack},
        {.offset = kFilter_Release,
         .namePattern = "Release %d",
         .kind = E::Double,
         .minValue = 0,
         .maxValue = 1000,
         .step = 0.1,
         .defaults = {80, 40, 30, 20, 11, 7.5, 5, 2},
         .label = "ms",
         .shape = pow2,
         .field = &S::bandRelease},
        {.offset = kFilter_MaxGR,
         .namePattern = "Range %d",
         .kind = E::Double,
         .minValue = -60,
         .maxValue = 0,
         .step = 0.1,
         .defaults = {-9, -9, -9, -9, -9, -9, -9, -9},
         .label = "dB",
         .exactText = std::make_pair(-60.0, std::string_view("off")),
         .field = &S::bandRange},
        {.offset = kFilter_Solo,
         .namePattern = "Solo %d",
         .kind = E::Enum,
         .minValue = 0,
         .maxValue = 1,
         .step = 1,
         .defaults = {0, 0, 0, 0, 0, 0, 0, 0},
         .flags = IParam::kFlagMeta | kStepped,
         .texts = kOffOn,
         .field = &S::bandSolo},
        {.offset = kFilter_ExtSC,
         .namePattern = "ExtSC %d",
         .kind = E::Enum,
         .minValue = 0,
         .maxValue = 3,
         .step = 1,
         .defaults = {0, 0, 0, 0, 0, 0, 0, 0},
         .flags = kStepped,
         .texts = {"Internal", "Internal+", "Side-Chain", "Side-Chain+"},
         .field = &S::bandExtSC},
    };
}

// Converts the zero-based band into the one-based number shown to users: "Freq %d" with band 0
// gives "Freq 1". Output longer than 63 characters is cut off by snprintf.
std::string WithBandNumber(const char* pattern, int band) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, band + 1);
    return text;
}

// Builds the complete table in two passes: globals first, then each band's rows. The vector is
// pre-sized to kNumParams default ParamSpecs, so an index no row fills stays default-constructed.
std::vector<ParamSpec> BuildSpecs() {
    std::vector<ParamSpec> specs(kNumParams);
    // The range-for keeps the temporary vector returned by GlobalRows alive for the whole loop, so
    // moving its elements out is allowed.
    for (ParamSpec& row : GlobalRows()) {
        // The index is copied out first so that the subscript never has to read from row around
        // its move.
        const int index = row.index;
        specs[static_cast<size_t>(index)] = std::move(row);
    }
    // RealRow has no exactText field, so the Analyzer Speed maximum of 9999 is given its "AVG"
    // display text after the fact.
    specs[kAnalyzerSpeed].exactText = std::make_pair(9999.0, std::string_view("AVG"));

    // The band templates are built once and reused for every band, rather than rebuilt inside the
    // loop.
    const std::vector<BandRow> rows = BandRows();
    for (int band = 0; band < kNumBands; ++band) {
        // Every parameter of one band shares a group such as "Band 1".
        const std::string group = WithBandNumber("Band %d", band);
        for (const BandRow& row : rows) {
            ParamSpec s;
            s.index = BandParam(band, row.offset);
            s.name = WithBandNumber(row.namePattern, band);
            s.kind = row.kind;
            s.minValue = row.minValue;
            s.maxValue = row.maxValue;
            s.step = row.step;
            // Picks this band's own default; for Type, band 0 gets 4 ("LC 12") and the last band
            // gets 8 ("HC 12").
            s.defaultValue = row.defaults[static_cast<size_t>(band)];
            s.label = row.label;
            s.unit = row.unit;
            // Each spec takes its own copy of the group string, because the local string is
            // rebuilt for the next band.
            s.group = std::string(group);
            s.shape = row.shape;
            s.flags = row.flags;
            s.texts = row.texts;
            s.exactText = row.exactText;
            // The band number is stored in the mirror so that ReadMirror and WriteMirror can index
            // the right element of the per-band container.
            if (const auto* intField = std::get_if<0>(&row.field))
                s.mirror = IntBandMirror{*intField, band};
            else
                s.mirror = DoubleBandMirror{std::get<1>(row.field), band};
            // Band specs land at BandParam(band, offset), so the slot depends on both the band and
            // the row's offset.
            specs[static_cast<size_t>(s.index)] = std::move(s);
        }
    }
    return specs;
}

} // namespace

// The function-local static builds the table on the first call only, with initialisation
// thread-safe in C++11 and later. The returned reference stays valid for the rest of the program
// and can be indexed by parameter index.
const std::vector<ParamSpec>& VelqarParamSpecs() {
    static const std::vector<ParamSpec> specs = BuildSpecs();
    return specs;
}

// Gives the order in which parameters are declared, which differs from index order. It starts with
// the GUI and oversampling parameters, then each band's parameters band by band, then the
// remaining globals.
const std::vector<int>& VelqarParamDeclarationOrder() {
    // An immediately invoked lambda fills the static once, on the first call.
    static const std::vector<int> order = [] {
        std::vector<int> o = {kGuiScale,       kGuiWidth,          kGuiHeight,
                              kToggleTooltips, kOnlineUpdateCheck, kos_mode};
        // Within each band the offsets are listed in their own order, starting Active, Solo,
        // ExtSC, and it differs from the order in BandRows.
        for (int band = 0; band < kNumBands; ++band) {
            for (int offset : {kFilter_Active, kFilter_Solo, kFilter_ExtSC, kFilter_Type, kFilter_Source,
                               kFilter_Gain, kFilter_Freq, kFilter_Q, kFilter_Threshold, kFilter_Ratio,
                               kFilter_Attack, kFilter_Release, kFilter_MaxGR})
                o.push_back(BandParam(band, offset));
        }
        // The remaining global parameters, each pushed once in the listed order after all band
        // parameters.
        for (int index : {kGRMeterMode,
                          kOutputGain,
                          kMix,
                          kMonitorDelta,
                          kAnalyzerMode,
                          kFScale,
                          kFOffset,
                          kGScale,
                          kDBOffset,
                          kGOffset,
                          kSlope,
                          kPreFilterSpectrum,
                          kSidechainSpectrum,
                          kPostFilterSpectrum,
                          kDeltaSpectrum,
                          kHold,
                          kAnalyzerUpdateSpeed,
                          kShowFilterResponse,
                          kCurrentFilterNr,
                          kFilterBypass,
                          kResetSpectrum,
                          kShowAnalyzerGrid,
                          kAnalyzerSpeed,
                          kShowPreFilterCurves,
                          kShowMusicalNote,
                          kShowEQInfo,
                          kShowSpectrogram,
                          kSpectrogramColorSet,
                          kSpectrogramColorInverted,
                          kSpectrogramOrientation,
                          kSpectrogramFrequencyScale,
                          kSpectrogramLegend,
                          kEQCheatSheet,
                          kLargeScope,
                          kLinkEQ,
                          kEQScale,
                          kShowCurveAll,
                          kShowCurveLeft,
                          kShowCurveRight,
                          kShowCurveMid,
                          kShowCurveSide,
                          kSpectrumCurveType,
                          kShowOnlySelectedCurve,
                          kShowMax,
                          kHiResAnalyzer,
                          kAnalyzerResolution,
                          kFrequencyTracking,
                          kSpectrogramModeInplace,
                          kPredictivePostSpectrum,
                          kDeltaPostRefSpectrum,
                          kMainMeterMode,
                          kMainMeterChannelMode,
                          kVarnelLiteMode,
                          kVarnelLiteGain})
            o.push_back(index);
        // The finished list is returned from the lambda and becomes the static's value.
        return o;
    }();
    return order;
}

// A spec kept outside the main table, with its own static. Through Enum() its eleven texts give
// the range 0..10, and the default 2 selects "100%". Flags take EnumRow's stepped default, and
// NoMirror means no settings field follows it.
const ParamSpec& FixedGuiScaleSpec() {
    static const ParamSpec spec =
        Enum({.index = kUiParam_FixedGuiScale,
              .name = "Fixed GUI Scale",
              .def = 2,
              .group = "",
              .texts = {"50%", "75%", "100%", "125%", "150%", "175%", "200%", "225%", "250%", "275%", "300%"},
              .mirror = NoMirror{}});
    return spec;
}

// Initialises one iplug parameter from a spec. The default comes from the caller rather than
// spec.defaultValue, so the caller may pass a value other than the table's. Enum and Int paths
// convert the default to int, which truncates toward zero (2.9 becomes 2).
void DeclareParam(iplug::IParam& param, const ParamSpec& spec, double defaultValue) {
    switch (spec.kind) {
    case ParamKind::Enum:
        // The enum path passes only the texts, with no min, max or step, so the range comes from
        // the text list.
        param.InitEnum(spec.name, static_cast<int>(defaultValue), spec.texts, spec.flags, spec.group);
        break;
    case ParamKind::Int:
        param.InitInt(spec.name, static_cast<int>(defaultValue), static_cast<int>(spec.minValue),
                      static_cast<int>(spec.maxValue), spec.label, spec.flags, spec.group, spec.unit);
        break;
    case ParamKind::Double:
        param.InitDouble(spec.name, defaultValue, spec.minValue, spec.maxValue, spec.step, spec.label,
                         spec.flags, spec.group, spec.shape, spec.unit);
        // Exact display texts are applied only on the Double path; an Enum or Int spec carrying
        // exactText would be declared without it.
        if (spec.exactText) param.SetDisplayText(spec.exactText->first, spec.exactText->second);
        break;
    }
}

// True for every mirror kind except NoMirror; here that excludes HiRes Analyzer, Reset Spectrum
// and the fixed GUI scale spec.
bool HasMirror(const ParamSpec& spec) {
    return !std::holds_alternative<NoMirror>(spec.mirror);
}

// Reads the mirrored settings value as a double by visiting the spec's mirror. NoMirror yields
// 0.0. IntMirror and DoubleMirror are pointers to members read through Get(), and the band mirrors
// index the per-band container with their stored band before calling Get().
double ReadMirror(const VelqarSettings& settings, const ParamSpec& spec) {
    return std::visit(
        [&](const auto& m) -> double {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, NoMirror>)
                return 0.0;
            else if constexpr (std::is_same_v<M, IntMirror> || std::is_same_v<M, DoubleMirror>)
                return static_cast<double>((settings.*m).Get());
            else
                return static_cast<double>((settings.*(m.field))[static_cast<size_t>(m.band)].Get());
        },
        spec.mirror);
}

// Writes a double into the mirrored settings field. Int mirrors convert with static_cast<int>, so
// 2.7 is stored as 2. NoMirror matches none of the branches, so the write does nothing.
void WriteMirror(VelqarSettings& settings, const ParamSpec& spec, double value) {
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, IntMirror>)
                (settings.*m).Set(static_cast<int>(value));
            else if constexpr (std::is_same_v<M, DoubleMirror>)
                (settings.*m).Set(value);
            else if constexpr (std::is_same_v<M, IntBandMirror>)
                (settings.*(m.field))[static_cast<size_t>(m.band)].Set(static_cast<int>(value));
            else if constexpr (std::is_same_v<M, DoubleBandMirror>)
                (settings.*(m.field))[static_cast<size_t>(m.band)].Set(value);
        },
        spec.mirror);
}
