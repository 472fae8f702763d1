#include "platform/vst3/IPlugVST3.h"

#include "platform/plug/FlushDenormals.h"
#include "platform/vst3/Vst3PlugView.h"
#include "platform/vst3/Vst3Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace iplug {

using namespace vst3;

namespace {

// The host's buffer of one channel, by the block's sample size; null when absent.
void* ChannelPointer(const AudioBusBuffers& bus, int32 channel, bool dbl) {
    if (dbl) return bus.channelBuffers64 ? static_cast<void*>(bus.channelBuffers64[channel]) : nullptr;
    return bus.channelBuffers32 ? static_cast<void*>(bus.channelBuffers32[channel]) : nullptr;
}

bool ReadWholeStream(IBStream* stream, IByteChunk& chunk) {
    if (stream == nullptr) return false;
    char buffer[16384];
    for (;;) {
        int32 got = 0;
        if (stream->read(buffer, static_cast<int32>(sizeof buffer), &got) != kResultOk)
            return chunk.Size() > 0;
        if (got <= 0) return true;
        chunk.PutBytes(buffer, got);
        if (got < static_cast<int32>(sizeof buffer)) return true;
    }
}

bool WriteWholeStream(IBStream* stream, const IByteChunk& chunk) {
    if (stream == nullptr) return false;
    int32 written = 0;
    auto* data = const_cast<uint8_t*>(chunk.GetData());
    return stream->write(data, chunk.Size(), &written) == kResultOk && written == chunk.Size();
}

} // namespace

IPlugVST3::IPlugVST3(std::unique_ptr<IPlugAPIBase> plug, Vst3ProductHooks hooks)
    : mPlug(std::move(plug)), mHooks(std::move(hooks)),
      mPoints(std::make_unique<std::array<ChangePoint, kMaxChangePoints>>()) {
    const auto n = static_cast<std::size_t>(mPlug->NParams());
    mNotifier.ReserveEdits(mPlug->NParams());
    mNotifier.NameMessageThread(mPlug->GetPluginName());
    mOpenGestures = std::make_unique<std::atomic<int>[]>(n);
    mHostValues = std::make_unique<std::atomic<double>[]>(n);
    mSavedHostValues = std::make_unique<std::atomic<double>[]>(n);
    for (std::size_t i = 0; i < n; ++i) {
        mHostValues[i].store(std::nan(""));
        mSavedHostValues[i].store(std::nan(""));
    }
    mPlug->SetHost(this);
}

IPlugVST3::~IPlugVST3() {
    // The host let go before (release): this may run on the message thread, after a delivery.
    mPlug->SetHost(nullptr);
}

// ---- FUnknown ----------------------------------------------------------------

tresult IPlugVST3::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    void* found = nullptr;
    if (iid::IMidiMapping.Matches(iid)) {
        found = static_cast<IMidiMapping*>(this);
    } else if (iid::IInfoListener.Matches(iid)) {
        found = static_cast<IInfoListener*>(this);
    } else if (iid::IGainReductionInfo.Matches(iid)) {
        found = static_cast<IGainReductionInfo*>(this);
    } else if (iid::FUnknown.Matches(iid) || iid::IPluginBase.Matches(iid) || iid::IComponent.Matches(iid)) {
        found = static_cast<IComponent*>(this);
    } else if (iid::IAudioProcessor.Matches(iid)) {
        found = static_cast<IAudioProcessor*>(this);
    } else if (iid::IEditController.Matches(iid)) {
        found = static_cast<IEditController*>(this);
    } else if (iid::IUnitInfo.Matches(iid)) {
        found = static_cast<IUnitInfo*>(this);
    }
    *obj = found;
    if (found == nullptr) return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 IPlugVST3::addRef() {
    return ++mRefCount;
}

uint32 IPlugVST3::release() {
    const uint32 count = --mRefCount;
    if (count == 0) {
        // The last reference is gone: the host hears nothing more from here on, and what it handed
        // over is given back on its own thread. The object ends now, or when the message thread's
        // delivery in progress does.
        mNotifier.Close();
        mLink.Detach();
        mNotifier.DropOwnerHold();
    }
    return count;
}

// ---- IPluginBase ----------------------------------------------------------------

