#include "platform/vst2/IPlugVST2.h"
#include "platform/plug/AudioThread.h"
#include "platform/plug/FlushDenormals.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace iplug {

using namespace vst2;

namespace {

// Fields of the record that the host reads while our threads may change them.
void StoreField(std::int32_t& field, std::int32_t value) {
    std::atomic_ref<std::int32_t>(field).store(value, std::memory_order_relaxed);
}
std::int32_t LoadField(std::int32_t& field) {
    return std::atomic_ref<std::int32_t>(field).load(std::memory_order_relaxed);
}

IPlugVST2* Wrapper(VST2EffectRecord* effect) {
    return effect != nullptr ? static_cast<IPlugVST2*>(std::atomic_ref<void*>(effect->object).load())
                             : nullptr;
}

// The opcodes that drive the editor on the host's user-interface thread: hosts hold no lock of theirs
// across them, and what the user does there reaches the host at once.
bool DrivesEditor(std::int32_t opcode) {
    switch (opcode) {
    case effEditGetRect:
    case effEditOpen:
    case effEditClose:
    case effEditIdle:
    case effEditKeyDown:
    case effEditKeyUp:
        return true;
    default:
        return false;
    }
}

// The opcodes hosts call from their main or user-interface thread, never while processing.
bool StartsMessageThread(std::int32_t opcode) {
    switch (opcode) {
    case effOpen:
    case effSetSampleRate:
    case effSetBlockSize:
    case effMainsChanged:
        return true;
    default:
        return DrivesEditor(opcode);
    }
}

std::int32_t ArrangementType(int channels) {
    switch (channels) {
    case 0:
        return kSpeakerArrEmpty;
    case 1:
        return kSpeakerArrMono;
    case 2:
        return kSpeakerArrStereo;
    default:
        return kSpeakerArrUserDefined;
    }
}

} // namespace

IPlugVST2::IPlugVST2(std::unique_ptr<IPlugAPIBase> plug, HostCallback hostCallback)
    : mPlug(std::move(plug)), mHostCallback(hostCallback) {
    const int nIn = mPlug->MaxNChannels(kInput);
    const int nOut = mPlug->MaxNChannels(kOutput);
    mChannelLabels[kInput].assign(static_cast<std::size_t>(nIn), std::string());
    mChannelLabels[kOutput].assign(static_cast<std::size_t>(nOut), std::string());

    std::memset(&mEffect, 0, sizeof mEffect); // padding included: hosts may copy or compare the record
    mEffect.magic = kEffectMagic;
    mEffect.dispatcher = &IPlugVST2::VSTDispatcher;
    mEffect.process = &IPlugVST2::VSTProcess;
    mEffect.setParameter = &IPlugVST2::VSTSetParameter;
    mEffect.getParameter = &IPlugVST2::VSTGetParameter;
    mEffect.numPrograms = std::max(1, mPlug->NPresets());
    mEffect.numParams = mPlug->NParams();
    mEffect.numInputs = nIn;
    mEffect.numOutputs = nOut;
    mEffect.flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing;
    if (mPlug->DoesStateChunks()) mEffect.flags |= effFlagsProgramChunks;
    if (mPlug->HasUI() && mEditorInHostWindow) mEffect.flags |= effFlagsHasEditor;
    if (mPlug->GetPluginType() == 1) mEffect.flags |= effFlagsIsSynth;
    mEffect.initialDelay = mPlug->GetLatency();
    mEffect.ioRatio = 1.0f;
    mEffect.object = this;
    mEffect.uniqueID = mPlug->GetUniqueID();
    mEffect.version = mPlug->GetPluginVersion(true);
    mEffect.processReplacing = &IPlugVST2::VSTProcessReplacing;
    mEffect.processDoubleReplacing = &IPlugVST2::VSTProcessDoubleReplacing;

    mEditorRect = ERect{0, 0, static_cast<std::int16_t>(std::clamp(mPlug->GetEditorHeight(), 0, SHRT_MAX)),
                        static_cast<std::int16_t>(std::clamp(mPlug->GetEditorWidth(), 0, SHRT_MAX))};
    mArrangements[kInput].type = ArrangementType(nIn);
    mArrangements[kInput].numChannels = nIn;
    mArrangements[kOutput].type = ArrangementType(nOut);
    mArrangements[kOutput].numChannels = nOut;

    // Until the host says otherwise every channel of the record is connected.
    mPlug->SetChannelConnections(kInput, nIn);
    mPlug->SetChannelConnections(kOutput, nOut);
    SizeScratch(kDefaultScratchFrames);
    mNotifier.ReserveEdits(mPlug->NParams());
    mNotifier.NameMessageThread(mPlug->GetPluginName());
    mNotifier.Open();
    mPlug->SetHost(this);
}

