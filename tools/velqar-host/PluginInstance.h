#pragma once
// One plug-in instance driven through its component, processor and controller
// interfaces, in the order a DAW uses them.

#include "tools/velqar-host/HostAbi.h"
#include "tools/velqar-host/HostObjects.h"
#include "tools/velqar-host/PluginModule.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vhost {

class RunLoop;

struct ParamDescription {
    ParamID id = 0;
    std::string title;
    std::string units;
    std::int32_t stepCount = 0;
    double defaultNormalized = 0.0;
    std::int32_t flags = 0;
};

struct BusDescription {
    std::string name;
    std::int32_t channels = 0;
    bool main = false;
    bool defaultActive = false;
};

class PluginInstance {
public:
    /// Creates, initialises and connects one instance of the module's audio effect class.
    static std::unique_ptr<PluginInstance> Create(const PluginModule& module, HostApplication& host,
                                                  std::string& error);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // ---- parameters (controller) ----
    const std::vector<ParamDescription>& Params() const { return mParams; }
    const ParamDescription* FindParam(const std::string& title) const;
    std::string ValueText(ParamID id, double normalized) const;
    bool TextToNormalized(ParamID id, const std::string& text, double& normalized) const;
    double ToPlain(ParamID id, double normalized) const;
    double ToNormalized(ParamID id, double plain) const;
    double Normalized(ParamID id) const;
    /// Sets a value through the controller, as a DAW does when the user edits it.
    bool SetNormalized(ParamID id, double normalized);

    // ---- factory programs (unit information) ----
    /// The names of the first program list; empty when the plug-in offers none.
    std::vector<std::string> ProgramNames() const;
    /// The program-change parameter, when there is one.
    const ParamDescription* ProgramParam() const;

    // ---- buses ----
    std::vector<BusDescription> Buses(std::int32_t dir) const;
    bool SetArrangements(std::vector<SpeakerArr> inputs, std::vector<SpeakerArr> outputs);
    bool ActivateBus(std::int32_t dir, std::int32_t index, bool on);

    // ---- processing ----
    bool CanProcess64() const;
    bool Setup(double sampleRate, int maxBlock, bool use64, bool offline);
    bool SetActive(bool on);
    std::uint32_t Latency() const;
    /// One block. inputs[b][c] / outputs[b][c] point at frames doubles of bus b, channel c.
    bool Process(const std::vector<std::vector<double*>>& inputs,
                 const std::vector<std::vector<double*>>& outputs, int frames, ParameterChangeList* changes);
    /// The PreSonus gain-reduction answer, when the plug-in offers the interface.
    std::optional<double> GainReductionDb() const;

    // ---- state ----
    bool GetState(std::vector<std::uint8_t>& bytes);
    bool SetState(const std::vector<std::uint8_t>& bytes);

    ComponentHandler& Handler() { return mHandler; }

    /// The run loop velqar-host offered with the host context (null: none); the editor's frame offers
    /// the same one.
    void SetHostLoop(RunLoop* loop) { mHostLoop = loop; }
    RunLoop* HostLoop() const { return mHostLoop; }
    /// What a DAW's user-interface thread does between two blocks of offline processing: runs the
    /// timers of its run loop (where the plug-in sends what it noted) and hands over the edits that
    /// arrived on other threads.
    void RunHostLoop();

    /// The controller's editor view (createView("editor")), holding one reference; null when none.
    void* CreateView() const;

    /// Only PluginInstance's own factory function can make one.
    class Token {
        Token() = default;
        friend class PluginInstance;
    };
    explicit PluginInstance(Token) {}

private:
    Iface<ComponentVt> mComponent;
    Iface<ProcessorVt> mProcessor;
    Iface<ControllerVt> mController;
    Iface<UnitInfoVt> mUnits;
    Iface<GainReductionVt> mGainReduction;
    bool mSeparateController = false;
    bool mActive = false;
    bool mProcessing = false;
    bool m64 = false;
    ComponentHandler mHandler;
    RunLoop* mHostLoop = nullptr;
    std::vector<ParamDescription> mParams;
    std::vector<std::vector<float>> mFloatIn, mFloatOut;
    std::vector<AudioBusBuffersRec> mInBufs, mOutBufs;
    std::vector<std::vector<void*>> mInPtrs, mOutPtrs;
};

} // namespace vhost
