#pragma once
// The VST3 wrapper: one object that is the component, the audio processor and
// the edit controller of a plug-in instance (a single-component effect), with
// the unit/program-list, MIDI-mapping, channel-context and gain-reduction
// interfaces beside them.

#include "platform/plug/HostNotifier.h"
#include "platform/plug/IPlugAPIBase.h"
#include "platform/plug/IPlugHost.h"
#include "platform/vst3/Vst3Buses.h"
#include "platform/vst3/Vst3HostLink.h"
#include "platform/vst3/Vst3Interfaces.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace iplug {

namespace vst3 {
class Vst3PlugView;
}

/// What a deliverable adds to the generic wrapper.
struct Vst3ProductHooks {
    /// Names of the audio buses.
    vst3::BusNamer busNamer;
    /// Hosts (by HostCode) for which an accepted arrangement request leaves the declared buses as they are.
    std::function<bool(int hostCode)> keepsBusesOnArrangement;
    /// The factory programs offered as the program list (none: no list).
    std::vector<std::string> programNames;
    /// Recalls program i as the editor's preset menu does; false when it could not.
    std::function<bool(int index)> recallProgram;
    /// After a recall on the plug-in's own side (its preset menu): the program of the list it recalled,
    /// by where its values came from, not by their name; -1 for any other preset (none: always -1).
    std::function<int()> recalledProgram;
    /// Whether the plug-in holds program i's values, those its recall sets (none: never).
    std::function<bool(int index)> holdsProgram;
    /// The answer to the host's gain-reduction query, in dB.
    std::function<double()> gainReductionDb;
};

namespace vst3detail {
// The component's and the controller's state calls share their names and
// signatures; these two layers give each its own implementation.
class ComponentSide : public vst3::IComponent {
public:
    vst3::tresult setState(vst3::IBStream* state) final { return SetComponentState(state); }
    vst3::tresult getState(vst3::IBStream* state) final { return GetComponentState(state); }

protected:
    virtual vst3::tresult SetComponentState(vst3::IBStream* state) = 0;
    virtual vst3::tresult GetComponentState(vst3::IBStream* state) = 0;
};

class ControllerSide : public vst3::IEditController {
public:
    vst3::tresult setState(vst3::IBStream* state) final { return SetControllerState(state); }
    vst3::tresult getState(vst3::IBStream* state) final { return GetControllerState(state); }

protected:
    virtual vst3::tresult SetControllerState(vst3::IBStream* state) = 0;
    virtual vst3::tresult GetControllerState(vst3::IBStream* state) = 0;
};
} // namespace vst3detail

