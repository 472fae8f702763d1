#include "platform/clap/IPlugCLAP.h"

#include "platform/clap/ClapEditor.h"
#include "platform/plug/AudioThread.h"
#include "platform/plug/FlushDenormals.h"
#include "platform/plug/HostText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace iplug {

using namespace clap;

namespace {

IPlugCLAP* Self(const clap_plugin* plugin) {
    return IPlugCLAP::From(plugin);
}

// ---- the plug-in's functions ----------------------------------------------------------------------

bool PluginInit(const clap_plugin* p) {
    IPlugCLAP* w = Self(p);
    return w != nullptr && w->Init();
}
void PluginDestroy(const clap_plugin* p) {
    if (IPlugCLAP* w = Self(p)) w->Destroy();
}
bool PluginActivate(const clap_plugin* p, double rate, uint32_t minFrames, uint32_t maxFrames) {
    IPlugCLAP* w = Self(p);
    return w != nullptr && w->Activate(rate, minFrames, maxFrames);
}
void PluginDeactivate(const clap_plugin* p) {
    if (IPlugCLAP* w = Self(p)) w->Deactivate();
}
bool PluginStartProcessing(const clap_plugin* p) {
    IPlugCLAP* w = Self(p);
    return w != nullptr && w->StartProcessing();
}
void PluginStopProcessing(const clap_plugin* p) {
    if (IPlugCLAP* w = Self(p)) w->StopProcessing();
}
void PluginReset(const clap_plugin* p) {
    if (IPlugCLAP* w = Self(p)) w->Reset();
}
clap_process_status PluginProcess(const clap_plugin* p, const clap_process* process) {
    IPlugCLAP* w = Self(p);
    return w != nullptr && process != nullptr ? w->Process(*process) : CLAP_PROCESS_ERROR;
}
const void* PluginGetExtension(const clap_plugin* p, const char* id) {
    const IPlugCLAP* w = Self(p);
    return w != nullptr && id != nullptr ? w->GetExtension(id) : nullptr;
}
void PluginOnMainThread(const clap_plugin* p) {
    if (IPlugCLAP* w = Self(p)) w->OnMainThread();
}

// ---- extensions -----------------------------------------------------------------------------------

uint32_t PortsCount(const clap_plugin* p, bool isInput) {
    const IPlugCLAP* w = Self(p);
    return w != nullptr ? w->AudioPortCount(isInput) : 0;
}
bool PortsGet(const clap_plugin* p, uint32_t index, bool isInput, clap_audio_port_info* info) {
    const IPlugCLAP* w = Self(p);
    return w != nullptr && info != nullptr && w->AudioPortInfo(index, isInput, *info);
}
const clap_plugin_audio_ports kAudioPorts{&PortsCount, &PortsGet};

uint32_t ParamsCount(const clap_plugin* p) {
    const IPlugCLAP* w = Self(p);
    return w != nullptr ? w->ParamCount() : 0;
}
bool ParamsGetInfo(const clap_plugin* p, uint32_t index, clap_param_info* info) {
    const IPlugCLAP* w = Self(p);
    return w != nullptr && info != nullptr && w->ParamInfo(index, *info);
}
bool ParamsGetValue(const clap_plugin* p, clap_id id, double* value) {
    const IPlugCLAP* w = Self(p);
    return w != nullptr && value != nullptr && w->ParamValue(id, *value);
}
bool ParamsValueToText(const clap_plugin* p, clap_id id, double value, char* buffer, uint32_t capacity) {
    const IPlugCLAP* w = Self(p);
    return w != nullptr && buffer != nullptr && capacity > 0 && w->ParamValueToText(id, value, buffer, capacity);
}
bool ParamsTextToValue(const clap_plugin* p, clap_id id, const char* text, double* value) {
    const IPlugCLAP* w = Self(p);
    return w != nullptr && text != nullptr && value != nullptr && w->ParamTextToValue(id, text, *value);
}
void ParamsFlush(const clap_plugin* p, const clap_input_events* in, const clap_output_events* out) {
    if (IPlugCLAP* w = Self(p)) w->Flush(in, out);
}
const clap_plugin_params kParams{&ParamsCount,       &ParamsGetInfo,     &ParamsGetValue,
                                 &ParamsValueToText, &ParamsTextToValue, &ParamsFlush};

bool StateSave(const clap_plugin* p, const clap_ostream* stream) {
    IPlugCLAP* w = Self(p);
    return w != nullptr && w->SaveState(stream);
}
bool StateLoad(const clap_plugin* p, const clap_istream* stream) {
    IPlugCLAP* w = Self(p);
    return w != nullptr && w->LoadState(stream);
}
const clap_plugin_state kState{&StateSave, &StateLoad};

uint32_t LatencyGet(const clap_plugin* p) {
    IPlugCLAP* w = Self(p);
    return w != nullptr ? w->LatencySamples() : 0;
}
const clap_plugin_latency kLatency{&LatencyGet};

bool RenderHardRealtime(const clap_plugin*) {
    return false;
}
bool RenderSet(const clap_plugin* p, clap_plugin_render_mode mode) {
    IPlugCLAP* w = Self(p);
    return w != nullptr && w->SetRenderMode(mode);
}
const clap_plugin_render kRender{&RenderHardRealtime, &RenderSet};

/// A host's extension, when it offers it and the host itself is sound.
template <typename T> const T* HostExtension(const clap_host* host, const char* id) {
    if (host == nullptr || host->get_extension == nullptr) return nullptr;
    return static_cast<const T*>(host->get_extension(host, id));
}

/// The text written into a host's buffer of capacity bytes, cut where a character starts.
void CopyText(std::string_view text, char* buffer, std::size_t capacity) {
    CopyToHost(buffer, text, capacity);
}

} // namespace