IPlugVST2::~IPlugVST2() {
    // The host closed the instance before (effClose): this may run on the message thread, after a
    // delivery, with the editor gone already.
    mPlug->SetHost(nullptr);
    mEffect.object = nullptr;
}

void IPlugVST2::CloseFromHost() {
    // Later calls through the record find no instance; the editor goes on the host's thread.
    std::atomic_ref<void*>(mEffect.object).store(nullptr);
    mPlug->CloseEditor();
    mNotifier.Close();
    mNotifier.DropOwnerHold();
}

void IPlugVST2::PrepareProgramSlots() {
    for (int i = 0; i < mPlug->NPresets(); ++i) {
        IPreset* preset = mPlug->GetPreset(i);
        if (preset->mInitialized) continue;
        preset->mInitialized = true;
        mPlug->SetPresetName(i, "Empty");
        preset->mChunk.Clear();
        mPlug->SerializeState(preset->mChunk);
    }
    mEffect.numPrograms = std::max(1, mPlug->NPresets());
}

const std::string& IPlugVST2::ChannelLabel(ERoute direction, int index) const {
    static const std::string kNone;
    const auto& labels = mChannelLabels[direction];
    return index >= 0 && static_cast<std::size_t>(index) < labels.size()
               ? labels[static_cast<std::size_t>(index)]
               : kNone;
}

void IPlugVST2::SetChannelLabel(ERoute direction, int index, std::string_view label) {
    auto& labels = mChannelLabels[direction];
    if (index >= 0 && static_cast<std::size_t>(index) < labels.size())
        labels[static_cast<std::size_t>(index)].assign(label);
}

std::intptr_t IPlugVST2::CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                  float opt) {
    return mHostCallback != nullptr ? mHostCallback(&mEffect, opcode, index, value, ptr, opt) : 0;
}

// ---- record functions ---------------------------------------------------------------------------

std::intptr_t IPlugVST2::VSTDispatcher(VST2EffectRecord* effect, std::int32_t opcode, std::int32_t index,
                                       std::intptr_t value, void* ptr, float opt) {
    IPlugVST2* self = Wrapper(effect);
    if (self == nullptr) return 0;
    if (opcode == effClose) {
        // The host is done with the instance: the record goes with it (once no delivery holds it).
        self->CloseFromHost();
        return 0;
    }
    std::intptr_t result = 0;
    if (DrivesEditor(opcode)) {
        result = self->Dispatch(opcode, index, value, ptr, opt);
    } else {
        HostCallScope scope;
        result = self->Dispatch(opcode, index, value, ptr, opt);
    }
    // What the process calls left for the message thread goes to it now, starting it if need be: a
    // host that processes without switching the plug-in on never had it started.
    if (StartsMessageThread(opcode)) self->mNotifier.Schedule();
    return result;
}

// The process calls run as audio from start to end: nothing in them allocates, and notices they
// leave wait for the message thread, which they never start.

void IPlugVST2::VSTProcess(VST2EffectRecord* effect, float** inputs, float** outputs, std::int32_t frames) {
    HostCallScope scope;
    AudioThreadScope audio;
    if (IPlugVST2* self = Wrapper(effect)) self->ProcessHostBuffers(inputs, outputs, frames, true);
}

