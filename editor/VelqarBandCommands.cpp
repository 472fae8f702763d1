// Band editing on the graph: the commands the spectrum display's gestures and band menu lead to. Each
// changes one band's parameters (informing the host and the editor's controls, not the handler), keeps
// the band's settings fields in step, records the change for undo and tells the handler what to bring
// up to date. User-interface thread, inside the parameter handler.

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "core/dsp/BandProcessor.h"
#include "core/dsp/EqResponse.h"
#include "platform/graphics/IGraphics.h"
#include "spectrum/IVSpectrumControlExt.h"

#include <algorithm>
#include <cmath>

using iplug::igraphics::IVSpectrumControlExt;

namespace {

// Spectrum display commands of the band menu.
enum SpectrumMenuCommand : int {
    // These values are compared with the display's pending menu command in RunSpectrumMenuCommand.
    // kMenuSlope, like any value not listed, falls into the default case and does nothing.
    kMenuToggle = 0,
    kMenuType = 1,
    kMenuChannel = 2,
    kMenuSlope = 3,
    kMenuReset = 4,
    kMenuInvertGain = 5,
    kMenuInvertAll = 6,
    kMenuMoveOut = 7,
    kMenuSolo = 8,
    kMenuMode = 9,
};

// The listen filter stays below this frequency and level, and below 0.49 of the processing rate (above
// half the rate its design is unstable).
constexpr double kListenMaxFrequency = 22000.0;
// Worked example: at 44100 Hz with an oversampling factor of 1, 0.49 × 44100 = 21609 Hz, which is
// below 22000, so the rate is the limit. At 48000 Hz, 0.49 × 48000 = 23520 Hz, so the 22 kHz limit
// applies instead.
constexpr double kListenMaxRateFraction = 0.49;
// Caps the pointer level taken by StartListenAtPointer. A pointer at 36 dB listens at 30 dB.
constexpr double kListenMaxLevelDb = 30.0;

// Rounds half upward at the given number of decimals. For 3.14159 with 3 decimals: floor(3141.59 +
// 0.5) / 1000 = 3.142. For -1.25 with 1 decimal: floor(-12.5 + 0.5) / 10 = -1.2, so negative
// halves move toward zero.
double RoundTo(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::floor(v * scale + 0.5) / scale;
}

// Index into the per-band settings arrays. Every caller first gets the band from GestureBand or
// from a loop over 0..kNumBands-1, so the value is never negative here.
std::size_t Slot(int band) {
    return static_cast<std::size_t>(band);
}

} // namespace

// Returns null when there is no editor, or when the control tagged as the spectrum is not an
// IVSpectrumControlExt. Every command below stops on null, either directly or through GestureBand.
IVSpectrumControlExt* Velqar::SpectrumControl() const {
    iplug::igraphics::IGraphics* g = GetUI();
    if (g == nullptr) return nullptr;
    return dynamic_cast<IVSpectrumControlExt*>(g->GetControlWithTag(kCtrlTag_Spectrum));
}

// The commands act on the band under the pointer, not on the selected band. A missing display or
// an out-of-range index gives -1, and every command returns early on -1.
int Velqar::GestureBand() const {
    const IVSpectrumControlExt* display = SpectrumControl();
    if (display == nullptr) return -1;
    const int b = display->Gesture().bandUnderPointer;
    return b >= 0 && b < kNumBands ? b : -1;
}

// Commands read the value back through this after setting it. That way the settings fields receive
// the value the parameter actually holds after its own limits are applied, not the requested one.
// A missing parameter reads as 0.0.
double Velqar::BandParamValue(int band, int offset) const {
    const iplug::IParam* p = const_cast<Velqar*>(this)->ParamAt(BandParam(band, offset));
    return p != nullptr ? p->Value() : 0.0;
}

// A band that is Off only has its display redrawn. An active band is also marked for redesign. The
// changed band is always named in work.band.
void Velqar::MarkBandChanged(int band, ParamChangeWork& work) const {
    if (mSettings.bandActive[Slot(band)] != 0) work.redesign = true;
    work.display = true;
    work.band = band;
}

// --- the commands ----------------------------------------------------------------------------------

