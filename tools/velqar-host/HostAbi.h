/*
 * Describes the VST3 binary interface as C records, so the host can call a plug-in module without
 * its headers. Interface ids are parsed from text into byte arrays at compile time. Fixed-layout
 * records carry data across calls, and static_asserts pin their sizes and offsets. Tables of
 * function pointers give each interface its entries. Iface wraps a raw object pointer so that a
 * call reads vt().entry(self(), ...), and QueryIface asks an object's first table entry for
 * another interface by id.
 */
#pragma once
// The host's view of the VST3 binary interface, written as plain C records:
// every interface is a pointer to a table of function pointers whose first
// argument is the object itself, exactly as the Itanium C++ ABI lays out a
// class with only virtual methods. Identifiers are given in their registry
// text form and stored with each group of hex digits in reading order, which
// is the byte order of non-Windows modules.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vhost {

using tresult = std::int32_t;
using ParamID = std::uint32_t;
using SpeakerArr = std::uint64_t;

inline constexpr tresult kOk = 0;
// kTrue shares kOk's value, so a test for kOk also accepts a true answer, and kFalse is a non-zero
// result.
inline constexpr tresult kTrue = 0;
inline constexpr tresult kFalse = 1;
// The only negative code here; queryInterface results are compared against kOk, so this and every
// other non-zero value mean no interface.
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;

// ---- identifiers -------------------------------------------------------------

struct Guid {
    // Sixteen raw bytes; c() hands them out as const char* because the function tables take ids in
    // that form.
    unsigned char b[16];
    const char* c() const { return reinterpret_cast<const char*>(b); }
};

// Digits and lower-case letters are matched, and every other character is taken as an upper-case
// letter: 'C' gives 'C' - 'A' + 10 = 12, the same as 'c'.
constexpr unsigned HexValue(char c) {
    return c >= '0' && c <= '9'   ? unsigned(c - '0')
           : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                                  : unsigned(c - 'A' + 10);
}

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" to 16 bytes in reading order.
constexpr Guid ParseGuid(const char (&text)[37]) {
    // Zero-initialised, so any byte the loop does not reach stays 0.
    Guid g{};
    int out = 0;
    // 32 hex digits plus 4 dashes fill the 36 characters; the out < 16 bound stops the loop once
    // all sixteen bytes are written.
    for (int i = 0; i < 36 && out < 16;) {
        if (text[i] == '-') {
            ++i;
            continue;
        }
        // The first digit of each pair is the high nibble: "46" gives 4 * 16 + 6 = 70.
        g.b[out++] = static_cast<unsigned char>(HexValue(text[i]) * 16 + HexValue(text[i + 1]));
        // Pairs never straddle a dash, because each dash-separated group has an even number of
        // digits.
        i += 2;
    }
    return g;
}

namespace guid {
// Each id is a compile-time constant. For FUnknown, byte 8 is 0xC0 and byte 15 is 0x46, because
// the bytes follow the text.
inline constexpr Guid FUnknown = ParseGuid("00000000-0000-0000-C000-000000000046");
inline constexpr Guid PluginBase = ParseGuid("22888DDB-156E-45AE-8358-B34808190625");
inline constexpr Guid PluginFactory = ParseGuid("7A4D811C-5211-4A1F-AED9-D2EE0B43BF9F");
inline constexpr Guid PluginFactory2 = ParseGuid("0007B650-F24B-4C0B-A464-EDB9F00B2ABB");
inline constexpr Guid PluginFactory3 = ParseGuid("4555A2AB-C123-4E57-9B12-291036878931");
inline constexpr Guid Component = ParseGuid("E831FF31-F2D5-4301-928E-BBEE25697802");
inline constexpr Guid AudioProcessor = ParseGuid("42043F99-B7DA-453C-A569-E79D9AAEC33D");
inline constexpr Guid EditController = ParseGuid("DCD7BBE3-7742-448D-A874-AACC979C759E");
inline constexpr Guid ComponentHandler = ParseGuid("93A0BEA3-0BD0-45DB-8E89-0B0CC1E46AC6");
inline constexpr Guid BStream = ParseGuid("C3BF6EA2-3099-4752-9B6B-F9901EE33E9B");
inline constexpr Guid ParameterChanges = ParseGuid("A4779663-0BB6-4A56-B443-84A8466FEB9D");
inline constexpr Guid ParamValueQueue = ParseGuid("01263A18-ED07-4F6F-98C9-D3564686F9BA");
inline constexpr Guid HostApplication = ParseGuid("58E595CC-DB2D-4969-8B6A-AF8C36A664E5");
inline constexpr Guid UnitInfo = ParseGuid("3D4BD6B5-913A-4FD2-A886-E768A5EB92C1");
inline constexpr Guid GainReductionInfo = ParseGuid("8E3C292C-9592-4F9D-B259-0B1E100E4198");
} // namespace guid