tresult IPlugVST3::initialize(FUnknown* context) {
    if (mBuses.Buses(iplug::kInput).empty() && mBuses.Buses(iplug::kOutput).empty())
        mBuses.CreateNamedBuses(mPlug->GetIOConfigs(), mHooks.busNamer, mPlug->GetPluginType(),
                                mPlug->DoesMIDIIn(), mPlug->DoesMIDIOut());
    // The host announces itself here. One that gives no name counts as an unknown host, so that
    // latency reports (which wait for the announcement) still reach it.
    std::string hostName;
    mNotifier.Open();
    if (context != nullptr) {
        void* app = nullptr;
        if (context->queryInterface(iid::IHostApplication.data(), &app) == kResultOk && app != nullptr) {
            auto* host = static_cast<IHostApplication*>(app);
            String128 name{};
            if (host->getName(name) == kResultOk) hostName = Utf16ToUtf8(name, 128);
            host->release();
        }
        // Where the host offers its run loop with the context, notices noted inside its calls go out
        // from a timer on it.
        void* loop = nullptr;
        if (context->queryInterface(iid::IRunLoop.data(), &loop) == kResultOk && loop != nullptr) {
            auto* runLoop = static_cast<Linux::IRunLoop*>(loop);
            mLink.SetHostRunLoop(runLoop);
            runLoop->release();
        }
    }
    mPlug->SetHostInfo(hostName);
    UpdateConnections();
    mPlug->ResetProcessor();
    return kResultOk;
}

tresult IPlugVST3::terminate() {
    mNotifier.Close();
    mLink.Detach();
    return kResultOk;
}

// ---- IComponent ----------------------------------------------------------------

tresult IPlugVST3::getControllerClassId(TUID classId) {
    // Component and controller are this one object.
    return kNotImplemented;
}

tresult IPlugVST3::setIoMode(IoMode mode) {
    return kNotImplemented;
}

const Vst3Bus* IPlugVST3::FindBus(MediaType type, BusDirection dir, int32 index) const {
    if (dir != vst3::kBusInput && dir != vst3::kBusOutput) return nullptr;
    const auto route = static_cast<ERoute>(dir);
    if (type == kEvent) {
        const auto& list = mBuses.EventBuses(route);
        return index >= 0 && static_cast<std::size_t>(index) < list.size()
                   ? &list[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    return type == kAudio ? mBuses.Bus(route, index) : nullptr;
}

int32 IPlugVST3::getBusCount(MediaType type, BusDirection dir) {
    if (dir != vst3::kBusInput && dir != vst3::kBusOutput) return 0;
    const auto route = static_cast<ERoute>(dir);
    if (type == kEvent) return static_cast<int32>(mBuses.EventBuses(route).size());
    return type == kAudio ? static_cast<int32>(mBuses.Buses(route).size()) : 0;
}

tresult IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
    const Vst3Bus* b = FindBus(type, dir, index);
    if (b == nullptr) return kInvalidArgument;
    bus = BusInfo{};
    bus.mediaType = type;
    bus.direction = dir;
    bus.channelCount = b->channels;
    CopyFieldUtf16(bus.name, 128, b->name);
    bus.busType = b->type;
    bus.flags = b->flags;
    return kResultOk;
}

tresult IPlugVST3::getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) {
    return kNotImplemented;
}

tresult IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
    HostCallScope scope;
    if (type == kEvent && FindBus(type, dir, index) != nullptr) return kResultOk;
    if (type != kAudio || (dir != vst3::kBusInput && dir != vst3::kBusOutput)) return kInvalidArgument;
    auto& list = mBuses.Buses(static_cast<ERoute>(dir));
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return kInvalidArgument;
    list[static_cast<std::size_t>(index)].active = state != 0;
    UpdateConnections();
    return kResultOk;
}

tresult IPlugVST3::setActive(TBool state) {
    HostCallScope scope;
    if (state) {
        // From here on the audio thread may raise notices.
        mNotifier.PrepareMessageThread();
        UpdateConnections();
        mPlug->ResetProcessor();
    }
    return kResultOk;
}

void IPlugVST3::UpdateConnections() {
    mPlug->SetChannelConnections(iplug::kInput, mBuses.ActiveChannels(iplug::kInput));
    mPlug->SetChannelConnections(iplug::kOutput, mBuses.ActiveChannels(iplug::kOutput));
}

tresult IPlugVST3::SetComponentState(IBStream* state) {
    HostCallScope scope;
    IByteChunk chunk;
    if (!ReadWholeStream(state, chunk) || chunk.Size() == 0) return kResultFalse;
    // Refused before anything changes unless the plug-in's state and the flag fill it exactly.
    const int end = mPlug->StateEnd(chunk, 0);
    if (end <= 0 || static_cast<long long>(end) + 4 != chunk.Size()) return kResultFalse;
    const int pos = mPlug->SetStateChunk(chunk, 0);
    FollowRestoredState();
    // Our state is the plug-in's chunk and then the bypass flag, nothing else: a chunk that was
    // not read to its end, or that claims more data than there is, is not a state of ours.
    int32_t bypass = 0;
    if (pos <= 0 || static_cast<long long>(pos) + 4 != chunk.Size() || chunk.Get(bypass, pos) < 0)
        return kResultFalse;
    mPlug->SetBypassed(bypass != 0);
    // The values the host had given when the state was saved replace those it gave since: where one
    // maps onto the value restored, the host reads back what it read before saving.
    for (int i = 0; i < mPlug->NParams(); ++i)
        mHostValues[static_cast<std::size_t>(i)].store(mSavedHostValues[static_cast<std::size_t>(i)].load());
    return kResultOk;
}

