#pragma once

// Parameter indices of Velqar. The display names (VelqarParamTable.cpp) are part of the state
// and preset file formats.

enum EParams : int {
    kGuiScale = 0,
    kGuiWidth = 1,
    kGuiHeight = 2,
    kToggleTooltips = 3,
    kos_mode = 4,
    kFilterBypass = 5,
    kHold = 6,
    kMainMeterMode = 7,
    kMainMeterChannelMode = 8,
    kVarnelLiteMode = 9,
    kOutputGain = 10,
    kMix = 11,
    kMonitorDelta = 12,
    kFirstBandParam = 13,
    kFScale = 117,
    kFOffset = 118,
    kGScale = 119,
    kDBOffset = 120,
    kSlope = 121,
    kLinkEQ = 122,
    kEQScale = 123,
    kAnalyzerSpeed = 124,
    kAnalyzerMode = 125,
    kPreFilterSpectrum = 126,
    kSidechainSpectrum = 127,
    kPostFilterSpectrum = 128,
    kDeltaSpectrum = 129,
    kShowAnalyzerGrid = 130,
    kShowPreFilterCurves = 131,
    kShowMusicalNote = 132,
    kEQCheatSheet = 133,
    kLargeScope = 134,
    kShowCurveAll = 135,
    kShowCurveLeft = 136,
    kShowCurveRight = 137,
    kShowCurveMid = 138,
    kShowCurveSide = 139,
    kSpectrumCurveType = 140,
    kShowOnlySelectedCurve = 141,
    kShowMax = 142,
    kHiResAnalyzer = 143,
    kFrequencyTracking = 144,
    kSpectrogramModeInplace = 145,
    kPredictivePostSpectrum = 146,
    kDeltaPostRefSpectrum = 147,
    kResetSpectrum = 148,
    kShowEQInfo = 149,
    kShowSpectrogram = 150,
    kSpectrogramColorSet = 151,
    kSpectrogramColorInverted = 152,
    kSpectrogramOrientation = 153,
    kSpectrogramFrequencyScale = 154,
    kSpectrogramLegend = 155,
    kGRMeterMode = 156,
    kOnlineUpdateCheck = 157,
    kVarnelLiteGain = 158,
    kGOffset = 159,
    kAnalyzerUpdateSpeed = 160,
    kShowFilterResponse = 161,
    kCurrentFilterNr = 162,
    kAnalyzerResolution = 163,
    kNumParams = 164,
};

/// Offsets of a band's parameters: band b's parameter k has index 13 + 13·b + k.
enum EFilterParam : int {
    kFilter_Active = 0,
    kFilter_Type = 1,
    kFilter_Source = 2,
    kFilter_Freq = 3,
    kFilter_Q = 4,
    kFilter_Gain = 5,
    kFilter_Threshold = 6,
    kFilter_Ratio = 7,
    kFilter_Attack = 8,
    kFilter_Release = 9,
    kFilter_MaxGR = 10,
    kFilter_Solo = 11,
    kFilter_ExtSC = 12,
};

inline constexpr int FILTER_PARAM = 13;
inline constexpr int kNumBands = 8;

/// The editor-only parameter "Fixed GUI Scale"; hosts never see it.
inline constexpr int kUiParam_FixedGuiScale = 208;

/// Index of band b's (0..7) parameter with offset k.
constexpr int BandParam(int band, int offset) {
    return kFirstBandParam + FILTER_PARAM * band + offset;
}

/// k + 13·b: band b's parameter when k is the index of band 1's parameter (13..25).
constexpr int BandParamIndex(int k, int b) {
    return k + FILTER_PARAM * b;
}

static_assert(BandParam(kNumBands - 1, kFilter_ExtSC) == kFScale - 1);
