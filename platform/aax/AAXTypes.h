#pragma once
// The AAX stand-in's basic types: results, stem formats, property IDs, MIDI
// node types, procedure kinds and the assertion trace. There is no AAX host or
// SDK on Linux; these carry the values a plug-in passes when it describes
// itself. Numbers that the product's description does not fix (property IDs,
// most result codes) are this stand-in's own.

#include <cstdint>
#include <functional>
#include <string_view>

namespace iplug::aax {

using AAX_Result = std::int32_t;
using AAX_CTypeID = std::uint32_t;
using AAX_EStemFormat = std::int32_t;

/// Results. Failures are negative; a description combines the failures it met by bitwise or.
enum : AAX_Result {
    AAX_SUCCESS = 0,
    AAX_ERROR_INVALID_ARGUMENT = -20001,
    AAX_ERROR_NULL_OBJECT = -20004,
    AAX_ERROR_DUPLICATE_ENTRY = -20005,
    AAX_ERROR_UNIMPLEMENTED = -20009,
};

/// Stem formats: the channel layout of an audio stem (channel count in the low 16 bits).
enum : AAX_EStemFormat {
    AAX_eStemFormat_None = -100,
    AAX_eStemFormat_Mono = 0x00000001,
    AAX_eStemFormat_Stereo = 0x00010002,
};

/// The stem format of a channel count: 1 mono, 2 stereo, anything else none.
constexpr AAX_EStemFormat StemFormatOfChannels(int channels) {
    return channels == 1   ? AAX_eStemFormat_Mono
           : channels == 2 ? AAX_eStemFormat_Stereo
                           : AAX_eStemFormat_None;
}
/// Channels of a stem format (0 for none).
constexpr int ChannelsOfStemFormat(AAX_EStemFormat format) {
    return format == AAX_eStemFormat_None ? 0 : (format & 0xFFFF);
}

/// Properties of a component's property map.
enum class AAX_EProperty : std::int32_t {
    ManufacturerID = 1,
    ProductID = 2,
    PlugInID_Native = 3,
    PlugInID_AudioSuite = 4,
    InputStemFormat = 5,
    OutputStemFormat = 6,
    SupportsSideChainInput = 7,
    SideChainStemFormat = 8,
    CanBypass = 9,
    LatencyContribution = 10,
    UsesTransport = 11,
};

/// The kinds of MIDI node a component may have.
enum class AAX_EMIDINodeType : std::int32_t { LocalInput = 0, LocalOutput = 1, Global = 2, Transport = 3 };

/// The kinds of procedure an effect registers: the effect-parameters object and the effect GUI.
enum AAX_EProcPtrID : std::int32_t {
    kAAX_ProcPtrID_Create_EffectParameters = 0,
    kAAX_ProcPtrID_Create_EffectGUI = 1
};

/// The effect category of equalisers.
inline constexpr std::uint32_t AAX_ePlugInCategory_EQ = 1;

/// Four-character code, first character in the most significant byte.
constexpr AAX_CTypeID FourCharCode(const char (&code)[5]) {
    return (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[3]));
}

/// The assertion trace: failed checks of a description are reported here with their condition text.
/// Nothing is written anywhere unless a sink is installed (tests install one).
using TraceSink = std::function<void(std::string_view condition)>;
void SetTraceSink(TraceSink sink);
void TraceAssertion(std::string_view condition);

/// Everything a host creates through a registered procedure; the host deletes it through this base.
class AAXObject {
public:
    virtual ~AAXObject() = default;
};

using CreateObjectProc = AAXObject* (*)();

} // namespace iplug::aax