void Velqar::CycleBandActive(ParamChangeWork& work) {
    // Unlike MarkBandChanged, this asks for a redesign even when the band ends up Off, and it
    // leaves work.band as it was. For example, Dynamic (2) becomes (2 + 1) % 3 = 0.
    const int b = GestureBand();
    if (b < 0) return;
    const int index = BandParam(b, kFilter_Active);
    const int active = static_cast<int>(BandParamValue(b, kFilter_Active));
    // Off -> Static -> Dynamic -> Off; any other value stays.
    const int next = active >= 0 && active <= 2 ? (active + 1) % 3 : active;
    SetIntParamFromUI(index, next);
    RecordChange(index, -1);
    mSettings.bandActive[Slot(b)] = static_cast<int>(BandParamValue(b, kFilter_Active));
    // This runs after bandActive is updated, because SyncCurveSwitchesNow decides which curve
    // switches to show from bandActive and bandChannelMode.
    SyncCurveSwitches(b);
    work.redesign = true;
    work.display = true;
}

void Velqar::SetBandActive(int value, ParamChangeWork& work) {
    const int b = GestureBand();
    if (b < 0) return;
    const int index = BandParam(b, kFilter_Active);
    // The value comes from the band menu through RunSpectrumMenuCommand. The parameter may limit
    // it, which is why the settings field is read back afterwards.
    SetIntParamFromUI(index, value);
    RecordChange(index, -1);
    mSettings.bandActive[Slot(b)] = static_cast<int>(BandParamValue(b, kFilter_Active));
    SyncCurveSwitches(b);
    MarkBandChanged(b, work);
}

void Velqar::SetBandType(int value, ParamChangeWork& work) {
    const int b = GestureBand();
    if (b < 0) return;
    const int index = BandParam(b, kFilter_Type);
    SetIntParamFromUI(index, value);
    RecordChange(index, -1);
    // No curve switch sync is needed here, because the band type is not one of the settings the
    // curve switches are computed from.
    mSettings.bandType[Slot(b)] = static_cast<int>(BandParamValue(b, kFilter_Type));
    MarkBandChanged(b, work);
}

void Velqar::SetBandChannel(int value, ParamChangeWork& work) {
    const int b = GestureBand();
    if (b < 0) return;
    const int index = BandParam(b, kFilter_Source);
    SetIntParamFromUI(index, value);
    RecordChange(index, -1);
    // The channel mode picks which of the five curve switches the band turns on, so the switches
    // are synced next.
    mSettings.bandChannelMode[Slot(b)] = static_cast<int>(BandParamValue(b, kFilter_Source));
    SyncCurveSwitches(b);
    MarkBandChanged(b, work);
}

void Velqar::StepBandChannel(ParamChangeWork& work) {
    const IVSpectrumControlExt* display = SpectrumControl();
    const int b = GestureBand();
    if (b < 0) return;
    const int index = BandParam(b, kFilter_Source);
    const iplug::IParam* param = ParamAt(index);
    // Only the sign of the wheel value counts, and the fraction is dropped. A value of -3 steps
    // down one channel, and 0.5 truncates to 0 and steps nothing. At the parameter's minimum or
    // maximum the channel stays where it is.
    const int w = static_cast<int>(display->Gesture().wheelValue);
    int channel = param->Int();
    if (w < 0) channel = std::max(channel - 1, static_cast<int>(param->GetMin()));
    if (w > 0) channel = std::min(channel + 1, static_cast<int>(param->GetMax()));
    // Set and recorded even when it stays where it was.
    SetIntParamFromUI(index, channel);
    RecordChange(index, -1);
    mSettings.bandChannelMode[Slot(b)] = static_cast<int>(BandParamValue(b, kFilter_Source));
    SyncCurveSwitches(b);
    MarkBandChanged(b, work);
}

// display is only used after GestureBand has found a band, and GestureBand returns -1 whenever the
// display is missing.
void Velqar::StepBandQ(bool fine, ParamChangeWork& work) {
    const IVSpectrumControlExt* display = SpectrumControl();
    const int b = GestureBand();
    if (b < 0) return;
    // Only shelves and peaks have a Q to step.
    if (mSettings.bandType[Slot(b)] > BandProcessor::kHighShelf) return;
    const int index = BandParam(b, kFilter_Q);
    // A positive wheel value lowers Q. For example, Q 0.707 with a wheel value of 1 becomes 0.697
    // in fine mode and 0.607 in coarse mode.
    const double q = BandParamValue(b, kFilter_Q) - display->Gesture().wheelValue * (fine ? 0.01 : 0.1);
    SetParamFromUI(index, q, false);
    RecordChange(index, -1);
    mSettings.bandQ[Slot(b)] = RoundTo(BandParamValue(b, kFilter_Q), 3);
    MarkBandChanged(b, work);
}

