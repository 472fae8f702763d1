// The parameter change handler: entry filter by source, the step of each host parameter, the
// editor messages (through the editor link), and the end steps that rebuild the bands and report
// the latency.

#include "core/Velqar.h"
#include "core/VelqarParamTable.h"
#include "core/dsp/EqResponse.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Parameters whose editor changes are never recorded for undo: every band's Solo and "Large Scope".
constexpr std::array<int, 9> kUndoExcludedParams = {
    BandParam(0, kFilter_Solo), BandParam(1, kFilter_Solo), BandParam(2, kFilter_Solo),
    BandParam(3, kFilter_Solo), BandParam(4, kFilter_Solo), BandParam(5, kFilter_Solo),
    BandParam(6, kFilter_Solo), BandParam(7, kFilter_Solo), kLargeScope};

bool IsUndoExcluded(int index) {
    return std::find(kUndoExcludedParams.begin(), kUndoExcludedParams.end(), index) !=
           kUndoExcludedParams.end();
}

const ParamSpec& SpecOf(int index) {
    return VelqarParamSpecs()[static_cast<std::size_t>(index)];
}

// Whether the parameter's value differs from its mirror field (ints compared after truncation).
bool MirrorDiffers(const VelqarSettings& settings, int index, double value) {
    const ParamSpec& spec = SpecOf(index);
    const double field = ReadMirror(settings, spec);
    if (spec.kind == ParamKind::Double) return value != field;
    return static_cast<int>(value) != static_cast<int>(field);
}

} // namespace

// --- editor link --------------------------------------------------------------------------------

void Velqar::SetEditorLink(std::shared_ptr<IVelqarEditorLink> link) {
    std::lock_guard<std::mutex> guard(mEditorLinkLock);
    if (mEditorLink) mReplacedEditorLinks.push_back(mEditorLink);
    mEditorLinkNow.store(link.get(), std::memory_order_release);
    mEditorLink = std::move(link);
}

std::shared_ptr<IVelqarEditorLink> Velqar::EditorLink() const {
    std::lock_guard<std::mutex> guard(mEditorLinkLock);
    return mEditorLink;
}

void Velqar::RefreshControlStates() {
    if (auto link = CurrentEditorLink()) link->RefreshControlStates();
}

void Velqar::ApplySpectrumSettings() {
    if (auto link = CurrentEditorLink()) link->ApplySpectrumSettings();
}

void Velqar::SyncCurveSwitches(int band) {
    if (auto link = CurrentEditorLink()) link->SyncCurveSwitches(band);
}

// --- setters ------------------------------------------------------------------------------------

void Velqar::SetParamFromUI(int index, double value, bool normalized) {
    iplug::IParam* param = ParamAt(index);
    if (!param) return;
    if (normalized ? param->GetNormalized() == value : param->Value() == value) {
        // Nothing changes, and a record that names the parameter (the other half of a pair, a band
        // that is on already) takes the value in place as the one before the change.
        param->ForgetPrevious();
        return;
    }
    if (normalized)
        SetParameterValueFromUIWithoutHandler(index, value);
    else
        SetPlainValueFromUIWithoutHandler(index, value);
    if (auto link = CurrentEditorLink()) link->PushParamValue(index, value, normalized);
}

void Velqar::SetIntParamFromUI(int index, int value) {
    iplug::IParam* param = ParamAt(index);
    if (!param) return;
    if (static_cast<int>(param->Value()) == value) {
        param->ForgetPrevious(); // as above
        return;
    }
    SetPlainValueFromUIWithoutHandler(index, static_cast<double>(value));
    if (auto link = CurrentEditorLink()) link->PushParamValue(index, param->GetNormalized(), true);
}

void Velqar::DragParamFromUI(int index, double value) {
    const iplug::IParam* param = ParamAt(index);
    if (param == nullptr) return;
    // A step that leaves the value alone opens nothing; the parameter is not (yet) part of the drag.
    if (param->Value() != value &&
        std::find(mDragGestures.begin(), mDragGestures.end(), index) == mDragGestures.end()) {
        mDragGestures.push_back(index);
        BeginInformHostOfParamChange(index);
    }
    SetParamFromUI(index, value, false);
}

