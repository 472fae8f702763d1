#include "core/Velqar.h"

#include "core/VelqarConfig.h"
#include "core/VelqarParamTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// "OS Mode" index to oversampling factor.
int FactorOfOsMode(int osMode) {
    return osMode == 2 ? 4 : osMode == 1 ? 2 : 1;
}

} // namespace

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

    SetEditorFactory([this] { return CreateGraphicsCallback(); });
    SetEditorLayout([this](iplug::IEditorView& editor) { LayoutCallback(editor); });
}

Velqar::~Velqar() {
    // Controls may point into this object: the editor goes first.
    CloseEditor();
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
    mListening = false;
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

void Velqar::OnParamChange(int paramIdx, iplug::ParamChangeSource source, int sampleOffset) {
    switch (source) {
    case iplug::kReset:
    case iplug::kPresetRecall:
    case iplug::kUI:
        break;
    case iplug::kHost: {
        const iplug::IParam* param = ParamAt(paramIdx);
        if (param && !param->GetCanAutomate()) return;
        break;
    }
    default:
        return;
    }
    // The full handler (processing objects, undo, editor) arrives with the audio engine and the
    // editor; the mirror already follows every accepted change.
    const iplug::IParam* param = ParamAt(paramIdx);
    if (!param) return;
    const ParamSpec& spec = VelqarParamSpecs()[static_cast<size_t>(paramIdx)];
    if (HasMirror(spec)) WriteMirror(mSettings, spec, param->Value());
}

// --- processing --------------------------------------------------------------------------------

void Velqar::ProcessAudioBlock(double** inputs, double** outputs, int nFrames) {
    std::lock_guard<iplug::RecursiveLock> lock(mMainLock);
    if (GetHostCode() == kHostProTools && PendingLatency() != GetLatency()) SetLatency(PendingLatency());

    // Until the band engine is in place the main input passes through unchanged.
    const int nIn = NInChansConnected();
    const int nOut = NOutChansConnected();
    const size_t bytes = sizeof(double) * static_cast<size_t>(std::max(nFrames, 0));
    for (int c = 0; c < nOut; ++c) {
        if (!outputs[c]) continue;
        if (c < std::min(nIn, 2) && inputs[c]) {
            if (inputs[c] != outputs[c]) std::memmove(outputs[c], inputs[c], bytes);
        } else {
            std::memset(outputs[c], 0, bytes);
        }
    }
}

void Velqar::ResetProcessing() {
    std::lock_guard<iplug::RecursiveLock> lock(mMainLock);
    const double sampleRate = GetSampleRate();
    const int blockSize = GetBlockSize();
    const double stored = mSampleRate;
    if (sampleRate != stored || std::isnan(sampleRate) || std::isnan(stored) || blockSize != mBlockSize) {
        mSampleRate = sampleRate;
        mBlockSize = blockSize;
        InitProcessing();
        SetPendingLatency(mCurrentLatency);
        if (PendingLatency() != GetLatency()) ReportLatency(PendingLatency());
    }
    mNumInputs = MaxNChannels(iplug::kInput);
    mNumOutputs = MaxNChannels(iplug::kOutput);
}

void Velqar::InitProcessing() {
    const double fs = mSampleRate;
    mMeterRefreshFlag = false;
    mIndicatorRefreshFlag = false;
    mRefreshCounter = {0, 0};
    const int period = static_cast<int>(mRefreshIntervalMs * 0.001 * fs);
    mRefreshPeriod = {period, period};

    const double processingRate = FactorOfOsMode(mSettings.osMode) * fs;
    mBypassState = 0.0;
    mBypassCoefficient = std::pow(10.0, -1.0 / (processingRate * 0.05));

    mCurrentLatency = ComputeLatency();
}

int Velqar::ComputeLatency() const {
    // Only the oversampler adds latency; without it the plug-in has none.
    return 0;
}

void Velqar::ReportLatency(int samples) {
    if (GetHostCode() == kHostUninit) return;
    SetLatency(samples);
}

// --- editor ------------------------------------------------------------------------------------

void Velqar::EditorOpened() {
    IPlugAPIBase::OnUIOpen();
    mEditorOpen.store(true, std::memory_order_release);
}

void Velqar::EditorClosed() {
    mEditorOpen.store(false, std::memory_order_release);
}

void Velqar::ControlGestureBegan() {
    SetGesture(true);
}

void Velqar::ControlGestureEnded() {
    SetGesture(false);
}

void Velqar::RunIdleTasks() {
    const int host = GetHostCode();
    if (host != kHostProTools && host != kHostUninit && PendingLatency() != GetLatency())
        SetLatency(PendingLatency());
    if (!IsEditorOpen()) return;
}

std::unique_ptr<iplug::IEditorView> Velqar::CreateGraphicsCallback() {
    // The graphics context is created here once the drawing layer is part of the build.
    return nullptr;
}

void Velqar::LayoutCallback(iplug::IEditorView& editor) {}
