#pragma once
// The VST 2.4 plug-in interface as a Linux x86-64 host sees it: the effect
// record, the dispatcher, process and host-callback signatures, opcodes, flags
// and the records passed through the dispatcher's pointer. Written from the
// interface's published description; every layout is pinned by static_asserts.

#include <cstddef>
#include <cstdint>

namespace iplug::vst2 {

struct VST2EffectRecord;

/// Dispatcher and host callback share one signature: (record, opcode, index, value, pointer, option).
using DispatcherProc = std::intptr_t (*)(VST2EffectRecord* effect, std::int32_t opcode, std::int32_t index,
                                         std::intptr_t value, void* ptr, float opt);
using HostCallback = DispatcherProc;
using ProcessProc = void (*)(VST2EffectRecord* effect, float** inputs, float** outputs, std::int32_t frames);
using ProcessDoubleProc = void (*)(VST2EffectRecord* effect, double** inputs, double** outputs,
                                   std::int32_t frames);
using SetParameterProc = void (*)(VST2EffectRecord* effect, std::int32_t index, float value);
using GetParameterProc = float (*)(VST2EffectRecord* effect, std::int32_t index);

/// The effect record the entry point hands to the host (192 bytes).
struct VST2EffectRecord {
    std::int32_t magic;
    DispatcherProc dispatcher;
    ProcessProc process; ///< the accumulating process of older hosts
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    std::int32_t numPrograms;
    std::int32_t numParams;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    std::int32_t flags;
    std::intptr_t reserved1;
    std::intptr_t reserved2;
    std::int32_t initialDelay;
    std::int32_t realQualities;
    std::int32_t offQualities;
    float ioRatio;
    void* object; ///< the plug-in side's own object
    void* user;   ///< free for the host
    std::int32_t uniqueID;
    std::int32_t version;
    ProcessProc processReplacing;
    ProcessDoubleProc processDoubleReplacing;
    char future[56];
};

static_assert(sizeof(void*) == 8, "the layouts below are those of a 64-bit machine");
static_assert(sizeof(VST2EffectRecord) == 192);
static_assert(offsetof(VST2EffectRecord, dispatcher) == 8);
static_assert(offsetof(VST2EffectRecord, process) == 16);
static_assert(offsetof(VST2EffectRecord, setParameter) == 24);
static_assert(offsetof(VST2EffectRecord, getParameter) == 32);
static_assert(offsetof(VST2EffectRecord, numPrograms) == 40);
static_assert(offsetof(VST2EffectRecord, numParams) == 44);
static_assert(offsetof(VST2EffectRecord, numInputs) == 48);
static_assert(offsetof(VST2EffectRecord, numOutputs) == 52);
static_assert(offsetof(VST2EffectRecord, flags) == 56);
static_assert(offsetof(VST2EffectRecord, reserved1) == 64);
static_assert(offsetof(VST2EffectRecord, initialDelay) == 80);
static_assert(offsetof(VST2EffectRecord, ioRatio) == 92);
static_assert(offsetof(VST2EffectRecord, object) == 96);
static_assert(offsetof(VST2EffectRecord, user) == 104);
static_assert(offsetof(VST2EffectRecord, uniqueID) == 112);
static_assert(offsetof(VST2EffectRecord, version) == 116);
static_assert(offsetof(VST2EffectRecord, processReplacing) == 120);
static_assert(offsetof(VST2EffectRecord, processDoubleReplacing) == 128);
static_assert(offsetof(VST2EffectRecord, future) == 136);

/// Four-character code, first character in the most significant byte.
constexpr std::int32_t FourCC(char a, char b, char c, char d) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

inline constexpr std::int32_t kEffectMagic = FourCC('V', 's', 't', 'P');
/// The answer to effIdentify.
inline constexpr std::int32_t kIdentifyAnswer = FourCC('N', 'v', 'E', 'f');
/// The interface version the plug-in claims (effGetVstVersion) and hosts report.
inline constexpr std::int32_t kVstVersion = 2400;

/// Flags of the effect record.
enum EffectFlags : std::int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

/// Dispatcher opcodes (host to plug-in).
enum EffectOpcodes : std::int32_t {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effIdentify = 22,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effGetMidiKeyName = 66,
    effGetSpeakerArrangement = 69,
};

/// Host-callback opcodes (plug-in to host).
enum HostOpcodes : std::int32_t {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterIdle = 3,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

/// Answers of audioMasterGetCurrentProcessLevel.
enum ProcessLevels : std::int32_t {
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4,
};

/// Plug-in categories (effGetPlugCategory).
enum PlugCategories : std::int32_t {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
};

/// Buffer sizes of the texts the plug-in writes for the host, terminator included.
inline constexpr std::size_t kVstMaxProgNameLen = 24;
/// Parameter name; display text and unit label: hosts size these buffers for the 32 and 24 characters
/// plug-ins widely return, not for the interface's nominal 8 bytes.
inline constexpr std::size_t kVstParamNameLen = 33;
inline constexpr std::size_t kVstParamTextLen = 25;
inline constexpr std::size_t kVstMaxVendorStrLen = 64;
inline constexpr std::size_t kVstMaxProductStrLen = 64;
inline constexpr std::size_t kVstMaxEffectNameLen = 32;
inline constexpr std::size_t kVstMaxLabelLen = 64;
inline constexpr std::size_t kVstMaxShortLabelLen = 8;
inline constexpr std::size_t kVstMaxCategLabelLen = 24;

/// Pin (channel) properties, effGetInputProperties / effGetOutputProperties (128 bytes).
struct VstPinProperties {
    char label[kVstMaxLabelLen];
    std::int32_t flags;
    std::int32_t arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};
static_assert(sizeof(VstPinProperties) == 128);
static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, arrangementType) == 68);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);