void IPlugVST2::VSTProcessReplacing(VST2EffectRecord* effect, float** inputs, float** outputs,
                                    std::int32_t frames) {
    HostCallScope scope;
    AudioThreadScope audio;
    if (IPlugVST2* self = Wrapper(effect)) self->ProcessHostBuffers(inputs, outputs, frames, false);
}

void IPlugVST2::VSTProcessDoubleReplacing(VST2EffectRecord* effect, double** inputs, double** outputs,
                                          std::int32_t frames) {
    HostCallScope scope;
    AudioThreadScope audio;
    if (IPlugVST2* self = Wrapper(effect)) self->ProcessHostBuffers(inputs, outputs, frames, false);
}

void IPlugVST2::VSTSetParameter(VST2EffectRecord* effect, std::int32_t index, float value) {
    HostCallScope scope;
    IPlugVST2* self = Wrapper(effect);
    if (self == nullptr || !std::isfinite(value)) return;
    // On the process thread the change comes with the audio and is handled as such, all of it.
    if (std::this_thread::get_id() == self->mProcessThread.load(std::memory_order_relaxed)) {
        AudioThreadScope audio;
        self->SetParameterFromHost(index, value);
    } else {
        self->SetParameterFromHost(index, value);
    }
}

void IPlugVST2::SetParameterFromHost(int index, float value) {
    // The host's own value replaces an edit of ours that it has not heard of yet.
    mNotifier.DropEdit(index);
    mPlug->SetParameterValueFromHost(index, std::clamp(value, 0.0f, 1.0f));
    // Edits the change makes (exclusive solos) go to the message thread; on the audio thread they
    // wait for it to be started.
    mNotifier.Schedule();
}

float IPlugVST2::VSTGetParameter(VST2EffectRecord* effect, std::int32_t index) {
    IPlugVST2* self = Wrapper(effect);
    const IParam* param = self != nullptr ? self->mPlug->GetParam(index) : nullptr;
    return param != nullptr ? static_cast<float>(param->GetNormalized()) : 0.0f;
}

// ---- processing ---------------------------------------------------------------------------------

static_assert(IPlugVST2::kDefaultScratchFrames > 0, "the block loop advances by the scratch's size");

void IPlugVST2::SizeScratch(int frames) {
    if (frames <= mScratchFrames) return;
    const auto n = static_cast<std::size_t>(frames);
    mInScratch.assign(static_cast<std::size_t>(std::max(1, mEffect.numInputs)), std::vector<double>(n));
    mOutScratch.assign(static_cast<std::size_t>(std::max(1, mEffect.numOutputs)), std::vector<double>(n));
    mInPtrs.assign(mInScratch.size(), nullptr);
    mOutPtrs.assign(mOutScratch.size(), nullptr);
    for (std::size_t c = 0; c < mInScratch.size(); ++c) mInPtrs[c] = mInScratch[c].data();
    for (std::size_t c = 0; c < mOutScratch.size(); ++c) mOutPtrs[c] = mOutScratch[c].data();
    mScratchFrames = frames;
}

template <typename T>
void IPlugVST2::ProcessHostBuffers(T** inputs, T** outputs, int frames, bool accumulate) {
    if (frames <= 0 || outputs == nullptr) return;
    FlushDenormalsScope flush;
    mProcessThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    mPlug->SetRenderingOffline(CallHost(audioMasterGetCurrentProcessLevel) == kVstProcessLevelOffline);
    const int nIn = mEffect.numInputs;
    const int nOut = mEffect.numOutputs;
    // The scratch holds kDefaultScratchFrames from construction on and grows only when the host sets
    // a block size or switches the plug-in on: longer calls, and those of a host that did neither,
    // run in pieces of the scratch's size. The host may process in place: its inputs are copied
    // before anything is written.
    for (int pos = 0; pos < frames; pos += mScratchFrames) {
        const int n = std::min(mScratchFrames, frames - pos);
        for (int c = 0; c < nIn; ++c) {
            double* dst = mInScratch[static_cast<std::size_t>(c)].data();
            const T* src = inputs != nullptr ? inputs[c] : nullptr;
            if (src == nullptr) {
                std::fill(dst, dst + n, 0.0);
            } else {
                for (int i = 0; i < n; ++i) dst[i] = static_cast<double>(src[pos + i]);
            }
        }
        for (int c = 0; c < nOut; ++c) {
            double* dst = mOutScratch[static_cast<std::size_t>(c)].data();
            std::fill(dst, dst + n, 0.0);
        }
        mPlug->ProcessBuffers(mInPtrs.data(), mOutPtrs.data(), n);
        for (int c = 0; c < nOut; ++c) {
            T* dst = outputs[c];
            if (dst == nullptr) continue;
            const double* src = mOutScratch[static_cast<std::size_t>(c)].data();
            if (accumulate) {
                for (int i = 0; i < n; ++i) dst[pos + i] += static_cast<T>(src[i]);
            } else {
                for (int i = 0; i < n; ++i) dst[pos + i] = static_cast<T>(src[i]);
            }
        }
    }
    // Edits the block made wait for the message thread (posted, not started: this is the audio thread).
    mNotifier.Schedule();
}

