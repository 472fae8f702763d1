#pragma once
// The CLAP wrapper: one plug-in instance behind a clap_plugin, with the extensions audio-ports,
// params, state, latency, render, gui, timer-support and posix-fd-support.
//
// Threads, as CLAP names them. The host's main thread makes every call but process, flush while
// processing, start/stop_processing and reset, which come on its audio thread. Where the host offers
// thread-check, a call on the wrong thread is refused (false, nothing done) and logged as the host's
// misbehaviour; without it the thread of init counts as the main thread.
//
// Parameters. A parameter's id is its index; values are plain. The host's values arrive as events of
// process (sample-accurate, on the same grid as the other formats) or of flush (on the audio thread
// while active, or on the main thread, which some hosts use while their transport stands still). The plug-in's own edits (editor, menus, undo) wait in a ClapEditQueue and go out as
// output events of the next process or flush: the wrapper asks for one with the host's
// request_flush. A restore that changes every value asks the host to read them again (rescan).
//
// Calls into the host: only its thread-safe requests (request_flush, request_restart,
// request_callback) go out where the plug-in is, and never from the audio thread: what arises there
// waits (see HostNotifier) and goes out from the plug-in's message thread. What needs the host's main
// thread (rescan, mark_dirty, a reset) then happens in on_main_thread.
//
// State. The state extension carries the plug-in's state chunk, the same bytes the LV2 state holds;
// a load takes a chunk whole or not at all (a damaged or foreign one is refused, with a message
// through the host's log).
//
// Latency. The host reads it after activate. A change while active asks the host for a restart
// (request_restart); the next activate tells it the new latency (latency.changed).

#include "platform/clap/ClapAbi.h"
#include "platform/clap/ClapEditQueue.h"
#include "platform/plug/HostNotifier.h"
#include "platform/plug/IPlugAPIBase.h"
#include "platform/plug/IPlugHost.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace iplug {

namespace clap {
class ClapEditor;
}

/// What a deliverable adds to the generic wrapper.
struct ClapProductHooks {
    /// Names of the audio ports.
    std::string inputName = "Input";
    std::string sideChainName = "Side-Chain";
    std::string outputName = "Output";
};

class IPlugCLAP final : private IPlugHost, private HostNotifier::Format {
public:
    /// Parameter changes kept per block for sample-accurate application; the last value of every
    /// parameter is applied whatever the number of events beyond them.
    static constexpr std::size_t kMaxChangePoints = 4096;
    /// The longest piece of a block the plug-in processes in one call.
    static constexpr uint32_t kLargestBlock = 1u << 16;
    /// The longest state chunk a load takes.
    static constexpr std::size_t kMaxStateBytes = std::size_t{256} << 20;
    /// Audio port ids.
    static constexpr clap::clap_id kMainPortId = 0;
    static constexpr clap::clap_id kSideChainPortId = 1;

    /// Wraps plug for the host; the clap_plugin it returns (Plugin()) is the host's until destroy.
    IPlugCLAP(std::unique_ptr<IPlugAPIBase> plug, const clap::clap_plugin_descriptor* descriptor,
              const clap::clap_host* host, ClapProductHooks hooks = {});
    IPlugCLAP(const IPlugCLAP&) = delete;
    // The instance ends through Destroy (the host's destroy), never otherwise.
    IPlugCLAP& operator=(const IPlugCLAP&) = delete;

    const clap::clap_plugin* Plugin() const { return &mPlugin; }
    IPlugAPIBase& Plug() { return *mPlug; }
    /// The wrapper behind a clap_plugin made by one; null for anything else.
    static IPlugCLAP* From(const clap::clap_plugin* plugin);

    // --- the plug-in's calls, as the host makes them ------------------------------------------------
    bool Init();
    void Destroy();
    bool Activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void Deactivate();
    bool StartProcessing();
    void StopProcessing();
    void Reset();
    clap::clap_process_status Process(const clap::clap_process& process);
    const void* GetExtension(const char* id) const;
    void OnMainThread();

    // audio-ports
    uint32_t AudioPortCount(bool isInput) const;
    bool AudioPortInfo(uint32_t index, bool isInput, clap::clap_audio_port_info& info) const;
    // params
    uint32_t ParamCount() const;
    bool ParamInfo(uint32_t index, clap::clap_param_info& info) const;
    bool ParamValue(clap::clap_id id, double& value) const;
    bool ParamValueToText(clap::clap_id id, double value, char* buffer, uint32_t capacity) const;
    bool ParamTextToValue(clap::clap_id id, const char* text, double& value) const;
    void Flush(const clap::clap_input_events* in, const clap::clap_output_events* out);
    // state
    bool SaveState(const clap::clap_ostream* stream);
    bool LoadState(const clap::clap_istream* stream);
    // latency
    uint32_t LatencySamples();
    // render
    bool SetRenderMode(clap::clap_plugin_render_mode mode);

    /// The open editor glue (gui.create to gui.destroy), null while there is none.
    std::unique_ptr<clap::ClapEditor>& EditorSlot() { return mEditor; }