tresult IPlugVST3::GetComponentState(IBStream* state) {
    IByteChunk chunk;
    for (int i = 0; i < mPlug->NParams(); ++i) {
        const double given = mHostValues[static_cast<std::size_t>(i)].load();
        mSavedHostValues[static_cast<std::size_t>(i)].store(
            !std::isnan(given) && HostValueApplies(i, given) ? given : std::nan(""));
    }
    if (!mPlug->GetStateChunk(chunk)) return kResultFalse;
    chunk.Put(static_cast<int32_t>(mPlug->GetBypassed() ? 1 : 0));
    return WriteWholeStream(state, chunk) ? kResultOk : kResultFalse;
}

// ---- IAudioProcessor ----------------------------------------------------------

tresult IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                      int32 numOuts) {
    HostCallScope scope;
    const bool keep = mHooks.keepsBusesOnArrangement && mHooks.keepsBusesOnArrangement(mPlug->GetHostCode());
    if (!mBuses.SetBusArrangements(mPlug->GetIOConfigs(), mHooks.busNamer, inputs, numIns, outputs, numOuts,
                                   keep))
        return kResultFalse;
    UpdateConnections();
    return kResultTrue;
}

tresult IPlugVST3::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
    if (dir != vst3::kBusInput && dir != vst3::kBusOutput) return kInvalidArgument;
    const Vst3Bus* b = mBuses.Bus(static_cast<ERoute>(dir), index);
    if (b == nullptr) return kInvalidArgument;
    arr = b->arrangement;
    return kResultOk;
}

tresult IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 IPlugVST3::getLatencySamples() {
    return static_cast<uint32>(std::max(0, mPlug->GetLatency()));
}

tresult IPlugVST3::setupProcessing(ProcessSetup& setup) {
    if (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64) return kResultFalse;
    if (!(setup.sampleRate > 0.0) || setup.maxSamplesPerBlock <= 0) return kInvalidArgument;
    HostCallScope scope;
    mSampleSize = setup.symbolicSampleSize;
    mMaxBlock = setup.maxSamplesPerBlock;
    const int nIn = std::max(1, mPlug->MaxNChannels(iplug::kInput));
    const int nOut = std::max(1, mPlug->MaxNChannels(iplug::kOutput));
    mInScratch.assign(static_cast<std::size_t>(nIn),
                      std::vector<double>(static_cast<std::size_t>(mMaxBlock)));
    mOutScratch.assign(static_cast<std::size_t>(nOut),
                       std::vector<double>(static_cast<std::size_t>(mMaxBlock)));
    mInPtrs.assign(mInScratch.size(), nullptr);
    mOutPtrs.assign(mOutScratch.size(), nullptr);
    mPlug->SetSampleRate(setup.sampleRate);
    mPlug->SetBlockSize(setup.maxSamplesPerBlock);
    mPlug->SetRenderingOffline(setup.processMode == kOffline);
    mPlug->ResetProcessor();
    return kResultOk;
}

tresult IPlugVST3::setProcessing(TBool state) {
    return kResultOk;
}

uint32 IPlugVST3::getTailSamples() {
    return 0;
}

std::size_t IPlugVST3::CollectChangePoints(IParameterChanges* changes) {
    if (changes == nullptr) return 0;
    std::array<ChangePoint, kMaxChangePoints>& points = *mPoints;
    std::size_t n = 0;
    mFirstUncollectedQueue = -1;
    const int32 queues = changes->getParameterCount();
    for (int32 q = 0; q < queues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (queue == nullptr) continue;
        const ParamID id = queue->getParameterId();
        const int32 count = queue->getPointCount();
        if (count > 0 && n + static_cast<std::size_t>(count) > points.size() && mFirstUncollectedQueue < 0)
            mFirstUncollectedQueue = q;
        // Points of a parameter on a grid: one change per cell, the last value at the cell's start.
        const int32 grid = IsPlugParam(id) ? std::max(0, mPlug->ParamChangeGrid(static_cast<int>(id))) : 0;
        const std::size_t queueStart = n;
        for (int32 p = 0; p < count && n < points.size(); ++p) {
            int32 offset = 0;
            ParamValue value = 0.0;
            if (queue->getPoint(p, offset, value) != kResultOk) continue;
            offset = std::max<int32>(0, offset);
            if (grid > 0) {
                offset -= offset % grid;
                if (n > queueStart && points[n - 1].offset == offset) {
                    points[n - 1].value = value;
                    continue;
                }
            }
            points[n] = ChangePoint{offset, static_cast<int32>(n), id, value};
            ++n;
        }
    }
    std::sort(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(n),
              [](const ChangePoint& a, const ChangePoint& b) {
                  return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
              });
    return n;
}