// A null id yields false before memcmp is called; otherwise a must point at 16 readable bytes.
inline bool SameGuid(const char* a, const Guid& b) {
    return a && std::memcmp(a, b.b, 16) == 0;
}

// ---- records -----------------------------------------------------------------

struct FactoryInfoRec {
    // 64 + 256 + 128 + 4 = 452 bytes with no padding, which the size assertion below checks.
    char vendor[64];
    char url[256];
    char email[128];
    std::int32_t flags;
};

struct ClassInfo1Rec {
    // 16 + 4 + 32 puts name at 52 and the record at 116 bytes.
    unsigned char cid[16];
    std::int32_t cardinality;
    char category[32];
    char name[64];
};

// Begins with ClassInfo1Rec's four fields in the same order. subCategories follows at 116 + 4 =
// 120, and sdkVersion at 120 + 128 + 64 + 64 = 376.
struct ClassInfo2Rec {
    unsigned char cid[16];
    std::int32_t cardinality;
    char category[32];
    char name[64];
    std::uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

struct BusInfoRec {
    std::int32_t mediaType;
    std::int32_t direction;
    std::int32_t channelCount;
    // 128 char16_t take 256 bytes starting at 12, so busType lands at 268.
    char16_t name[128];
    std::int32_t busType;
    std::uint32_t flags;
};

struct ProcessSetupRec {
    std::int32_t processMode;
    std::int32_t symbolicSampleSize;
    std::int32_t maxSamplesPerBlock;
    // Three int32 fields end at 12; the double's 8-byte alignment inserts 4 bytes of padding,
    // putting it at 16.
    double sampleRate;
};

struct AudioBusBuffersRec {
    std::int32_t numChannels;
    // Aligned to 8, leaving 4 padding bytes after numChannels; channelBuffers then sits at 16.
    std::uint64_t silenceFlags;
    void** channelBuffers; // float** or double** by the sample size
};

struct ProcessDataRec {
    std::int32_t processMode;
    std::int32_t symbolicSampleSize;
    std::int32_t numSamples;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    // Five int32 fields end at 20, so the first pointer sits at 24. With 8-byte pointers
    // inputParameterChanges reaches 40, and the assertions fail on a build with 4-byte pointers.
    AudioBusBuffersRec* inputs;
    AudioBusBuffersRec* outputs;
    void* inputParameterChanges;
    void* outputParameterChanges;
    void* inputEvents;
    void* outputEvents;
    void* processContext;
};

struct ParameterInfoRec {
    // After id, three 256-byte strings put stepCount at 772. defaultNormalizedValue is 8-aligned
    // at 776, and unitId and flags follow at 784 and 788.
    ParamID id;
    char16_t title[128];
    char16_t shortTitle[128];
    char16_t units[128];
    std::int32_t stepCount;
    double defaultNormalizedValue;
    std::int32_t unitId;
    std::int32_t flags;
};

struct UnitInfoRec {
    std::int32_t id;
    std::int32_t parentUnitId;
    char16_t name[128];
    std::int32_t programListId;
};

struct ProgramListInfoRec {
    std::int32_t id;
    char16_t name[128];
    std::int32_t programCount;
};

inline constexpr std::int32_t kMediaAudio = 0;
inline constexpr std::int32_t kDirInput = 0;
inline constexpr std::int32_t kDirOutput = 1;
inline constexpr std::int32_t kSample32 = 0;
inline constexpr std::int32_t kSample64 = 1;
inline constexpr std::int32_t kModeOffline = 2;
// Bits tested against ParameterInfoRec::flags: 1 << 15 is 32768 and 1 << 16 is 65536.
inline constexpr std::int32_t kParamIsProgramChange = 1 << 15;
inline constexpr std::int32_t kParamIsBypass = 1 << 16;
inline constexpr std::int32_t kRestartLatencyChanged = 1 << 3;
inline constexpr SpeakerArr kArrMono = SpeakerArr{1} << 19;
// Arrangements are bit masks: stereo sets bits 0 and 1, while mono sets only bit 19.
inline constexpr SpeakerArr kArrStereo = 3;

// Compilation stops if padding or field sizes differ from the byte counts the plug-in side
// expects.
static_assert(sizeof(FactoryInfoRec) == 452);
static_assert(sizeof(ClassInfo1Rec) == 116 && offsetof(ClassInfo1Rec, name) == 52);
static_assert(sizeof(ClassInfo2Rec) == 440 && offsetof(ClassInfo2Rec, subCategories) == 120 &&
              offsetof(ClassInfo2Rec, sdkVersion) == 376);
static_assert(sizeof(BusInfoRec) == 276 && offsetof(BusInfoRec, busType) == 268);
static_assert(sizeof(ProcessSetupRec) == 24 && offsetof(ProcessSetupRec, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffersRec) == 24 && offsetof(AudioBusBuffersRec, channelBuffers) == 16);
static_assert(sizeof(ProcessDataRec) == 80 && offsetof(ProcessDataRec, inputParameterChanges) == 40 &&
              offsetof(ProcessDataRec, processContext) == 72);
static_assert(sizeof(ParameterInfoRec) == 792 && offsetof(ParameterInfoRec, stepCount) == 772 &&
              offsetof(ParameterInfoRec, defaultNormalizedValue) == 776 &&
              offsetof(ParameterInfoRec, flags) == 788);
static_assert(sizeof(UnitInfoRec) == 268 && offsetof(UnitInfoRec, programListId) == 264);
static_assert(sizeof(ProgramListInfoRec) == 264 && offsetof(ProgramListInfoRec, programCount) == 260);

// ---- function tables ------------------------------------------------------------
// Each table starts with the three entries every interface shares.

#define VHOST_UNKNOWN_ENTRIES                                                                                \
    tresult (*queryInterface)(void* self, const char* iid, void** obj);                                      \
    std::uint32_t (*addRef)(void* self);                                                                     \
    std::uint32_t (*release)(void* self);

// The three shared entries on their own, used to reach queryInterface on an object whose interface
// is not yet known.
struct UnknownVt {
    VHOST_UNKNOWN_ENTRIES
};

// Entry order is the binary contract: inserting, removing or reordering any entry shifts every
// later slot and calls the wrong function.
struct FactoryVt {
    VHOST_UNKNOWN_ENTRIES
    tresult (*getFactoryInfo)(void* self, FactoryInfoRec* info);
    std::int32_t (*countClasses)(void* self);
    tresult (*getClassInfo)(void* self, std::int32_t index, void* info);
    tresult (*createInstance)(void* self, const char* cid, const char* iid, void** obj);
    // version 2
    tresult (*getClassInfo2)(void* self, std::int32_t index, ClassInfo2Rec* info);
    // version 3
    tresult (*getClassInfoUnicode)(void* self, std::int32_t index, void* info);
    tresult (*setHostContext)(void* self, void* context);
};

struct ComponentVt {
    VHOST_UNKNOWN_ENTRIES
    tresult (*initialize)(void* self, void* context);
    tresult (*terminate)(void* self);
    // Writes a 16-byte class id into the caller's buffer, in the same form as ClassInfo1Rec::cid.
    tresult (*getControllerClassId)(void* self, char* classId);
    tresult (*setIoMode)(void* self, std::int32_t mode);
    std::int32_t (*getBusCount)(void* self, std::int32_t type, std::int32_t dir);
    tresult (*getBusInfo)(void* self, std::int32_t type, std::int32_t dir, std::int32_t index,
                          BusInfoRec* bus);
    tresult (*getRoutingInfo)(void* self, void* inInfo, void* outInfo);
    tresult (*activateBus)(void* self, std::int32_t type, std::int32_t dir, std::int32_t index,
                           std::uint8_t state);
    // Booleans cross the interface as single bytes, 0 or 1.
    tresult (*setActive)(void* self, std::uint8_t state);
    tresult (*setState)(void* self, void* stream);
    tresult (*getState)(void* self, void* stream);
};

struct ProcessorVt {
    VHOST_UNKNOWN_ENTRIES
    tresult (*setBusArrangements)(void* self, SpeakerArr* inputs, std::int32_t numIns, SpeakerArr* outputs,
                                  std::int32_t numOuts);
    tresult (*getBusArrangement)(void* self, std::int32_t dir, std::int32_t index, SpeakerArr* arr);
    tresult (*canProcessSampleSize)(void* self, std::int32_t size);
    std::uint32_t (*getLatencySamples)(void* self);
    tresult (*setupProcessing)(void* self, ProcessSetupRec* setup);
    tresult (*setProcessing)(void* self, std::uint8_t state);
    // Receives the host-filled ProcessDataRec; the sample size field decides whether
    // channelBuffers hold float or double pointers.
    tresult (*process)(void* self, ProcessDataRec* data);
    std::uint32_t (*getTailSamples)(void* self);
};

struct ControllerVt {
    VHOST_UNKNOWN_ENTRIES
    tresult (*initialize)(void* self, void* context);
    tresult (*terminate)(void* self);
    tresult (*setComponentState)(void* self, void* stream);
    tresult (*setState)(void* self, void* stream);
    tresult (*getState)(void* self, void* stream);
    std::int32_t (*getParameterCount)(void* self);
    tresult (*getParameterInfo)(void* self, std::int32_t index, ParameterInfoRec* info);
    // Takes a buffer of 128 char16_t, the same length as the title fields of ParameterInfoRec.
    tresult (*getParamStringByValue)(void* self, ParamID id, double value, char16_t* text);
    tresult (*getParamValueByString)(void* self, ParamID id, char16_t* text, double* value);
    double (*normalizedParamToPlain)(void* self, ParamID id, double value);
    double (*plainParamToNormalized)(void* self, ParamID id, double value);
    double (*getParamNormalized)(void* self, ParamID id);
    tresult (*setParamNormalized)(void* self, ParamID id, double value);
    tresult (*setComponentHandler)(void* self, void* handler);
    void* (*createView)(void* self, const char* name);
};

struct UnitInfoVt {
    VHOST_UNKNOWN_ENTRIES
    std::int32_t (*getUnitCount)(void* self);
    tresult (*getUnitInfo)(void* self, std::int32_t index, UnitInfoRec* info);
    std::int32_t (*getProgramListCount)(void* self);
    tresult (*getProgramListInfo)(void* self, std::int32_t index, ProgramListInfoRec* info);
    tresult (*getProgramName)(void* self, std::int32_t listId, std::int32_t index, char16_t* name);
    tresult (*getProgramInfo)(void* self, std::int32_t listId, std::int32_t index, const char* attr,
                              char16_t* value);
    tresult (*hasProgramPitchNames)(void* self, std::int32_t listId, std::int32_t index);
    tresult (*getProgramPitchName)(void* self, std::int32_t listId, std::int32_t index, std::int16_t pitch,
                                   char16_t* name);
    std::int32_t (*getSelectedUnit)(void* self);
    tresult (*selectUnit)(void* self, std::int32_t id);
    tresult (*getUnitByBus)(void* self, std::int32_t type, std::int32_t dir, std::int32_t bus,
                            std::int32_t channel, std::int32_t* unit);
    tresult (*setUnitProgramData)(void* self, std::int32_t listOrUnit, std::int32_t index, void* data);
};

struct GainReductionVt {
    VHOST_UNKNOWN_ENTRIES
    double (*getGainReductionValueInDb)(void* self);
};

// Tables of the objects the host hands to the plug-in.
struct StreamVt {
    VHOST_UNKNOWN_ENTRIES
    tresult (*read)(void* self, void* buffer, std::int32_t n, std::int32_t* done);
    tresult (*write)(void* self, void* buffer, std::int32_t n, std::int32_t* done);
    // Stores the new position through result.
    tresult (*seek)(void* self, std::int64_t pos, std::int32_t mode, std::int64_t* result);
    tresult (*tell)(void* self, std::int64_t* pos);
};

struct HostAppVt {
    VHOST_UNKNOWN_ENTRIES
    tresult (*getName)(void* self, char16_t* name);
    tresult (*createInstance)(void* self, char* cid, char* iid, void** obj);
};

struct HandlerVt {
    VHOST_UNKNOWN_ENTRIES
    tresult (*beginEdit)(void* self, ParamID id);
    tresult (*performEdit)(void* self, ParamID id, double value);
    tresult (*endEdit)(void* self, ParamID id);
    tresult (*restartComponent)(void* self, std::int32_t flags);
};

struct ParamChangesVt {
    VHOST_UNKNOWN_ENTRIES
    std::int32_t (*getParameterCount)(void* self);
    void* (*getParameterData)(void* self, std::int32_t index);
    // Stores through index the slot of the parameter's queue, and returns that queue.
    void* (*addParameterData)(void* self, const ParamID* id, std::int32_t* index);
};

struct ValueQueueVt {
    VHOST_UNKNOWN_ENTRIES
    ParamID (*getParameterId)(void* self);
    std::int32_t (*getPointCount)(void* self);
    tresult (*getPoint)(void* self, std::int32_t index, std::int32_t* offset, double* value);
    // Stores through index the slot the added point takes in the queue.
    tresult (*addPoint)(void* self, std::int32_t offset, double value, std::int32_t* index);
};

#undef VHOST_UNKNOWN_ENTRIES

// A plug-in interface pointer seen through its table.
template <typename Vt> struct Iface {
    // Points at the object's first word, which holds the table's address. vt() therefore
    // dereferences twice, and self() returns the same address for each entry's first argument.
    const Vt* const* obj = nullptr;
    // A default-constructed or failed lookup converts to false; check it before vt(), which
    // dereferences without a test.
    explicit operator bool() const { return obj != nullptr; }
    const Vt& vt() const { return **obj; }
    void* self() const { return const_cast<void*>(static_cast<const void*>(obj)); }
};

// Only reinterprets the pointer: no query is made, no reference is added and no check is done.
template <typename Vt> Iface<Vt> AsIface(void* p) {
    return Iface<Vt>{static_cast<const Vt* const*>(p)};
}

/// The object's interface with this id (holding one reference for the caller), or none.
template <typename Vt> Iface<Vt> QueryIface(void* obj, const Guid& iid) {
    // A null object returns an empty Iface without touching any table.
    if (obj == nullptr) return {};
    auto unknown = AsIface<UnknownVt>(obj);
    void* out = nullptr;
    // Any result other than kOk, including kNoInterface, gives an empty Iface, and out is not
    // used.
    if (unknown.vt().queryInterface(unknown.self(), iid.c(), &out) != kOk) return {};
    return AsIface<Vt>(out);
}

} // namespace vhost
