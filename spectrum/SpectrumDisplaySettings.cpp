/*
 * Pushes the plug-in's stored display settings into the spectrum control by writing its Switches
 * and calling its setters, with a Redraw after most groups. Enumerated settings go through small
 * lookup tables. Speed and curve type fall back to defaults when out of range, while an unknown
 * resolution leaves the current one untouched. The editor-level function only locates the display
 * and hands over the settings and the host bypass state.
 */
#include "spectrum/SpectrumDisplaySettings.h"

#include "core/Velqar.h"
#include "core/VelqarSettings.h"

using iplug::igraphics::IColor;
using iplug::igraphics::IVSpectrumControlExt;

void ApplySpectrumSettingsToDisplay(const VelqarSettings& s, bool hostBypassed, IVSpectrumControlExt& d) {
    IVSpectrumControlExt::Switches& sw = d.Settings();

    d.SetChannelColor(0, IColor(255, 70, 70, 70));
    d.Redraw();
    d.SetChannelColor(1, IColor(255, 100, 127, 100));
    d.Redraw();
    d.SetChannelColor(2, IColor(255, 100, 100, 127));
    d.Redraw();

    // Only the value 1 counts as shown here, whereas the curve switches below accept any non-zero
    // value.
    const bool shown[4] = {s.preFilterSpectrum == 1, s.sidechainSpectrum == 1, s.postFilterSpectrum == 1,
                           s.deltaSpectrum == 1};
    // Channel selection is rerun after each channel flag changes.
    for (int c = 0; c < 3; ++c) {
        sw.showChannel[static_cast<size_t>(c)] = shown[c];
        d.SelectAnalyzerChannels();
        d.Redraw();
    }
    sw.showDelta = shown[3];
    d.SelectAnalyzerChannels();
    d.Redraw();

    sw.showFilterResponse = s.showFilterResponse == 1;
    d.Redraw();

    sw.showCurve = {s.showCurveAll != 0, s.showCurveLeft != 0, s.showCurveRight != 0, s.showCurveMid != 0,
                    s.showCurveSide != 0};
    sw.showPreFilterCurves = s.showPreFilterCurves == 1;
    d.Redraw();

    sw.showEqInfo = s.showEQInfo == 1;
    d.Redraw();

    d.SetAnalyzerSpeed(10.f);
    static constexpr float kSpeeds[6] = {10.f, 40.f, 80.f, 150.f, 250.f, 10000.f};
    const int speed = s.analyzerUpdateSpeed;
    // Speed index 3, for instance, gives 150; indices outside 0 ... 5 give 10.
    d.SetAnalyzerSpeed(speed >= 0 && speed < 6 ? kSpeeds[speed] : 10.f);

    sw.slope = static_cast<float>(s.slope.Get());
    d.Redraw();

    sw.showMax = s.showMax == 1;
    d.Redraw();

    // Curve types 3 to 7 share style 3 and differ only in bands per octave: type 5 gives 24 bands,
    // and an unknown type gives style 1 with 12 bands.
    static constexpr int kStyle[8] = {0, 1, 2, 3, 3, 3, 3, 3};
    static constexpr int kBands[8] = {12, 12, 12, 6, 12, 24, 36, 48};
    const int curveType = s.spectrumCurveType;
    const bool known = curveType >= 0 && curveType < 8;
    sw.curveStyle = known ? kStyle[curveType] : 1;
    sw.bandsPerOctave = known ? kBands[curveType] : 12;
    d.Redraw();

    sw.spectrogramModeInplace = s.spectrogramModeInplace;

    sw.showSpectrogram = s.showSpectrogram == 1;
    d.ApplySpectrogramTimes();
    d.SelectAnalyzerChannels();
    d.Redraw();

    sw.spectrogramColorSet = s.spectrogramColorSet;
    d.Redraw();
    sw.spectrogramInverted = s.spectrogramColorInverted != 0;
    d.Redraw();
    sw.grid = s.showAnalyzerGrid == 1;
    d.Redraw();
    sw.eqCheatSheet = s.eqCheatSheet;
    d.Redraw();

    d.BandLink().currentBand = s.currentFilterNr;

    static constexpr int kBins[4] = {4096, 8192, 16384, 32768};
    const int resolution = s.analyzerResolution;
    if (resolution >= 0 && resolution < 4) d.SetAnalyzerResolution(kBins[resolution]);

    sw.frozen = s.filterBypass == 1 || hostBypassed;
    d.Redraw();
}

bool ApplySpectrumSettingsToEditor(Velqar& plugin, iplug::igraphics::IGraphics* ui) {
    if (!ui || !plugin.ControlsBuilt() || ui->NControls() < 1) return false;
    // Null when the tagged control is missing or of another type, which also makes the function
    // return false.
    auto* display = dynamic_cast<IVSpectrumControlExt*>(ui->GetControlWithTag(kSpectrumDisplayTag));
    if (!display) return false;
    ApplySpectrumSettingsToDisplay(plugin.Settings(), plugin.GetBypassed(), *display);
    return true;
}
