#include "core/VelqarParamTable.h"

#include <cmath>
#include <cstdio>

namespace {

using iplug::IParam;
using S = VelqarSettings;

constexpr int kStepped = IParam::kFlagStepped;
constexpr int kNoAutomation = IParam::kFlagCannotAutomate;

const std::vector<std::string_view> kOffOn = {"off", "on"};
const std::vector<std::string_view> kOffOnCaps = {"Off", "On"};

ParamSpec Enum(int index, std::string_view name, int defaultValue, std::string_view group,
               std::vector<std::string_view> texts, ParamMirror mirror, int flags = kStepped) {
    ParamSpec s;
    s.index = index;
    s.name = std::string(name);
    s.kind = ParamKind::Enum;
    s.minValue = 0.0;
    s.maxValue = static_cast<double>(texts.size()) - 1.0;
    s.step = 1.0;
    s.defaultValue = defaultValue;
    s.unit = IParam::kUnitCustom;
    s.group = std::string(group);
    s.flags = flags;
    s.texts = std::move(texts);
    s.mirror = mirror;
    return s;
}

ParamSpec Int(int index, std::string_view name, int defaultValue, int minValue, int maxValue,
              std::string_view group, ParamMirror mirror, int flags) {
    ParamSpec s;
    s.index = index;
    s.name = std::string(name);
    s.kind = ParamKind::Int;
    s.minValue = minValue;
    s.maxValue = maxValue;
    s.step = 1.0;
    s.defaultValue = defaultValue;
    s.unit = IParam::kUnitCustom;
    s.group = std::string(group);
    s.flags = flags;
    s.mirror = mirror;
    return s;
}

ParamSpec Real(int index, std::string_view name, double minValue, double maxValue, double defaultValue,
               double step, std::string_view label, int unit, std::string_view group, ParamMirror mirror,
               int flags = 0, IParam::Shape shape = IParam::ShapeLinear{}) {
    ParamSpec s;
    s.index = index;
    s.name = std::string(name);
    s.kind = ParamKind::Double;
    s.minValue = minValue;
    s.maxValue = maxValue;
    s.step = step;
    s.defaultValue = defaultValue;
    s.label = std::string(label);
    s.unit = unit;
    s.group = std::string(group);
    s.shape = shape;
    s.flags = flags;
    s.mirror = mirror;
    return s;
}

ParamSpec Percent(int index, std::string_view name, double minValue, double defaultValue,
                  ParamMirror mirror) {
    return Real(index, name, minValue, 100.0, defaultValue, 1.0, "%", IParam::kUnitPercentage, "Analyzer",
                mirror);
}

// Global, analyser, display and meter parameters (everything outside the bands).
std::vector<ParamSpec> GlobalRows() {
    return {
        Real(kGuiScale, "GUI Scale", 0.5, 3.0, 1.0, 0.01, "", IParam::kUnitCustom, "GUI", &S::guiScale,
             kNoAutomation),
        Int(kGuiWidth, "GUI Width", 1364, 1364, 4092, "GUI", &S::guiWidth, kNoAutomation | kStepped),
        Int(kGuiHeight, "GUI Height", 734, 734, 2202, "GUI", &S::guiHeight, kNoAutomation | kStepped),
        Enum(kToggleTooltips, "Toggle Tooltips", 1, "GUI", kOffOn, &S::toggleTooltips,
             kNoAutomation | kStepped),
        Enum(kos_mode, "OS Mode", 0, "Processing", {"Off", "2x", "4x"}, &S::osMode),
        Enum(kFilterBypass, "Filter Bypass", 0, "Processing", kOffOn, &S::filterBypass),
        Enum(kHold, "Hold", 0, "Analyzer", kOffOn, &S::hold),
        Enum(kMainMeterMode, "Main Meter Mode", 0, "Meter", {"Peak", "RMS", "EBU ML", "EBU SL", "VU"},
             &S::mainMeterMode),
        Enum(kMainMeterChannelMode, "Main Meter Channel Mode", 0, "Meter",
             {"In/Out", "In L/R", "Out L/R", "In M/S", "Out M/S", "Off"}, &S::mainMeterChannelMode),
        Enum(kVarnelLiteMode, "Varnel Lite Mode", 0, "Processing",
             {"Varnel Lite off", "Varnel Lite fast", "Varnel Lite slow"}, &S::varnelLiteMode),
        Real(kOutputGain, "Output Gain", -48.0, 48.0, 0.0, 0.1, "dB", IParam::kUnitDB, "Processing",
             &S::outputGain),
        Real(kMix, "Mix", 0.0, 100.0, 100.0, 1.0, "%", IParam::kUnitCustom, "Processing", &S::mix),
        Enum(kMonitorDelta, "Monitor Delta In/Out", 0, "Processing", kOffOnCaps, &S::monitorDelta),

        Percent(kFScale, "FScale", 1.0, 100.0, &S::fScale),
        Percent(kFOffset, "FOffset", 0.0, 30.0, &S::fOffset),
        Percent(kGScale, "GScale", 1.0, 73.0, &S::gScale),
        Real(kDBOffset, "DBOffset", -60.0, 60.0, 0.0, 0.1, "dB", IParam::kUnitDB, "Analyzer", &S::dbOffset),
        Real(kSlope, "Slope", -9.0, 9.0, 0.0, 0.1, "dB", IParam::kUnitDB, "Analyzer", &S::slope),
        Enum(kLinkEQ, "Link EQ", 1, "Analyzer", kOffOn, &S::linkEQ),
        Percent(kEQScale, "EQ Scale", 1.0, 25.0, &S::eqScale),
        Real(kAnalyzerSpeed, "Analyzer Speed", 0.0, 9999.0, 3000.0, 1.0, "ms", IParam::kUnitCustom,
             "Analyzer", &S::analyzerSpeed),
        Enum(kAnalyzerMode, "Analyzer Mode", 0, "Analyzer", {"All", "Left", "Right", "Mid", "Side"},
             &S::analyzerMode),
        Enum(kPreFilterSpectrum, "Pre Filter Spectrum", 1, "Analyzer", kOffOn, &S::preFilterSpectrum),
        Enum(kSidechainSpectrum, "Sidechain Spectrum", 0, "Analyzer", kOffOnCaps, &S::sidechainSpectrum),
        Enum(kPostFilterSpectrum, "Post Filter Spectrum", 1, "Analyzer", kOffOn, &S::postFilterSpectrum),
        Enum(kDeltaSpectrum, "Delta In/Out Spectrum", 0, "Analyzer", kOffOnCaps, &S::deltaSpectrum),
        Enum(kShowAnalyzerGrid, "Show Analyzer Grid", 1, "Analyzer", kOffOn, &S::showAnalyzerGrid),
        Enum(kShowPreFilterCurves, "Show Pre-Filter Curves", 0, "Analyzer", kOffOn, &S::showPreFilterCurves),
        Enum(kShowMusicalNote, "Show Musical Note", 0, "Analyzer", kOffOn, &S::showMusicalNote),
        Enum(kEQCheatSheet, "EQ Cheat Sheet", 0, "Analyzer",
             {"Off", "Piano Keys", "General 1", "General 2", "Octaves", "Vocal", "Bass Guitar",
              "Electric Guitar", "Acoustic Guitar", "Piano", "Strings", "Drums:Bass Drum", "Drums:Snare",
              "Drums:Tom", "Drums:HiHat Cymbals"},
             &S::eqCheatSheet),
        Enum(kLargeScope, "Large Scope", 0, "Analyzer", kOffOn, &S::largeScope),
        Enum(kShowCurveAll, "Show Curve All", 1, "Analyzer", kOffOn, &S::showCurveAll),
        Enum(kShowCurveLeft, "Show Curve Left", 0, "Analyzer", kOffOn, &S::showCurveLeft),
        Enum(kShowCurveRight, "Show Curve Right", 0, "Analyzer", kOffOn, &S::showCurveRight),
        Enum(kShowCurveMid, "Show Curve Mid", 0, "Analyzer", kOffOn, &S::showCurveMid),
        Enum(kShowCurveSide, "Show Curve Side", 0, "Analyzer", kOffOn, &S::showCurveSide),
        Enum(kSpectrumCurveType, "Spectrum Curve Type", 7, "Analyzer",
             {"Smoothed", "ISO Smoothed", "Raw Data", "ISO Bar 1/6", "ISO Bar 1/12", "ISO Bar 1/24",
              "ISO Bar 1/36", "ISO Bar 1/48"},
             &S::spectrumCurveType),
        Enum(kShowOnlySelectedCurve, "Show only selected curve", 0, "Analyzer", kOffOn,
             &S::showOnlySelectedCurve),
        Enum(kShowMax, "Show Max", 0, "Analyzer", kOffOn, &S::showMax),
        Enum(kHiResAnalyzer, "HiRes Analyzer", 0, "Analyzer", kOffOn, NoMirror{}),
        Enum(kFrequencyTracking, "Frequency Tracking", 0, "Analyzer", {"Off", "Pre Filter", "Post Filter"},
             &S::frequencyTracking),
        Enum(kSpectrogramModeInplace, "Spectrogram Mode Inplace", 0, "Analyzer",
             {"Off", "Standard", "Heat map"}, &S::spectrogramModeInplace),
        Enum(kPredictivePostSpectrum, "Predictive Post Spectrum", 0, "Analyzer", kOffOn,
             &S::predictivePostSpectrum),
        Enum(kDeltaPostRefSpectrum, "Delta Post/Reference Spectrum", 0, "Analyzer", kOffOn,
             &S::deltaPostRefSpectrum),
        Enum(kResetSpectrum, "Reset Spectrum", 0, "Analyzer", kOffOn, NoMirror{}),
        Enum(kShowEQInfo, "Show EQ Info", 1, "Analyzer", kOffOn, &S::showEQInfo),
        Enum(kShowSpectrogram, "Show Spectrogram", 0, "Analyzer", kOffOn, &S::showSpectrogram),
        Enum(kSpectrogramColorSet, "Spectrogram Color Set", 0, "Analyzer",
             {"Black White", "Blue", "Green", "Vulcan", "Plasma", "Accent", "Nature"},
             &S::spectrogramColorSet),
        Enum(kSpectrogramColorInverted, "Spectrogram Color Inverted", 0, "Analyzer", kOffOn,
             &S::spectrogramColorInverted),
        Enum(kSpectrogramOrientation, "Spectrogram Orientation", 0, "Analyzer", {"Horizontal", "Vertical"},
             &S::spectrogramOrientation),
        Enum(kSpectrogramFrequencyScale, "Spectrogram Frequency Scale", 0, "Analyzer",
             {"Linear", "Log10", "Mel", "Bark", "ERB"}, &S::spectrogramFrequencyScale),
        Enum(kSpectrogramLegend, "Spectrogram Legend", 1, "Analyzer", kOffOn, &S::spectrogramLegend),
        Enum(kGRMeterMode, "GR Meter Mode", 0, "Meter", {"12dB", "6dB", "3dB"}, &S::grMeterMode),
        Enum(kOnlineUpdateCheck, "Online Update Check", 1, "GUI", kOffOnCaps, &S::onlineUpdateCheck,
             kNoAutomation | kStepped),
        Real(kVarnelLiteGain, "VarnelLiteGain", -12.0, 12.0, 0.0, 0.1, "dB", IParam::kUnitCustom, "Varnel",
             &S::varnelLiteGain),
        Percent(kGOffset, "GOffset", 0.0, 0.0, &S::gOffset),
        Enum(kAnalyzerUpdateSpeed, "Analyzer Update Speed", 2, "Analyzer",
             {"Very Fast", "Fast", "Medium", "Slow", "Very Slow", "AVG"}, &S::analyzerUpdateSpeed),
        Enum(kShowFilterResponse, "Show Filter Response", 1, "Analyzer", kOffOn, &S::showFilterResponse),
        Enum(kCurrentFilterNr, "Current filter nr", 0, "Analyzer", {"1", "2", "3", "4", "5", "6", "7", "8"},
             &S::currentFilterNr),
        Enum(kAnalyzerResolution, "Analyzer resolution", 0, "Analyzer", {"low", "medium", "high", "ultra"},
             &S::analyzerResolution),
    };
}

// A band row: the name pattern holds %d for the band number 1..8.
struct BandRow {
    int offset;
    const char* namePattern;
    ParamKind kind;
    double minValue, maxValue, step;
    std::array<double, kNumBands> defaults;
    const char* label;
    int unit;
    IParam::Shape shape;
    int flags;
    std::vector<std::string_view> texts;
    std::optional<std::pair<double, std::string_view>> exactText;
    std::variant<VelqarSettings::PerBand<int> VelqarSettings::*,
                 VelqarSettings::PerBand<double> VelqarSettings::*>
        field;
};

std::vector<BandRow> BandRows() {
    using E = ParamKind;
    const IParam::Shape lin = IParam::ShapeLinear{};
    const IParam::Shape exp = IParam::ShapeExp{};
    const IParam::Shape pow2 = IParam::ShapePowCurve{2.0};
    constexpr int custom = IParam::kUnitCustom;
    return {
        {kFilter_Active,
         "Active %d",
         E::Enum,
         0,
         2,
         1,
         {0, 0, 0, 0, 0, 0, 0, 0},
         "",
         custom,
         lin,
         kStepped,
         {"Off", "Static", "Dynamic"},
         std::nullopt,
         &S::bandActive},
        {kFilter_Type,
         "Type %d",
         E::Enum,
         0,
         10,
         1,
         {4, 0, 1, 1, 1, 1, 2, 8},
         "",
         custom,
         lin,
         kStepped,
         {"LowShelf", "Peak EQ", "HighShelf", "LC 6", "LC 12", "LC 24", "LC 48", "HC 6", "HC 12", "HC 24",
          "HC 48"},
         std::nullopt,
         &S::bandType},
        {kFilter_Source,
         "ChMode %d",
         E::Enum,
         0,
         4,
         1,
         {0, 0, 0, 0, 0, 0, 0, 0},
         "",
         custom,
         lin,
         kStepped,
         {"All", "Left", "Right", "Mid", "Side"},
         std::nullopt,
         &S::bandChannelMode},
        {kFilter_Freq,
         "Freq %d",
         E::Double,
         10,
         20000,
         0.01,
         {50, 150, 300, 800, 1500, 3000, 5000, 10000},
         "Hz",
         IParam::kUnitFrequency,
         exp,
         0,
         {},
         std::nullopt,
         &S::bandFreq},
        {kFilter_Q,
         "Q %d",
         E::Double,
         0.01,
         100,
         0.01,
         {0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7},
         "",
         custom,
         exp,
         0,
         {},
         std::nullopt,
         &S::bandQ},
        {kFilter_Gain,
         "Gain %d",
         E::Double,
         -48,
         48,
         0.01,
         {0, 0, 0, 0, 0, 0, 0, 0},
         "dB",
         IParam::kUnitDB,
         lin,
         0,
         {},
         std::nullopt,
         &S::bandGain},
        {kFilter_Threshold,
         "Threshold %d",
         E::Double,
         -90,
         0,
         0.1,
         {0, 0, 0, 0, 0, 0, 0, 0},
         "dB",
         custom,
         lin,
         0,
         {},
         std::nullopt,
         &S::bandThreshold},
        {kFilter_Ratio,
         "Ratio %d",
         E::Double,
         0.5,
         50,
         0.01,
         {2, 2, 2, 2, 2, 2, 2, 2},
         "",
         custom,
         pow2,
         0,
         {},
         std::nullopt,
         &S::bandRatio},
        {kFilter_Attack,
         "Attack %d",
         E::Double,
         0,
         1000,
         0.1,
         {35, 19, 15, 10, 7.5, 5, 2.4, 1},
         "ms",
         custom,
         pow2,
         0,
         {},
         std::nullopt,
         &S::bandAttack},
        {kFilter_Release,
         "Release %d",
         E::Double,
         0,
         1000,
         0.1,
         {80, 40, 30, 20, 11, 7.5, 5, 2},
         "ms",
         custom,
         pow2,
         0,
         {},
         std::nullopt,
         &S::bandRelease},
        {kFilter_MaxGR,
         "Range %d",
         E::Double,
         -60,
         0,
         0.1,
         {-9, -9, -9, -9, -9, -9, -9, -9},
         "dB",
         custom,
         lin,
         0,
         {},
         std::make_pair(-60.0, std::string_view("off")),
         &S::bandRange},
        {kFilter_Solo,
         "Solo %d",
         E::Enum,
         0,
         1,
         1,
         {0, 0, 0, 0, 0, 0, 0, 0},
         "",
         custom,
         lin,
         IParam::kFlagMeta | kStepped,
         kOffOn,
         std::nullopt,
         &S::bandSolo},
        {kFilter_ExtSC,
         "ExtSC %d",
         E::Enum,
         0,
         3,
         1,
         {0, 0, 0, 0, 0, 0, 0, 0},
         "",
         custom,
         lin,
         kStepped,
         {"Internal", "Internal+", "Side-Chain", "Side-Chain+"},
         std::nullopt,
         &S::bandExtSC},
    };
}

std::string WithBandNumber(const char* pattern, int band) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, band + 1);
    return text;
}

