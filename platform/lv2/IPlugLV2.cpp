#include "platform/lv2/IPlugLV2.h"

#include "platform/lv2/Lv2Features.h"
#include "platform/lv2/Lv2InlineDisplay.h"
#include "platform/plug/AudioThread.h"
#include "platform/plug/FlushDenormals.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

namespace iplug {

namespace {

/// The longest piece run() hands the plug-in, whatever the host states.
constexpr int kLargestBlock = 1 << 16;

IPlugLV2* Wrapper(LV2_Handle instance) {
    return static_cast<IPlugLV2*>(instance);
}

/// A numeric option's value, when its type is one of the atom number types.
bool OptionNumber(const LV2_Options_Option& option, LV2_URID intType, LV2_URID longType, LV2_URID floatType,
                  LV2_URID doubleType, double& value) {
    if (option.value == nullptr) return false;
    if (option.type == intType && option.size == sizeof(int32_t)) {
        value = *static_cast<const int32_t*>(option.value);
    } else if (option.type == longType && option.size == sizeof(int64_t)) {
        value = static_cast<double>(*static_cast<const int64_t*>(option.value));
    } else if (option.type == floatType && option.size == sizeof(float)) {
        value = *static_cast<const float*>(option.value);
    } else if (option.type == doubleType && option.size == sizeof(double)) {
        value = *static_cast<const double*>(option.value);
    } else {
        return false;
    }
    return std::isfinite(value);
}

LV2_State_Status StateSave(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle,
                           uint32_t flags, const LV2_Feature* const* features) {
    return Wrapper(instance)->SaveState(store, handle, flags, features);
}

LV2_State_Status StateRestore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                              uint32_t flags, const LV2_Feature* const* features) {
    return Wrapper(instance)->RestoreState(retrieve, handle, flags, features);
}

const LV2_State_Interface kStateInterface{&StateSave, &StateRestore};

} // namespace

IPlugLV2::IPlugLV2(std::unique_ptr<IPlugAPIBase> plug, std::string pluginUri, int nMeters, double sampleRate,
                   const LV2_Feature* const* features)
    : mPlug(std::move(plug)), mPluginUri(std::move(pluginUri)), mStateKey(mPluginUri + kStateKeySuffix),
      mLayout{mPlug->NParams(), std::max(0, nMeters)} {
    if (std::isfinite(sampleRate) && sampleRate > 0.0) mPlug->SetSampleRate(sampleRate);
    ReadFeatures(features);

    mPorts.assign(static_cast<std::size_t>(mLayout.NPorts()), nullptr);
    mSeen.assign(static_cast<std::size_t>(mLayout.nParams), std::numeric_limits<float>::quiet_NaN());
    mHeld = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(mLayout.nParams));
    mPortHolds = std::make_unique<std::atomic<float>[]>(static_cast<std::size_t>(mLayout.nParams));
    mLastWritten.assign(static_cast<std::size_t>(mLayout.nParams), std::numeric_limits<float>::quiet_NaN());
    for (int i = 0; i < mLayout.nParams; ++i)
        mPortHolds[static_cast<std::size_t>(i)].store(std::numeric_limits<float>::quiet_NaN());
    mMeterValues.assign(static_cast<std::size_t>(mLayout.nMeters), 0.0f);
    const auto frames = static_cast<std::size_t>(mMaxBlock);
    mInScratch.assign(4, std::vector<double>(frames));
    mOutScratch.assign(2, std::vector<double>(frames));
    for (auto& channel : mInScratch) mInPtrs.push_back(channel.data());
    for (auto& channel : mOutScratch) mOutPtrs.push_back(channel.data());
    mEdits.ReserveEdits(mLayout.nParams);

    // Every port is there whether or not the host connects it: an unconnected input is silence.
    mPlug->SetChannelConnections(kInput, 4);
    mPlug->SetChannelConnections(kOutput, 2);
    mPlug->SetBlockSize(mMaxBlock);
    // LV2 does not name the host: it counts as one the plug-in does not know.
    mPlug->SetHostInfo("");
    mPlug->SetHost(this);
    mPlug->OnParamReset(kReset);
}

IPlugLV2::~IPlugLV2() {
    mPlug->SetHost(nullptr);
}