template void IPlugVST2::ProcessHostBuffers<float>(float**, float**, int, bool);
template void IPlugVST2::ProcessHostBuffers<double>(double**, double**, int, bool);

// ---- dispatcher ---------------------------------------------------------------------------------

void IPlugVST2::SyncEditorFlag() {
    const std::int32_t flags = LoadField(mEffect.flags);
    // The record offers an editor only while one can open in the host's window.
    const bool offered = mPlug->HasUI() && mEditorInHostWindow;
    const std::int32_t wanted = offered ? (flags | effFlagsHasEditor) : (flags & ~effFlagsHasEditor);
    if (wanted != flags) StoreField(mEffect.flags, wanted);
}

std::intptr_t IPlugVST2::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                  float opt) {
    SyncEditorFlag();
    const bool hasEditor = mPlug->HasUI() && mEditorInHostWindow;
    switch (opcode) {
    case effOpen:
        return OpenInstance();
    case effSetProgram:
        if (value >= 0 && value < mPlug->NPresets()) SetProgram(static_cast<int>(value));
        return 0;
    case effGetProgram:
        return mPlug->GetCurrentPresetIdx();
    case effSetProgramName:
        if (ptr != nullptr) {
            // Hosts pass a buffer of the program name's length; a longer name is cut as one we give.
            mPlug->ModifyCurrentPreset(TextFromHost(static_cast<const char*>(ptr), kVstMaxProgNameLen));
            OnPresetsModified();
        }
        return 0;
    case effGetProgramName:
        if (ptr != nullptr)
            CopyToHost(static_cast<char*>(ptr), mPlug->GetPresetName(mPlug->GetCurrentPresetIdx()),
                       kVstMaxProgNameLen);
        return 0;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName: {
        const IParam* param = mPlug->GetParam(index);
        if (param == nullptr || ptr == nullptr) return 0;
        const std::string text = opcode == effGetParamLabel  ? param->GetLabel()
                                 : opcode == effGetParamName ? param->GetName()
                                                             : param->GetDisplay();
        const std::size_t size = opcode == effGetParamName ? kVstParamNameLen : kVstParamTextLen;
        CopyToHost(static_cast<char*>(ptr), text, size);
        return 1;
    }
    case effSetSampleRate:
        if (std::isfinite(opt) && opt > 0.0f) {
            mPlug->SetSampleRate(opt);
            mPlug->ResetProcessor();
        }
        return 0;
    case effSetBlockSize:
        if (value > 0 && value <= (1 << 20)) {
            SizeScratch(static_cast<int>(value));
            mPlug->SetBlockSize(static_cast<int>(value));
            mPlug->ResetProcessor();
        }
        return 0;
    case effMainsChanged:
        if (value == 0) {
            mPlug->ResetProcessor();
        } else {
            SizeScratch(mPlug->GetBlockSize());
            // From here on the audio thread may raise notices: the message thread takes them.
            mNotifier.PrepareMessageThread();
        }
        return 0;
    case effEditGetRect: {
        if (!hasEditor || ptr == nullptr) return 0;
        // The open editor's window size, else the size it will open at.
        int w = 0, h = 0;
        if (IEditorView* editor = mPlug->GetEditor()) editor->GetWindowSize(w, h);
        if (w <= 0 || h <= 0) mPlug->GetEditorOpeningSize(w, h);
        mEditorRect = ERect{0, 0, static_cast<std::int16_t>(std::clamp(h, 0, SHRT_MAX)),
                            static_cast<std::int16_t>(std::clamp(w, 0, SHRT_MAX))};
        *static_cast<ERect**>(ptr) = &mEditorRect;
        return 1;
    }
    case effEditIdle:
        // The host's idle call drives the editor's window: events, idle tick and repaints.
        if (IEditorView* editor = hasEditor ? mPlug->GetEditor() : nullptr) editor->OnWindowTimer();
        return 0;
    case effEditOpen:
        if (!hasEditor) return 0;
        if (mPlug->OpenEditor(ptr) != nullptr) return 1;
        mPlug->CloseEditor();
        return 0;
    case effEditClose:
        if (!hasEditor) return 0;
        mPlug->CloseEditor();
        return 1;
    case effIdentify:
        return kIdentifyAnswer;
    case effGetChunk:
        return GetChunk(index != 0, ptr);
    case effSetChunk:
        return SetChunk(index != 0, value, ptr);
    case effProcessEvents:
        // No part of the plug-in takes MIDI; the events are accepted and dropped.
        return ptr != nullptr ? 1 : 0;
    case effCanBeAutomated:
        return CanBeAutomated(index, value) ? 1 : 0;
    case effString2Parameter:
        return StringToParameter(index, static_cast<const char*>(ptr));
    case effGetProgramNameIndexed: {
        if (ptr == nullptr || mPlug->GetPreset(index) == nullptr) return 0;
        const std::string name = mPlug->GetPresetName(index);
        CopyToHost(static_cast<char*>(ptr), name, kVstMaxProgNameLen);
        return name.empty() ? 0 : 1;
    }
    case effGetInputProperties:
    case effGetOutputProperties: {
        const ERoute direction = opcode == effGetInputProperties ? kInput : kOutput;
        if (ptr == nullptr || index < 0 || index >= NChannels(direction)) return 0;
        return GetPinProperties(direction, index, *static_cast<VstPinProperties*>(ptr));
    }
    case effGetPlugCategory:
        return GetPlugCategory();
    case effSetSpeakerArrangement:
        return SetSpeakerArrangement(reinterpret_cast<const VstSpeakerArrangement*>(value),
                                     static_cast<const VstSpeakerArrangement*>(ptr));
    case effSetBypass:
        mPlug->SetBypassed(value > 0);
        return 1;
    case effGetEffectName:
        if (ptr == nullptr) return 0;
        CopyToHost(static_cast<char*>(ptr), mPlug->GetPluginName(), kVstMaxEffectNameLen);
        return 1;
    case effGetVendorString:
        if (ptr == nullptr) return 0;
        CopyToHost(static_cast<char*>(ptr), mPlug->GetMfrName(), kVstMaxVendorStrLen);
        return 1;
    case effGetProductString:
        if (ptr == nullptr) return 0;
        CopyToHost(static_cast<char*>(ptr), mPlug->GetProductName(), kVstMaxProductStrLen);
        return 1;
    case effGetVendorVersion:
        return mPlug->GetPluginVersion(true);
    case effVendorSpecific:
        return VendorSpecific(index, value, ptr, opt);
    case effCanDo:
        return ptr != nullptr ? CanDo(TextFromHost(static_cast<const char*>(ptr), kHostTextLimit)) : 0;
    case effGetTailSize:
        return 0;
    case effGetParameterProperties:
        return GetParameterProperties(index, static_cast<VstParameterProperties*>(ptr));
    case effGetVstVersion:
        return kVstVersion;
    case effEditKeyDown:
    case effEditKeyUp:
        return EditorKey(opcode == effEditKeyDown, index, value, opt);
    case effGetMidiKeyName:
        return 0;
    case effGetSpeakerArrangement:
        if (value == 0 || ptr == nullptr) return 0;
        *reinterpret_cast<VstSpeakerArrangement**>(value) = &mArrangements[kInput];
        *static_cast<VstSpeakerArrangement**>(ptr) = &mArrangements[kOutput];
        return 1;
    default:
        return 0;
    }
}