// ---- life -----------------------------------------------------------------------------------------

IPlugCLAP::IPlugCLAP(std::unique_ptr<IPlugAPIBase> plug, const clap_plugin_descriptor* descriptor,
                     const clap_host* host, ClapProductHooks hooks)
    : mPlug(std::move(plug)), mHost(host), mHooks(std::move(hooks)), mEdits(mPlug->NParams()),
      mPoints(std::make_unique<std::array<ChangePoint, kMaxChangePoints>>()),
      mLastPoint(static_cast<std::size_t>(mPlug->NParams()), -1) {
    mPlugin.desc = descriptor;
    mPlugin.plugin_data = this;
    mPlugin.init = &PluginInit;
    mPlugin.destroy = &PluginDestroy;
    mPlugin.activate = &PluginActivate;
    mPlugin.deactivate = &PluginDeactivate;
    mPlugin.start_processing = &PluginStartProcessing;
    mPlugin.stop_processing = &PluginStopProcessing;
    mPlugin.reset = &PluginReset;
    mPlugin.process = &PluginProcess;
    mPlugin.get_extension = &PluginGetExtension;
    mPlugin.on_main_thread = &PluginOnMainThread;
    mNotifier.NameMessageThread(mPlug->GetPluginName());
    mMainThread = std::this_thread::get_id();
    mPlug->SetHost(this);
}

IPlugCLAP::~IPlugCLAP() {
    mPlug->SetHost(nullptr);
}

IPlugCLAP* IPlugCLAP::From(const clap_plugin* plugin) {
    if (plugin == nullptr || plugin->init != &PluginInit) return nullptr;
    return static_cast<IPlugCLAP*>(plugin->plugin_data);
}

void IPlugCLAP::ReadHostExtensions() {
    mHostLog = HostExtension<clap_host_log>(mHost, CLAP_EXT_LOG);
    mHostThreads = HostExtension<clap_host_thread_check>(mHost, CLAP_EXT_THREAD_CHECK);
    mHostParams = HostExtension<clap_host_params>(mHost, CLAP_EXT_PARAMS);
    mHostState = HostExtension<clap_host_state>(mHost, CLAP_EXT_STATE);
    mHostLatency = HostExtension<clap_host_latency>(mHost, CLAP_EXT_LATENCY);
    mHostGui = HostExtension<clap_host_gui>(mHost, CLAP_EXT_GUI);
    mHostTimers = HostExtension<clap_host_timer_support>(mHost, CLAP_EXT_TIMER_SUPPORT);
    mHostFds = HostExtension<clap_host_posix_fd_support>(mHost, CLAP_EXT_POSIX_FD_SUPPORT);
    // An extension without its functions is none.
    if (mHostLog != nullptr && mHostLog->log == nullptr) mHostLog = nullptr;
    if (mHostThreads != nullptr && (mHostThreads->is_main_thread == nullptr || mHostThreads->is_audio_thread == nullptr))
        mHostThreads = nullptr;
    if (mHostParams != nullptr && (mHostParams->rescan == nullptr || mHostParams->request_flush == nullptr))
        mHostParams = nullptr;
    if (mHostState != nullptr && mHostState->mark_dirty == nullptr) mHostState = nullptr;
    if (mHostLatency != nullptr && mHostLatency->changed == nullptr) mHostLatency = nullptr;
    if (mHostGui != nullptr && mHostGui->request_resize == nullptr) mHostGui = nullptr;
    if (mHostTimers != nullptr && (mHostTimers->register_timer == nullptr || mHostTimers->unregister_timer == nullptr))
        mHostTimers = nullptr;
    if (mHostFds != nullptr && (mHostFds->register_fd == nullptr || mHostFds->unregister_fd == nullptr))
        mHostFds = nullptr;
}