void IPlugLV2::ReadFeatures(const LV2_Feature* const* features) {
    mMap = FindLv2Feature<LV2_URID_Map>(features, LV2_URID__map);
    mLog = FindLv2Feature<LV2_Log_Log>(features, LV2_LOG__log);
    if (mMap == nullptr) return;
    const auto map = [this](const char* uri) { return mMap->map(mMap->handle, uri); };
    mChunkUrid = map(LV2_ATOM__Chunk);
    mStateKeyUrid = map(mStateKey.c_str());
    mLogError = map(LV2_LOG__Error);

    const auto* options = FindLv2Feature<const LV2_Options_Option>(features, LV2_OPTIONS__options);
    if (options == nullptr) return;
    const LV2_URID intType = map(LV2_ATOM__Int), longType = map(LV2_ATOM__Long);
    const LV2_URID floatType = map(LV2_ATOM__Float), doubleType = map(LV2_ATOM__Double);
    const LV2_URID maxBlock = map(LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID nominalBlock = map(LV2_BUF_SIZE__nominalBlockLength);
    const LV2_URID rate = map(LV2_PARAMETERS__sampleRate);
    int nominal = 0;
    int largest = 0;
    for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o) {
        if (o->context != LV2_OPTIONS_INSTANCE) continue;
        double value = 0.0;
        if (!OptionNumber(*o, intType, longType, floatType, doubleType, value)) continue;
        if (o->key == maxBlock && value >= 1.0) {
            largest = static_cast<int>(std::min<double>(value, kLargestBlock));
        } else if (o->key == nominalBlock && value >= 1.0) {
            nominal = static_cast<int>(std::min<double>(value, kLargestBlock));
        } else if (o->key == rate && value > 0.0) {
            mPlug->SetSampleRate(value);
        }
    }
    if (largest > 0)
        mMaxBlock = largest;
    else if (nominal > 0)
        mMaxBlock = nominal;
}

// ---- the seam to the UI ---------------------------------------------------------------------------

void IPlugLV2::SetHostSink(Lv2HostSink* sink) {
    // Whatever waited was for another UI, or for none: the new one reads every value as it opens.
    mEdits.DropEdits();
    std::fill(mLastWritten.begin(), mLastWritten.end(), std::numeric_limits<float>::quiet_NaN());
    mSinkThread.store(sink != nullptr ? std::this_thread::get_id() : std::thread::id{});
    mSink.store(sink);
    // A gesture cannot outlive its UI.
    for (int i = 0; i < mLayout.nParams; ++i) mHeld[static_cast<std::size_t>(i)].store(0);
}

bool IPlugLV2::OnSinkThread() const {
    return !IsAudioThread() && std::this_thread::get_id() == mSinkThread.load();
}

void IPlugLV2::DeliverPendingEdits() {
    Lv2HostSink* sink = mSink.load();
    if (sink == nullptr || !OnSinkThread()) return;
    mEdits.TakeEdits([&](int paramIdx, double normalizedValue) {
        WriteToSink(*sink, paramIdx, normalizedValue);
        return true;
    });
}

void IPlugLV2::WriteToSink(Lv2HostSink& sink, int paramIdx, double normalizedValue) {
    const IParam* param = mPlug->GetParam(paramIdx);
    if (param == nullptr || paramIdx >= mLayout.nParams) return;
    const auto at = static_cast<std::size_t>(paramIdx);
    const auto plain = static_cast<float>(param->FromNormalized(normalizedValue));
    // Left out only while the port holds the last value written too: with a write on its way, a
    // value like the port's undoes it. Should the port move after all, the next block plays it.
    const float holds = mPortHolds[at].load(std::memory_order_relaxed);
    const float written = mLastWritten[at];
    if (plain == holds && (std::isnan(written) || written == holds)) return;
    mLastWritten[at] = plain;
    sink.WriteParam(paramIdx, plain);
}

void IPlugLV2::BeginParamEdit(int paramIdx) {
    // A gesture means something only where the user makes it.
    Lv2HostSink* sink = mSink.load();
    if (sink == nullptr || !OnSinkThread()) return;
    if (paramIdx >= 0 && paramIdx < mLayout.nParams) mHeld[static_cast<std::size_t>(paramIdx)].fetch_add(1);
    sink->TouchParam(paramIdx, true);
}

void IPlugLV2::PerformParamEdit(int paramIdx, double normalizedValue) {
    Lv2HostSink* sink = mSink.load();
    if (sink == nullptr) {
        // No UI to tell the host: the next block plays the ports again, so that what the host shows
        // is what plays.
        mResync.store(true, std::memory_order_release);
        return;
    }
    if (!OnSinkThread()) {
        mEdits.NoteEdit(paramIdx, normalizedValue);
        return;
    }
    // An older value of the same parameter waiting would arrive after this one.
    mEdits.DropEdit(paramIdx);
    WriteToSink(*sink, paramIdx, normalizedValue);
}

void IPlugLV2::EndParamEdit(int paramIdx) {
    Lv2HostSink* sink = mSink.load();
    if (sink == nullptr || !OnSinkThread()) return;
    sink->TouchParam(paramIdx, false);
    if (paramIdx < 0 || paramIdx >= mLayout.nParams) return;
    std::atomic<int>& held = mHeld[static_cast<std::size_t>(paramIdx)];
    int count = held.load();
    while (count > 0 && !held.compare_exchange_weak(count, count - 1)) {
    }
}