std::intptr_t IPlugVST2::OpenInstance() {
    if (mPlug->GetHostCode() == kHostUninit) {
        char buffer[256] = {};
        CallHost(audioMasterGetProductString, 0, 0, buffer);
        const std::string_view name = TextFromHost(buffer, sizeof buffer);
        if (!name.empty()) {
            // The host's version is decimal AABBCC: major AA, minor BB, patch CC.
            const std::intptr_t decimal = CallHost(audioMasterGetVendorVersion);
            const long long v = decimal > 0 ? static_cast<long long>(decimal) : 0;
            const long long packed = (v / 10000) * 65536 + ((v / 100) % 100) * 256 + v % 100;
            mPlug->SetHostInfo(name, static_cast<int>(std::min<long long>(packed, INT_MAX)));
        }
    }
    mPlug->OnParamReset(kReset);
    return 0;
}

bool IPlugVST2::CanBeAutomated(std::int32_t index, std::intptr_t value) const {
    // The parameter is the index. Audacity (and the editors built on its code) asks with index 0 and
    // the parameter in value, for its registry's "automatable" and before every setParameter it
    // sends, from its own sliders and from the settings it moves between instances: answered for
    // the first parameter, every one of its parameter changes would be dropped whenever that one
    // may not be automated. A value naming another parameter is read as that parameter; hosts that
    // ask by index pass value 0 and get the same answer as before.
    const bool askedByValue = index == 0 && value > 0 && value < mPlug->NParams();
    const IParam* param = mPlug->GetParam(askedByValue ? static_cast<int>(value) : index);
    return param != nullptr && param->GetCanAutomate();
}

