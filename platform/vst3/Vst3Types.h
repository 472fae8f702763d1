/*
 * Declares the VST3 binary interface's integer and string types, its result codes, flag and mode
 * enums, speaker bits and interface identifiers. Uid holds an identifier as 16 bytes, built at
 * compile time from the published words, and compares itself with the raw TUID pointers hosts pass
 * into queryInterface.
 */
#pragma once
// Basic types, result codes and interface identifiers of the VST3 binary
// interface as a Linux x86-64 host sees them: plain C++ virtual tables with
// the default calling convention, natural structure alignment and 16-byte
// identifiers stored big-endian word by word.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace iplug::vst3 {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using TBool = uint8;
using tresult = int32;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = char16[128];
using FIDString = const char8*;
using CString = const char8*;
using TUID = char[16];

using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using SpeakerArrangement = uint64;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using CtrlNumber = int16;

// Result codes of the non-COM platforms.
enum : tresult {
    // kNoInterface is the only negative code.
    kNoInterface = -1,
    kResultOk = 0,
    // kResultTrue shares 0 with kResultOk, so a true answer and success test the same;
    // kResultFalse is 1.
    kResultTrue = 0,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

// A 16-byte interface or class identifier held by value.
struct Uid {
    std::array<char, 16> bytes{};

    // From the four 32-bit words in which identifiers are published; each
    // word is stored most significant byte first.
    static constexpr Uid FromWords(uint32 w1, uint32 w2, uint32 w3, uint32 w4) {
        Uid u;
        const uint32 words[4] = {w1, w2, w3, w4};
        for (int i = 0; i < 4; ++i) {
            for (int b = 0; b < 4; ++b) {
                // Byte i*4+b takes word i shifted right by 24-8b: the word 0x12345678 becomes
                // bytes 12 34 56 78.
                u.bytes[static_cast<std::size_t>(i * 4 + b)] =
                    static_cast<char>(static_cast<uint8>(words[i] >> (24 - 8 * b)));
            }
        }
        return u;
    }

    const char* data() const { return bytes.data(); }
    // A null pointer never matches; otherwise the pointer must reach 16 readable bytes, all of
    // which are compared.
    bool Matches(const char* other) const {
        return other != nullptr && std::memcmp(bytes.data(), other, bytes.size()) == 0;
    }
    // dest must have room for all 16 bytes.
    void CopyTo(char* dest) const { std::memcpy(dest, bytes.data(), bytes.size()); }
    // Defaulted equality compares the byte arrays and also works in constant expressions.
    friend constexpr bool operator==(const Uid&, const Uid&) = default;
};

enum MediaTypes : MediaType { kAudio = 0, kEvent = 1 };
enum BusDirections : BusDirection { kBusInput = 0, kBusOutput = 1 };
enum BusTypes : BusType { kMain = 0, kAux = 1 };
// Bus flags are single bits, combined with OR.
enum BusFlags : uint32 { kDefaultActive = 1u << 0, kIsControlVoltage = 1u << 1 };
enum IoModes : IoMode { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };

enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

namespace speaker {
inline constexpr SpeakerArrangement kEmpty = 0;
// Each speaker is one bit of the 64-bit arrangement, so arrangements combine with OR.
inline constexpr SpeakerArrangement kL = 1ull << 0;
inline constexpr SpeakerArrangement kR = 1ull << 1;
inline constexpr SpeakerArrangement kM = 1ull << 19;
inline constexpr SpeakerArrangement kMono = kM;
// Stereo sets bits 0 and 1, giving two channels.
inline constexpr SpeakerArrangement kStereo = kL | kR;
} // namespace speaker

// Number of channels of a speaker arrangement: its number of set bits.
constexpr int32 ChannelCountOf(SpeakerArrangement arr) {
    int32 n = 0;
    // arr &= arr - 1 clears the lowest set bit on each pass, so the loop runs once per channel:
    // kStereo takes two passes, kEmpty none.
    for (; arr != 0; arr &= arr - 1) ++n;
    return n;
}

// Parameter flags are separate bits combined with OR; bits 5 to 14 are left unused here.
enum ParameterFlags : int32 {
    kNoParamFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
};

// Restart flags are bits ORed together, so one restart request can name several changes.
enum RestartFlags : int32 {
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
    kMidiCCAssignmentChanged = 1 << 5,
    kNoteExpressionChanged = 1 << 6,
    kIoTitlesChanged = 1 << 7,
    kPrefetchableSupportChanged = 1 << 8,
    kRoutingInfoChanged = 1 << 9,
};

// Origins for a stream seek: the start, the current position or the end.
enum SeekModes : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

inline constexpr UnitID kRootUnitId = 0;
// -1 marks a unit without a parent and a unit without a program list; the root unit is 0.
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;

// Interface identifiers.
namespace iid {
inline constexpr Uid FUnknown = Uid::FromWords(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
inline constexpr Uid IPluginBase = Uid::FromWords(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
inline constexpr Uid IPluginFactory = Uid::FromWords(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
inline constexpr Uid IPluginFactory2 = Uid::FromWords(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr Uid IPluginFactory3 = Uid::FromWords(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
inline constexpr Uid IComponent = Uid::FromWords(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
inline constexpr Uid IAudioProcessor = Uid::FromWords(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr Uid IEditController = Uid::FromWords(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr Uid IComponentHandler = Uid::FromWords(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
inline constexpr Uid IBStream = Uid::FromWords(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
inline constexpr Uid IParameterChanges = Uid::FromWords(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
inline constexpr Uid IParamValueQueue = Uid::FromWords(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
inline constexpr Uid IHostApplication = Uid::FromWords(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
inline constexpr Uid IUnitInfo = Uid::FromWords(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
inline constexpr Uid IMidiMapping = Uid::FromWords(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
inline constexpr Uid IInfoListener = Uid::FromWords(0x0F194781, 0x8D984ADA, 0xBBA0C1EF, 0xC011D8D0);
inline constexpr Uid IConnectionPoint = Uid::FromWords(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
// PreSonus' gain-reduction extension.
inline constexpr Uid IGainReductionInfo = Uid::FromWords(0x8E3C292C, 0x95924F9D, 0xB2590B1E, 0x100E4198);
} // namespace iid

} // namespace iplug::vst3
