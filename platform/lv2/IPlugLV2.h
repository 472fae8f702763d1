#pragma once
// The LV2 wrapper: one plug-in instance behind an LV2 descriptor, on the LV2 headers.
//
// Ports. 0 .. nParams-1 are the host parameters' control inputs in plain units (port index ==
// parameter index), then the audio ports (main input L/R, side-chain L/R, output L/R), the enable
// port (lv2:enabled: the host's bypass), the latency output, and the product's meter outputs. Any
// port may be left unconnected: an audio input without a buffer is silence, a control without one
// keeps its last value.
//
// An instance's LV2_Handle is its IPlugLV2*: the UI reaches the wrapper, and through Plug() the
// plug-in, by instance-access.
//
// The host's control ports are the only owner of every parameter value: the instance plays what its
// input ports say, from its first block. Each run() reads every connected parameter port; a value
// that is no finite number changes nothing, one out of range is clamped (IParam::Constrain), and the
// parameter handler runs for a port whose value differs from the one run() saw there before. The
// first block, and the first block after a restored state, take every port whose value differs from
// the plug-in's as a recall of the host's values (source kPresetRecall): the host's controls, not a
// user default preset or a state's copy of the values, decide what plays.
//
// Changes that start in the plug-in (editor, menus, undo, presets) reach the host only through the
// UI's write function: the plug-in hands them to the Lv2HostSink the UI installs, on the
// user-interface thread; made elsewhere, they wait in a queue the UI's idle call empties
// (DeliverPendingEdits). Without a sink (no UI) there is no one to tell: the next block takes every
// port again where it differs, as after a restore. Otherwise the plug-in keeps such a
// value until the host writes its port: a port the host has not changed since the last block is not
// applied again, so that a write on its way does not put the value before it back. While the user
// holds a control (between the editor's begin and end of a gesture) its port is not applied at all:
// the host's writes of the gesture arrive there one after the other, and from its end the port counts
// again as soon as the host changes it (a write the host refuses, its port left as it was, leaves the
// user's value playing until the host changes that port). A value the port
// held at the last block is not written again, unless a write of another value may be on its way.
//
// State. The state interface saves the plug-in's state chunk as one property (atom:Chunk), the same
// chunk the other formats save, and restores it whole or not at all: a damaged chunk is refused with
// a message through the log feature, and the state before it stays. The chunk's parameter values are
// a copy for the other formats and for older builds: once a state is restored, the next block plays
// the ports again, whatever order the host writes them in (before the state, after it, or not at
// all), so the values a host shows are the values played.

#include "platform/plug/HostNotices.h"
#include "platform/plug/IPlugAPIBase.h"
#include "platform/plug/IPlugHost.h"

#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace iplug {

class Lv2InlineDisplay;

/// Where the plug-in's own changes go to the host: the UI's write function and ui:touch. Installed
/// by the UI on the user-interface thread; called there only.
struct Lv2HostSink {
    virtual ~Lv2HostSink() = default;
    /// A parameter's new value in plain units, for the UI to write to the parameter's port.
    virtual void WriteParam(int paramIdx, float plainValue) = 0;
    /// A gesture on a parameter begins (grabbed) or ends.
    virtual void TouchParam(int paramIdx, bool grabbed) = 0;
};

/// The port indices of a plug-in with nParams parameters and nMeters meter outputs.
struct Lv2PortLayout {
    int nParams = 0;
    int nMeters = 0;

    int InputLeft() const { return nParams; }
    int InputRight() const { return nParams + 1; }
    int SideChainLeft() const { return nParams + 2; }
    int SideChainRight() const { return nParams + 3; }
    int OutputLeft() const { return nParams + 4; }
    int OutputRight() const { return nParams + 5; }
    int Enable() const { return nParams + 6; }
    int Latency() const { return nParams + 7; }
    int FirstMeter() const { return nParams + 8; }
    int NPorts() const { return nParams + 8 + nMeters; }
};

class IPlugLV2 : private IPlugHost {
public:
    /// The property key of the state chunk is the plug-in URI followed by this.
    static constexpr const char* kStateKeySuffix = "#chunk";
    /// Frames run() processes in one piece when the host states no maximum block length.
    static constexpr int kDefaultMaxBlock = 4096;

    /// Wraps plug (its parameters are the first ports); pluginUri names the plug-in and its state
    /// key; features are the host's. Reads the URID map, the log and the options (sample rate, block
    /// lengths) when the host offers them.
    IPlugLV2(std::unique_ptr<IPlugAPIBase> plug, std::string pluginUri, int nMeters, double sampleRate,
             const LV2_Feature* const* features);
    ~IPlugLV2() override;
    IPlugLV2(const IPlugLV2&) = delete;
    IPlugLV2& operator=(const IPlugLV2&) = delete;

