// The meter read-outs: the main meters and every band strip's meters show the measurements the
// audio thread keeps, about 60 times a second (idle tick, user-interface thread). The measurements
// are relaxed atomics: each read sees an old or a new value, enough for a display.

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "editor/EditorControlIndices.h"
#include "editor/VelqarEditorControls.h"
#include "editor/VelqarMeterReadouts.h"
#include "platform/graphics/IControls.h"
#include "platform/graphics/IGraphics.h"
#include "spectrum/IVSpectrumControlExt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace iplug::igraphics;

namespace {

constexpr double kDbPerNeper = 8.685889638065037; // 20 / ln 10
constexpr double kFloorDb = -144.0;

// The main meters' conversion: minus infinity for 0; anything that is not a number (NaN, or a
// negative reading) counts as the floor.
double MeterDb(double x) {
    const double d = std::log(x) * kDbPerNeper;
    return std::isnan(d) ? kFloorDb : d;
}

// The band conversion: the floor at and below 6.309e-8 (and for NaN).
double BandDb(double x) {
    const double m = std::fabs(x);
    return m > 6.309e-8 ? std::log(m) * kDbPerNeper : kFloorDb;
}

// Level meter position: -60 dB and below 0, +12 dB and above 1.
double LevelPosition(double d) {
    return (std::min(std::max(d, -60.0), 12.0) + 60.0) / 72.0;
}

// Gain-reduction meter position: 0 dB 1, -60 dB and below 0.
double ReductionPosition(double d) {
    return (std::min(std::max(d, -60.0), 0.0) + 60.0) / 60.0;
}

double RoundToTenth(double d) {
    return std::floor(d * 10.0 + 0.5) / 10.0;
}

// The meter scale of "GR Meter Mode": "12dB", "6dB", "3dB".
double ReductionScale(int mode) {
    return mode == 2 ? 4.0 : mode == 1 ? 2.0 : 1.0;
}

// A meter is redrawn only when its reading moves; an unchanged reading leaves it as drawn.
void ShowValue(IControl* c, double value) {
    if (!c || c->GetValue() == value) return;
    c->SetValue(value);
    c->SetDirty(true);
}

// A read-out is redrawn only when its text changes.
void ShowText(IControl* c, const std::string& text, bool markDirty) {
    auto* t = dynamic_cast<ITextControl*>(c);
    if (!t || t->GetStr() == text) return;
    t->SetStr(text);
    if (markDirty) t->SetDirty(true);
}

// One decimal (at most a few characters: no allocation).
std::string Tenth(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1lf", v);
    return buffer;
}

} // namespace

namespace velqar::editor {

BandMeterView ComputeBandMeterView(const BandMeterInput& in, bool bypassed, int grMeterMode) {
    BandMeterView v;
    const double scale = ReductionScale(grMeterMode);
    v.levelDb = BandDb(in.detector);
    v.levelMeter = bypassed ? 0.0 : LevelPosition(v.levelDb);
    v.levelPeak = bypassed ? 0.0 : LevelPosition(BandDb(in.detectorHold));
    v.grDb = BandDb(in.reduction);
    v.grMeter = ReductionPosition((bypassed ? 0.0 : v.grDb) * scale);
    v.grHeldDb = BandDb(in.reductionHold);
    v.grPeak = ReductionPosition((bypassed ? 0.0 : v.grHeldDb) * scale);
    const double maximum = RoundToTenth(BandDb(in.detectorMax));
    v.levelText = !bypassed && maximum > kFloorDb ? Tenth(maximum) : "-inf";
    v.grText = Tenth(bypassed ? 0.0 : RoundToTenth(BandDb(in.gainPeak)));
    return v;
}

MainMeterView ComputeMainMeterView(double reading, double displayGain, double held, double clip) {
    MainMeterView v;
    v.bar = LevelPosition(MeterDb(reading * displayGain));
    const double heldDb = MeterDb(held);
    v.peakLine = LevelPosition(heldDb);
    const double shown = RoundToTenth(heldDb);
    v.text = shown > -99.9 ? Tenth(shown) : "-inf";
    v.led = clip;
    return v;
}

} // namespace velqar::editor

void Velqar::UpdateMeterReadouts() {
    if (!mControlsBuilt || !GetUI()) return;
    const EditorControlIndices& indices = ControlIndices();
    for (int b = 0; b < kNumBands; ++b) {
        const auto k = static_cast<std::size_t>(b);
        UpdateBandMeterReadouts(b, indices.bandLevelMeters[k], indices.bandLevelPeakLines[k],
                                indices.bandLevelReadouts[k], indices.bandGrMeters[k], indices.bandGrPeakLines[k],
                                indices.bandGrReadouts[k]);
    }
    const LevelMeter* meters[2] = {&mMeter1, &mMeter2};
    const PeakHold* clips[2] = {&mClipHold1, &mClipHold2};
    for (int m = 0; m < 2; ++m) {
        const LevelMeter& meter = *meters[m];
        const velqar::editor::MainMeterView v = velqar::editor::ComputeMainMeterView(
            meter.Reading(), meter.DisplayGain(), meter.HeldReading().HeldValue(), clips[m]->HeldValue());
        const auto control = [&](int which) {
            return velqar::editor::RecordedControl(*this, indices.MainMeter(m, which));
        };
        ShowValue(control(kMainMeter_Bar), v.bar);
        ShowValue(control(kMainMeter_PeakLine), v.peakLine);
        ShowText(control(kMainMeter_Readout), v.text, false);
        ShowValue(control(kMainMeter_PeakLed), v.led);
    }
    // The spectrum display shows some of the band readings (gauge, dynamic curves).
    if (IVSpectrumControlExt* display = SpectrumControl()) display->FollowBandReadings();
}

void Velqar::UpdateBandMeterReadouts(int band, int levelMeter, int levelPeak, int levelText, int grMeter,
                                     int grPeak, int grText) {
    if (band < 0 || band >= kNumBands) return;
    const auto b = static_cast<std::size_t>(band);
    const BandProcessor& p = mAudioBands[b];
    velqar::editor::BandMeterInput in;
    in.detector = p.DetectorLevel();
    in.detectorHold = p.DetectorHold().HeldValue();
    in.reduction = p.GainReductionMeter();
    in.reductionHold = p.GainReductionHold().HeldValue();
    in.detectorMax = p.DetectorMaximum();
    in.gainPeak = p.GainPeak();
    const velqar::editor::BandMeterView v = velqar::editor::ComputeBandMeterView(
        in, mSettings.filterBypass == 1 || GetBypassed(), mSettings.grMeterMode);
    mBandLevelDb[b] = v.levelDb;
    mBandDisplayPair[b][0] = v.grDb;
    mBandDisplayPair[b][1] = v.grHeldDb;
    const auto control = [&](int index) { return velqar::editor::RecordedControl(*this, index); };
    ShowValue(control(levelMeter), v.levelMeter);
    ShowValue(control(levelPeak), v.levelPeak);
    ShowValue(control(grMeter), v.grMeter);
    ShowValue(control(grPeak), v.grPeak);
    ShowText(control(levelText), v.levelText, true);
    ShowText(control(grText), v.grText, true);
}
