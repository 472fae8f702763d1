#pragma once
// A VST2 module loaded the way a DAW loads it, and its one effect instance
// driven through the record's dispatcher and process functions. The calls
// velqar-host's commands make carry the same names as for a VST3 instance.

#include "tools/velqar-host/HostAbi.h"
#include "tools/velqar-host/PluginInstance.h"
#include "tools/velqar-host/Vst2HostAbi.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vhost {

/// Whether path is a shared library with a VST2 entry point (VSTPluginMain or main) and no VST3 factory.
bool IsVst2Module(const std::string& path);

class Vst2Instance {
public:
    /// Loads the library, makes its effect and opens it. Null with a message in error when that fails.
    static std::unique_ptr<Vst2Instance> Load(const std::string& path, const std::string& hostName,
                                              std::string& error);
    ~Vst2Instance();
    Vst2Instance(const Vst2Instance&) = delete;
    Vst2Instance& operator=(const Vst2Instance&) = delete;

    const std::string& LibraryPath() const { return mLibraryPath; }
    const vst2::EffectRec& Record() const { return *mEffect; }

    // ---- parameters ----
    const std::vector<ParamDescription>& Params() const { return mParams; }
    const ParamDescription* FindParam(const std::string& title) const;
    /// The display text (with its unit) of a normalised value, as far as the plug-in tells it.
    std::string ValueText(ParamID id, double normalized) const;
    /// The parameter's current normalised value (getParameter).
    double Normalized(ParamID id) const {
        return mEffect->getParameter(mEffect, static_cast<std::int32_t>(id));
    }
    /// "NAME=VALUE": a number is the parameter's plain value, any other text one of its display texts.
    /// "Bypass=on|off" sets the host's own bypass (effSetBypass) where the plug-in takes it and has no
    /// parameter of that name.
    bool ApplySetting(const std::string& assignment, std::string& error);
    static constexpr const char* kHostBypass = "Bypass";
    /// Whether the plug-in takes the host's bypass (effCanDo "bypass").
    bool CanBypass() const;

    // ---- programs ----
    std::vector<std::string> ProgramNames() const;
    bool ApplyProgram(const std::string& name, std::string& error);

    // ---- pins ----
    struct Pin {
        std::string name;
        std::int32_t flags = 0;
    };
    std::vector<Pin> Pins(bool input) const;

    // ---- processing (as PluginInstance) ----
    bool SetArrangements(std::vector<SpeakerArr> inputs, std::vector<SpeakerArr> outputs);
    bool ActivateBus(std::int32_t dir, std::int32_t index, bool on);
    bool CanProcess64() const { return (mEffect->flags & vst2::kFlagDoubles) != 0; }
    bool Setup(double sampleRate, int maxBlock, bool use64, bool offline);
    bool SetActive(bool on);
    std::uint32_t Latency() const;
    bool Process(const std::vector<std::vector<double*>>& inputs,
                 const std::vector<std::vector<double*>>& outputs, int frames, ParameterChangeList* changes);
    std::optional<double> GainReductionDb() const;

    // ---- state: the plug-in's state and the host's bypass word after it, as through VST3 and LV2 ----
    bool GetState(std::vector<std::uint8_t>& bytes);
    // Takes that layout, or a chunk of the module's own (a VST2 host's bank or program).
    bool SetState(const std::vector<std::uint8_t>& bytes);

    /// What the plug-in told the host since the last call (I/O or latency changes). The plug-in may
    /// tell it from any thread (its message thread among them).
    class Notifications {
    public:
        std::int32_t TakeRestartFlags() {
            std::lock_guard<std::mutex> guard(mLock);
            return std::exchange(mIoChanges, 0);
        }
        void IoChanged() {
            {
                std::lock_guard<std::mutex> guard(mLock);
                ++mIoChanges;
            }
            mArrived.notify_all();
        }
        /// Waits until an I/O change is noted, at most limit; true when one is.
        bool AwaitIoChange(std::chrono::milliseconds limit) {
            std::unique_lock<std::mutex> lock(mLock);
            return mArrived.wait_for(lock, limit, [this] { return mIoChanges > 0; });
        }

    private:
        std::mutex mLock;
        std::condition_variable mArrived;
        int mIoChanges = 0;
    };
    Notifications& Handler() { return mNotifications; }

    /// What a DAW's user-interface thread does between two blocks of offline processing. VST2 offers
    /// no run loop: a plug-in tells the host of a change from wherever it likes, its own thread
    /// included. Where the record's latency differs from the one velqar-host last read, the plug-in's
    /// notice of it is on its way: velqar-host waits for it (10 s at most), so that every run of the
    /// same input learns it before the same block. Edits that arrived on other threads are handed over.
    void RunHostLoop();