std::vector<ParamSpec> BuildSpecs() {
    std::vector<ParamSpec> specs(kNumParams);
    for (ParamSpec& row : GlobalRows()) {
        const int index = row.index;
        specs[static_cast<size_t>(index)] = std::move(row);
    }
    specs[kAnalyzerSpeed].exactText = std::make_pair(9999.0, std::string_view("AVG"));

    const std::vector<BandRow> rows = BandRows();
    for (int band = 0; band < kNumBands; ++band) {
        const std::string group = WithBandNumber("Band %d", band);
        for (const BandRow& row : rows) {
            ParamSpec s;
            s.index = BandParam(band, row.offset);
            s.name = WithBandNumber(row.namePattern, band);
            s.kind = row.kind;
            s.minValue = row.minValue;
            s.maxValue = row.maxValue;
            s.step = row.step;
            s.defaultValue = row.defaults[static_cast<size_t>(band)];
            s.label = row.label;
            s.unit = row.unit;
            s.group = std::string(group);
            s.shape = row.shape;
            s.flags = row.flags;
            s.texts = row.texts;
            s.exactText = row.exactText;
            if (const auto* intField = std::get_if<0>(&row.field))
                s.mirror = IntBandMirror{*intField, band};
            else
                s.mirror = DoubleBandMirror{std::get<1>(row.field), band};
            specs[static_cast<size_t>(s.index)] = std::move(s);
        }
    }
    return specs;
}

} // namespace