    /// The host's gui extension and timer/fd support (null where it offers none).
    const clap::clap_host* Host() const { return mHost; }
    const clap::clap_host_gui* HostGui() const { return mHostGui; }
    const clap::clap_host_timer_support* HostTimers() const { return mHostTimers; }
    const clap::clap_host_posix_fd_support* HostFds() const { return mHostFds; }

    /// Sends a restart that waited for the main thread (the editor's timer tick); true when one went
    /// out, after which the caller uses nothing of the instance: the host may have ended it.
    bool SendPendingRestart();
    /// The editor tells whether its timer ticks on the host's main thread (any thread reads it).
    void SetEditorTicks(bool ticks) { mEditorTicks.store(ticks); }

    /// Whether the calling thread is the host's main (audio) thread, by thread-check where the host
    /// offers it.
    bool IsMainThread() const;
    bool OnAudioThread() const;
    /// A call on the wrong thread: logged as the host's fault; false to return.
    bool WrongThread(const char* call) const;
    void Log(clap::clap_log_severity severity, const char* text) const;

private:
    struct ChangePoint {
        uint32_t offset;
        uint32_t order;
        int param;
        double plain;
    };

    // Notice flags (HostNotifier): the host's thread-safe requests.
    enum : int { kNoticeRestart = 1, kNoticeCallback = 2, kNoticeFlush = 4 };
    // What on_main_thread does.
    enum : int { kWorkRescanValues = 1, kWorkMarkDirty = 2, kWorkReset = 4 };

    // IPlugHost
    void LatencyChanged(int samples) override;
    void BeginParamEdit(int paramIdx) override;
    void PerformParamEdit(int paramIdx, double normalizedValue) override;
    void EndParamEdit(int paramIdx) override;
    void IOChanged() override {}
    void ParametersChanged() override;
    bool EditorResizeRequested(int width, int height) override;

    // HostNotifier::Format
    void SendNotices() override;
    void EndOfLife() override { delete this; }
    ~IPlugCLAP() override;

    /// The host's thread-safe requests (kNotice...): at once, or from the message thread when asked
    /// on the audio thread.
    void Request(int notices);
    void AskMainThread(int work);
    /// Whether the open editor's timer ticks on the host's main thread.
    bool EditorTicks() const;
    void ReadHostExtensions();
    /// The host's value events of one list into the change table (grid applied); the count.
    std::size_t CollectChangePoints(const clap::clap_input_events* in, uint32_t frames);
    void ApplyChange(int param, double plain, int offset);
    /// Applies a list's value events at once (flush).
    void ApplyEventsNow(const clap::clap_input_events* in);
    void ProcessPiece(const clap::clap_process& process, uint32_t start, uint32_t frames);
    void WriteOutputEvents(const clap::clap_output_events* out);
    bool IsParam(clap::clap_id id) const { return id < static_cast<clap::clap_id>(mPlug->NParams()); }

    std::unique_ptr<IPlugAPIBase> mPlug;
    const clap::clap_host* mHost;
    ClapProductHooks mHooks;
    clap::clap_plugin mPlugin{};

    const clap::clap_host_log* mHostLog = nullptr;
    const clap::clap_host_thread_check* mHostThreads = nullptr;
    const clap::clap_host_params* mHostParams = nullptr;
    const clap::clap_host_state* mHostState = nullptr;
    const clap::clap_host_latency* mHostLatency = nullptr;
    const clap::clap_host_gui* mHostGui = nullptr;
    const clap::clap_host_timer_support* mHostTimers = nullptr;
    const clap::clap_host_posix_fd_support* mHostFds = nullptr;
    std::thread::id mMainThread;

    HostNotifier mNotifier{*this};
    clap::ClapEditQueue mEdits;
    std::atomic<int> mMainWork{0};
    /// A restart that waits for the main thread.
    std::atomic<bool> mRestartPending{false};
    std::atomic<bool> mEditorTicks{false};
    /// Held by the call that hands the edits to the host's output list.
    std::atomic<bool> mTakingEdits{false};
    std::atomic<bool> mActive{false};
    std::atomic<bool> mProcessing{false};
    bool mInitialised = false;
    bool mLoadingState = false;
    /// The latency the host read last (-1: none yet).
    std::atomic<int> mLatencyRead{-1};

    uint32_t mMaxBlock = 0;
    /// The rate of the last activate (0: none yet).
    double mActivatedRate = 0.0;
    std::vector<std::vector<double>> mInScratch;
    std::vector<std::vector<double>> mOutScratch;
    std::vector<double*> mInPtrs;
    std::vector<double*> mOutPtrs;
    std::unique_ptr<std::array<ChangePoint, kMaxChangePoints>> mPoints;
    /// Per parameter, the change table's entry of its last point in this block (grid merging).
    std::vector<int> mLastPoint;

    std::unique_ptr<clap::ClapEditor> mEditor;
};

} // namespace iplug