void IPlugVST3::ApplyUncollectedLastValues(IParameterChanges* changes, int blockEnd) {
    if (changes == nullptr || mFirstUncollectedQueue < 0) return;
    const int32 queues = changes->getParameterCount();
    for (int32 q = mFirstUncollectedQueue; q < queues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (queue == nullptr) continue;
        const int32 count = queue->getPointCount();
        int32 offset = 0;
        ParamValue value = 0.0;
        if (count <= 0 || queue->getPoint(count - 1, offset, value) != kResultOk) continue;
        ApplyParamChange(queue->getParameterId(), value, std::clamp<int32>(offset, 0, blockEnd), true);
    }
    mFirstUncollectedQueue = -1;
}

void IPlugVST3::ApplyParamChange(ParamID id, double normalizedValue, int sampleOffset, bool fromProcessor) {
    if (IsPlugParam(id)) {
        // The host's own value replaces an edit of ours that it has not heard of yet.
        mNotifier.DropEdit(static_cast<int>(id));
        mPlug->SetParameterValueFromHost(static_cast<int>(id), normalizedValue, sampleOffset);
        mHostValues[id].store(normalizedValue, std::memory_order_relaxed);
    } else if (id == kBypassParamId) {
        mPlug->SetBypassed(normalizedValue >= 0.5);
    } else if (id == kProgramParamId && NPrograms() > 0) {
        // A program recall rebuilds the state from its chunk: never on the audio thread. The
        // processor leaves the choice to the controller side, which hosts tell of it too.
        const int index = ProgramAt(normalizedValue);
        if (!fromProcessor && index >= 0) RecallProgram(index);
    }
}

int IPlugVST3::ProgramAt(double normalizedValue) const {
    // Hosts choose a program from the list by its own value (sent as a float by some). A value
    // between two programs (a host sweeping the parameter) chooses none: every such value would
    // replace all the preset values.
    const int last = NPrograms() - 1;
    if (last <= 0) return 0;
    const double position = std::clamp(normalizedValue, 0.0, 1.0) * last;
    const double nearest = std::round(position);
    return std::fabs(position - nearest) <= kProgramValueTolerance * last ? static_cast<int>(nearest) : -1;
}

void IPlugVST3::RecallProgram(int index) {
    // The program recalled last, chosen again, changes nothing: hosts set it again when they restore
    // their own view of the program (after trying others they never sent, say), and the values set
    // since stay. The plug-in's own preset menu recalls programs too: then the host's choice of the
    // program it shows from before recalls that one.
    if (index == mRecalledProgram.load()) return;
    if (!mHooks.recallProgram || !mHooks.recallProgram(index)) return;
    mRecalledProgram.store(index);
    mProgram.store(index);
    // The host reads the program's values again after the call (a restore asks for that too; the
    // requests go out as one). They are not edits: a host writes automation from edits and counts the
    // program as modified by the user.
    mNotifier.DropEdits();
    RequestRestart(kParamValuesChanged);
}

void IPlugVST3::ProcessSegment(ProcessData& data, int start, int frames) {
    const bool dbl = data.symbolicSampleSize == kSample64;
    // Inputs: the buses' channels one after another, into our own buffers (the host may
    // process in place).
    std::size_t ch = 0;
    for (int32 b = 0; b < data.numInputs && data.inputs != nullptr; ++b) {
        const AudioBusBuffers& bus = data.inputs[b];
        const Vst3Bus* declared = mBuses.Bus(iplug::kInput, b);
        const bool live = declared != nullptr && (b == 0 || declared->active);
        for (int32 c = 0; c < bus.numChannels && ch < mInScratch.size(); ++c, ++ch) {
            double* dst = mInScratch[ch].data();
            const void* src = ChannelPointer(bus, c, dbl);
            if (!live || src == nullptr) {
                std::fill(dst, dst + frames, 0.0);
            } else if (dbl) {
                std::copy_n(static_cast<const double*>(src) + start, frames, dst);
            } else {
                std::copy_n(static_cast<const float*>(src) + start, frames, dst);
            }
        }
    }
    for (; ch < mInScratch.size(); ++ch)
        std::fill(mInScratch[ch].data(), mInScratch[ch].data() + frames, 0.0);
    for (std::size_t i = 0; i < mInScratch.size(); ++i) mInPtrs[i] = mInScratch[i].data();
    for (std::size_t i = 0; i < mOutScratch.size(); ++i) {
        mOutPtrs[i] = mOutScratch[i].data();
        std::fill(mOutPtrs[i], mOutPtrs[i] + frames, 0.0);
    }

    mPlug->ProcessBuffers(mInPtrs.data(), mOutPtrs.data(), frames);

    ch = 0;
    for (int32 b = 0; b < data.numOutputs && data.outputs != nullptr; ++b) {
        AudioBusBuffers& bus = data.outputs[b];
        for (int32 c = 0; c < bus.numChannels; ++c, ++ch) {
            void* dst = ChannelPointer(bus, c, dbl);
            if (dst == nullptr) continue;
            const double* src = ch < mOutScratch.size() ? mOutScratch[ch].data() : nullptr;
            if (dbl) {
                double* d = static_cast<double*>(dst) + start;
                if (src)
                    std::copy_n(src, frames, d);
                else
                    std::fill(d, d + frames, 0.0);
            } else {
                float* d = static_cast<float*>(dst) + start;
                if (src) {
                    for (int i = 0; i < frames; ++i) d[i] = static_cast<float>(src[i]);
                } else {
                    std::fill(d, d + frames, 0.0f);
                }
            }
        }
    }
}