void IPlugLV2::ParametersChanged() {
    // The host set every value itself (a restore): edits noted before would put back replaced values.
    mEdits.DropEdits();
}

// ---- descriptor functions -------------------------------------------------------------------------

void IPlugLV2::ConnectPort(LV2_Handle instance, uint32_t port, void* data) {
    IPlugLV2* self = Wrapper(instance);
    if (self != nullptr && port < self->mPorts.size()) self->mPorts[port] = data;
}

void IPlugLV2::Activate(LV2_Handle instance) {
    IPlugLV2* self = Wrapper(instance);
    if (self == nullptr) return;
    HostCallScope scope;
    self->mPlug->ResetProcessor();
}

void IPlugLV2::Run(LV2_Handle instance, uint32_t sampleCount) {
    if (IPlugLV2* self = Wrapper(instance)) self->RunBlock(sampleCount);
}

void IPlugLV2::Deactivate(LV2_Handle instance) {}

void IPlugLV2::Cleanup(LV2_Handle instance) {
    delete Wrapper(instance);
}

const void* IPlugLV2::ExtensionData(const char* uri) {
    if (uri == nullptr) return nullptr;
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &kStateInterface;
    if (std::strcmp(uri, kLv2InlineDisplayInterfaceUri) == 0) return &Lv2InlineDisplay::Interface();
    return nullptr;
}

// ---- processing -----------------------------------------------------------------------------------

void IPlugLV2::ForgetSeenValues() {
    mResync.store(true, std::memory_order_release);
}

void IPlugLV2::ApplyControlPorts() {
    // After a (re)start every port counts; the seen values are the audio thread's alone.
    const bool all = mResync.exchange(false, std::memory_order_acquire);
    for (int i = 0; i < mLayout.nParams; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const auto* port = static_cast<const float*>(mPorts[at]);
        if (port == nullptr) continue;
        const float value = *port;
        // A value that is no number changes nothing: the one before stays.
        if (!std::isfinite(value)) continue;
        const bool changed = value != mSeen[at];
        mSeen[at] = value;
        if (changed) mPortHolds[at].store(value, std::memory_order_relaxed);
        // The user's hand on a control is the value until the gesture ends.
        if (mHeld[at].load(std::memory_order_relaxed) > 0) continue;
        if (!all && !changed) continue;
        IParam* param = mPlug->GetParam(i);
        if (param == nullptr) continue;
        // The host's own value replaces an edit of ours that it has not heard of yet.
        if (changed) mEdits.DropEdit(i);
        // Out of range is clamped (and a stepped value rounded), as the parameter holds it. A value
        // that is the current one at single precision keeps the current value, as automation does in
        // the other formats.
        const bool differs = static_cast<float>(param->Constrain(value)) != static_cast<float>(param->Value());
        if (all) {
            // The host's values as a whole after a (re)start: a recall of its settings, where they
            // differ.
            if (!differs) continue;
            param->SetFromHost(value);
            mPlug->OnParamChange(i, kPresetRecall, -1);
        } else {
            // A port the host changed is its automation, also when it only sends back the value
            // the plug-in holds (the handler then finds nothing to change, as in the other formats).
            if (differs) param->SetFromHost(value);
            mPlug->OnParamChange(i, kHost, -1);
        }
        mPlug->MarkParamForEditor(i);
    }
    if (const auto* enable = static_cast<const float*>(mPorts[static_cast<std::size_t>(mLayout.Enable())])) {
        const float value = *enable;
        if (std::isfinite(value) && value != mSeenEnable) {
            mSeenEnable = value;
            mPlug->SetBypassed(value <= 0.0f);
        }
    }
}

void IPlugLV2::ProcessPiece(int start, int frames) {
    const int inputs[4] = {mLayout.InputLeft(), mLayout.InputRight(), mLayout.SideChainLeft(),
                           mLayout.SideChainRight()};
    for (std::size_t c = 0; c < 4; ++c) {
        double* dst = mInScratch[c].data();
        const auto* src = static_cast<const float*>(mPorts[static_cast<std::size_t>(inputs[c])]);
        if (src == nullptr) {
            std::fill(dst, dst + frames, 0.0);
        } else {
            for (int i = 0; i < frames; ++i) dst[i] = static_cast<double>(src[start + i]);
        }
    }
    for (auto& channel : mOutScratch) std::fill(channel.begin(), channel.begin() + frames, 0.0);
    // The host may process in place: every input is copied before anything is written.
    mPlug->ProcessBuffers(mInPtrs.data(), mOutPtrs.data(), frames);
    const int outputs[2] = {mLayout.OutputLeft(), mLayout.OutputRight()};
    for (std::size_t c = 0; c < 2; ++c) {
        auto* dst = static_cast<float*>(mPorts[static_cast<std::size_t>(outputs[c])]);
        if (dst == nullptr) continue;
        const double* src = mOutScratch[c].data();
        for (int i = 0; i < frames; ++i) dst[start + i] = static_cast<float>(src[i]);
    }
}