class IPlugVST3 final : public vst3detail::ComponentSide,
                        public vst3::IAudioProcessor,
                        public vst3detail::ControllerSide,
                        public vst3::IUnitInfo,
                        public vst3::IMidiMapping,
                        public vst3::IInfoListener,
                        public vst3::IGainReductionInfo,
                        private IPlugHost,
                        private HostNotifier::Format {
public:
    /// Parameter IDs beside the plug-in's own (which are their indices).
    static constexpr vst3::ParamID kBypassParamId = 0x42595053;  // 'BYPS'
    static constexpr vst3::ParamID kProgramParamId = 0x50524F47; // 'PROG'
    static constexpr vst3::ProgramListID kFactoryProgramListId = 1;
    /// Parameter changes kept per block for sample-accurate application; the last value of every
    /// parameter is applied whatever the number of points beyond them.
    static constexpr std::size_t kMaxChangePoints = 4096;
    /// How far (normalised) a value of the program parameter may lie from a program's own value and
    /// still choose it: a float's rounding of it, not more.
    static constexpr double kProgramValueTolerance = 1e-6;

    /// Takes the plug-in; the new object holds one reference for its creator.
    IPlugVST3(std::unique_ptr<IPlugAPIBase> plug, Vst3ProductHooks hooks);
    ~IPlugVST3() override;
    IPlugVST3(const IPlugVST3&) = delete;
    IPlugVST3& operator=(const IPlugVST3&) = delete;

    IPlugAPIBase& Plug() { return *mPlug; }
    /// The run loop of the open editor's frame while the editor is attached (null when it goes):
    /// where the host offers none with its context, notices go out from its timer meanwhile.
    void SetEditorRunLoop(vst3::Linux::IRunLoop* runLoop) { mLink.SetEditorRunLoop(runLoop); }
    const vst3::Vst3BusSet& BusSet() const { return mBuses; }
    uint32_t RefCount() const { return mRefCount.load(); }
    /// The editor view the host holds, while there is one (user-interface thread).
    void SetView(vst3::Vst3PlugView* view) { mView = view; }

    // FUnknown
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 addRef() override;
    vst3::uint32 release() override;

    // IPluginBase (component and controller)
    vst3::tresult initialize(vst3::FUnknown* context) override;
    vst3::tresult terminate() override;

    // IComponent
    vst3::tresult getControllerClassId(vst3::TUID classId) override;
    vst3::tresult setIoMode(vst3::IoMode mode) override;
    vst3::int32 getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
    vst3::tresult getBusInfo(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                             vst3::BusInfo& bus) override;
    vst3::tresult getRoutingInfo(vst3::RoutingInfo& inInfo, vst3::RoutingInfo& outInfo) override;
    vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                              vst3::TBool state) override;
    vst3::tresult setActive(vst3::TBool state) override;

    // IAudioProcessor
    vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                     vst3::SpeakerArrangement* outputs, vst3::int32 numOuts) override;
    vst3::tresult getBusArrangement(vst3::BusDirection dir, vst3::int32 index,
                                    vst3::SpeakerArrangement& arr) override;
    vst3::tresult canProcessSampleSize(vst3::int32 symbolicSampleSize) override;
    vst3::uint32 getLatencySamples() override;
    vst3::tresult setupProcessing(vst3::ProcessSetup& setup) override;
    vst3::tresult setProcessing(vst3::TBool state) override;
    vst3::tresult process(vst3::ProcessData& data) override;
    vst3::uint32 getTailSamples() override;

    // IEditController
    vst3::tresult setComponentState(vst3::IBStream* state) override;
    vst3::int32 getParameterCount() override;
    vst3::tresult getParameterInfo(vst3::int32 paramIndex, vst3::ParameterInfo& info) override;
    vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                        vst3::String128 string) override;
    vst3::tresult getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                        vst3::ParamValue& valueNormalized) override;
    vst3::ParamValue normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
    vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plainValue) override;
    vst3::ParamValue getParamNormalized(vst3::ParamID id) override;
    vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) override;
    vst3::IPlugView* createView(vst3::FIDString name) override;

    // IUnitInfo
    vst3::int32 getUnitCount() override;
    vst3::tresult getUnitInfo(vst3::int32 unitIndex, vst3::UnitInfo& info) override;
    vst3::int32 getProgramListCount() override;
    vst3::tresult getProgramListInfo(vst3::int32 listIndex, vst3::ProgramListInfo& info) override;
    vst3::tresult getProgramName(vst3::ProgramListID listId, vst3::int32 programIndex,
                                 vst3::String128 name) override;
    vst3::tresult getProgramInfo(vst3::ProgramListID listId, vst3::int32 programIndex,
                                 vst3::CString attributeId, vst3::String128 attributeValue) override;
    vst3::tresult hasProgramPitchNames(vst3::ProgramListID listId, vst3::int32 programIndex) override;
    vst3::tresult getProgramPitchName(vst3::ProgramListID listId, vst3::int32 programIndex,
                                      vst3::int16 midiPitch, vst3::String128 name) override;
    vst3::UnitID getSelectedUnit() override;
    vst3::tresult selectUnit(vst3::UnitID unitId) override;
    vst3::tresult getUnitByBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 busIndex,
                               vst3::int32 channel, vst3::UnitID& unitId) override;
    vst3::tresult setUnitProgramData(vst3::int32 listOrUnitId, vst3::int32 programIndex,
                                     vst3::IBStream* data) override;

    // IMidiMapping
    vst3::tresult getMidiControllerAssignment(vst3::int32 busIndex, vst3::int16 channel,
                                              vst3::CtrlNumber midiControllerNumber,
                                              vst3::ParamID& id) override;
    // IInfoListener
    vst3::tresult setChannelContextInfos(vst3::IAttributeList* list) override;
    // IGainReductionInfo
    double getGainReductionValueInDb() override;

protected:
    vst3::tresult SetComponentState(vst3::IBStream* state) override;
    vst3::tresult GetComponentState(vst3::IBStream* state) override;
    vst3::tresult SetControllerState(vst3::IBStream* state) override;
    vst3::tresult GetControllerState(vst3::IBStream* state) override;