tresult IPlugVST3::process(ProcessData& data) {
    // Nothing goes to the host from here: what the block changes waits for the run loop's timer or
    // the message thread.
    HostCallScope scope;
    return ProcessBlock(data);
}

tresult IPlugVST3::ProcessBlock(ProcessData& data) {
    AudioThreadScope audio;
    FlushDenormalsScope flush;
    if (data.symbolicSampleSize != mSampleSize && data.numSamples > 0) return kResultFalse;
    const std::size_t nPoints = CollectChangePoints(data.inputParameterChanges);
    const std::array<ChangePoint, kMaxChangePoints>& points = *mPoints;
    const int total = std::max<int32>(0, data.numSamples);
    if (total > 0 && mMaxBlock <= 0) return kNotInitialized;

    // Connected channels follow the buffers the host hands over for this block.
    if (total > 0) {
        int nIn = 0;
        for (int32 b = 0; b < data.numInputs && data.inputs != nullptr; ++b) {
            const Vst3Bus* declared = mBuses.Bus(iplug::kInput, b);
            if (b > 0 && (declared == nullptr || !declared->active)) break;
            nIn += data.inputs[b].numChannels;
        }
        int nOut = 0;
        for (int32 b = 0; b < data.numOutputs && data.outputs != nullptr; ++b)
            nOut += data.outputs[b].numChannels;
        mPlug->SetChannelConnections(iplug::kInput, nIn);
        mPlug->SetChannelConnections(iplug::kOutput, nOut);
    }

    std::size_t next = 0;
    int pos = 0;
    while (pos < total) {
        while (next < nPoints && points[next].offset <= pos) {
            ApplyParamChange(points[next].id, points[next].value, pos, true);
            ++next;
        }
        int end = total;
        if (next < nPoints) end = std::min(end, static_cast<int>(points[next].offset));
        end = std::min(end, pos + mMaxBlock);
        ProcessSegment(data, pos, end - pos);
        pos = end;
    }
    // Changes at or past the block's end (and all of them in a block without samples).
    for (; next < nPoints; ++next) {
        ApplyParamChange(points[next].id, points[next].value, std::min<int>(points[next].offset, total),
                         true);
    }
    ApplyUncollectedLastValues(data.inputParameterChanges, total);
    if (total > 0) SetSilenceFlags(data, total);
    ReportEditsFromProcess(data.outputParameterChanges);
    return kResultOk;
}

void IPlugVST3::SetSilenceFlags(ProcessData& data, int frames) {
    const bool dbl = data.symbolicSampleSize == kSample64;
    for (int32 b = 0; b < data.numOutputs && data.outputs != nullptr; ++b) {
        AudioBusBuffers& bus = data.outputs[b];
        uint64 flags = 0;
        for (int32 c = 0; c < bus.numChannels && c < 64; ++c) {
            const void* buffer = ChannelPointer(bus, c, dbl);
            if (buffer == nullptr) continue;
            bool silent = true;
            if (dbl) {
                const auto* x = static_cast<const double*>(buffer);
                for (int i = 0; i < frames && silent; ++i) silent = x[i] == 0.0;
            } else {
                const auto* x = static_cast<const float*>(buffer);
                for (int i = 0; i < frames && silent; ++i) silent = x[i] == 0.0f;
            }
            if (silent) flags |= uint64{1} << c;
        }
        bus.silenceFlags = flags;
    }
}