    /// The effect's name (effGetEffectName).
    std::string Name() const { return Text(vst2::op::effectName, 0); }

    // ---- editor (the thread that runs the window) ----
    bool HasEditor() const { return (mEffect->flags & vst2::kFlagHasEditor) != 0; }
    /// The editor's size in pixels (effEditGetRect); false when the plug-in gives none.
    bool EditorSize(int& width, int& height) const;
    /// Opens the editor in the X11 window (effEditOpen); false when it did not open.
    bool OpenEditor(unsigned long window);
    /// The host's idle call for the editor (effEditIdle).
    void IdleEditor();
    void CloseEditor();
    /// Called for every parameter edit the plug-in reports (index, normalised value).
    void OnAutomate(std::function<void(int, double)> callback) { mOnAutomate.Set(std::move(callback)); }
    /// Called when the plug-in asks for a new window size; true when granted.
    void OnSizeWindow(std::function<bool(int, int)> callback) { mOnSizeWindow = std::move(callback); }

    /// Prints the record, pins, programs and parameters, as "velqar-host info" does.
    void PrintInfo(std::ostream& out) const;

    class Token {
        Token() = default;
        friend class Vst2Instance;
    };
    explicit Vst2Instance(Token) {}

private:
    static std::intptr_t HostCallback(vst2::EffectRec* effect, std::int32_t opcode, std::int32_t index,
                                      std::intptr_t value, void* ptr, float opt);
    std::intptr_t Call(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                       void* ptr = nullptr, float opt = 0.0f) const;
    std::string Text(std::int32_t opcode, std::int32_t index) const;
    /// The plug-in's display text for a normalised value (Cockos query), or nothing.
    std::optional<std::string> DisplayOf(int index, double normalized) const;
    /// The normalised value of a text (Cockos query), or nothing.
    std::optional<double> NormalizedOf(int index, const std::string& text) const;
    /// The normalised value the plug-in reads a number as (Cockos query), or nothing.
    std::optional<double> NumberRead(int index, double plain) const;
    /// How many steps a stepped parameter with these ends would have (0: none known).
    long StepsBetween(const vst2::ParamProps* props, double lo, double hi) const;
    /// Whether the plug-in reads the numbers from lo to hi as steps apart evenly.
    bool OnSteps(int index, double lo, double hi, long steps) const;
    /// Whether lo and hi are the plain values at the two ends of the parameter's travel.
    bool AreEnds(int index, double lo, double hi, const vst2::ParamProps* props) const;
    /// The plain values at the two ends of a parameter's travel, as the plug-in reads numbers.
    /// Nothing where its answers do not tell them.
    std::optional<std::pair<double, double>> FindRange(int index, const vst2::ParamProps* props) const;
    /// The plain value range of a parameter (as found when the module was loaded), if known.
    std::optional<std::pair<double, double>> PlainRange(int index) const;
    /// The number of steps of a parameter whose values lie on steps (0 for a continuous one).
    std::int32_t StepCountOf(int index, const vst2::ParamProps* props) const;
    bool ApplyArrangement();

    void* mLibrary = nullptr;
    std::string mLibraryPath;
    std::string mHostName;
    vst2::EffectRec* mEffect = nullptr;
    std::vector<ParamDescription> mParams;
    std::vector<std::optional<std::pair<double, double>>> mRanges; // by parameter index
    Notifications mNotifications;
    int mMainChannels = 2;
    int mSideChainChannels = 2;
    int mOutputChannels = 2;
    bool mSideChainOn = true;
    bool mBypassed = false; // the host's bypass, as last set (VST2 has no way to ask it)
    bool m64 = false;
    bool mOffline = false;
    bool mActive = false;
    double mSampleRate = 44100.0;
    int mMaxBlock = 0;
    std::vector<std::vector<double>> mSpareIn, mSpareOut;
    std::vector<std::vector<float>> mFloatIn, mFloatOut;
    std::vector<double*> mInPtrs, mOutPtrs;
    std::vector<float*> mFloatInPtrs, mFloatOutPtrs;
    // Edits reach the callback on the thread that loaded the instance (RunHostLoop, IdleEditor hand
    // over those that arrived on another).
    OwnerThreadCallback<int, double> mOnAutomate;
    std::function<bool(int, int)> mOnSizeWindow;
    // The latency velqar-host last read (Latency()).
    mutable std::atomic<std::int32_t> mLatencyRead{0};
};

} // namespace vhost