void IPlugVST2::SetProgram(int index) {
    const int current = mPlug->GetCurrentPresetIdx();
    mPlug->ModifyCurrentPreset();
    if (index != current) mPlug->RestorePreset(index);
}

std::intptr_t IPlugVST2::StringToParameter(int index, const char* text) {
    IParam* param = mPlug->GetParam(index);
    if (param == nullptr || text == nullptr) return 0;
    // Exactly a display text or a number within the range, as the VST3 side takes them.
    double plain = 0.0;
    if (!param->HostTextToValue(TextFromHost(text, kHostTextLimit), plain)) return 0;
    param->SetFromHost(plain);
    mPlug->MarkParamForEditor(index);
    mPlug->OnParamChange(index, kHost, -1);
    return 1;
}

std::intptr_t IPlugVST2::GetParameterProperties(int index, VstParameterProperties* props) {
    const IParam* param = mPlug->GetParam(index);
    if (param == nullptr || props == nullptr) return 0;
    *props = VstParameterProperties{};
    // Two values, on and off: a switch, as the hosts' toggle query takes it too.
    const bool whole = param->Type() == IParam::kTypeInt || param->Type() == IParam::kTypeEnum;
    const double range = param->GetRange();
    if (param->Type() == IParam::kTypeBool || (whole && range < 1.5)) {
        props->flags = kVstParameterIsSwitch;
    } else if (whole && range <= kMostStepsOneValueEach) {
        // A list or a whole number with few values steps one value at a time, the wheel's fine and
        // coarse clicks alike. The steps are in the units the host passes to setParameter, 0 to 1:
        // hosts take an integer minimum and maximum for the range of that value, and an integer step
        // keeps it whole, so neither is given.
        props->flags = kVstParameterUsesFloatStep;
        props->stepFloat = static_cast<float>(1.0 / range);
        props->smallStepFloat = props->stepFloat;
        props->largeStepFloat = props->stepFloat;
    } else {
        // A continuous parameter, and a whole number with more values than that, gives no step:
        // hosts then take their own fine and coarse steps of the 0 to 1 travel (1/300 and 1/30 in
        // Ardour), where a host that rounds to a given step would hold every value, drags
        // included, on its grid.
        props->flags = 0;
    }
    // The long label is the one hosts show for the parameter: its full name.
    CopyToHost(props->label, param->GetName(), kVstMaxLabelLen);
    CopyToHost(props->shortLabel, param->GetName(), kVstMaxShortLabelLen);
    return 1;
}