void IPlugVST3::ReportEditsFromProcess(IParameterChanges* outputChanges) {
    // What the host's list cannot take (or all, without a list, or while another thread sends) goes
    // to the handler after the call.
    if (outputChanges != nullptr) {
        mNotifier.TakeEditsUnlessSending([outputChanges](int id, double value) {
            int32 queueIndex = 0;
            int32 pointIndex = 0;
            IParamValueQueue* queue = outputChanges->addParameterData(static_cast<ParamID>(id), queueIndex);
            return queue != nullptr && queue->addPoint(0, value, pointIndex) == kResultOk;
        });
    }
    mNotifier.Schedule();
}

// ---- IEditController -------------------------------------------------------------

tresult IPlugVST3::setComponentState(IBStream* state) {
    // The component's state is this object's own: setState has applied it already.
    return kResultOk;
}

tresult IPlugVST3::SetControllerState(IBStream* state) {
    return kResultOk;
}

tresult IPlugVST3::GetControllerState(IBStream* state) {
    return kResultOk;
}

int32 IPlugVST3::getParameterCount() {
    return mPlug->NParams() + 1 + (NPrograms() > 0 ? 1 : 0);
}

tresult IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
    const int32 nPlug = mPlug->NParams();
    if (paramIndex < 0 || paramIndex >= getParameterCount()) return kInvalidArgument;
    info = ParameterInfo{};
    info.unitId = kRootUnitId;
    if (paramIndex < nPlug) {
        const IParam& p = *mPlug->GetParam(paramIndex);
        info.id = static_cast<ParamID>(paramIndex);
        CopyFieldUtf16(info.title, 128, p.GetName());
        CopyFieldUtf16(info.shortTitle, 128, p.GetName());
        CopyFieldUtf16(info.units, 128, p.GetLabel());
        info.stepCount = p.NSteps();
        info.defaultNormalizedValue = p.GetDefaultNormalized();
        info.flags = p.GetCanAutomate() ? kCanAutomate : 0;
        if (p.Type() == IParam::kTypeEnum || p.Type() == IParam::kTypeBool) info.flags |= kIsList;
    } else if (paramIndex == nPlug) {
        info.id = kBypassParamId;
        CopyFieldUtf16(info.title, 128, "Bypass");
        CopyFieldUtf16(info.shortTitle, 128, "Bypass");
        info.stepCount = 1;
        info.defaultNormalizedValue = 0.0;
        info.flags = kCanAutomate | kIsBypass;
    } else {
        info.id = kProgramParamId;
        CopyFieldUtf16(info.title, 128, "Program");
        CopyFieldUtf16(info.shortTitle, 128, "Program");
        info.stepCount = NPrograms() - 1;
        info.defaultNormalizedValue = 0.0;
        info.flags = kIsProgramChange | kIsList;
    }
    return kResultOk;
}

tresult IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
    if (string == nullptr) return kInvalidArgument;
    std::string text;
    if (IsPlugParam(id)) {
        const IParam& p = *mPlug->GetParam(static_cast<int>(id));
        text = p.GetDisplay(p.FromNormalized(valueNormalized));
    } else if (id == kBypassParamId) {
        text = valueNormalized >= 0.5 ? "on" : "off";
    } else if (id == kProgramParamId && NPrograms() > 0) {
        const int index = std::clamp(static_cast<int>(std::lround(valueNormalized * (NPrograms() - 1))), 0,
                                     NPrograms() - 1);
        text = mHooks.programNames[static_cast<std::size_t>(index)];
    } else {
        return kInvalidArgument;
    }
    CopyFieldUtf16(string, 128, text);
    return kResultOk;
}

tresult IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    if (string == nullptr) return kInvalidArgument;
    const std::string text = Utf16ToUtf8(string, 128);
    if (IsPlugParam(id)) {
        const IParam& p = *mPlug->GetParam(static_cast<int>(id));
        double plain = 0.0;
        if (!p.HostTextToValue(text, plain)) return kResultFalse;
        valueNormalized = p.ToNormalized(plain);
        return kResultOk;
    }
    if (id == kBypassParamId) {
        if (text != "on" && text != "off") return kResultFalse;
        valueNormalized = text == "on" ? 1.0 : 0.0;
        return kResultOk;
    }
    if (id == kProgramParamId) {
        for (int i = 0; i < NPrograms(); ++i) {
            if (mHooks.programNames[static_cast<std::size_t>(i)] == text) {
                valueNormalized = NPrograms() > 1 ? static_cast<double>(i) / (NPrograms() - 1) : 0.0;
                return kResultOk;
            }
        }
    }
    return kResultFalse;
}

ParamValue IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    if (IsPlugParam(id)) return mPlug->GetParam(static_cast<int>(id))->FromNormalized(valueNormalized);
    if (id == kProgramParamId && NPrograms() > 1) return std::round(valueNormalized * (NPrograms() - 1));
    return valueNormalized;
}