enum PinPropertiesFlags : std::int32_t {
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2,
};

/// Parameter properties, effGetParameterProperties (152 bytes).
struct VstParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[kVstMaxLabelLen];
    std::int32_t flags;
    std::int32_t minInteger;
    std::int32_t maxInteger;
    std::int32_t stepInteger;
    std::int32_t largeStepInteger;
    char shortLabel[kVstMaxShortLabelLen];
    std::int16_t displayIndex;
    std::int16_t category;
    std::int16_t numParametersInCategory;
    std::int16_t reserved;
    char categoryLabel[kVstMaxCategLabelLen];
    char future[16];
};
static_assert(sizeof(VstParameterProperties) == 152);
static_assert(offsetof(VstParameterProperties, label) == 12);
static_assert(offsetof(VstParameterProperties, flags) == 76);
static_assert(offsetof(VstParameterProperties, minInteger) == 80);
static_assert(offsetof(VstParameterProperties, shortLabel) == 96);
static_assert(offsetof(VstParameterProperties, displayIndex) == 104);
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112);

enum ParameterFlags : std::int32_t {
    kVstParameterIsSwitch = 1 << 0,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6,
};

/// One speaker of an arrangement (112 bytes).
struct VstSpeakerProperties {
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    std::int32_t type;
    char future[28];
};
static_assert(sizeof(VstSpeakerProperties) == 112);
static_assert(offsetof(VstSpeakerProperties, type) == 80);

/// A speaker arrangement as the host passes it: type, channel count, then (at least) eight speakers.
struct VstSpeakerArrangement {
    std::int32_t type;
    std::int32_t numChannels;
    VstSpeakerProperties speakers[8];
};
static_assert(sizeof(VstSpeakerArrangement) == 904);
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8);

enum SpeakerArrangementType : std::int32_t {
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
};

/// The editor's rectangle (effEditGetRect).
struct ERect {
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};
static_assert(sizeof(ERect) == 8);

/// The events of effProcessEvents: a count and (at least) that many event pointers.
struct VstEvent {
    std::int32_t type;
    std::int32_t byteSize;
    std::int32_t deltaFrames;
    std::int32_t flags;
    char data[16];
};
static_assert(sizeof(VstEvent) == 32);

struct VstEvents {
    std::int32_t numEvents;
    std::intptr_t reserved;
    VstEvent* events[2];
};
static_assert(offsetof(VstEvents, events) == 16);

/// Virtual keys of effEditKeyDown / effEditKeyUp (those with a name of their own here).
enum VirtualKeys : std::int32_t {
    VKEY_BACK = 1,
    VKEY_TAB = 2,
    VKEY_RETURN = 4,
    VKEY_ESCAPE = 6,
    VKEY_SPACE = 7,
};

/// Modifier bits of effEditKeyDown / effEditKeyUp (the option argument).
enum ModifierKeys : std::int32_t {
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3,
};

} // namespace iplug::vst2
