/*
 * Declares the parameter mirror that processing reads in place of the parameter objects. The reset
 * code derives the oversampling factor from osMode, sets both main meters from mainMeterMode and
 * sets up the loudness matcher from varnelLiteMode. The display response copies each band's
 * active, type, channel and solo fields.
 */
#pragma once

#include "core/VelqarParams.h"
#include "core/dsp/SharedValue.h"

#include <array>

/// The parameter mirror: one field per mirrored parameter, holding its plain value (int for
/// enumerated and integer parameters, double for real ones). The parameter handler writes them;
/// the audio and user-interface threads read them, never the parameter objects.
/// "HiRes Analyzer" and "Reset Spectrum" have no field.
struct VelqarSettings {
    // Each per-band field is an array of kNumBands shared values. InitProcessing passes threshold,
    // ratio, attack, release, range, type, freq, Q and gain at index k to display band k, in that
    // order.
    template <typename T> using PerBand = std::array<SharedValue<T>, kNumBands>;

    // Global
    SharedValue<double> guiScale{1.0};
    // Only guiScale, guiWidth, guiHeight, toggleTooltips and onlineUpdateCheck have initial values
    // here (1.0, 100, 100, 1, 1); every other field starts at SharedValue's own default.
    SharedValue<int> guiWidth{100};
    SharedValue<int> guiHeight{100};
    SharedValue<int> toggleTooltips{1};
    // ComputeLatency maps this mode's oversampling factor to one of three latency slots: a factor
    // of 4 or more to slot 2, a factor of at least 2 to slot 1, and anything else to slot 0.
    // InitProcessing reserves delay storage for the longest of these, so switching slots only
    // changes delay lengths.
    SharedValue<int> osMode;
    SharedValue<int> filterBypass;
    SharedValue<int> hold;
    // When the meters' storage does not fit a new mode, ApplyMainMeterMode switches it under
    // exclusive engine access off the audio thread; otherwise the switch is queued as engine work.
    SharedValue<int> mainMeterMode;
    SharedValue<int> mainMeterChannelMode;
    SharedValue<int> varnelLiteMode;
    SharedValue<double> outputGain;
    SharedValue<double> mix;
    SharedValue<int> monitorDelta;

    // Per band, band 1 first
    PerBand<int> bandActive;
    PerBand<int> bandType;
    PerBand<int> bandChannelMode;
    PerBand<double> bandFreq;
    PerBand<double> bandQ;
    PerBand<double> bandGain;
    PerBand<double> bandThreshold;
    PerBand<double> bandRatio;
    PerBand<double> bandAttack;
    PerBand<double> bandRelease;
    PerBand<double> bandRange;
    PerBand<int> bandSolo;
    PerBand<int> bandExtSC;

    // Analyser, display and meters
    SharedValue<double> fScale;
    SharedValue<double> fOffset;
    SharedValue<double> gScale;
    SharedValue<double> dbOffset;
    SharedValue<double> slope;
    SharedValue<int> linkEQ;
    SharedValue<double> eqScale;
    SharedValue<double> analyzerSpeed;
    SharedValue<int> analyzerMode;
    SharedValue<int> preFilterSpectrum;
    SharedValue<int> sidechainSpectrum;
    SharedValue<int> postFilterSpectrum;
    SharedValue<int> deltaSpectrum;
    SharedValue<int> showAnalyzerGrid;
    SharedValue<int> showPreFilterCurves;
    SharedValue<int> showMusicalNote;
    SharedValue<int> eqCheatSheet;
    SharedValue<int> largeScope;
    SharedValue<int> showCurveAll;
    SharedValue<int> showCurveLeft;
    SharedValue<int> showCurveRight;
    SharedValue<int> showCurveMid;
    SharedValue<int> showCurveSide;
    SharedValue<int> spectrumCurveType;
    SharedValue<int> showOnlySelectedCurve;
    SharedValue<int> showMax;
    SharedValue<int> frequencyTracking;
    SharedValue<int> spectrogramModeInplace;
    SharedValue<int> predictivePostSpectrum;
    SharedValue<int> deltaPostRefSpectrum;
    SharedValue<int> showEQInfo;
    SharedValue<int> showSpectrogram;
    SharedValue<int> spectrogramColorSet;
    SharedValue<int> spectrogramColorInverted;
    SharedValue<int> spectrogramOrientation;
    SharedValue<int> spectrogramFrequencyScale;
    SharedValue<int> spectrogramLegend;
    SharedValue<int> grMeterMode;
    SharedValue<int> onlineUpdateCheck{1};
    SharedValue<double> varnelLiteGain;
    SharedValue<double> gOffset;
    SharedValue<int> analyzerUpdateSpeed;
    SharedValue<int> showFilterResponse;
    SharedValue<int> currentFilterNr;
    SharedValue<int> analyzerResolution;
};
