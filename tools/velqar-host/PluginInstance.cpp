/*
 * Wraps one VST3 effect reached through raw interface tables. Create builds the component, its
 * audio processor and edit controller, links the controller to the host's component handler and
 * reads the parameter list; the destructor undoes those steps in reverse. Between them the host
 * calls Setup, SetActive and then Process for each block, which converts between the host's double
 * buffers and 32-bit buffers when the effect runs at single precision. State is given to the
 * component and then mirrored to the controller, and every parameter query goes through the
 * controller.
 */
#include "tools/velqar-host/PluginInstance.h"

#include "tools/velqar-host/HostRunLoop.h"

#include <algorithm>

namespace vhost {

namespace {
// Releases the reference an interface holds, if any, and empties it, so a second Release does
// nothing.
template <typename Vt> void Release(Iface<Vt>& i) {
    if (i) i.vt().release(i.self());
    i = {};
}
} // namespace

std::unique_ptr<PluginInstance> PluginInstance::Create(const PluginModule& module, HostApplication& host,
                                                       std::string& error) {
    const ClassDescription* effect = module.AudioEffectClass();
    if (effect == nullptr) {
        error = "the module offers no audio effect class";
        return nullptr;
    }
    // Each early return below destroys inst, so the destructor releases or terminates whatever was
    // obtained up to that point.
    auto inst = std::make_unique<PluginInstance>(Token{});
    inst->mComponent = AsIface<ComponentVt>(module.CreateInstance(effect->cid, guid::Component));
    if (!inst->mComponent) {
        error = "the module could not create its effect";
        return nullptr;
    }
    // Only released, not terminated, when its initialise call fails.
    if (inst->mComponent.vt().initialize(inst->mComponent.self(), host.Interface()) != kOk) {
        Release(inst->mComponent);
        error = "the effect failed to initialise";
        return nullptr;
    }
    inst->mProcessor = QueryIface<ProcessorVt>(inst->mComponent.self(), guid::AudioProcessor);
    if (!inst->mProcessor) {
        error = "the effect has no audio processor";
        return nullptr;
    }
    // The controller: the component itself, or a class of its own.
    inst->mController = QueryIface<ControllerVt>(inst->mComponent.self(), guid::EditController);
    if (!inst->mController) {
        // When the component does not offer the controller interface itself, it names a controller
        // class. The module creates that class and it is initialised on its own, and
        // mSeparateController makes the destructor terminate it.
        char cid[16] = {};
        if (inst->mComponent.vt().getControllerClassId(inst->mComponent.self(), cid) == kOk) {
            inst->mController = AsIface<ControllerVt>(
                module.CreateInstance(reinterpret_cast<const unsigned char*>(cid), guid::EditController));
            if (inst->mController) {
                inst->mSeparateController = true;
                inst->mController.vt().initialize(inst->mController.self(), host.Interface());
            }
        }
    }
    if (!inst->mController) {
        error = "the effect has no edit controller";
        return nullptr;
    }
    // Edits the controller reports go to mHandler, which RunHostLoop delivers.
    inst->mController.vt().setComponentHandler(inst->mController.self(), inst->mHandler.Interface());
    inst->mUnits = QueryIface<UnitInfoVt>(inst->mController.self(), guid::UnitInfo);
    // Gain-reduction information is looked for on the component first, then on the controller;
    // both may lack it.
    inst->mGainReduction = QueryIface<GainReductionVt>(inst->mComponent.self(), guid::GainReductionInfo);
    if (!inst->mGainReduction)
        inst->mGainReduction = QueryIface<GainReductionVt>(inst->mController.self(), guid::GainReductionInfo);

    const std::int32_t n = inst->mController.vt().getParameterCount(inst->mController.self());
    for (std::int32_t i = 0; i < n; ++i) {
        ParameterInfoRec rec{};
        // A parameter whose information cannot be read is left out, so positions in mParams need
        // not match controller indices; the record's id identifies each parameter.
        if (inst->mController.vt().getParameterInfo(inst->mController.self(), i, &rec) != kOk) continue;
        inst->mParams.push_back(ParamDescription{rec.id, Utf16ToString(rec.title), Utf16ToString(rec.units),
                                                 rec.stepCount, rec.defaultNormalizedValue, rec.flags});
    }
    return inst;
}

PluginInstance::~PluginInstance() {
    // Teardown runs in reverse of set-up. Processing stops before the component is deactivated,
    // optional interfaces go before the controller, and the component is terminated last.
    if (mProcessing && mProcessor) mProcessor.vt().setProcessing(mProcessor.self(), 0);
    if (mActive && mComponent) mComponent.vt().setActive(mComponent.self(), 0);
    Release(mGainReduction);
    Release(mUnits);
    if (mController) {
        // The handler is detached before the controller goes. Only a separate controller is
        // terminated here; a controller that is the component itself ends with the component's
        // terminate.
        mController.vt().setComponentHandler(mController.self(), nullptr);
        if (mSeparateController) mController.vt().terminate(mController.self());
    }
    Release(mController);
    Release(mProcessor);
    if (mComponent) mComponent.vt().terminate(mComponent.self());
    Release(mComponent);
}

// ---- parameters ----------------------------------------------------------------------------

const ParamDescription* PluginInstance::FindParam(const std::string& title) const {
    for (const ParamDescription& p : mParams) {
        if (p.title == title) return &p;
    }
    return nullptr;
}

std::string PluginInstance::ValueText(ParamID id, double normalized) const {
    char16_t text[128] = {};
    // The text is read into a buffer of 128 UTF-16 units; a refused value gives an empty string.
    if (mController.vt().getParamStringByValue(mController.self(), id, normalized, text) != kOk) return {};
    return Utf16ToString(text);
}

bool PluginInstance::TextToNormalized(ParamID id, const std::string& text, double& normalized) const {
    char16_t buffer[128] = {};
    StringToUtf16(text, buffer);
    return mController.vt().getParamValueByString(mController.self(), id, buffer, &normalized) == kOk;
}

double PluginInstance::ToPlain(ParamID id, double normalized) const {
    return mController.vt().normalizedParamToPlain(mController.self(), id, normalized);
}

double PluginInstance::ToNormalized(ParamID id, double plain) const {
    return mController.vt().plainParamToNormalized(mController.self(), id, plain);
}

double PluginInstance::Normalized(ParamID id) const {
    return mController.vt().getParamNormalized(mController.self(), id);
}

bool PluginInstance::SetNormalized(ParamID id, double normalized) {
    return mController.vt().setParamNormalized(mController.self(), id, normalized) == kOk;
}

std::vector<std::string> PluginInstance::ProgramNames() const {
    std::vector<std::string> names;
    // Only the first program list is read; a name that cannot be read ends the list at the names
    // read so far.
    if (!mUnits || mUnits.vt().getProgramListCount(mUnits.self()) < 1) return names;
    ProgramListInfoRec list{};
    if (mUnits.vt().getProgramListInfo(mUnits.self(), 0, &list) != kOk) return names;
    for (std::int32_t i = 0; i < list.programCount; ++i) {
        char16_t name[128] = {};
        if (mUnits.vt().getProgramName(mUnits.self(), list.id, i, name) != kOk) break;
        names.push_back(Utf16ToString(name));
    }
    return names;
}

const ParamDescription* PluginInstance::ProgramParam() const {
    for (const ParamDescription& p : mParams) {
        // The first parameter flagged as the program change, or null.
        if (p.flags & kParamIsProgramChange) return &p;
    }
    return nullptr;
}

// ---- buses -----------------------------------------------------------------------------------

std::vector<BusDescription> PluginInstance::Buses(std::int32_t dir) const {
    std::vector<BusDescription> buses;
    const std::int32_t n = mComponent.vt().getBusCount(mComponent.self(), kMediaAudio, dir);
    for (std::int32_t i = 0; i < n; ++i) {
        BusInfoRec rec{};
        if (mComponent.vt().getBusInfo(mComponent.self(), kMediaAudio, dir, i, &rec) != kOk) continue;
        // The third field is set for a bus whose busType is 0, the fourth when bit 0 of its flags
        // is set.
        buses.push_back(BusDescription{Utf16ToString(rec.name), rec.channelCount, rec.busType == 0,
                                       (rec.flags & 1u) != 0});
    }
    return buses;
}

bool PluginInstance::SetArrangements(std::vector<SpeakerArr> inputs, std::vector<SpeakerArr> outputs) {
    return mProcessor.vt().setBusArrangements(mProcessor.self(), inputs.data(),
                                              static_cast<std::int32_t>(inputs.size()), outputs.data(),
                                              static_cast<std::int32_t>(outputs.size())) == kTrue;
}

bool PluginInstance::ActivateBus(std::int32_t dir, std::int32_t index, bool on) {
    return mComponent.vt().activateBus(mComponent.self(), kMediaAudio, dir, index, on ? 1 : 0) == kOk;
}

// ---- processing --------------------------------------------------------------------------------

bool PluginInstance::CanProcess64() const {
    return mProcessor.vt().canProcessSampleSize(mProcessor.self(), kSample64) == kTrue;
}

bool PluginInstance::Setup(double sampleRate, int maxBlock, bool use64, bool offline) {
    ProcessSetupRec setup{offline ? kModeOffline : 0, use64 ? kSample64 : kSample32, maxBlock, sampleRate};
    // m64 decides in Process whether the caller's double buffers are passed straight through or
    // converted.
    m64 = use64;
    return mProcessor.vt().setupProcessing(mProcessor.self(), &setup) == kOk;
}

bool PluginInstance::SetActive(bool on) {
    // Processing stops before deactivation and starts only after a successful activation; a failed
    // setActive leaves mActive as it was.
    if (!on && mProcessing) {
        mProcessor.vt().setProcessing(mProcessor.self(), 0);
        mProcessing = false;
    }
    if (mComponent.vt().setActive(mComponent.self(), on ? 1 : 0) != kOk) return false;
    mActive = on;
    if (on) {
        mProcessor.vt().setProcessing(mProcessor.self(), 1);
        mProcessing = true;
    }
    return true;
}

void PluginInstance::RunHostLoop() {
    // Timers run first, then the edits the handler queued are delivered.
    if (mHostLoop) mHostLoop->RunTimersNow();
    mHandler.DeliverEdits();
}

std::uint32_t PluginInstance::Latency() const {
    return mProcessor.vt().getLatencySamples(mProcessor.self());
}

bool PluginInstance::Process(const std::vector<std::vector<double*>>& inputs,
                             const std::vector<std::vector<double*>>& outputs, int frames,
                             ParameterChangeList* changes) {
    // The bus records and pointer lists are kept between blocks: nothing is allocated per block
    // once their sizes settle.
    mInBufs.resize(inputs.size());
    mOutBufs.resize(outputs.size());
    mInPtrs.resize(inputs.size());
    mOutPtrs.resize(outputs.size());
    std::size_t f = 0;
    // f counts channels across all buses, so each channel has its own float buffer: two stereo
    // input buses use mFloatIn[0] to mFloatIn[3]. The float vectors only grow, so allocation stops
    // once the largest layout has been seen.
    for (std::size_t b = 0; b < inputs.size(); ++b) {
        mInPtrs[b].clear();
        for (double* ch : inputs[b]) {
            if (m64) {
                mInPtrs[b].push_back(ch);
                continue;
            }
            if (mFloatIn.size() <= f) mFloatIn.emplace_back();
            // At 32 bits the caller's doubles are narrowed into float buffers; at 64 bits the
            // caller's pointers go straight to the effect.
            mFloatIn[f].assign(ch, ch + frames);
            mInPtrs[b].push_back(mFloatIn[f++].data());
        }
        mInBufs[b] = AudioBusBuffersRec{static_cast<std::int32_t>(inputs[b].size()), 0, mInPtrs[b].data()};
    }
    f = 0;
    for (std::size_t b = 0; b < outputs.size(); ++b) {
        mOutPtrs[b].clear();
        for (double* ch : outputs[b]) {
            if (m64) {
                mOutPtrs[b].push_back(ch);
                continue;
            }
            if (mFloatOut.size() <= f) mFloatOut.emplace_back();
            // Float outputs start zeroed for each block, so channels the effect leaves alone come
            // back as silence.
            mFloatOut[f].assign(static_cast<std::size_t>(frames), 0.0f);
            mOutPtrs[b].push_back(mFloatOut[f++].data());
        }
        mOutBufs[b] = AudioBusBuffersRec{static_cast<std::int32_t>(outputs[b].size()), 0, mOutPtrs[b].data()};
    }
    ProcessDataRec data{};
    data.processMode = kModeOffline;
    data.symbolicSampleSize = m64 ? kSample64 : kSample32;
    data.numSamples = frames;
    data.numInputs = static_cast<std::int32_t>(mInBufs.size());
    data.numOutputs = static_cast<std::int32_t>(mOutBufs.size());
    data.inputs = mInBufs.data();
    data.outputs = mOutBufs.data();
    data.inputParameterChanges = changes ? changes->Interface() : nullptr;
    // On failure nothing is copied back, so at 32 bits the caller's outputs keep their old
    // contents.
    if (mProcessor.vt().process(mProcessor.self(), &data) != kOk) return false;
    if (!m64) {
        f = 0;
        for (const auto& b : outputs) {
            for (double* ch : b) {
                // The float results are widened back into the caller's channels in the same order
                // the buffers were built.
                std::copy_n(mFloatOut[f++].data(), frames, ch);
            }
        }
    }
    return true;
}

std::optional<double> PluginInstance::GainReductionDb() const {
    if (!mGainReduction) return std::nullopt;
    // Null when neither the component nor the controller offers gain-reduction information.
    return mGainReduction.vt().getGainReductionValueInDb(mGainReduction.self());
}

// ---- state ------------------------------------------------------------------------------------

bool PluginInstance::GetState(std::vector<std::uint8_t>& bytes) {
    MemoryStream stream;
    if (mComponent.vt().getState(mComponent.self(), stream.Interface()) != kOk) return false;
    bytes = stream.Bytes();
    return true;
}

bool PluginInstance::SetState(const std::vector<std::uint8_t>& bytes) {
    MemoryStream stream(bytes);
    if (mComponent.vt().setState(mComponent.self(), stream.Interface()) != kOk) return false;
    // The controller reads the same bytes from a fresh stream that starts at the first byte. Its
    // answer is not checked: only the component's result decides the return value.
    MemoryStream again(bytes);
    mController.vt().setComponentState(mController.self(), again.Interface());
    return true;
}

void* PluginInstance::CreateView() const {
    // The view is asked for as "editor"; null without a controller.
    return mController ? mController.vt().createView(mController.self(), "editor") : nullptr;
}

} // namespace vhost