bool IPlugCLAP::Init() {
    if (mInitialised) return false;
    // Without thread-check, the thread of init is the main thread.
    mMainThread = std::this_thread::get_id();
    ReadHostExtensions();
    if (!IsMainThread()) return WrongThread("init");
    mInitialised = true;
    HostCallScope scope;
    mPlug->SetChannelConnections(kInput, 4);
    mPlug->SetChannelConnections(kOutput, 2);
    mPlug->SetHostInfo(mHost != nullptr && mHost->name != nullptr ? mHost->name : "");
    mNotifier.Open();
    mPlug->ResetProcessor();
    return true;
}

void IPlugCLAP::Destroy() {
    // A host that destroys from another thread still ends the instance: nothing else could.
    if (!IsMainThread()) WrongThread("destroy");
    if (mEditor) mEditor->Destroy();
    mEditor.reset();
    // From here the host hears nothing more; the instance ends now or when the message thread's
    // delivery in progress does.
    mNotifier.Close();
    mNotifier.DropOwnerHold();
}

// ---- threads and the log ----------------------------------------------------------------------------

bool IPlugCLAP::IsMainThread() const {
    if (mHostThreads != nullptr) return mHostThreads->is_main_thread(mHost);
    return std::this_thread::get_id() == mMainThread;
}

bool IPlugCLAP::OnAudioThread() const {
    if (mHostThreads != nullptr) return mHostThreads->is_audio_thread(mHost);
    return true;
}

bool IPlugCLAP::WrongThread(const char* call) const {
    const std::string text = std::string(call) + " was called on the wrong thread and refused";
    Log(CLAP_LOG_HOST_MISBEHAVING, text.c_str());
    return false;
}

void IPlugCLAP::Log(clap_log_severity severity, const char* text) const {
    if (IsAudioThread()) return;
    const std::string line = mPlug->GetPluginName() + ": " + text;
    if (mHostLog != nullptr)
        mHostLog->log(mHost, severity, line.c_str());
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

// ---- activation and processing -------------------------------------------------------------------

bool IPlugCLAP::Activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) {
    if (!IsMainThread()) return WrongThread("activate");
    if (!mInitialised || mActive.load() || !std::isfinite(sampleRate) || sampleRate <= 0.0 || maxFrames == 0)
        return false;
    HostCallScope scope;
    const uint32_t maxBlock = std::min(maxFrames, kLargestBlock);
    // A restart that keeps the rate and the block length (the one a latency change asks for) keeps the
    // processing as it runs: a reset would cut the smoothing of values the host has just set short.
    const bool sameSetup = mActivatedRate == sampleRate && maxBlock == mMaxBlock;
    mMaxBlock = maxBlock;
    mActivatedRate = sampleRate;
    const auto frames = static_cast<std::size_t>(mMaxBlock);
    mInScratch.assign(4, std::vector<double>(frames));
    mOutScratch.assign(2, std::vector<double>(frames));
    mInPtrs.clear();
    mOutPtrs.clear();
    for (auto& channel : mInScratch) mInPtrs.push_back(channel.data());
    for (auto& channel : mOutScratch) mOutPtrs.push_back(channel.data());
    mPlug->SetSampleRate(sampleRate);
    mPlug->SetBlockSize(static_cast<int>(mMaxBlock));
    mPlug->SetChannelConnections(kInput, 4);
    mPlug->SetChannelConnections(kOutput, 2);
    if (!sameSetup) mPlug->ResetProcessor();
    // From here on the audio thread may raise notices.
    mNotifier.PrepareMessageThread();
    mActive.store(true);
    // The host reads the latency after activate: one that moved since it read it last is told now,
    // the one moment CLAP allows.
    const int read = mLatencyRead.load();
    if (read >= 0 && read != std::max(0, mPlug->GetLatency()) && mHostLatency != nullptr)
        mHostLatency->changed(mHost);
    return true;
}