const std::vector<ParamSpec>& VelqarParamSpecs() {
    static const std::vector<ParamSpec> specs = BuildSpecs();
    return specs;
}

const std::vector<int>& VelqarParamDeclarationOrder() {
    static const std::vector<int> order = [] {
        std::vector<int> o = {kGuiScale,       kGuiWidth,          kGuiHeight,
                              kToggleTooltips, kOnlineUpdateCheck, kos_mode};
        for (int band = 0; band < kNumBands; ++band) {
            for (int offset : {kFilter_Active, kFilter_Solo, kFilter_ExtSC, kFilter_Type, kFilter_Source,
                               kFilter_Gain, kFilter_Freq, kFilter_Q, kFilter_Threshold, kFilter_Ratio,
                               kFilter_Attack, kFilter_Release, kFilter_MaxGR})
                o.push_back(BandParam(band, offset));
        }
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
        return o;
    }();
    return order;
}

const ParamSpec& FixedGuiScaleSpec() {
    static const ParamSpec spec = Enum(
        kUiParam_FixedGuiScale, "Fixed GUI Scale", 2, "",
        {"50%", "75%", "100%", "125%", "150%", "175%", "200%", "225%", "250%", "275%", "300%"}, NoMirror{});
    return spec;
}

void DeclareParam(iplug::IParam& param, const ParamSpec& spec, double defaultValue) {
    switch (spec.kind) {
    case ParamKind::Enum:
        param.InitEnum(spec.name, static_cast<int>(defaultValue), spec.texts, spec.flags, spec.group);
        break;
    case ParamKind::Int:
        param.InitInt(spec.name, static_cast<int>(defaultValue), static_cast<int>(spec.minValue),
                      static_cast<int>(spec.maxValue), spec.label, spec.flags, spec.group, spec.unit);
        break;
    case ParamKind::Double:
        param.InitDouble(spec.name, defaultValue, spec.minValue, spec.maxValue, spec.step, spec.label,
                         spec.flags, spec.group, spec.shape, spec.unit);
        if (spec.exactText) param.SetDisplayText(spec.exactText->first, spec.exactText->second);
        break;
    }
}

bool HasMirror(const ParamSpec& spec) {
    return !std::holds_alternative<NoMirror>(spec.mirror);
}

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
