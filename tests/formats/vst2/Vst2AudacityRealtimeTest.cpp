// Audacity's real-time effect slot with the VST2 module: a host double that makes the calls Audacity
// 3.2 makes, in its order, on two instances of the module — the one the editor belongs to and one that
// processes the audio (another channel group's, or an export's) — and moves the settings between them
// the way Audacity does. Audacity also processes the first channel group with the editor's own
// instance: starting playback gives it the settings as well.
//
// Audacity keeps a VST2 effect's settings as every parameter's value by name plus the program chunk.
// An instance takes them in as effSetChunk of the program followed by a setParameter for every
// parameter (playback start, export, opening the editor). What the user changes in the editor reaches
// the host as audioMasterAutomate on its main thread; the host passes it on as a setParameter to the
// processing instance and writes it into the settings. Before every setParameter it asks
// effCanBeAutomated, with index 0 and the parameter in value, and sends nothing when the answer is 0.
// Its registry records the effect as automatable when that question has a yes for some parameter.

#include "Vst2TestHost.h"

#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "editor/VelqarPresetLink.h"
#include "support/StateReadBack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace vst2_test;

namespace {

// The VST 2.4 opcodes the host double sends that the plug-in side answers with 0.
constexpr std::int32_t kEffBeginSetProgram = 67;
constexpr std::int32_t kEffEndSetProgram = 68;
constexpr std::int32_t kEffStartProcess = 71;
constexpr std::int32_t kEffStopProcess = 72;
constexpr std::int32_t kEffBeginLoadProgram = 76;

/// The record effBeginLoadProgram points to.
struct PatchChunkInfo {
    std::int32_t version;
    std::int32_t pluginUniqueID;
    std::int32_t pluginVersion;
    std::int32_t numElements;
    char future[48];
};

/// What the host keeps of the effect: every parameter's value by name and the program chunk.
struct Settings {
    std::map<std::string, double> params;
    std::vector<char> chunk;
};

/// One instance of the module as the host holds it. The host's own object for the instance sits in
/// the record's second reserved field, where the host callback looks it up.
class Instance {
public:
    explicit Instance(std::thread::id mainThread) : mMainThread(mainThread) {
        mRecord = velqar::vst2::CreateVst2Effect(&Instance::Callback);
        if (mRecord == nullptr) return;
        mRecord->reserved2 = reinterpret_cast<std::intptr_t>(this);
        // Loading: rate and block size before and after effOpen, the names, the automation question
        // for the registry, program 0.
        Call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        Call(effSetBlockSize, 0, 512);
        Call(effIdentify);
        Call(effOpen);
        mVstVersion = Call(effGetVstVersion);
        Call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        Call(effSetBlockSize, 0, 512);
        Text(effGetEffectName);
        Text(effGetVendorString);
        Call(effGetVendorVersion);
        for (int i = 0; i < mRecord->numParams; ++i) {
            if (Call(effCanBeAutomated, 0, i) != 0) {
                mAutomatable = true;
                break;
            }
        }
        Call(kEffBeginSetProgram);
        Call(effSetProgram, 0, 0);
        Call(kEffEndSetProgram);
        for (int i = 0; i < mRecord->numParams; ++i) mNames.push_back(Text(effGetParamName, i));
        // Ready for processing until the host sets it up for real.
        Initialize(44100.0f, 8192);
    }
    ~Instance() {
        if (mRecord == nullptr) return;
        PowerOff();
        Call(effClose);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    VST2EffectRecord* Record() const { return mRecord; }
    Velqar& Plug() const { return static_cast<velqar::vst2::VelqarVST2*>(mRecord->object)->Product(); }
    bool Automatable() const { return mAutomatable; }
    const std::vector<std::string>& Names() const { return mNames; }
    /// The editor's receiver of audioMasterAutomate; unset while the host takes in settings.
    std::function<void(int, float)> onAutomate;

    std::intptr_t Call(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const {
        return HostCallInto("dispatcher", [&] { return mRecord->dispatcher(mRecord, opcode, index, value, ptr, opt); });
    }
    std::string Text(std::int32_t opcode, std::int32_t index = 0) const {
        char buffer[256] = {};
        Call(opcode, index, 0, buffer);
        return buffer;
    }
    /// The host's setParameter: only for a parameter the effect says may be automated.
    void SetParameter(int index, float value) const {
        if (mVstVersion != 0 && Call(effCanBeAutomated, 0, index) == 0) return;
        HostCallInto("setParameter", [&] { mRecord->setParameter(mRecord, index, value); });
    }
    float GetParameter(int index) const { return mRecord->getParameter(mRecord, index); }

    /// Every parameter by name and the program chunk.
    Settings Fetch() const {
        Settings s;
        for (int i = 0; i < mRecord->numParams; ++i) s.params[mNames[static_cast<std::size_t>(i)]] = GetParameter(i);
        void* data = nullptr;
        const std::intptr_t size = Call(effGetChunk, 1, 0, &data);
        if (size > 0 && data != nullptr)
            s.chunk.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        return s;
    }
    /// The chunk first, then every parameter the settings hold.
    void Store(const Settings& s) const {
        if (!s.chunk.empty()) {
            PatchChunkInfo info{1, mRecord->uniqueID, mRecord->version, mRecord->numParams, {}};
            if (Call(kEffBeginLoadProgram, 0, 0, &info) != -1) {
                std::vector<char> chunk = s.chunk;
                Call(kEffBeginSetProgram);
                Call(effSetChunk, 1, static_cast<std::intptr_t>(chunk.size()), chunk.data());
                Call(kEffEndSetProgram);
            }
        }
        Call(kEffBeginSetProgram);
        for (int i = 0; i < mRecord->numParams; ++i) {
            const auto it = s.params.find(mNames[static_cast<std::size_t>(i)]);
            if (it != s.params.end() && it->second >= -1.0 && it->second <= 1.0)
                SetParameter(i, static_cast<float>(it->second));
        }
        Call(kEffEndSetProgram);
    }
    /// Settings taken in with the editor disconnected, then rate, block size and power on.
    void StoreAndInitialize(const Settings& s, float sampleRate, int block) {
        std::function<void(int, float)> editor = std::move(onAutomate);
        onAutomate = nullptr;
        Store(s);
        onAutomate = std::move(editor);
        PowerOff();
        Initialize(sampleRate, block);
    }

private:
    void Initialize(float sampleRate, int block) {
        Call(effSetSampleRate, 0, 0, nullptr, sampleRate);
        Call(effSetBlockSize, 0, block);
        Call(effMainsChanged, 0, 1);
        Call(kEffStartProcess);
        mPowered = true;
    }
    void PowerOff() {
        if (!mPowered) return;
        Call(kEffStopProcess);
        Call(effMainsChanged, 0, 0);
        mPowered = false;
    }

    static std::intptr_t Callback(VST2EffectRecord* effect, std::int32_t opcode, std::int32_t index,
                                  std::intptr_t value, void* ptr, float opt) {
        auto* self = effect != nullptr ? reinterpret_cast<Instance*>(effect->reserved2) : nullptr;
        switch (opcode) {
        case audioMasterVersion:
            return kVstVersion;
        case audioMasterGetProductString:
            std::strcpy(static_cast<char*>(ptr), "Audacity");
            return 1;
        case audioMasterGetVendorString:
            std::strcpy(static_cast<char*>(ptr), "Audacity Team");
            return 1;
        case audioMasterAutomate:
            // Taken on the main thread only, and only while an editor listens.
            if (self != nullptr && std::this_thread::get_id() == self->mMainThread && self->onAutomate)
                self->onAutomate(index, opt);
            return 0;
        default:
            return 0;
        }
    }

    std::thread::id mMainThread;
    VST2EffectRecord* mRecord = nullptr;
    std::intptr_t mVstVersion = 0;
    bool mAutomatable = false;
    bool mPowered = false;
    std::vector<std::string> mNames;
};

/// A real-time slot: the settings, the editor's instance, the processing instance, and the editor's
/// changes on their way (the message to the processing instance and the moves for the settings).
struct RealtimeSlot {
    std::thread::id mainThread = std::this_thread::get_id();
    Instance editor{mainThread};
    Instance worker{mainThread};
    Settings settings;
    std::vector<std::pair<int, float>> message;
    std::vector<std::pair<int, float>> moves;

    RealtimeSlot() {
        // The effect's settings as first made, playback set up, the editor opened on them.
        settings = editor.Fetch();
        worker.StoreAndInitialize(settings, 48000.0f, 512);
        editor.Store(settings);
        editor.onAutomate = [this](int index, float value) {
            message.emplace_back(index, value);
            moves.emplace_back(index, value);
        };
    }
    /// The audio thread's start of a block: the message goes to the processing instance.
    void ProcessStart() {
        for (const auto& [index, value] : message) worker.SetParameter(index, value);
        message.clear();
    }
    /// The host's idle time: the moves go into the settings.
    void Idle() {
        for (const auto& [index, value] : moves) settings.params[editor.Names()[static_cast<std::size_t>(index)]] = value;
        moves.clear();
    }
};

/// A user's edit of a control in the editor: the gesture with the new value, on the main thread.
void EditInEditor(Velqar& plug, int index, double plain) {
    plug.BeginInformHostOfParamChangeFromUI(index);
    plug.SendParameterValueFromUI(index, plug.GetParam(index)->ToNormalized(plain));
    plug.EndInformHostOfParamChangeFromUI(index);
}

/// The editor's preset menu recalling a factory preset.
void RecallFactoryPreset(Velqar& plug, int index) {
    velqar::editor::VelqarPresetLink link(plug);
    link.CopyFactoryPresetToSlot(index);
    link.RestorePresetSlot(0);
    link.PushAllParamsToHost();
}

/// Every parameter the host may automate reads the same in both instances.
void ExpectSameAutomatableParameters(const Instance& expected, const Instance& actual, const char* where) {
    const double floatUnit = std::numeric_limits<float>::epsilon();
    for (int i = 0; i < expected.Record()->numParams; ++i) {
        const iplug::IParam& p = *expected.Plug().GetParam(i);
        if (!p.GetCanAutomate()) continue;
        EXPECT_TRUE(velqar_test::SameAfterRestore(p, expected.GetParameter(i), actual.GetParameter(i), floatUnit))
            << where << ": " << p.GetName() << " reads " << actual.GetParameter(i) << " where the editor has "
            << expected.GetParameter(i);
    }
}

TEST(Vst2AudacityRealtime, TheRegistryRecordsTheEffectAsAutomatable) {
    velqar_test::TempDataHome home;
    Instance effect(std::this_thread::get_id());
    ASSERT_NE(effect.Record(), nullptr);
    EXPECT_TRUE(effect.Automatable());
}

TEST(Vst2AudacityRealtime, PlaybackAndExportFollowTheEditor) {
    velqar_test::TempDataHome home;
    RealtimeSlot slot;
    ASSERT_NE(slot.editor.Record(), nullptr);
    ASSERT_NE(slot.worker.Record(), nullptr);
    Velqar& editor = slot.editor.Plug();
    ASSERT_GT(editor.Presets().factoryPresets.size(), 1u);

    struct Step {
        const char* what;
        std::function<void()> edit;
    };
    const std::vector<Step> steps = {
        {"a factory preset", [&] { RecallFactoryPreset(editor, 1); }},
        {"OS Mode 2x", [&] { EditInEditor(editor, kos_mode, 1.0); }},
        {"Output +9.6 dB", [&] { EditInEditor(editor, kOutputGain, 9.6); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.edit();
        ASSERT_TRUE(NoticesDelivered());
        // While playing: the next block carries the change.
        slot.ProcessStart();
        ExpectSameAutomatableParameters(slot.editor, slot.worker, "playing");
        slot.Idle();
    }
    EXPECT_EQ(slot.worker.Plug().GetParam(kos_mode)->Value(), 1.0);
    EXPECT_NEAR(slot.worker.Plug().GetParam(kOutputGain)->Value(), 9.6, 1e-4);

    // Playback started again and an export: an instance takes in the settings.
    Instance exporter(slot.mainThread);
    exporter.StoreAndInitialize(slot.settings, 44100.0f, 512);
    ExpectSameAutomatableParameters(slot.editor, exporter, "export");
    EXPECT_EQ(exporter.Plug().GetParam(kos_mode)->Value(), 1.0);
    EXPECT_NEAR(exporter.Plug().GetParam(kOutputGain)->Value(), 9.6, 1e-4);

    // Starting playback on the editor's own instance keeps what the editor shows.
    const Instance reference(slot.mainThread);
    reference.Store(slot.editor.Fetch());
    slot.editor.StoreAndInitialize(slot.settings, 48000.0f, 512);
    ExpectSameAutomatableParameters(reference, slot.editor, "editor after playback start");
}

TEST(Vst2AudacityRealtime, TheHostsOwnSlidersReachTheProcessingInstance) {
    velqar_test::TempDataHome home;
    RealtimeSlot slot;
    ASSERT_NE(slot.worker.Record(), nullptr);
    const Velqar& worker = slot.worker.Plug();
    // A slider sends its value straight to the processing instance, as a message does.
    struct Move {
        int index;
        double plain;
    };
    for (const Move& m : {Move{kOutputGain, -6.0}, Move{kos_mode, 2.0}, Move{kMix, 40.0}}) {
        const iplug::IParam& p = *worker.GetParam(m.index);
        SCOPED_TRACE(p.GetName());
        slot.message.emplace_back(m.index, static_cast<float>(p.ToNormalized(m.plain)));
        slot.ProcessStart();
        EXPECT_NEAR(p.Value(), m.plain, 1e-4);
    }
    // The parameters the host may not automate stay as they are.
    const double scale = worker.GetParam(kGuiScale)->Value();
    slot.message.emplace_back(kGuiScale, 1.0f);
    slot.ProcessStart();
    EXPECT_EQ(worker.GetParam(kGuiScale)->Value(), scale);
}

} // namespace
