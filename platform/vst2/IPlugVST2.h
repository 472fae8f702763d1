#pragma once
// The VST2 wrapper: the effect record a host talks to, its dispatcher and
// process functions, and the host side of the plug-in (automation, latency,
// I/O changes) through the host callback.
//
// Notices for the host (audioMasterIOChanged, audioMasterUpdateDisplay, and
// audioMasterAutomate for edits the plug-in makes by itself) never go out from
// the host's audio thread or from inside a host call that may hold the host's
// locks (a parameter set, a chunk or program restore, processing, ...): they
// are noted there and sent from the plug-in's message thread (VST2 offers no
// run loop). A process call never starts that thread: effMainsChanged does,
// or for a host that processes without it, its next setup or editor call.
// Elsewhere (the editor, driven by effEditIdle on the host's user-interface
// thread) they go out at once. The user's own gestures in the editor (begin,
// automate, end) are sent as they happen. See HostNotifier.
//
// effClose ends the link: the host callback hears nothing more once it has
// returned. The instance ends then, or when the message thread's delivery in
// progress does. An effClose that gives up waiting for that delivery keeps the
// module loaded for it: VST2 has no module exit, and the unload is too late.

#include "platform/plug/IByteChunk.h"
#include "platform/plug/IPlugAPIBase.h"
#include "platform/plug/HostNotifier.h"
#include "platform/plug/HostText.h"
#include "platform/plug/IPlugHost.h"
#include "platform/vst2/Vst2Interface.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace iplug {

class IPlugVST2 : private IPlugHost, private HostNotifier::Format {
public:
    /// The framework's chunk header in front of program and bank chunks.
    static constexpr std::int32_t kChunkHeaderCode = 0x70666674; // 'pfft'
    static constexpr std::int32_t kChunkHeaderVersion = 0x00010000;
    /// Bits of CockosExtensions().
    static constexpr int kCockosExtensions = 1 << 0;
    static constexpr int kCockosViewAsConfig = 1 << 1;
    /// Frames the process buffers hold before the host sets a block size.
    static constexpr int kDefaultScratchFrames = 1024;

    IPlugVST2(std::unique_ptr<IPlugAPIBase> plug, vst2::HostCallback hostCallback);
    ~IPlugVST2() override;
    IPlugVST2(const IPlugVST2&) = delete;
    IPlugVST2& operator=(const IPlugVST2&) = delete;

    vst2::VST2EffectRecord& Effect() { return mEffect; }
    IPlugAPIBase& Plug() { return *mPlug; }
    const IPlugAPIBase& Plug() const { return *mPlug; }

    /// Fills every preset slot not in use with the current state under the name "Empty" and sets the
    /// record's number of programs (at least 1). The entry point runs it once after construction.
    void PrepareProgramSlots();

    /// The record's dispatcher, process and parameter functions.
    static std::intptr_t VSTDispatcher(vst2::VST2EffectRecord* effect, std::int32_t opcode,
                                       std::int32_t index, std::intptr_t value, void* ptr, float opt);
    static void VSTProcess(vst2::VST2EffectRecord* effect, float** inputs, float** outputs,
                           std::int32_t frames);
    static void VSTProcessReplacing(vst2::VST2EffectRecord* effect, float** inputs, float** outputs,
                                    std::int32_t frames);
    static void VSTProcessDoubleReplacing(vst2::VST2EffectRecord* effect, double** inputs, double** outputs,
                                          std::int32_t frames);
    static void VSTSetParameter(vst2::VST2EffectRecord* effect, std::int32_t index, float value);
    static float VSTGetParameter(vst2::VST2EffectRecord* effect, std::int32_t index);

    /// The notices the message thread sends (bits of the noted flags).
    static constexpr int kNoticeIOChanged = 1 << 0;
    static constexpr int kNoticeUpdateDisplay = 1 << 1;

    /// Calls the host; 0 when there is no host callback.
    std::intptr_t CallHost(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr, float opt = 0.0f);

    int CockosExtensions() const { return mCockosExtensions.load(std::memory_order_relaxed); }
    /// Channels of a direction (the record's inputs or outputs) and whether each is connected.
    int NChannels(ERoute direction) const { return static_cast<int>(mChannelLabels[direction].size()); }
    int NChannelsConnected(ERoute direction) const { return mPlug->NChannelsConnected(direction); }
    bool IsChannelConnected(ERoute direction, int index) const {
        return index >= 0 && index < NChannelsConnected(direction);
    }
    /// A channel's own label (empty when it has none).
    const std::string& ChannelLabel(ERoute direction, int index) const;
    void SetChannelLabel(ERoute direction, int index, std::string_view label);

    /// Whether the editor can be opened inside a host window. Until it can, the record's flags offer
    /// no editor and the editor opcodes answer as for a plug-in without one.
    void SetEditorInHostWindow(bool enabled) { mEditorInHostWindow = enabled; }