    IPlugAPIBase& Plug() { return *mPlug; }
    const IPlugAPIBase& Plug() const { return *mPlug; }
    const Lv2PortLayout& Layout() const { return mLayout; }

    // --- the seam to the UI (user-interface thread) --------------------------------------------------
    /// The UI's sink for changes that start in the plug-in; null when the UI goes. Edits noted
    /// before a sink was set are dropped: the UI reads every value when it opens.
    void SetHostSink(Lv2HostSink* sink);
    /// Hands the edits made away from the user-interface thread to the sink (the UI's idle call).
    void DeliverPendingEdits();

    // --- the descriptor's functions ---------------------------------------------------------------
    static void ConnectPort(LV2_Handle instance, uint32_t port, void* data);
    static void Activate(LV2_Handle instance);
    static void Run(LV2_Handle instance, uint32_t sampleCount);
    static void Deactivate(LV2_Handle instance);
    static void Cleanup(LV2_Handle instance);
    /// The state interface and the inline display's (Lv2InlineDisplay).
    static const void* ExtensionData(const char* uri);
    /// The product's inline display, or null when it has none (render then paints nothing).
    virtual Lv2InlineDisplay* InlineDisplay() { return nullptr; }

    /// The state interface's calls, for the descriptor and for tests.
    LV2_State_Status SaveState(LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags,
                               const LV2_Feature* const* features);
    LV2_State_Status RestoreState(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                  uint32_t flags, const LV2_Feature* const* features);

    /// One run() of sampleCount frames (the descriptor's Run on this instance).
    void RunBlock(uint32_t sampleCount);

protected:
    /// The product's meter outputs: fills values[0 .. nMeters-1] after each block (audio thread:
    /// no allocation, no locks).
    virtual void ReadMeters(float* values, int nMeters) {}

private:
    /// Applies the control ports: every one after a (re)start, else those the host changed.
    void ApplyControlPorts();
    /// Forgets the values seen on the ports: the next block takes every port that differs.
    void ForgetSeenValues();
    void ProcessPiece(int start, int frames);
    void WriteOutputPorts();
    void LogError(const char* text) const;
    /// Hands a value of the plug-in's own to the sink, unless the parameter's port holds it already.
    void WriteToSink(Lv2HostSink& sink, int paramIdx, double normalizedValue);
    /// Whether the calling thread is the user-interface thread of the installed sink.
    bool OnSinkThread() const;
    void ReadFeatures(const LV2_Feature* const* features);

    // IPlugHost: notifications from the plug-in.
    void LatencyChanged(int samples) override {}
    void BeginParamEdit(int paramIdx) override;
    void PerformParamEdit(int paramIdx, double normalizedValue) override;
    void EndParamEdit(int paramIdx) override;
    void IOChanged() override {}
    void ParametersChanged() override;

    std::unique_ptr<IPlugAPIBase> mPlug;
    std::string mPluginUri;
    std::string mStateKey;
    Lv2PortLayout mLayout;
    LV2_URID_Map* mMap = nullptr;
    LV2_Log_Log* mLog = nullptr;
    LV2_URID mChunkUrid = 0;
    LV2_URID mStateKeyUrid = 0;
    LV2_URID mLogError = 0;
    int mMaxBlock = kDefaultMaxBlock;

    /// The host's buffers, by port index.
    std::vector<void*> mPorts;
    /// The last value run() saw on each parameter's control port (audio thread).
    std::vector<float> mSeen;
    /// The same, for the user-interface thread: a write of the value the port holds is left out.
    std::unique_ptr<std::atomic<float>[]> mPortHolds;
    /// The last value handed to the sink for each parameter (user-interface thread; NaN: none).
    std::vector<float> mLastWritten;
    /// Set (by a restore) for the next block to take every port again.
    std::atomic<bool> mResync{true};
    /// The gestures the user holds on each parameter (user-interface thread; read by run()).
    std::unique_ptr<std::atomic<int>[]> mHeld;
    /// The enable port's last value.
    float mSeenEnable = 1.0f;
    std::vector<float> mMeterValues;

    std::vector<std::vector<double>> mInScratch;
    std::vector<std::vector<double>> mOutScratch;
    std::vector<double*> mInPtrs;
    std::vector<double*> mOutPtrs;

    std::atomic<Lv2HostSink*> mSink{nullptr};
    std::atomic<std::thread::id> mSinkThread{};
    HostNoticeQueue mEdits;
};

} // namespace iplug