ParamValue IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    if (IsPlugParam(id)) return mPlug->GetParam(static_cast<int>(id))->ToNormalized(plainValue);
    if (id == kProgramParamId && NPrograms() > 1) return std::clamp(plainValue / (NPrograms() - 1), 0.0, 1.0);
    return plainValue;
}

bool IPlugVST3::HostValueApplies(int index, double normalizedValue) const {
    const IParam& p = *mPlug->GetParam(index);
    return p.Constrain(p.FromNormalized(normalizedValue)) == p.Value();
}

ParamValue IPlugVST3::getParamNormalized(ParamID id) {
    if (IsPlugParam(id)) {
        // A stepped parameter takes the step nearest to the host's value: the host reads back its own
        // value while the step it gives is the one applied, as it reads it from the state it saved
        // meanwhile. So the host's view agrees with the plug-in's, and with what a restore gives,
        // without a request to read the values again (which may reach it late).
        const double given = mHostValues[id].load(std::memory_order_relaxed);
        if (!std::isnan(given) && HostValueApplies(static_cast<int>(id), given)) return given;
        return mPlug->GetParam(static_cast<int>(id))->GetNormalized();
    }
    if (id == kBypassParamId) return mPlug->GetBypassed() ? 1.0 : 0.0;
    if (id == kProgramParamId && NPrograms() > 1)
        return static_cast<double>(mProgram.load()) / (NPrograms() - 1);
    return 0.0;
}

tresult IPlugVST3::setParamNormalized(ParamID id, ParamValue value) {
    if (!IsPlugParam(id) && id != kBypassParamId && !(id == kProgramParamId && NPrograms() > 0))
        return kInvalidArgument;
    HostCallScope scope;
    ApplyParamChange(id, value, -1, false);
    return kResultOk;
}

tresult IPlugVST3::setComponentHandler(IComponentHandler* handler) {
    mLink.SetHandler(handler);
    return kResultOk;
}

IPlugView* IPlugVST3::createView(FIDString name) {
    // One editor view at a time, when the plug-in has an editor.
    if (name == nullptr || std::string_view(name) != "editor" || mView != nullptr || !mPlug->HasUI() ||
        !mPlug->HasEditorFactory())
        return nullptr;
    return new Vst3PlugView(*this);
}

bool IPlugVST3::EditorResizeRequested(int width, int height) {
    return mView != nullptr && mView->RequestResize(width, height);
}

// ---- IUnitInfo -------------------------------------------------------------------

int32 IPlugVST3::getUnitCount() {
    return 1;
}

tresult IPlugVST3::getUnitInfo(int32 unitIndex, UnitInfo& info) {
    if (unitIndex != 0) return kInvalidArgument;
    info = UnitInfo{};
    info.id = kRootUnitId;
    info.parentUnitId = kNoParentUnitId;
    CopyFieldUtf16(info.name, 128, "Root");
    info.programListId = NPrograms() > 0 ? kFactoryProgramListId : kNoProgramListId;
    return kResultOk;
}

int32 IPlugVST3::getProgramListCount() {
    return NPrograms() > 0 ? 1 : 0;
}

tresult IPlugVST3::getProgramListInfo(int32 listIndex, ProgramListInfo& info) {
    if (listIndex != 0 || NPrograms() == 0) return kInvalidArgument;
    info = ProgramListInfo{};
    info.id = kFactoryProgramListId;
    CopyFieldUtf16(info.name, 128, "Factory Presets");
    info.programCount = NPrograms();
    return kResultOk;
}

tresult IPlugVST3::getProgramName(ProgramListID listId, int32 programIndex, String128 name) {
    if (listId != kFactoryProgramListId || programIndex < 0 || programIndex >= NPrograms() || name == nullptr)
        return kInvalidArgument;
    CopyFieldUtf16(name, 128, mHooks.programNames[static_cast<std::size_t>(programIndex)]);
    return kResultOk;
}

tresult IPlugVST3::getProgramInfo(ProgramListID, int32, CString, String128) {
    return kNotImplemented;
}

tresult IPlugVST3::hasProgramPitchNames(ProgramListID, int32) {
    return kResultFalse;
}

tresult IPlugVST3::getProgramPitchName(ProgramListID, int32, int16, String128) {
    return kNotImplemented;
}

UnitID IPlugVST3::getSelectedUnit() {
    return kRootUnitId;
}

tresult IPlugVST3::selectUnit(UnitID unitId) {
    return unitId == kRootUnitId ? kResultOk : kInvalidArgument;
}

tresult IPlugVST3::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& unitId) {
    unitId = kRootUnitId;
    return kResultOk;
}

tresult IPlugVST3::setUnitProgramData(int32, int32, IBStream*) {
    return kNotImplemented;
}

// ---- Extensions -------------------------------------------------------------------

tresult IPlugVST3::getMidiControllerAssignment(int32, int16, CtrlNumber, ParamID& id) {
    return kResultFalse;
}