std::intptr_t IPlugVST2::SetSpeakerArrangement(const VstSpeakerArrangement* inputs,
                                               const VstSpeakerArrangement* outputs) {
    if (inputs == nullptr || outputs == nullptr) return 0;
    const int nIn = inputs->numChannels;
    const int nOut = outputs->numChannels;
    if (nIn < 0 || nOut < 0 || nIn > mEffect.numInputs || nOut > mEffect.numOutputs) return 0;
    mPlug->SetChannelConnections(kInput, nIn);
    mPlug->SetChannelConnections(kOutput, nOut);
    return 1;
}

// ---- chunks -------------------------------------------------------------------------------------

std::intptr_t IPlugVST2::GetChunk(bool program, void* ptr) {
    if (ptr == nullptr) return 0;
    IByteChunk& chunk = program ? mProgramChunk : mBankChunk;
    const std::int32_t header[2] = {kChunkHeaderCode, kChunkHeaderVersion};
    chunk.Clear();
    chunk.Resize(static_cast<int>(sizeof header));
    std::memcpy(chunk.GetData(), header, sizeof header);
    bool saved = false;
    if (program) {
        saved = mPlug->SerializeState(chunk);
    } else {
        saved = mPlug->ModifyCurrentPreset();
        if (saved) SerializePresetBank(*mPlug, chunk);
    }
    if (!saved || chunk.Size() == 0) return 0;
    *static_cast<void**>(ptr) = chunk.GetData();
    return chunk.Size();
}

std::intptr_t IPlugVST2::SetChunk(bool program, std::intptr_t size, const void* ptr) {
    if (ptr == nullptr || size <= 0 || size > INT_MAX) return 0;
    IByteChunk chunk;
    chunk.PutBytes(ptr, static_cast<int>(size));

    std::int32_t code = 0;
    std::int32_t version = 0;
    int pos = 0;
    if (chunk.Get(code, 0) >= 0 && code == kChunkHeaderCode) {
        if (chunk.Size() < 8) {
            pos = -1;
        } else {
            chunk.Get(version, 4);
            pos = 8;
        }
    }
    if (pos < 0) return 0;

    int result = -1;
    if (program || version < kChunkHeaderVersion) {
        // All or nothing: a state that does not fill the chunk exactly is no state of ours, and it
        // is refused before anything changes.
        const int end = mPlug->StateEnd(chunk, pos);
        if (end <= pos || end != chunk.Size()) return 0;
        result = mPlug->UnserializeState(chunk, pos);
        if (result != chunk.Size()) return 0;
        mPlug->ModifyCurrentPreset();
    } else {
        result = UnserializePresetBank(*mPlug, chunk, pos);
        if (result < 0) return 0;
    }
    // The state-restored hook: every value to the editor, the host told to refresh.
    mPlug->MarkAllParamsForEditor();
    ParametersChanged();
    return 1;
}

// ---- answers a product may replace --------------------------------------------------------------

std::intptr_t IPlugVST2::GetPinProperties(ERoute direction, int index, VstPinProperties& props) {
    props = VstPinProperties{};
    const int n = NChannels(direction);
    props.flags = kVstPinIsActive;
    if (index % 2 == 0 && index < n - 1) props.flags |= kVstPinIsStereo;
    const std::string& label = ChannelLabel(direction, index);
    const std::string text = (label.empty() ? std::string(direction == kInput ? "Input" : "Output") : label) +
                             ' ' + std::to_string(index + 1);
    CopyToHost(props.label, text, kVstMaxLabelLen);
    return 1;
}

