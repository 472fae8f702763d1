#pragma once
// A CLAP module loaded the way a CLAP host loads it (dlopen, clap_entry, the plugin factory), and one
// instance of its plug-in driven through its extensions. The main thread makes every call but process,
// which comes from the main thread (offline commands) or from one audio thread ("edit"); the host's
// own lock keeps the main thread's flushes and restarts out of a block in progress. The calls
// velqar-host's commands make carry the same names as for a VST3 instance.

#include "platform/clap/ClapAbi.h"
#include "tools/velqar-host/PluginInstance.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vhost {

/// Whether path is a CLAP module: a file whose name ends in ".clap".
bool IsClapModule(const std::string& path);

class ClapInstance {
public:
    /// Loads the module, makes and initialises its first plug-in. Null with a message in error when
    /// that fails.
    static std::unique_ptr<ClapInstance> Load(const std::string& path, std::string& error);
    ~ClapInstance();
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    const std::string& Name() const { return mName; }

    // ---- parameters: id = the plug-in's parameter id; "normalized" is 0..1 over its range ----
    const std::vector<ParamDescription>& Params() const { return mParams; }
    const ParamDescription* FindParam(const std::string& title) const;
    std::string ValueText(ParamID id, double normalized) const;
    double ToPlain(ParamID id, double normalized) const;
    double ToNormalized(ParamID id, double plain) const;
    /// "NAME=VALUE": a text the plug-in shows for a value means that value, a number the plain value
    /// (in range, a whole step of a stepped parameter). "Bypass=on|off" is the host's own bypass.
    bool ApplySetting(const std::string& assignment, std::string& error);
    static constexpr const char* kHostBypass = "Bypass";

    // ---- presets: CLAP's plug-in offers none through its factory ----
    std::vector<std::string> ProgramNames() const { return {}; }

    // ---- processing (as PluginInstance) ----
    bool SetArrangements(std::vector<SpeakerArr> inputs, std::vector<SpeakerArr> outputs);
    bool ActivateBus(std::int32_t dir, std::int32_t index, bool on);
    bool CanProcess64() const { return true; }
    bool Setup(double sampleRate, int maxBlock, bool use64, bool offline);
    bool SetActive(bool on);
    std::uint32_t Latency() const;
    /// Whether the plug-in told the host of a new latency (latency.changed) since the last look.
    bool TakeLatencyChange();
    bool Process(const std::vector<std::vector<double*>>& inputs,
                 const std::vector<std::vector<double*>>& outputs, int frames, ParameterChangeList* changes);
    std::optional<double> GainReductionDb() const { return std::nullopt; }
    /// What a CLAP host's main thread does between blocks: the restart, the main-thread callback and
    /// the flush the plug-in asked for.
    void RunHostLoop();

    // ---- state: the plug-in's chunk, then the host's bypass as a 32-bit integer (the VST3 bytes) ----
    bool GetState(std::vector<std::uint8_t>& bytes);
    bool SetState(const std::vector<std::uint8_t>& bytes);

    // ---- the editor: the gui extension, driven by velqar-host's timers and descriptors ----
    const iplug::clap::clap_plugin* Plugin() const;
    /// The plug-in's gui extension; null when it has none.
    const iplug::clap::clap_plugin_gui* Gui() const;
    const iplug::clap::clap_plugin_timer_support* TimerCallbacks() const;
    const iplug::clap::clap_plugin_posix_fd_support* FdCallbacks() const;
    /// A timer the plug-in registered (timer-support).
    struct Timer {
        iplug::clap::clap_id id = 0;
        std::chrono::milliseconds period{0};
        std::chrono::steady_clock::time_point next{};
    };
    /// A descriptor the plug-in registered (posix-fd-support) with its CLAP_POSIX_FD_* flags.
    struct Descriptor {
        int fd = -1;
        std::uint32_t flags = 0;
    };
    const std::vector<Timer>& Timers() const;
    std::vector<Timer>& Timers();
    const std::vector<Descriptor>& Descriptors() const;
    /// Answers the plug-in's gui.request_resize (main thread); null refuses.
    void OnResizeRequest(std::function<bool(std::uint32_t, std::uint32_t)> handler);
    /// Receives the values the plug-in sends the host (its editor's edits), on the main thread in
    /// DeliverEdits(): parameter id and normalized value.
    void OnEdit(std::function<void(ParamID, double)> handler);
    /// Hands the values the plug-in sent since the last call to the OnEdit handler.
    void DeliverEdits();

    /// Prints the plug-in, its ports and parameters, as "velqar-host info" does.
    void PrintInfo(std::ostream& out);

    class Token {
        Token() = default;
        friend class ClapInstance;
    };
    explicit ClapInstance(Token);

    struct Host; // the clap_host velqar-host offers, and what the plug-in asked of it

private:
    void Flush(const void* inputEvents);

    std::unique_ptr<Host> mHost;
    std::string mName, mId, mLibraryPath;
    std::vector<ParamDescription> mParams;
    std::vector<double> mMin, mMax;
    int mMainChannels = 2, mOutputChannels = 2;
    bool mSideChainOn = true, mActive = false, mProcessing = false, mUse64 = false, mBypassed = false;
    double mSampleRate = 0.0;
    int mMaxBlock = 0;
    std::vector<std::vector<float>> mFloat;
    std::vector<std::vector<double>> mBypassDelay;
    std::size_t mBypassPos = 0;
};

/// velqar-host's --preset and --set for a CLAP instance.
void ApplyPreset(ClapInstance& inst, const std::string& name);
void ApplySet(ClapInstance& inst, const std::string& assignment);

} // namespace vhost