void Velqar::ReleaseDragGestures() {
    // Taken first: the host may call back into the plug-in from an end.
    const std::vector<int> held = std::exchange(mDragGestures, {});
    for (int index : held) EndInformHostOfParamChange(index);
}

int Velqar::AutoActivateBand(int index, SharedValue<int>& activeField, int activeParamIdx, int mode) {
    const auto link = CurrentEditorLink();
    if (link && activeField <= 0 && link->ClaimsBandActivation(index, activeParamIdx, mode)) {
        activeField = mode;
        SetIntParamFromUI(activeParamIdx, mode);
        RecordChange(activeParamIdx, -1);
        // The rest of the gesture still merges into the entry of the change that switched it on.
        NoteBandActivation(activeParamIdx, index);
    }
    return activeField;
}

// --- the handler ----------------------------------------------------------------------------------

int Velqar::ParamChangeGrid(int paramIdx) const {
    // A redesign costs far more than the band step of a few samples. Moving a point by less than
    // the grid is not heard: the band gain glides through its smoother, and a frequency, Q or
    // dynamics setting that arrives up to 31 samples early changes the filter at a control rate of
    // 1.5 kHz (48 kHz). Gains, mix and the bypass switches do not redesign and keep their offsets.
    if (paramIdx == kos_mode) return kRedesignChangeGrid;
    if (paramIdx >= kFirstBandParam && paramIdx < kFScale) {
        const int offset = (paramIdx - kFirstBandParam) % FILTER_PARAM;
        return offset == kFilter_Solo ? 0 : kRedesignChangeGrid;
    }
    return 0;
}

void Velqar::OnParamChange(int paramIdx, iplug::ParamChangeSource source, int sampleOffset) {
    switch (source) {
    case iplug::kReset:
    case iplug::kPresetRecall:
        break;
    case iplug::kUI:
        if (paramIdx >= 0 && paramIdx < kNumParams && !IsUndoExcluded(paramIdx)) RecordChange(paramIdx, -1);
        break;
    case iplug::kHost: {
        const iplug::IParam* param = ParamAt(paramIdx);
        if (param && !param->GetCanAutomate()) return;
        break;
    }
    default:
        return;
    }

    // A meter mode that waited for its storage gets it at the first change off the audio thread.
    PreparePendingMeterMode();
    ParamChangeWork work;
    if (paramIdx >= 0 && paramIdx < kNumParams) {
        HandleParamChange(paramIdx, source == iplug::kHost || source == iplug::kUI, work);
    } else if (paramIdx >= kFirstEditorMessage && paramIdx <= kLastEditorMessage) {
        if (auto link = CurrentEditorLink()) link->HandleEditorMessage(paramIdx, work);
    }
    FinishParamChange(work);
}

void Velqar::HandleBandParamChange(int index, bool liveEdit, ParamChangeWork& work) {
    const int band = (index - kFirstBandParam) / FILTER_PARAM;
    const int offset = (index - kFirstBandParam) % FILTER_PARAM;
    const auto b = static_cast<std::size_t>(band);
    const double value = GetParam(index)->Value();
    if (!MirrorDiffers(mSettings, index, value)) return;
    WriteMirror(mSettings, SpecOf(index), value);

    const int activeParam = BandParam(band, kFilter_Active);
    switch (offset) {
    case kFilter_Active:
    case kFilter_ExtSC:
        break;
    case kFilter_Type:
        ResetAudioBandStates();
        RefreshControlStates();
        break;
    case kFilter_Source:
        ResetAudioBandStates();
        break;
    case kFilter_Freq:
    case kFilter_Q:
    case kFilter_Gain:
        mSettings.bandActive[b] = AutoActivateBand(index, mSettings.bandActive[b], activeParam, 1);
        break;
    case kFilter_Threshold:
    case kFilter_Ratio:
    case kFilter_Attack:
    case kFilter_Release:
    case kFilter_MaxGR:
        mSettings.bandActive[b] = AutoActivateBand(index, mSettings.bandActive[b], activeParam, 2);
        break;
    case kFilter_Solo:
        // Exclusive solo, for live edits only: a restored state or preset keeps the solos it holds.
        if (liveEdit && static_cast<int>(value) == 1) {
            // The other bands' solos go off without the handler and without undo.
            for (int j = 0; j < kNumBands; ++j) {
                if (j == band) continue;
                const int soloParam = BandParam(j, kFilter_Solo);
                mSettings.bandSolo[static_cast<std::size_t>(j)] = 0;
                SetIntParamFromUI(soloParam, 0);
                mSettings.bandSolo[static_cast<std::size_t>(j)] = GetParam(soloParam)->Int();
            }
        }
        // The audio block reads the solos directly; the summed curves leave out the bands not soloed.
        BandPictureChanged();
        return;
    default:
        return;
    }
    work.redesign = true;
    work.display = true;
    work.changedBand = band;
}