int Velqar::DragBandFreq(bool fine, ParamChangeWork& work) {
    const IVSpectrumControlExt* display = SpectrumControl();
    const int b = GestureBand();
    if (b < 0) return -1;
    const int index = BandParam(b, kFilter_Freq);
    const double delta = display->Gesture().frequencyDelta * (fine ? 0.1 : 1.0);
    // A step straight up or down leaves the frequency exactly where it is (the way through the
    // logarithm and back may not), so that the host hears no change of it.
    const double freq = BandParamValue(b, kFilter_Freq);
    DragParamFromUI(index, delta == 0.0 ? freq : std::pow(10.0, std::log10(freq) + delta));
    mSettings.bandFreq[Slot(b)] = RoundTo(BandParamValue(b, kFilter_Freq), 3);
    MarkBandChanged(b, work);
    return index;
}

int Velqar::DragBandGain(bool fine, ParamChangeWork& work) {
    const IVSpectrumControlExt* display = SpectrumControl();
    const int b = GestureBand();
    // Cut types above kHighShelf have no gain to drag. They get -1, and the caller's RecordChange
    // then records the frequency alone.
    if (b < 0 || mSettings.bandType[Slot(b)] > BandProcessor::kHighShelf) return -1;
    const int index = BandParam(b, kFilter_Gain);
    const double delta = display->Gesture().magnitudeDelta * (fine ? 0.1 : 1.0);
    DragParamFromUI(index, BandParamValue(b, kFilter_Gain) - delta);
    mSettings.bandGain[Slot(b)] = RoundTo(BandParamValue(b, kFilter_Gain), 2);
    MarkBandChanged(b, work);
    return index;
}

void Velqar::DragBandThreshold(bool fine, ParamChangeWork& work) {
    const IVSpectrumControlExt* display = SpectrumControl();
    const int b = GestureBand();
    if (b < 0) return;
    const int index = BandParam(b, kFilter_Threshold);
    const double delta = display->Gesture().magnitudeDelta * (fine ? 0.1 : 1.0);
    DragParamFromUI(index, BandParamValue(b, kFilter_Threshold) - delta);
    // Threshold and range drags record their own change, because no other parameter shares their
    // undo entry. The threshold is stored without rounding.
    RecordChange(index, -1);
    mSettings.bandThreshold[Slot(b)] = BandParamValue(b, kFilter_Threshold);
    MarkBandChanged(b, work);
}

void Velqar::DragBandRange(bool fine, ParamChangeWork& work) {
    const IVSpectrumControlExt* display = SpectrumControl();
    const int b = GestureBand();
    if (b < 0) return;
    const int index = BandParam(b, kFilter_MaxGR);
    const double delta = display->Gesture().magnitudeDelta * (fine ? 0.1 : 1.0);
    DragParamFromUI(index, BandParamValue(b, kFilter_MaxGR) - delta);
    RecordChange(index, -1);
    mSettings.bandRange[Slot(b)] = RoundTo(BandParamValue(b, kFilter_MaxGR), 1);
    MarkBandChanged(b, work);
}

// Each wheel notch is one complete edit through SetParamFromUI rather than a drag gesture. A
// redesign is requested even for a band that is Off, and the range is stored unrounded.
void Velqar::StepBandRange(bool fine, ParamChangeWork& work) {
    const IVSpectrumControlExt* display = SpectrumControl();
    const int b = GestureBand();
    if (b < 0) return;
    const int index = BandParam(b, kFilter_MaxGR);
    const double delta = display->Gesture().wheelValue * (fine ? 0.1 : 1.0);
    SetParamFromUI(index, BandParamValue(b, kFilter_MaxGR) - delta, false);
    RecordChange(index, -1);
    mSettings.bandRange[Slot(b)] = BandParamValue(b, kFilter_MaxGR);
    work.redesign = true;
    work.display = true;
    work.band = b;
}

