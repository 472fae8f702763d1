/*
 * Pins the byte layout of each record velqar-host shares with a VST 2.4 module: the static_asserts
 * make the build fail as soon as a size or offset differs from what the module's side expects. The
 * dispatcher opcodes, host-callback opcodes and flag bits are plain integers passed as the op,
 * index or value arguments of those calls.
 */
#pragma once
// The host's view of the VST 2.4 plug-in interface on a 64-bit Linux machine:
// the effect record a module's entry point returns, the call signatures, the
// opcodes velqar-host uses and the records it passes. Kept apart from the
// plug-in side's own definitions on purpose: this is what any host would write
// from the interface's description.

#include <cstddef>
#include <cstdint>

namespace vhost::vst2 {

// Declared first because the callback type takes a pointer to the record and the record holds
// callbacks.
struct EffectRec;
using Callback = std::intptr_t (*)(EffectRec*, std::int32_t op, std::int32_t idx, std::intptr_t val,
                                   void* ptr, float opt);
using ProcessFloat = void (*)(EffectRec*, float** in, float** out, std::int32_t frames);
using ProcessDouble = void (*)(EffectRec*, double** in, double** out, std::int32_t frames);
using SetParam = void (*)(EffectRec*, std::int32_t idx, float value);
using GetParam = float (*)(EffectRec*, std::int32_t idx);
using EntryPoint = EffectRec* (*)(Callback host);

// The trailing numbers are byte offsets on a 64-bit build: after the 4-byte magic come 4 bytes of
// padding, so the first pointer lies at 8.
struct EffectRec {
    std::int32_t magic;          // 'VstP'
    Callback dispatcher;         // 8
    ProcessFloat oldProcess;     // 16
    SetParam setParameter;       // 24
    GetParam getParameter;       // 32
    std::int32_t programs;       // 40
    std::int32_t params;         // 44
    std::int32_t inputs;         // 48
    std::int32_t outputs;        // 52
    std::int32_t flags;          // 56
    std::intptr_t spare[2];      // 64
    std::int32_t initialDelay;   // 80
    std::int32_t qualities[2];   // 84
    float ioRatio;               // 92
    void* pluginObject;          // 96
    void* hostData;              // 104
    std::int32_t uniqueId;       // 112
    std::int32_t version;        // 116
    ProcessFloat processFloat;   // 120
    ProcessDouble processDouble; // 128
    // 136 + 56 = 192, the record's full size.
    char reserved[56];           // 136
};
static_assert(sizeof(EffectRec) == 192 && offsetof(EffectRec, initialDelay) == 80 &&
              offsetof(EffectRec, pluginObject) == 96 && offsetof(EffectRec, uniqueId) == 112 &&
              offsetof(EffectRec, processDouble) == 128);

// Packs four characters with the first in the top byte; a record whose magic differs is taken as
// no effect.
inline constexpr std::int32_t kMagic = ('V' << 24) | ('s' << 16) | ('t' << 8) | 'P';
inline constexpr std::int32_t kFlagHasEditor = 1;
// Bits of EffectRec::flags.
inline constexpr std::int32_t kFlagDoubles = 1 << 12;

// Plug-in opcodes.
namespace op {
inline constexpr std::int32_t open = 0, close = 1, setProgram = 2, getProgram = 3, getParamLabel = 6,
                              getParamDisplay = 7, getParamName = 8, setSampleRate = 10, setBlockSize = 11,
                              mainsChanged = 12, getChunk = 23, setChunk = 24, string2Parameter = 27,
                              programNameIndexed = 29, inputProperties = 33, outputProperties = 34,
                              plugCategory = 35, setSpeakerArrangement = 42, effectName = 45,
                              setBypass = 44, vendorString = 47, productString = 48, vendorVersion = 49,
                              vendorSpecific = 50, canDo = 51, parameterProperties = 56;
// The editor's opcodes.
inline constexpr std::int32_t editGetRect = 13, editOpen = 14, editClose = 15, editIdle = 19;
}

// Host opcodes.
namespace hostop {
inline constexpr std::int32_t automate = 0, version = 1, ioChanged = 13, sampleRate = 16, blockSize = 17,
                              processLevel = 23, vendorString = 32, productString = 33, vendorVersion = 34;
inline constexpr std::int32_t sizeWindow = 15, beginEdit = 43, endEdit = 44;
}

// The editor's rectangle as effEditGetRect hands it over.
struct EditorRect {
    // Sixteen-bit edges: the width is right minus left, the height bottom minus top.
    std::int16_t top, left, bottom, right;
};
static_assert(sizeof(EditorRect) == 8);

// Answers to the host's processLevel query: offline rendering or real time.
inline constexpr std::intptr_t kLevelRealtime = 2;
inline constexpr std::intptr_t kLevelOffline = 4;

struct PinProps {
    char label[64];
    std::int32_t flags;
    std::int32_t arrangement;
    char shortLabel[8];
    char reserved[48];
};
// 64 + 4 + 4 + 8 + 48 = 128 bytes.
static_assert(sizeof(PinProps) == 128);

struct ParamProps {
    float steps[3];
    char label[64];
    std::int32_t flags;
    std::int32_t minInteger;
    std::int32_t maxInteger;
    std::int32_t stepInteger;
    std::int32_t largeStepInteger;
    char shortLabel[8];
    std::int16_t display[4];
    char category[24];
    char reserved[16];
};
// The 12 bytes of steps plus the 64-byte label put flags at 76; the fields after it add up to 152.
static_assert(sizeof(ParamProps) == 152 && offsetof(ParamProps, flags) == 76);
// Bits of ParamProps::flags.
inline constexpr std::int32_t kParamIsSwitch = 1 << 0;
inline constexpr std::int32_t kParamIntMinMax = 1 << 1;
inline constexpr std::int32_t kParamFloatStep = 1 << 2;

struct Speaker {
    float position[4];
    char name[64];
    std::int32_t type;
    char reserved[28];
};
struct SpeakerSetup {
    std::int32_t type;
    std::int32_t channels;
    Speaker speakers[8];
};
// A speaker is 16 + 64 + 4 + 28 = 112 bytes; a setup is 8 + 8 × 112 = 904, so it can name at most
// eight speakers.
static_assert(sizeof(Speaker) == 112 && sizeof(SpeakerSetup) == 904);

// The Cockos vendor queries and their answer; the PreSonus gain-reduction call.
inline constexpr std::intptr_t kCockosAnswer = 0xbeef;
// Packed like kMagic and passed as the index and value of a vendor-specific call.
inline constexpr std::int32_t kPreSonus = ('P' << 24) | ('r' << 16) | ('e' << 8) | 'S';
inline constexpr std::int32_t kGainReductionDb = ('G' << 24) | ('R' << 16) | ('d' << 8) | 'B';

} // namespace vhost::vst2
