#pragma once
// An LV2 bundle loaded through lilv the way an LV2 host loads it, and one
// instance of its plug-in driven through its ports, state interface and presets.
// The calls velqar-host's commands make carry the same names as for a VST3
// instance.

#include "tools/velqar-host/PluginInstance.h"

#include <lv2/core/lv2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vhost {

/// Whether path is an LV2 bundle: a folder with a manifest.ttl, or a folder named NAME.lv2.
bool IsLv2Bundle(const std::string& path);

/// Who is handed velqar-host's LV2 features: the plug-in, or its UI (the features it shares with the
/// plug-in and the editor's own).
enum class Lv2FeatureUser { Plugin, Ui };
/// Whether velqar-host offers every one of the required features (URIs) to the plug-in or its UI;
/// false with the refusal of the first it does not offer in error.
bool OffersLv2Features(const std::vector<std::string>& required, Lv2FeatureUser user, std::string& error);

class Lv2Instance {
public:
    /// Reads the bundle and finds its plug-in; the instance itself is made by Setup(), when the
    /// sample rate is known. Null with a message in error when that fails.
    static std::unique_ptr<Lv2Instance> Load(const std::string& path, std::string& error);
    ~Lv2Instance();
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    const std::string& BundlePath() const { return mBundlePath; }
    const std::string& Uri() const { return mUri; }
    /// The plug-in's name (doap:name).
    const std::string& Name() const { return mName; }

    // ---- parameters: the control input ports, id = port index ----
    const std::vector<ParamDescription>& Params() const { return mParams; }
    const ParamDescription* FindParam(const std::string& title) const;
    /// The text of a value given as 0..1 over the port's range: its scale point's label, else the number.
    std::string ValueText(ParamID id, double normalized) const;
    /// The port's range in plain values.
    double Minimum(ParamID id) const;
    double Maximum(ParamID id) const;
    /// The value the host holds on the port.
    double PortValue(ParamID id) const;
    /// "NAME=VALUE": a number is the plain value (in range, a whole step of a stepped port), any other
    /// text the label of one of the port's scale points. "Bypass=on|off" sets the lv2:enabled port.
    bool ApplySetting(const std::string& assignment, std::string& error);
    static constexpr const char* kHostBypass = "Bypass";
    bool CanBypass() const { return mEnablePort >= 0; }

    // ---- presets (pset:Preset of the plug-in, by rdfs:label) ----
    std::vector<std::string> ProgramNames() const;
    bool ApplyProgram(const std::string& name, std::string& error);

    // ---- processing (as PluginInstance) ----
    bool SetArrangements(std::vector<SpeakerArr> inputs, std::vector<SpeakerArr> outputs);
    bool ActivateBus(std::int32_t dir, std::int32_t index, bool on);
    bool CanProcess64() const { return false; }
    /// Makes the instance for the rate and connects every port (audio ports to buffers of maxBlock).
    bool Setup(double sampleRate, int maxBlock, bool use64, bool offline);
    bool SetActive(bool on);
    /// Runs the active plug-in for no frames: it takes the values the host holds on its ports now.
    void ApplyPorts() {
        if (mActive) RunOnce(0);
    }
    /// The latency port's value, as last written by the plug-in's run().
    std::uint32_t Latency() const;
    /// Whether the latency port holds another value than the one Latency() last returned.
    bool TakeLatencyChange();
    bool Process(const std::vector<std::vector<double*>>& inputs,
                 const std::vector<std::vector<double*>>& outputs, int frames, ParameterChangeList* changes);
    /// The deepest gain reduction among the plug-in's gain-reduction control outputs.
    std::optional<double> GainReductionDb() const;
    /// LV2 offers no run loop: nothing to run between blocks.
    void RunHostLoop() {}

    // ---- state: the plug-in's one state property (its chunk), then the host's bypass as a 32-bit
    //      integer, the same bytes as a VST3 component state ----
    bool GetState(std::vector<std::uint8_t>& bytes);
    bool SetState(const std::vector<std::uint8_t>& bytes);

    // ---- the editor: the plug-in's X11 UI ----
    struct UiBinary {
        std::string uri;                   ///< the UI's URI
        std::string binary;                ///< the path of its shared object
        std::string bundle;                ///< the path of its bundle, ending in '/'
        std::vector<std::string> required; ///< the features it requires
    };
    /// The plug-in's X11 UI; false with a message in error when it has none.
    bool FindX11Ui(UiBinary& ui, std::string& error) const;
    /// The running instance's LV2_Handle, which instance-access hands to the UI; null before Setup().
    void* Handle() const;
    /// The host features a UI shares with the plug-in: urid:map, urid:unmap and log:log.
    std::vector<const LV2_Feature*> SharedFeatures() const;
    /// A value the editor writes to a parameter port (the UI's write function, on the user-interface
    /// thread): the host holds it from now and the plug-in reads it in its next run.
    void EditPort(ParamID id, float plain);
    /// Called for every value the editor writes: the port and its value as 0..1 over the port's range.
    void OnEdit(std::function<void(ParamID, double)> f) { mOnEdit = std::move(f); }

    /// Prints the plug-in, its ports, presets and parameters, as "velqar-host info" does.
    void PrintInfo(std::ostream& out);

    class Token {
        Token() = default;
        friend class Lv2Instance;
    };
    explicit Lv2Instance(Token);

    struct World; // lilv's world, the plug-in and the host's features

private:
    struct Port {
        int index = 0;
        std::string symbol, name, units;
        bool input = false, audio = false, control = false, atom = false, sideChain = false;
        bool integer = false, toggled = false, enumeration = false;
        float min = 0.0f, max = 1.0f, def = 0.0f;
        std::vector<std::pair<float, std::string>> scalePoints;
    };
    const Port* ParamPort(ParamID id) const;
    std::optional<float> ScalePointValue(const Port& p, const std::string& label) const;
    bool RunOnce(int frames);

    std::unique_ptr<World> mWorld;
    std::string mBundlePath, mUri, mName;
    std::vector<Port> mPorts;
    std::vector<ParamDescription> mParams;
    int mEnablePort = -1, mLatencyPort = -1;
    std::vector<int> mMainIn, mSideIn, mMainOut, mGainReductionPorts;

    // The port buffers the plug-in is connected to: control inputs get the host's values at the start
    // of each run, on the thread that runs the plug-in.
    std::vector<float> mControls;                  // one value per port (control ports only are used)
    // The values the host holds on its control inputs; any thread writes them, the next run reads them.
    std::unique_ptr<std::atomic<float>[]> mHost;
    std::vector<int> mControlInputs;
    // Held while the plug-in runs and while its state is restored: the two never overlap.
    mutable std::mutex mRunLock;
    std::function<void(ParamID, double)> mOnEdit;
    std::vector<std::vector<float>> mAudio;        // one buffer per audio port
    std::vector<std::vector<std::uint64_t>> mAtom; // one buffer per atom port
    int mMainChannels = 2, mSideChainChannels = 2, mOutputChannels = 2;
    bool mSideChainOn = true, mActive = false;
    double mSampleRate = 0.0;
    int mMaxBlock = 0;
    mutable std::uint32_t mLatencyRead = 0; // the latency velqar-host last read
};

/// velqar-host's --preset and --set for an LV2 instance.
void ApplyPreset(Lv2Instance& inst, const std::string& name);
void ApplySet(Lv2Instance& inst, const std::string& assignment);

} // namespace vhost