void IPlugCLAP::Deactivate() {
    if (!IsMainThread()) {
        WrongThread("deactivate");
        return;
    }
    mProcessing.store(false);
    mActive.store(false);
}

bool IPlugCLAP::StartProcessing() {
    if (!mActive.load() || !OnAudioThread()) return false;
    mProcessing.store(true);
    return true;
}

void IPlugCLAP::StopProcessing() {
    if (!OnAudioThread()) return;
    mProcessing.store(false);
}

void IPlugCLAP::Reset() {
    if (!mActive.load() || !OnAudioThread()) return;
    // A reset rebuilds storage: never on the audio thread. The main thread does it soon.
    AskMainThread(kWorkReset);
}

std::size_t IPlugCLAP::CollectChangePoints(const clap_input_events* in, uint32_t frames) {
    if (in == nullptr || in->size == nullptr || in->get == nullptr) return 0;
    std::array<ChangePoint, kMaxChangePoints>& points = *mPoints;
    std::size_t n = 0;
    const uint32_t count = in->size(in);
    for (uint32_t e = 0; e < count; ++e) {
        const clap_event_header* h = in->get(in, e);
        if (h == nullptr || h->space_id != kClapCoreEventSpaceId || h->type != CLAP_EVENT_PARAM_VALUE ||
            h->size < sizeof(clap_event_param_value))
            continue;
        const auto& ev = *reinterpret_cast<const clap_event_param_value*>(h);
        if (!IsParam(ev.param_id) || !std::isfinite(ev.value)) continue;
        const int param = static_cast<int>(ev.param_id);
        uint32_t offset = std::min(h->time, frames);
        // Points of a parameter on a grid: one change per cell, the last value at the cell's start.
        const int grid = std::max(0, mPlug->ParamChangeGrid(param));
        int& last = mLastPoint[static_cast<std::size_t>(param)];
        if (grid > 0) {
            offset -= offset % static_cast<uint32_t>(grid);
            if (last >= 0 && points[static_cast<std::size_t>(last)].offset == offset) {
                points[static_cast<std::size_t>(last)].plain = ev.value;
                continue;
            }
        }
        if (n == points.size()) {
            // The table is full: the parameter's value lands at its point's place in the last entry of
            // the parameter, or at the block's end.
            if (last >= 0) {
                points[static_cast<std::size_t>(last)].plain = ev.value;
            } else {
                ApplyChange(param, ev.value, static_cast<int>(frames));
            }
            continue;
        }
        last = static_cast<int>(n);
        points[n] = ChangePoint{offset, static_cast<uint32_t>(n), param, ev.value};
        ++n;
    }
    for (std::size_t i = 0; i < n; ++i) mLastPoint[static_cast<std::size_t>(points[i].param)] = -1;
    // Hosts send events in time order; a host that does not still has them applied in that order.
    std::sort(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(n),
              [](const ChangePoint& a, const ChangePoint& b) {
                  return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
              });
    return n;
}

void IPlugCLAP::ApplyChange(int param, double plain, int offset) {
    mPlug->SetPlainParameterValueFromHost(param, plain, offset);
}

void IPlugCLAP::ProcessPiece(const clap_process& process, uint32_t start, uint32_t frames) {
    const auto n = static_cast<std::size_t>(frames);
    // Our own buffers first: the host may process in place.
    for (uint32_t port = 0; port < 2; ++port) {
        const clap_audio_buffer* buffer =
            process.audio_inputs != nullptr && port < process.audio_inputs_count ? &process.audio_inputs[port] : nullptr;
        for (uint32_t c = 0; c < 2; ++c) {
            double* dst = mInScratch[port * 2 + c].data();
            const uint32_t have = buffer != nullptr ? buffer->channel_count : 0;
            // A mono port feeds both channels.
            const uint32_t src = std::min(c, have > 0 ? have - 1 : 0);
            if (buffer == nullptr || have == 0) {
                std::fill_n(dst, n, 0.0);
            } else if (buffer->data32 != nullptr && buffer->data32[src] != nullptr) {
                std::copy_n(buffer->data32[src] + start, n, dst);
            } else if (buffer->data64 != nullptr && buffer->data64[src] != nullptr) {
                std::copy_n(buffer->data64[src] + start, n, dst);
            } else {
                std::fill_n(dst, n, 0.0);
            }
        }
    }
    for (std::size_t i = 0; i < mInScratch.size(); ++i) mInPtrs[i] = mInScratch[i].data();
    for (std::size_t i = 0; i < mOutScratch.size(); ++i) {
        mOutPtrs[i] = mOutScratch[i].data();
        std::fill_n(mOutPtrs[i], n, 0.0);
    }

    mPlug->ProcessBuffers(mInPtrs.data(), mOutPtrs.data(), static_cast<int>(frames));

    if (process.audio_outputs == nullptr || process.audio_outputs_count == 0) return;
    clap_audio_buffer& out = process.audio_outputs[0];
    for (uint32_t c = 0; c < out.channel_count; ++c) {
        const double* src = mOutScratch[std::min<std::size_t>(c, 1)].data();
        if (out.data32 != nullptr && out.data32[c] != nullptr) {
            float* d = out.data32[c] + start;
            for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<float>(src[i]);
        } else if (out.data64 != nullptr && out.data64[c] != nullptr) {
            std::copy_n(src, n, out.data64[c] + start);
        }
    }
}