tresult IPlugVST3::setChannelContextInfos(IAttributeList*) {
    return kResultOk;
}

double IPlugVST3::getGainReductionValueInDb() {
    return mHooks.gainReductionDb ? mHooks.gainReductionDb() : 0.0;
}

// ---- Notifications from the plug-in --------------------------------------------------

void IPlugVST3::LatencyChanged(int) {
    RequestRestart(kLatencyChanged);
}

void IPlugVST3::IOChanged() {
    RequestRestart(kIoChanged);
}

void IPlugVST3::FollowRecalledProgram() {
    // The program the recall came from, not one that shares its name: a preset of the user's named as
    // a program of the list is none of it, and choosing that program from the list then recalls it.
    const int index = mHooks.recalledProgram ? mHooks.recalledProgram() : -1;
    const bool listed = index >= 0 && index < NPrograms();
    mRecalledProgram.store(listed ? index : -1);
    // A preset that is none of the list leaves the list showing the program before it.
    if (listed) mProgram.store(index);
}

void IPlugVST3::FollowRestoredState() {
    const int n = NPrograms();
    if (n == 0) return;
    // A state carries its preset's name, not where the preset came from: the list shows the program of
    // that name, but takes it as recalled (so that choosing it again changes nothing) only while the
    // values are that program's. Otherwise choosing it recalls it, as after a preset of the user's.
    const std::string name = mPlug->GetPresetName(mPlug->GetCurrentPresetIdx());
    int index = -1;
    for (int i = 0; i < n && index < 0; ++i)
        if (mHooks.programNames[static_cast<std::size_t>(i)] == name) index = i;
    const bool holds = index >= 0 && mHooks.holdsProgram && mHooks.holdsProgram(index);
    mRecalledProgram.store(holds ? index : -1);
    if (index >= 0) mProgram.store(index);
}

void IPlugVST3::ParametersChanged() {
    // Every restore comes here, whoever asked for it (the host's program list or state, the plug-in's
    // preset menu): the host reads the program parameter with the other values. A state the host
    // restores then follows its own rule (SetComponentState), before the host is told.
    FollowRecalledProgram();
    // The host reads every value again: edits noted before it would only put back values that
    // the change (a restored state, say) has replaced.
    mNotifier.DropEdits();
    RequestRestart(kParamValuesChanged);
}

void IPlugVST3::BeginParamEdit(int paramIdx) {
    // Inside a host call the edit is noted and reported after it (see HostNotifier): no gesture.
    if (!MayCallHost()) return;
    if (WithHandler([paramIdx](IComponentHandler& h) { h.beginEdit(static_cast<ParamID>(paramIdx)); }))
        mOpenGestures[static_cast<std::size_t>(paramIdx)].fetch_add(1);
}

void IPlugVST3::PerformParamEdit(int paramIdx, double normalizedValue) {
    if (paramIdx < 0) return;
    // The host's reading becomes the plug-in's value.
    mHostValues[static_cast<std::size_t>(paramIdx)].store(std::nan(""), std::memory_order_relaxed);
    if (!MayCallHost()) {
        // Never back into the host from inside one of its calls: the value waits for the call's end.
        mNotifier.NoteEdit(paramIdx, normalizedValue);
        return;
    }
    mNotifier.SendEdit(paramIdx, normalizedValue, [&] {
        WithHandler(
            [=](IComponentHandler& h) { h.performEdit(static_cast<ParamID>(paramIdx), normalizedValue); });
    });
}

void IPlugVST3::EndParamEdit(int paramIdx) {
    if (!MayCallHost()) return;
    auto& open = mOpenGestures[static_cast<std::size_t>(paramIdx)];
    if (open.load() > 0) open.fetch_sub(1);
    WithHandler([paramIdx](IComponentHandler& h) { h.endEdit(static_cast<ParamID>(paramIdx)); });
}

void IPlugVST3::SendNotices() {
    mNotifier.TakeEdits([this](int id, double value) {
        // An edit of a parameter the plug-in has a gesture open on goes inside it; any other one is a
        // gesture of its own. Each call goes through the link on its own: the host may end it between
        // two.
        const bool inGesture = mOpenGestures[static_cast<std::size_t>(id)].load() > 0;
        const auto param = static_cast<ParamID>(id);
        if (!inGesture) WithHandler([param](IComponentHandler& h) { h.beginEdit(param); });
        WithHandler([param, value](IComponentHandler& h) { h.performEdit(param, value); });
        if (!inGesture) WithHandler([param](IComponentHandler& h) { h.endEdit(param); });
        return true;
    });
    const int32 flags = mNotifier.TakeFlags();
    if (flags != 0) WithHandler([flags](IComponentHandler& h) { h.restartComponent(flags); });
}

} // namespace iplug