private:
    // IPlugHost: notifications from the plug-in.
    void LatencyChanged(int samples) override;
    void BeginParamEdit(int paramIdx) override;
    void PerformParamEdit(int paramIdx, double normalizedValue) override;
    void EndParamEdit(int paramIdx) override;
    void IOChanged() override;
    void ParametersChanged() override;
    bool EditorResizeRequested(int width, int height) override;

    // HostNotifier::Format: the notices as calls into the handler, and the end of the instance.
    void SendNotices() override;
    void EndOfLife() override { delete this; }

    struct ChangePoint {
        vst3::int32 offset;
        vst3::int32 order;
        vst3::ParamID id;
        double value;
    };

    const vst3::Vst3Bus* FindBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index) const;
    int NPrograms() const { return static_cast<int>(mHooks.programNames.size()); }
    bool IsPlugParam(vst3::ParamID id) const { return id < static_cast<vst3::ParamID>(mPlug->NParams()); }
    /// Asks the host to restart: at once where the host may be called now, else from its run loop or
    /// the message thread (see HostNotifier).
    void RequestRestart(vst3::int32 flags) { mNotifier.Note(flags); }
    template <typename F> bool WithHandler(F&& call) { return mLink.WithHandler(std::forward<F>(call)); }
    /// Whether the host's normalised value of a parameter maps onto the value the parameter holds.
    bool HostValueApplies(int index, double normalizedValue) const;
    /// Applies one parameter value as the host sends it (plug-in parameter, bypass, program).
    void ApplyParamChange(vst3::ParamID id, double normalizedValue, int sampleOffset, bool fromProcessor);
    /// The program whose own value of the program parameter a value is, or -1.
    int ProgramAt(double normalizedValue) const;
    /// Recalls a program from the host's list (controller side) and tells the host its changed values.
    void RecallProgram(int index);
    /// After a recall on the plug-in's own side: the program it recalled, if it is one of the list.
    void FollowRecalledProgram();
    /// After the host restored a state: the program the state names (its name is the preset slot's).
    void FollowRestoredState();
    void UpdateConnections();
    /// One process call's work on the audio thread: parameter changes, audio, output changes.
    vst3::tresult ProcessBlock(vst3::ProcessData& data);
    void ProcessSegment(vst3::ProcessData& data, int start, int frames);
    std::size_t CollectChangePoints(vst3::IParameterChanges* changes);
    /// The last point of every queue whose points did not all fit into the table, at the end of
    /// the block.
    void ApplyUncollectedLastValues(vst3::IParameterChanges* changes, int blockEnd);
    /// Sets the output buses' silence flags of the channels that are silent for the whole block.
    void SetSilenceFlags(vst3::ProcessData& data, int frames);
    /// Parameter edits the plug-in made inside process: as the output parameter changes of that
    /// call when the host gives them, otherwise through the handler after the call.
    void ReportEditsFromProcess(vst3::IParameterChanges* outputChanges);

    std::unique_ptr<IPlugAPIBase> mPlug;
    Vst3ProductHooks mHooks;
    std::atomic<uint32_t> mRefCount{1};
    vst3::Vst3BusSet mBuses;

    HostNotifier mNotifier{*this};
    vst3::HostLink mLink{mNotifier};
    /// The plug-in's own gestures open at the host, per parameter: an edit sent later inside one is
    /// not wrapped in a gesture of its own.
    std::unique_ptr<std::atomic<int>[]> mOpenGestures;
    /// Per parameter, the normalised value the host gave last (NaN: none, or the plug-in has told it
    /// of another since), and those kept with the last state saved. While the host's value maps onto
    /// the value applied (a stepped parameter's step), the host reads back the value it gave.
    std::unique_ptr<std::atomic<double>[]> mHostValues;
    std::unique_ptr<std::atomic<double>[]> mSavedHostValues;

    /// The program the host's list shows as chosen, and the one whose recall brought the values the
    /// plug-in holds: from the host's list or the plug-in's own preset menu, or a restored state that
    /// holds that program's values (-1: none since the instance was made, or the preset recalled or
    /// restored last is none of the list).
    std::atomic<int> mProgram{0};
    std::atomic<int> mRecalledProgram{-1};
    vst3::int32 mSampleSize = vst3::kSample32;
    int mMaxBlock = 0;
    std::vector<std::vector<double>> mInScratch;
    std::vector<std::vector<double>> mOutScratch;
    std::vector<double*> mInPtrs;
    std::vector<double*> mOutPtrs;
    std::unique_ptr<std::array<ChangePoint, kMaxChangePoints>> mPoints;
    vst3::Vst3PlugView* mView = nullptr;
    /// The first queue of the block whose points did not all fit (-1: all did).
    vst3::int32 mFirstUncollectedQueue = -1;
};

} // namespace iplug