    /// How far a text the host passes without a stated size is read (capability texts, a parameter's
    /// text to take), terminator included.
    static constexpr std::size_t kHostTextLimit = 256;
    /// The most steps a whole number may have and still step one value at a time in a host: a
    /// coarse wheel click of 1/30 of the travel. A whole number with more moves as a continuous one.
    static constexpr double kMostStepsOneValueEach = 30.0;

protected:
    // --- answers a product may give in place of the framework's ------------------------------------
    /// effGetInputProperties / effGetOutputProperties; props is not null.
    virtual std::intptr_t GetPinProperties(ERoute direction, int index, vst2::VstPinProperties& props);
    /// effVendorSpecific. The framework answers 0.
    virtual std::intptr_t VendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt) {
        return 0;
    }
    /// effCanDo with the host's text (never null here).
    virtual std::intptr_t CanDo(std::string_view text);
    /// effGetPlugCategory.
    virtual std::intptr_t GetPlugCategory();
    /// effEditKeyDown / effEditKeyUp: the key to the editor; 1 when the editor used it.
    virtual std::intptr_t EditorKey(bool down, std::int32_t character, std::intptr_t virtualKey,
                                    float modifiers);
    /// The preset slots' names or contents changed (after effSetProgramName).
    virtual void OnPresetsModified() {}

    void SetCockosExtension(int bit) { mCockosExtensions.fetch_or(bit, std::memory_order_relaxed); }

private:
    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                           float opt);
    /// effClose: the editor closes, the link to the host ends, and the host lets the instance go.
    void CloseFromHost();
    /// A notice through the link: nothing once the host has closed the instance.
    void NotifyHost(std::int32_t opcode, std::int32_t index = 0, float opt = 0.0f);
    std::intptr_t OpenInstance();
    std::intptr_t GetChunk(bool program, void* ptr);
    std::intptr_t SetChunk(bool program, std::intptr_t size, const void* ptr);
    std::intptr_t SetSpeakerArrangement(const vst2::VstSpeakerArrangement* inputs,
                                        const vst2::VstSpeakerArrangement* outputs);
    std::intptr_t GetParameterProperties(int index, vst2::VstParameterProperties* props);
    std::intptr_t StringToParameter(int index, const char* text);
    /// effCanBeAutomated: whether the host may automate the parameter it asks about.
    bool CanBeAutomated(std::int32_t index, std::intptr_t value) const;
    void SetProgram(int index);
    /// setParameter's change, with the audio-thread scope already open when it comes with the audio.
    void SetParameterFromHost(int index, float value);
    /// Grows the process buffers to hold at least frames (never on the audio thread).
    void SizeScratch(int frames);
    template <typename T> void ProcessHostBuffers(T** inputs, T** outputs, int frames, bool accumulate);
    void SyncEditorFlag();

    // IPlugHost: notifications from the plug-in.
    void LatencyChanged(int samples) override;
    void BeginParamEdit(int paramIdx) override;
    void PerformParamEdit(int paramIdx, double normalizedValue) override;
    void EndParamEdit(int paramIdx) override;
    void IOChanged() override;
    void ParametersChanged() override;
    bool EditorResizeRequested(int width, int height) override;

    // HostNotifier::Format: the notices as host callbacks, and the end of the instance.
    void SendNotices() override;
    void EndOfLife() override { delete this; }

    vst2::VST2EffectRecord mEffect{};
    std::unique_ptr<IPlugAPIBase> mPlug;
    vst2::HostCallback mHostCallback;
    std::atomic<int> mCockosExtensions{0};
    bool mEditorInHostWindow = true;
    vst2::ERect mEditorRect{};
    std::array<vst2::VstSpeakerArrangement, 2> mArrangements{};
    std::array<std::vector<std::string>, 2> mChannelLabels;
    IByteChunk mProgramChunk;
    IByteChunk mBankChunk;
    std::vector<std::vector<double>> mInScratch;
    std::vector<std::vector<double>> mOutScratch;
    std::vector<double*> mInPtrs;
    std::vector<double*> mOutPtrs;
    int mScratchFrames = 0;
    /// The thread of the host's last process call: parameter changes it sends there come with the
    /// audio and are handled as such (nothing allocated or freed).
    std::atomic<std::thread::id> mProcessThread{};

    HostNotifier mNotifier{*this};
};

/// Appends the framework's preset bank: for every slot its name (32-bit length and bytes), a used
/// byte and, for a used slot, its state chunk.
void SerializePresetBank(const IPluginBase& plug, IByteChunk& chunk);

/// Restores a bank written by SerializePresetBank at startPos: every used slot's state is restored
/// through the state hook and saved afresh into the slot. Returns the position after the bank, or -1
/// (a name or flag cut short, a state that is not taken in or runs past the data); on failure the
/// slots and the current state are as they were before.
int UnserializePresetBank(IPluginBase& plug, const IByteChunk& chunk, int startPos);

} // namespace iplug