clap_process_status IPlugCLAP::Process(const clap_process& process) {
    // Nothing goes to the host from here: what the block changes waits for the message thread.
    HostCallScope scope;
    AudioThreadScope audio;
    FlushDenormalsScope flush;
    if (!mActive.load() || !OnAudioThread()) return CLAP_PROCESS_ERROR;
    // A host that did not start processing is taken to have started it.
    mProcessing.store(true);
    const uint32_t total = process.frames_count;
    const std::size_t nPoints = CollectChangePoints(process.in_events, total);
    const std::array<ChangePoint, kMaxChangePoints>& points = *mPoints;

    // The side chain counts as connected while the host hands it over.
    if (total > 0) {
        const bool sideChain = process.audio_inputs != nullptr && process.audio_inputs_count > 1 &&
                               process.audio_inputs[1].channel_count > 0;
        mPlug->SetChannelConnections(kInput, sideChain ? 4 : 2);
        mPlug->SetChannelConnections(kOutput, 2);
    }

    std::size_t next = 0;
    uint32_t pos = 0;
    while (pos < total) {
        while (next < nPoints && points[next].offset <= pos) {
            ApplyChange(points[next].param, points[next].plain, static_cast<int>(pos));
            ++next;
        }
        uint32_t end = total;
        if (next < nPoints) end = std::min(end, points[next].offset);
        end = std::min(end, pos + mMaxBlock);
        ProcessPiece(process, pos, end - pos);
        pos = end;
    }
    for (; next < nPoints; ++next)
        ApplyChange(points[next].param, points[next].plain, static_cast<int>(std::min(points[next].offset, total)));
    WriteOutputEvents(process.out_events);
    // What the output list could not take goes out with the next flush or block.
    if (!mEdits.Empty()) mNotifier.Note(kNoticeFlush);
    mNotifier.Schedule();
    return CLAP_PROCESS_CONTINUE;
}

void IPlugCLAP::WriteOutputEvents(const clap_output_events* out) {
    if (out == nullptr || out->try_push == nullptr) return;
    // One taker at a time (a flush on the main thread may meet a block): the other leaves the edits
    // to the next call, without waiting.
    if (mTakingEdits.exchange(true, std::memory_order_acquire)) return;
    mEdits.Drain([out](const ClapEditQueue::Edit& edit) {
        if (edit.kind == ClapEditQueue::Kind::Value) {
            clap_event_param_value ev{};
            ev.header = {sizeof ev, 0, kClapCoreEventSpaceId, CLAP_EVENT_PARAM_VALUE, 0};
            ev.param_id = static_cast<clap_id>(edit.param);
            ev.note_id = -1;
            ev.port_index = -1;
            ev.channel = -1;
            ev.key = -1;
            ev.value = edit.value;
            return out->try_push(out, &ev.header);
        }
        clap_event_param_gesture ev{};
        const uint16_t type =
            edit.kind == ClapEditQueue::Kind::Begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
        ev.header = {sizeof ev, 0, kClapCoreEventSpaceId, type, 0};
        ev.param_id = static_cast<clap_id>(edit.param);
        return out->try_push(out, &ev.header);
    });
    mTakingEdits.store(false, std::memory_order_release);
}

const void* IPlugCLAP::GetExtension(const char* id) const {
    const std::string_view name(id);
    if (name == CLAP_EXT_AUDIO_PORTS) return &kAudioPorts;
    if (name == CLAP_EXT_PARAMS) return &kParams;
    if (name == CLAP_EXT_STATE) return &kState;
    if (name == CLAP_EXT_LATENCY) return &kLatency;
    if (name == CLAP_EXT_RENDER) return &kRender;
    if (mPlug->HasUI() && mPlug->HasEditorFactory()) {
        if (name == CLAP_EXT_GUI) return &clap::ClapEditor::kGuiExtension;
        if (name == CLAP_EXT_TIMER_SUPPORT) return &clap::ClapEditor::kTimerExtension;
        if (name == CLAP_EXT_POSIX_FD_SUPPORT) return &clap::ClapEditor::kFdExtension;
    }
    return nullptr;
}