void Velqar::InvertBandGain(ParamChangeWork& work) {
    const int b = GestureBand();
    if (b < 0) return;
    const int index = BandParam(b, kFilter_Gain);
    // Applies to any band type, including cuts, whose gain the drag commands leave alone.
    SetParamFromUI(index, -BandParamValue(b, kFilter_Gain), false);
    RecordChange(index, -1);
    mSettings.bandGain[Slot(b)] = RoundTo(BandParamValue(b, kFilter_Gain), 2);
    MarkBandChanged(b, work);
}

// The display is only checked for presence here. Every band is inverted whatever lies under the
// pointer, and work.band is left unchanged.
void Velqar::InvertAllGains(ParamChangeWork& work) {
    if (SpectrumControl() == nullptr) return;
    for (int b = 0; b < kNumBands; ++b) {
        const int index = BandParam(b, kFilter_Gain);
        const double gain = BandParamValue(b, kFilter_Gain);
        // A gain of 0 is not set again, so the host hears no edit for it.
        if (gain != 0.0) SetParamFromUI(index, -gain, false);
        // Recorded also when the gain was 0 and stayed.
        RecordChange(index, -1);
        mSettings.bandGain[Slot(b)] = RoundTo(BandParamValue(b, kFilter_Gain), 2);
    }
    work.redesign = true;
    work.display = true;
}

void Velqar::MoveBandOut(ParamChangeWork& work) {
    const int b = GestureBand();
    if (b < 0) return;
    // The parameter limits the frequency to its maximum.
    const int freqIndex = BandParam(b, kFilter_Freq);
    // Because Active is set to 0 afterwards, MarkBandChanged finds the band Off and asks only for
    // a redraw.
    SetParamFromUI(freqIndex, 48000.0, false);
    RecordChange(freqIndex, -1);
    mSettings.bandFreq[Slot(b)] = RoundTo(BandParamValue(b, kFilter_Freq), 3);
    const int activeIndex = BandParam(b, kFilter_Active);
    SetParamFromUI(activeIndex, 0.0, false);
    RecordChange(activeIndex, -1);
    mSettings.bandActive[Slot(b)] = static_cast<int>(BandParamValue(b, kFilter_Active));
    SyncCurveSwitches(b);
    MarkBandChanged(b, work);
}

void Velqar::ResetBand(ParamChangeWork& work) {
    const int b = GestureBand();
    if (b < 0) return;
    // Sets one parameter to its default and returns the value it then holds. Active and Solo are
    // not in the list below, so they keep their values.
    auto reset = [this, b](int offset) {
        const int index = BandParam(b, offset);
        if (const iplug::IParam* p = ParamAt(index)) SetParamFromUI(index, p->GetDefault(), false);
        return BandParamValue(b, offset);
    };
    const std::size_t s = Slot(b);
    mSettings.bandType[s] = static_cast<int>(reset(kFilter_Type));
    mSettings.bandChannelMode[s] = static_cast<int>(reset(kFilter_Source));
    mSettings.bandFreq[s] = RoundTo(reset(kFilter_Freq), 3);
    mSettings.bandGain[s] = RoundTo(reset(kFilter_Gain), 2);
    mSettings.bandQ[s] = RoundTo(reset(kFilter_Q), 3);
    mSettings.bandThreshold[s] = reset(kFilter_Threshold);
    mSettings.bandRatio[s] = reset(kFilter_Ratio);
    mSettings.bandAttack[s] = reset(kFilter_Attack);
    mSettings.bandRelease[s] = reset(kFilter_Release);
    mSettings.bandRange[s] = reset(kFilter_MaxGR);
    SyncCurveSwitches(b);
    MarkBandChanged(b, work);
}

void Velqar::ToggleBandSolo() {
    const int b = GestureBand();
    if (b < 0) return;
    const int index = BandParam(b, kFilter_Solo);
    // Any non-zero solo value becomes 0, and 0 becomes 1.
    SetIntParamFromUI(index, BandParamValue(b, kFilter_Solo) == 0.0 ? 1 : 0);
    mSettings.bandSolo[Slot(b)] = static_cast<int>(BandParamValue(b, kFilter_Solo));
}

