#include "core/Velqar.h"

#include "core/VelqarConfig.h"
#include "core/VelqarParamTable.h"
#include "core/dsp/EqResponse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

Velqar::Velqar(const iplug::InstanceInfo& info) : iplug::IPlugAPIBase(MakeVelqarConfig(info.format)) {
    // Mixin data, the main lock, the band lists and the preset library start empty through their
    // initialisers; the editor sizes start at 100 until the real defaults below.
    mRefreshPeriod = {0, 0};
    mSettings.guiScale = 1.0;
    mSettings.guiWidth = 100;
    mSettings.guiHeight = 100;
    mSettings.toggleTooltips = 1;
    mSettings.onlineUpdateCheck = 1;
    for (auto& pair : mBandDisplayPair) pair[0] = pair[1] = 0.0;

    mPathsOwner = this;
    BuildPaths();

    mPresetLibrary.useParamTable = true;
    mPresetLibrary.paramTable = PresetParamTable;
    mXMLParamTable = PresetParamTable;
    mXMLUseParamTable = true;
    mXMLAcceptedNames = AcceptedPluginNames;
    mXMLUseAcceptedNames = true;

    if (ReadIniInt("GUI", "HasUI", 1) == 0) SetHasUI(false);

    std::srand(static_cast<unsigned>(std::clock()));

    mSampleRate = GetSampleRate();
    mBlockSize = GetBlockSize();
    mCurrentLatency = GetLatency();
    mNumInputs = MaxNChannels(iplug::kInput);
    mNumOutputs = MaxNChannels(iplug::kOutput);

    mEditorFrameRate = 60.0;
    mSettings.guiWidth = kEditorWidth;
    mSettings.guiHeight = kEditorHeight;
    mAboutBoxPending = false;
    mUpdatePagePending = false;

    SetDefaultValues();
    InitRuntimeState();
    InitParameters();

    FinishUndoSetup(this);

    LoadDefaultPresetXML(*this, FormatFolder(), false, false, nullptr);

    // A default preset's editor size is in force before the editor first opens.
    mSettings.guiScale = GetParam(kGuiScale)->Value();
    mSettings.guiWidth = static_cast<int>(GetParam(kGuiWidth)->Value());
    mSettings.guiHeight = static_cast<int>(GetParam(kGuiHeight)->Value());

    // The editor factory, layout and link come from the editor target: each deliverable installs
    // them (InstallEditorCallbacks) once the instance exists.
}

Velqar::~Velqar() {
    // Controls may point into this object: the editor goes first.
    CloseEditor();
}

void Velqar::GetEditorOpeningSize(int& width, int& height) const {
    const double scale = mSettings.guiScale.Get();
    width = static_cast<int>(std::lround(mSettings.guiWidth.Get() * scale));
    height = static_cast<int>(std::lround(mSettings.guiHeight.Get() * scale));
}

void Velqar::StoreEditorSize(int width, int height) {
    mSettings.guiWidth = width;
    mSettings.guiHeight = height;
    SetIntParamFromUI(kGuiWidth, width);
    SetIntParamFromUI(kGuiHeight, height);
}

// --- parameters ------------------------------------------------------------------------------

void Velqar::SetDefaultValues() {
    for (const ParamSpec& spec : VelqarParamSpecs())
        if (HasMirror(spec)) WriteMirror(mSettings, spec, spec.defaultValue);
    for (int b = 0; b < kNumBands; ++b) {
        mBandLevelDb[static_cast<size_t>(b)] = -144.0;
        mBandDisplayPair[static_cast<size_t>(b)][0] = 0.0;
        mBandDisplayPair[static_cast<size_t>(b)][1] = 0.0;
    }
}

void Velqar::InitRuntimeState() {
    mRefreshIntervalMs = 1000.0 / mEditorFrameRate;
    mListenQ = 0.5;
    mListenFrequency = 10.0;
    mListenLevelDb = 0.0;
    for (ListenFilter& filter : mListenFilters) filter.Clear();
    mListening = false;
    // The latency delays are sized by InitProcessing, for the longest latency of the rate.
    for (DelayLine& delay : mDeltaDelay) delay.Allocate(1, 0);
    for (DelayLine& delay : mInputMeterDelay) delay.Allocate(1, 0);
    InitProcessing();
}

void Velqar::InitParameters() {
    const auto& specs = VelqarParamSpecs();
    for (int index : VelqarParamDeclarationOrder()) {
        const ParamSpec& spec = specs[static_cast<size_t>(index)];
        // Every mirrored parameter is declared with its mirror's value as default.
        const double defaultValue = HasMirror(spec) ? ReadMirror(mSettings, spec) : spec.defaultValue;
        DeclareParam(*GetParam(index), spec, defaultValue);
    }
    // The factory presets start from the declared defaults.
    MakeFactoryPresets();

    mFirstUiParamIdx = kUiParam_FixedGuiScale;
    auto fixedScale = std::make_unique<iplug::IParam>();
    DeclareParam(*fixedScale, FixedGuiScaleSpec(), FixedGuiScaleSpec().defaultValue);
    mUiParams.push_back(std::move(fixedScale));
}

iplug::IParam* Velqar::ParamAt(int index) {
    return index >= 0 && index < NParams() ? GetParam(index) : nullptr;
}

iplug::IParam* Velqar::UiParamAt(int index) {
    if (mFirstUiParamIdx < 0 || index < mFirstUiParamIdx) return nullptr;
    const auto offset = static_cast<size_t>(index - mFirstUiParamIdx);
    return offset < mUiParams.size() ? mUiParams[offset].get() : nullptr;
}

// --- editor ------------------------------------------------------------------------------------

void Velqar::EditorOpened() {
    PreparePendingMeterMode();
    IPlugAPIBase::OnUIOpen();
    mEditorOpen.store(true, std::memory_order_release);
}

void Velqar::EditorClosed() {
    // A drag on the graph that the closing cut short ends for the host.
    ReleaseDragGestures();
    mEditorOpen.store(false, std::memory_order_release);
    // The recorded control indices belong to the editor that closes.
    mControlsBuilt = false;
}

void Velqar::ControlGestureBegan() {
    SetGesture(true);
}

void Velqar::ControlGestureEnded() {
    SetGesture(false);
}

void Velqar::ReportPendingLatency() {
    const int host = GetHostCode();
    if (host != kHostProTools && host != kHostUninit && PendingLatency() != GetLatency())
        SetLatency(PendingLatency());
}

void Velqar::RunIdleTasks() {
    // A meter mode switch that waited for its window storage gets it here, off the audio thread.
    PreparePendingMeterMode();
    // So do the display bands the audio thread left to be designed.
    RefreshStaleDisplayBands();
    // 1. The latency, whether or not the editor is open.
    ReportPendingLatency();
    // 2. Nothing else while the editor is closed.
    if (!IsEditorOpen()) return;
    // 3. to 8.: the editor's steps, after what other threads queued for it.
    if (auto link = EditorLink()) link->RunIdleTasks();
}

float Velqar::SpectrumResponseCallback(Velqar* plugin, SpectrumReponseCommand command, float freq, float spare,
                                       int channelKey, int band) {
    return static_cast<float>(
        ComputeDisplayResponse(plugin, static_cast<int>(command), static_cast<double>(freq), channelKey, band));
}