// ---- the main thread's work and the host's requests ------------------------------------------------

void IPlugCLAP::Request(int notices) {
    // The host's requests are thread-safe by CLAP's rules, inside its calls too; the audio thread
    // leaves them to the message thread, as it leaves every call into the host. So does the editor
    // for a restart: a host may restart at once, closing the editor whose event is being handled
    // (Qtractor).
    if ((notices & kNoticeRestart) != 0 && (IsAudioThread() || clap::ClapEditor::Dispatching())) {
        // Hosts restart at once on the thread that asks, some without regard to it (Qtractor): the
        // restart waits for the editor's next timer tick on the main thread, or, without an editor,
        // goes out from the message thread.
        mRestartPending.store(true);
        if (!EditorTicks()) {
            HostCallScope scope;
            mNotifier.Note(kNoticeRestart);
        }
        notices &= ~kNoticeRestart;
    }
    if (IsAudioThread()) {
        mNotifier.Note(notices);
        return;
    }
    if (mHost == nullptr) return;
    if ((notices & kNoticeRestart) != 0 && mHost->request_restart != nullptr)
        mNotifier.CallHost([this] { mHost->request_restart(mHost); });
    if ((notices & kNoticeFlush) != 0 && mHostParams != nullptr)
        mNotifier.CallHost([this] { mHostParams->request_flush(mHost); });
    if ((notices & kNoticeCallback) != 0 && mHost->request_callback != nullptr)
        mNotifier.CallHost([this] { mHost->request_callback(mHost); });
}

void IPlugCLAP::AskMainThread(int work) {
    mMainWork.fetch_or(work);
    Request(kNoticeCallback);
}

void IPlugCLAP::OnMainThread() {
    if (!IsMainThread()) {
        WrongThread("on_main_thread");
        return;
    }
    const int work = mMainWork.exchange(0);
    if ((work & kWorkReset) != 0 && mActive.load()) {
        HostCallScope scope;
        mPlug->ResetProcessor();
    }
    if ((work & kWorkRescanValues) != 0 && mHostParams != nullptr) mHostParams->rescan(mHost, CLAP_PARAM_RESCAN_VALUES);
    if ((work & kWorkMarkDirty) != 0 && mHostState != nullptr) mHostState->mark_dirty(mHost);
    mNotifier.SendPending();
}

void IPlugCLAP::SendNotices() {
    // The message thread: what the audio thread noted. A restart the editor's timer takes is left
    // to it.
    int flags = mNotifier.TakeFlags();
    if ((flags & kNoticeRestart) != 0) {
        flags &= ~kNoticeRestart;
        if (!EditorTicks() && mRestartPending.exchange(false) && mHost->request_restart != nullptr)
            mNotifier.CallHost([this] { mHost->request_restart(mHost); });
    }
    if (flags != 0) Request(flags);
}

bool IPlugCLAP::EditorTicks() const {
    return mEditorTicks.load();
}

bool IPlugCLAP::SendPendingRestart() {
    if (!mRestartPending.exchange(false) || mHost == nullptr || mHost->request_restart == nullptr) return false;
    // The host may end the editor, or more, inside: nothing of this object is used afterwards.
    const clap_host* host = mHost;
    host->request_restart(host);
    return true;
}

void IPlugCLAP::LatencyChanged(int) {
    // While active only a restart may change what the host has read; otherwise it reads the latency
    // at the next activate.
    if (mActive.load()) Request(kNoticeRestart);
}

void IPlugCLAP::ParametersChanged() {
    // A restore the host asked for needs no word back but the values; one of the plug-in's own (its
    // preset menu, undo) changes the host's document too.
    AskMainThread(mLoadingState ? kWorkRescanValues : kWorkRescanValues | kWorkMarkDirty);
}

void IPlugCLAP::BeginParamEdit(int paramIdx) {
    mEdits.Push({ClapEditQueue::Kind::Begin, paramIdx, 0.0});
    Request(kNoticeFlush);
}