void Velqar::HandleParamChange(int index, bool liveEdit, ParamChangeWork& work) {
    if (index >= kFirstBandParam && index < kFScale) {
        HandleBandParamChange(index, liveEdit, work);
        return;
    }
    const double value = GetParam(index)->Value();
    const auto store = [&] { WriteMirror(mSettings, SpecOf(index), value); };
    const auto differs = [&] { return MirrorDiffers(mSettings, index, value); };

    switch (index) {
    case kGuiScale:
    case kGuiWidth:
    case kGuiHeight:
        if (differs()) {
            for (int i : {kGuiScale, kGuiWidth, kGuiHeight})
                WriteMirror(mSettings, SpecOf(i), GetParam(i)->Value());
            mResizePending.store(true, std::memory_order_release);
        }
        break;
    case kToggleTooltips:
        if (differs()) {
            store();
            if (auto link = CurrentEditorLink()) link->EnableTooltips(value > 0.0);
        }
        break;
    case kos_mode:
        if (differs()) {
            store();
            SwitchOversampling();
            work.factorChanged = true;
            work.display = true;
            work.rebuild = true;
        }
        break;
    case kFilterBypass:
        if (differs()) store();
        ApplySpectrumSettings();
        break;
    case kHold:
    case kMonitorDelta:
    case kOutputGain:
    case kMix:
        if (differs()) store();
        break;
    case kMainMeterMode:
        store();
        ApplyMainMeterMode();
        break;
    case kMainMeterChannelMode:
        store();
        ApplyMainMeterMode();
        RefreshControlStates();
        break;
    case kVarnelLiteMode:
        if (differs()) {
            store();
            RequestEngineWork(kWorkLoudnessMode);
        }
        break;
    case kFScale:
    case kFOffset:
    case kGScale:
    case kEQScale:
    case kAnalyzerMode:
    case kShowMusicalNote:
    case kFrequencyTracking:
    case kPredictivePostSpectrum:
    case kSpectrogramOrientation:
    case kSpectrogramFrequencyScale:
    case kSpectrogramLegend:
    case kGRMeterMode:
        store();
        break;
    case kDBOffset:
        mSettings.dbOffset = std::floor(10.0 * value + 0.5) / 10.0;
        break;
    case kSlope:
    case kPreFilterSpectrum:
    case kSidechainSpectrum:
    case kPostFilterSpectrum:
    case kDeltaSpectrum:
    case kShowAnalyzerGrid:
    case kShowPreFilterCurves:
    case kEQCheatSheet:
    case kShowCurveAll:
    case kShowCurveLeft:
    case kShowCurveRight:
    case kShowCurveMid:
    case kShowCurveSide:
    case kSpectrumCurveType:
    case kShowOnlySelectedCurve:
    case kShowMax:
    case kSpectrogramModeInplace:
    case kDeltaPostRefSpectrum:
    case kShowEQInfo:
    case kShowSpectrogram:
    case kSpectrogramColorSet:
    case kSpectrogramColorInverted:
    case kAnalyzerUpdateSpeed:
    case kShowFilterResponse:
    case kCurrentFilterNr:
        store();
        ApplySpectrumSettings();
        break;
    case kAnalyzerResolution:
        if (differs()) {
            store();
            ApplySpectrumSettings();
        }
        break;
    case kLinkEQ:
        store();
        RefreshControlStates();
        break;
    case kLargeScope:
        if (differs()) {
            store();
            RefreshControlStates();
        }
        break;
    case kResetSpectrum:
        // The parameter keeps its value.
        if (value == 1.0)
            if (auto link = CurrentEditorLink()) link->ResetSpectrum();
        break;
    case kVarnelLiteGain:
        store();
        mLoudnessMatcher.SetFixedGainDb(value);
        break;
    default: // "Analyzer Speed", "HiRes Analyzer", "Online Update Check", "GOffset"
        break;
    }
}

