#pragma once

#include <cstdint>
#include <string_view>

namespace iplug {

/// Where a parameter change came from. The numbers are part of the plug-in's behaviour.
enum ParamChangeSource : int {
    kReset = 0,
    kHost = 1,
    kPresetRecall = 2,
    kUI = 3,
    kDelegate = 4,
    kRecompile = 5,
    kUnknown = 6,
};

/// "Reset", "Host", "Preset", "UI", "Editor Delegate", "Recompile" or "Unknown".
std::string_view ParamChangeSourceName(ParamChangeSource source);

/// The plug-in format an instance runs in; one build serves all of them.
enum class PluginFormat : int { AAX = 0, VST3 = 1, VST2 = 2, LV2 = 3, CLAP = 4 };

/// "AAX", "VST3", "VST2", "LV2" or "CLAP".
std::string_view PluginFormatName(PluginFormat format);

/// Direction of a bus or channel list.
enum ERoute : int { kInput = 0, kOutput = 1 };

/// HostCode before the host has announced itself, and for a host that is not recognised.
inline constexpr int kHostUninit = -1;
inline constexpr int kHostUnknown = 0;

inline constexpr int kNoParameter = -1;

/// Four-character code: the first character lands in the most significant byte.
constexpr int32_t MakeFourCC(const char (&code)[5]) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

} // namespace iplug