void IPlugCLAP::PerformParamEdit(int paramIdx, double normalizedValue) {
    const IParam* p = mPlug->GetParam(paramIdx);
    if (p == nullptr) return;
    mEdits.Push({ClapEditQueue::Kind::Value, paramIdx, p->FromNormalized(normalizedValue)});
    Request(kNoticeFlush);
}

void IPlugCLAP::EndParamEdit(int paramIdx) {
    mEdits.Push({ClapEditQueue::Kind::End, paramIdx, 0.0});
    Request(kNoticeFlush);
}

bool IPlugCLAP::EditorResizeRequested(int width, int height) {
    return mEditor && mEditor->RequestResize(width, height);
}

// ---- audio ports ------------------------------------------------------------------------------------

uint32_t IPlugCLAP::AudioPortCount(bool isInput) const {
    if (!IsMainThread()) return WrongThread("audio_ports.count"), 0;
    return isInput ? 2 : 1;
}

bool IPlugCLAP::AudioPortInfo(uint32_t index, bool isInput, clap_audio_port_info& info) const {
    if (!IsMainThread()) return WrongThread("audio_ports.get");
    if (index >= (isInput ? 2u : 1u)) return false;
    info = clap_audio_port_info{};
    const bool main = index == 0;
    info.id = main ? kMainPortId : kSideChainPortId;
    CopyText(!isInput ? mHooks.outputName : main ? mHooks.inputName : mHooks.sideChainName, info.name,
             kClapNameSize);
    info.flags = (main ? CLAP_AUDIO_PORT_IS_MAIN : 0u) | CLAP_AUDIO_PORT_SUPPORTS_64BITS;
    info.channel_count = 2;
    info.port_type = CLAP_PORT_STEREO;
    // The main input and output are a pair the host may process in place.
    info.in_place_pair = main ? kMainPortId : kClapInvalidId;
    return true;
}

// ---- params -----------------------------------------------------------------------------------------

uint32_t IPlugCLAP::ParamCount() const {
    if (!IsMainThread()) return WrongThread("params.count"), 0;
    return static_cast<uint32_t>(mPlug->NParams());
}

bool IPlugCLAP::ParamInfo(uint32_t index, clap_param_info& info) const {
    if (!IsMainThread()) return WrongThread("params.get_info");
    if (!IsParam(index)) return false;
    const IParam& p = *mPlug->GetParam(static_cast<int>(index));
    info = clap_param_info{};
    info.id = index;
    uint32_t flags = p.GetCanAutomate() ? CLAP_PARAM_IS_AUTOMATABLE : 0u;
    const auto type = p.Type();
    if (type == IParam::kTypeEnum || type == IParam::kTypeBool || type == IParam::kTypeInt)
        flags |= CLAP_PARAM_IS_STEPPED;
    if (type == IParam::kTypeEnum || type == IParam::kTypeBool) flags |= CLAP_PARAM_IS_ENUM;
    info.flags = flags;
    info.cookie = nullptr;
    CopyText(p.GetName(), info.name, kClapNameSize);
    CopyText(p.GetGroup(), info.module, kClapPathSize);
    info.min_value = p.GetMin();
    info.max_value = p.GetMax();
    info.default_value = p.GetDefault();
    return true;
}

bool IPlugCLAP::ParamValue(clap_id id, double& value) const {
    if (!IsMainThread()) return WrongThread("params.get_value");
    if (!IsParam(id)) return false;
    value = mPlug->GetParam(static_cast<int>(id))->Value();
    return true;
}

bool IPlugCLAP::ParamValueToText(clap_id id, double value, char* buffer, uint32_t capacity) const {
    if (!IsMainThread()) return WrongThread("params.value_to_text");
    if (!IsParam(id) || !std::isfinite(value)) return false;
    const IParam& p = *mPlug->GetParam(static_cast<int>(id));
    // The text VST3 shows for the same value.
    CopyText(p.GetDisplay(p.FromNormalized(p.ToNormalized(value))), buffer, capacity);
    return true;
}

bool IPlugCLAP::ParamTextToValue(clap_id id, const char* text, double& value) const {
    if (!IsMainThread()) return WrongThread("params.text_to_value");
    if (!IsParam(id)) return false;
    const IParam& p = *mPlug->GetParam(static_cast<int>(id));
    double plain = 0.0;
    if (!p.HostTextToValue(TextFromHost(text, kClapPathSize), plain)) return false;
    value = plain;
    return true;
}