void Velqar::SwitchOversampling() {
    RequestEngineWork(kWorkFactor);
}

void Velqar::ResetAudioBandStates() {
    RequestEngineWork(kWorkBandStates);
}

void Velqar::FinishParamChange(ParamChangeWork& work) {
    const int first = work.band >= 0 ? std::min(work.band, kNumBands - 1) : 0;
    const int last = work.band >= 0 ? first : kNumBands - 1;
    // After one band parameter only that band's designs change. A band's Configure designs only what
    // its settings change, so the other audio bands cost little (their meters still start again, as
    // after any rebuild), and a display band whose settings are unchanged is left alone: it never
    // runs, so a Configure with the same settings would change nothing in it.
    const bool onlyOneDesign = work.band < 0 && work.changedBand >= 0 && work.changedBand < kNumBands &&
                               !work.factorChanged;
    const auto displayDesignChanges = [&](int band) { return !onlyOneDesign || band == work.changedBand; };

    // 1. The audio band designs are made here, off the audio thread, and go to the engine, which
    // takes them at the start of its next block (ApplyEngineWork): a new factor rebuilds every band
    // at the new rate; otherwise the bands named take their new designs.
    if (work.redesign || work.rebuild || work.factorChanged) {
        uint32_t bands = 0;
        for (int band = first; band <= last; ++band) bands |= 1u << band;
        // Only the bands whose settings changed are designed again; the others take the design
        // staged last again, as a Configure with unchanged settings would leave them.
        uint32_t designed = bands;
        if (work.factorChanged)
            designed = kWorkAllBands;
        else if (onlyOneDesign)
            designed &= 1u << work.changedBand;
        StageBandDesigns(designed);
        RequestEngineWork(work.factorChanged ? kWorkFactor : bands);
    }
    RunEngineWork();

    // 2. The display set and the curve switches. The display bands are designed under the main lock
    // by any thread but the audio thread, which leaves them to the next thread that can; the editor
    // is reached without the lock.
    const bool designDisplay = work.redesign || work.rebuild || work.factorChanged || work.display;
    if (designDisplay) {
        uint32_t stale = 0;
        for (int band = first; band <= last; ++band)
            if (work.factorChanged || displayDesignChanges(band)) stale |= 1u << band;
        mStaleDisplayBands.fetch_or(stale);
        RefreshStaleDisplayBands();
    }
    if (work.display)
        for (int band = first; band <= last; ++band) SyncCurveSwitches(band);
    // The latency of the factor set, whether or not the audio thread has switched to it yet.
    if (work.redesign || work.rebuild || work.factorChanged) mCurrentLatency = ComputeLatency();

    // The graph shows the new settings (after the designs, so that its repaint reads those).
    if (work.redesign || work.rebuild || work.factorChanged || work.display) BandPictureChanged();

    // 3. The editor refreshes its read-outs.
    mMeterRefreshFlag.store(true, std::memory_order_release);
    mIndicatorRefreshFlag.store(true, std::memory_order_release);

    // 4, 5. The latency, at once: the host reads the latency applied from here on. Waiting for the
    // idle tick left hosts that drive no idle timer while the editor is closed (Ardour) with the old
    // latency for good; the format wrappers pass the news on when the host can take it.
    SetPendingLatency(mCurrentLatency);
    ReportPendingLatency();
}