std::intptr_t IPlugVST2::CanDo(std::string_view text) {
    if (text == "receiveVstTimeInfo") return 1;
    if (text == "receiveVstEvents" || text == "receiveVstMidiEvent") return mPlug->DoesMIDIIn() ? 1 : 0;
    if (text == "sendVstEvents" || text == "sendVstMidiEvent") return mPlug->DoesMIDIOut() ? 1 : 0;
    if (text == "bypass") return 1;
    if (text == "hasCockosExtensions") {
        SetCockosExtension(kCockosExtensions);
        return static_cast<std::intptr_t>(0xbeef0000u);
    }
    if (text == "hasCockosViewAsConfig") {
        SetCockosExtension(kCockosViewAsConfig);
        return static_cast<std::intptr_t>(0xbeef0000u);
    }
    return 0;
}

std::intptr_t IPlugVST2::GetPlugCategory() {
    return mPlug->GetPluginType() == 1 ? kPlugCategSynth : kPlugCategMastering;
}

std::intptr_t IPlugVST2::EditorKey(bool down, std::int32_t character, std::intptr_t virtualKey,
                                   float modifiers) {
    IEditorView* editor = mPlug->GetEditor();
    if (editor == nullptr) return 0;
    IKeyPress key;
    if (character > 0 && character < 128) key.utf8.assign(1, static_cast<char>(character));
    key.vk = static_cast<int>(virtualKey);
    const int bits = std::isfinite(modifiers) ? static_cast<int>(modifiers) : 0;
    key.shift = (bits & MODIFIER_SHIFT) != 0;
    key.ctrl = (bits & MODIFIER_CONTROL) != 0;
    key.alt = (bits & MODIFIER_ALTERNATE) != 0;
    const bool used = down ? editor->OnKeyDownFromHost(key) : editor->OnKeyUpFromHost(key);
    return used ? 1 : 0;
}

// ---- notifications from the plug-in -------------------------------------------------------------

void IPlugVST2::LatencyChanged(int samples) {
    // The record holds the new latency at once; the host reads it when it hears of the change.
    StoreField(mEffect.initialDelay, samples);
    mNotifier.Note(kNoticeIOChanged);
}

void IPlugVST2::NotifyHost(std::int32_t opcode, std::int32_t index, float opt) {
    mNotifier.CallHost([&] { CallHost(opcode, index, 0, nullptr, opt); });
}

void IPlugVST2::BeginParamEdit(int paramIdx) {
    // Inside a host call the edit is noted and sent after it, without a gesture.
    if (MayCallHost()) NotifyHost(audioMasterBeginEdit, paramIdx);
}

void IPlugVST2::PerformParamEdit(int paramIdx, double normalizedValue) {
    if (!MayCallHost()) {
        mNotifier.NoteEdit(paramIdx, normalizedValue);
        return;
    }
    mNotifier.SendEdit(paramIdx, normalizedValue, [&] {
        NotifyHost(audioMasterAutomate, paramIdx, static_cast<float>(normalizedValue));
    });
}

void IPlugVST2::EndParamEdit(int paramIdx) {
    if (MayCallHost()) NotifyHost(audioMasterEndEdit, paramIdx);
}

void IPlugVST2::IOChanged() {
    mNotifier.Note(kNoticeIOChanged);
}

void IPlugVST2::ParametersChanged() {
    // The host reads every value again: edits noted before would only put back replaced values.
    mNotifier.DropEdits();
    mNotifier.Note(kNoticeUpdateDisplay);
}

void IPlugVST2::SendNotices() {
    mNotifier.TakeEdits([this](int id, double value) {
        NotifyHost(audioMasterAutomate, id, static_cast<float>(value));
        return true;
    });
    const int flags = mNotifier.TakeFlags();
    if (flags & kNoticeIOChanged) NotifyHost(audioMasterIOChanged);
    if (flags & kNoticeUpdateDisplay) NotifyHost(audioMasterUpdateDisplay);
}

bool IPlugVST2::EditorResizeRequested(int width, int height) {
    bool resized = false;
    mNotifier.CallHost([&] { resized = CallHost(audioMasterSizeWindow, width, height) != 0; });
    return resized;
}

} // namespace iplug