void Velqar::RunSpectrumMenuCommand(ParamChangeWork& work) {
    const IVSpectrumControlExt* display = SpectrumControl();
    if (display == nullptr) return;
    // The menu value is read once before dispatch. Only the type, channel and mode commands use
    // it.
    const int value = display->PendingMenuValue();
    switch (display->PendingMenuCommand()) {
    case kMenuToggle:
        CycleBandActive(work);
        break;
    case kMenuType:
        SetBandType(value, work);
        break;
    case kMenuChannel:
        SetBandChannel(value, work);
        break;
    case kMenuReset:
        ResetBand(work);
        break;
    case kMenuInvertGain:
        InvertBandGain(work);
        break;
    case kMenuInvertAll:
        InvertAllGains(work);
        break;
    case kMenuMoveOut:
        // The band is reset to its defaults first, then moved to the top frequency and switched
        // off.
        ResetBand(work);
        MoveBandOut(work);
        break;
    case kMenuSolo:
        // Set without the handler: the other bands' solos stay, and nothing is recorded.
        ToggleBandSolo();
        break;
    case kMenuMode:
        SetBandActive(value, work);
        break;
    case kMenuSlope:
    default:
        break;
    }
}

void Velqar::SyncCurveSwitchesNow(int band) {
    IVSpectrumControlExt* display = mControlsBuilt ? SpectrumControl() : nullptr;
    if (display == nullptr) return;
    VelqarSettings& s = mSettings;
    const bool onlySelected = s.showOnlySelectedCurve != 0;
    // While only the selected curve is shown, choosing a band that is Off leaves every switch as
    // it was. A band of -1, on the other hand, goes on and clears all five switches.
    if (onlySelected && band >= 0 && band < kNumBands && s.bandActive[Slot(band)] == 0) return;

    std::array<int, 5> show{};
    if (onlySelected) {
        if (band >= 0 && band < kNumBands)
            show[static_cast<std::size_t>(s.bandChannelMode[Slot(band)] % 5)] = 1;
    } else {
        bool any = false;
        // Otherwise the switches shown are the union of all active bands' channel modes, and All
        // is shown when no band is active. For example, active bands on modes 1 and 3 turn on Left
        // and Mid.
        for (int b = 0; b < kNumBands; ++b) {
            if (s.bandActive[Slot(b)] == 0) continue;
            show[static_cast<std::size_t>(s.bandChannelMode[Slot(b)] % 5)] = 1;
            any = true;
        }
        if (!any) show[0] = 1;
    }
    static constexpr int kCurveParams[5] = {kShowCurveAll, kShowCurveLeft, kShowCurveRight, kShowCurveMid,
                                            kShowCurveSide};
    SharedValue<int>* mirrors[5] = {&s.showCurveAll, &s.showCurveLeft, &s.showCurveRight, &s.showCurveMid,
                                    &s.showCurveSide};
    // Each switch is written in three places, so all three stay in step: the settings field, the
    // parameter, and the display's own settings.
    for (std::size_t i = 0; i < 5; ++i) {
        *mirrors[i] = show[i];
        SetIntParamFromUI(kCurveParams[i], show[i]);
        display->Settings().showCurve[i] = show[i] != 0;
    }
}

bool Velqar::StartListenAtPointer() {
    IVSpectrumControlExt* display = mControlsBuilt ? SpectrumControl() : nullptr;
    if (display == nullptr) return false;
    mListening = true;
    display->Gesture().listening = 1;
    // For example, at 44100 Hz with a factor of 2 the processing rate is 88200 Hz. 0.49 × 88200 =
    // 43218 Hz, so the 22000 Hz limit is the smaller and applies.
    const double processingRate = OversamplingFactor(mSettings.osMode) * static_cast<double>(mSampleRate);
    const double maxFrequency = std::min(kListenMaxFrequency, kListenMaxRateFraction * processingRate);
    // The pointer's level and frequency are only capped from above here, never from below.
    mListenLevelDb = std::min(static_cast<double>(display->Gesture().pointerLevel), kListenMaxLevelDb);
    mListenFrequency = std::min(static_cast<double>(display->Gesture().pointerFrequency), maxFrequency);
    return true;
}