void IPlugCLAP::ApplyEventsNow(const clap_input_events* in) {
    if (in == nullptr || in->size == nullptr || in->get == nullptr) return;
    const uint32_t count = in->size(in);
    for (uint32_t e = 0; e < count; ++e) {
        const clap_event_header* h = in->get(in, e);
        if (h == nullptr || h->space_id != kClapCoreEventSpaceId || h->type != CLAP_EVENT_PARAM_VALUE ||
            h->size < sizeof(clap_event_param_value))
            continue;
        const auto& ev = *reinterpret_cast<const clap_event_param_value*>(h);
        if (IsParam(ev.param_id) && std::isfinite(ev.value)) ApplyChange(static_cast<int>(ev.param_id), ev.value, -1);
    }
}

void IPlugCLAP::Flush(const clap_input_events* in, const clap_output_events* out) {
    HostCallScope scope;
    // CLAP has the host flush on its audio thread while the plug-in is active. Hosts flush on their
    // main thread as well, between blocks of a stopped transport (Qtractor): the values are taken
    // there as the other formats take the host's values from its user-interface thread.
    if (IsMainThread()) {
        ApplyEventsNow(in);
        WriteOutputEvents(out);
        return;
    }
    if (!mActive.load() || !OnAudioThread()) {
        WrongThread("params.flush");
        return;
    }
    AudioThreadScope audio;
    ApplyEventsNow(in);
    WriteOutputEvents(out);
    mNotifier.Schedule();
}

// ---- state ------------------------------------------------------------------------------------------

bool IPlugCLAP::SaveState(const clap_ostream* stream) {
    if (!IsMainThread()) return WrongThread("state.save");
    if (stream == nullptr || stream->write == nullptr) return false;
    HostCallScope scope;
    IByteChunk chunk;
    if (!mPlug->GetStateChunk(chunk) || chunk.Size() <= 0) {
        Log(CLAP_LOG_ERROR, "the state could not be written");
        return false;
    }
    const uint8_t* data = chunk.GetData();
    auto left = static_cast<uint64_t>(chunk.Size());
    while (left > 0) {
        const int64_t written = stream->write(stream, data, left);
        if (written <= 0 || static_cast<uint64_t>(written) > left) return false;
        data += written;
        left -= static_cast<uint64_t>(written);
    }
    return true;
}

bool IPlugCLAP::LoadState(const clap_istream* stream) {
    if (!IsMainThread()) return WrongThread("state.load");
    if (stream == nullptr || stream->read == nullptr) return false;
    HostCallScope scope;
    IByteChunk chunk;
    char buffer[16384];
    for (;;) {
        const int64_t got = stream->read(stream, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0 || got > static_cast<int64_t>(sizeof buffer)) {
            Log(CLAP_LOG_ERROR, "the state could not be read; the state is unchanged");
            return false;
        }
        if (static_cast<std::size_t>(chunk.Size()) + static_cast<std::size_t>(got) > kMaxStateBytes) {
            Log(CLAP_LOG_ERROR, "an oversized state was refused; the state is unchanged");
            return false;
        }
        chunk.PutBytes(buffer, static_cast<int>(got));
    }
    if (chunk.Size() == 0) {
        Log(CLAP_LOG_ERROR, "an empty state was refused; the state is unchanged");
        return false;
    }
    // All or nothing: a chunk that the plug-in's state does not fill exactly is refused before
    // anything changes.
    std::string problem;
    const int end = mPlug->StateEnd(chunk, 0, &problem);
    if (end > 0 && end != chunk.Size()) problem = "it holds more bytes than its state";
    if (end <= 0 || end != chunk.Size()) {
        Log(CLAP_LOG_ERROR, ("a damaged state was refused (" + problem + "); the state is unchanged").c_str());
        return false;
    }
    mLoadingState = true;
    const int pos = mPlug->SetStateChunk(chunk, 0);
    mLoadingState = false;
    if (pos != chunk.Size()) {
        Log(CLAP_LOG_ERROR, "the state chunk could not be read to its end");
        return false;
    }
    return true;
}

// ---- latency and render ----------------------------------------------------------------------------

uint32_t IPlugCLAP::LatencySamples() {
    if (!IsMainThread()) return WrongThread("latency.get"), 0;
    const int latency = std::max(0, mPlug->GetLatency());
    mLatencyRead.store(latency);
    return static_cast<uint32_t>(latency);
}

bool IPlugCLAP::SetRenderMode(clap_plugin_render_mode mode) {
    if (!IsMainThread()) return WrongThread("render.set");
    if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE) return false;
    mPlug->SetRenderingOffline(mode == CLAP_RENDER_OFFLINE);
    return true;
}

} // namespace iplug
