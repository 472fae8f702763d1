#pragma once
// Velqar's identity in the CLAP format: the plug-in id hosts store to find it again, its descriptor's
// texts and features, and the names of its audio ports.

#include <array>
#include <string_view>

namespace velqar::clap {

inline constexpr std::string_view kPluginId = "com.kelmora.velqar";
inline constexpr std::string_view kName = "Velqar";
inline constexpr std::string_view kVendor = "Kelmora";
inline constexpr std::string_view kVersion = "4.4.0";
inline constexpr std::string_view kDescription = "An eight-band dynamic equaliser";
/// The descriptor's features (then the list's terminating null).
inline constexpr std::array<const char*, 3> kFeatures{"audio-effect", "equalizer", "stereo"};

inline constexpr std::string_view kInputPortName = "Input";
inline constexpr std::string_view kSideChainPortName = "Side-Chain";
inline constexpr std::string_view kOutputPortName = "Output";

} // namespace velqar::clap