void IPlugLV2::WriteOutputPorts() {
    if (auto* latency = static_cast<float*>(mPorts[static_cast<std::size_t>(mLayout.Latency())]))
        *latency = static_cast<float>(mPlug->GetLatency());
    if (mLayout.nMeters == 0) return;
    ReadMeters(mMeterValues.data(), mLayout.nMeters);
    for (int m = 0; m < mLayout.nMeters; ++m) {
        if (auto* port = static_cast<float*>(mPorts[static_cast<std::size_t>(mLayout.FirstMeter() + m)]))
            *port = mMeterValues[static_cast<std::size_t>(m)];
    }
}

void IPlugLV2::RunBlock(uint32_t sampleCount) {
    // Nothing here allocates, and nothing goes to the host: the UI takes what the block leaves.
    HostCallScope scope;
    AudioThreadScope audio;
    FlushDenormalsScope flush;
    ApplyControlPorts();
    const int total = static_cast<int>(std::min<uint32_t>(sampleCount, 1u << 30));
    for (int pos = 0; pos < total; pos += mMaxBlock) ProcessPiece(pos, std::min(mMaxBlock, total - pos));
    WriteOutputPorts();
    if (Lv2InlineDisplay* display = InlineDisplay()) display->AfterRun(sampleCount, mPlug->GetSampleRate());
}

// ---- state ----------------------------------------------------------------------------------------

void IPlugLV2::LogError(const char* text) const {
    if (mLog != nullptr && mLogError != 0)
        mLog->printf(mLog->handle, mLogError, "%s: %s\n", mPlug->GetPluginName().c_str(), text);
    else
        std::fprintf(stderr, "%s: %s\n", mPlug->GetPluginName().c_str(), text);
}

LV2_State_Status IPlugLV2::SaveState(LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags,
                                     const LV2_Feature* const* features) {
    if (store == nullptr || mMap == nullptr) return LV2_STATE_ERR_NO_FEATURE;
    HostCallScope scope;
    IByteChunk chunk;
    if (!mPlug->GetStateChunk(chunk) || chunk.Size() <= 0) {
        LogError("the state could not be written");
        return LV2_STATE_ERR_UNKNOWN;
    }
    return store(handle, mStateKeyUrid, chunk.GetData(), static_cast<std::size_t>(chunk.Size()), mChunkUrid,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status IPlugLV2::RestoreState(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                        uint32_t flags, const LV2_Feature* const* features) {
    if (retrieve == nullptr || mMap == nullptr) return LV2_STATE_ERR_NO_FEATURE;
    HostCallScope scope;
    std::size_t size = 0;
    uint32_t type = 0;
    uint32_t valueFlags = 0;
    const void* data = retrieve(handle, mStateKeyUrid, &size, &type, &valueFlags);
    // A state without our property (a preset of port values only) leaves the state as it is.
    if (data == nullptr) return LV2_STATE_ERR_NO_PROPERTY;
    if (type != mChunkUrid) {
        LogError("a state whose chunk is of another type was refused; the state is unchanged");
        return LV2_STATE_ERR_BAD_TYPE;
    }
    if (size == 0 || size > static_cast<std::size_t>(INT32_MAX)) {
        LogError("an empty or oversized state chunk was refused; the state is unchanged");
        return LV2_STATE_ERR_UNKNOWN;
    }
    IByteChunk chunk;
    chunk.PutBytes(data, static_cast<int>(size));
    // All or nothing: a chunk that the plug-in's state does not fill exactly is refused before
    // anything changes.
    std::string problem;
    const int end = mPlug->StateEnd(chunk, 0, &problem);
    if (end > 0 && end != chunk.Size()) problem = "it holds more bytes than its state";
    if (end <= 0 || end != chunk.Size()) {
        LogError(("a damaged state was refused (" + problem + "); the state is unchanged").c_str());
        return LV2_STATE_ERR_UNKNOWN;
    }
    const int pos = mPlug->SetStateChunk(chunk, 0);
    // The ports own the values: whatever the host writes on them (or has written before, or never
    // writes again) is what the next block plays.
    ForgetSeenValues();
    if (pos != chunk.Size()) {
        LogError("the state chunk could not be read to its end");
        return LV2_STATE_ERR_UNKNOWN;
    }
    return LV2_STATE_SUCCESS;
}

} // namespace iplug
