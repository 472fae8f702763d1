#pragma once
// Velqar's answers in the VST3 format: factory and class information, bus
// names, the hosts with fixed buses, and the gain-reduction answer.

#include "core/VelqarConfig.h"
#include "platform/plug/IPlugConstants.h"
#include "platform/vst3/Vst3Interfaces.h"

#include <array>
#include <string>
#include <string_view>

namespace velqar::vst3 {

inline constexpr std::string_view kVendor = "Kelmora";
/// The maker's web address and support e-mail address in the factory information.
inline constexpr std::string_view kVendorUrl = kMakerWebAddress;
inline constexpr std::string_view kVendorEmail = "support@example.com";

inline constexpr std::string_view kClassName = "Velqar";
inline constexpr std::string_view kCategory = "Audio Module Class";
inline constexpr std::string_view kSubCategories = "Fx|EQ";
inline constexpr std::string_view kVersion = "4.4.0";
inline constexpr std::string_view kSdkVersion = "VST 3.6.13";
/// The SDK's simple-mode-supported class flag.
inline constexpr iplug::vst3::uint32 kSimpleModeSupported = 1u << 1;
inline constexpr std::string_view kChannelIOSpec = "1.1-1 1.2-1 2.2-2";

/// The class ID hosts store to find Velqar again: fixed bytes, then the
/// maker code QVKM and the plug-in code QV64.
inline constexpr std::array<char, 16> kVst3ClassId = {
    '\x0D', '\xE7', '\xAE', '\xF2', '\xDE', '\x00', '\x4E', '\x4F', 'Q', 'V', 'K', 'M', 'Q', 'V', '6', '4'};

/// The factory information: vendor, web address, e-mail, Unicode flag.
iplug::vst3::PFactoryInfo BuildVST3FactoryInfo();

/// The class information of the one class, with the given class ID.
iplug::vst3::PClassInfo2 BuildVST3ClassInfo(const std::array<char, 16>& classId);

/// "Input %d (%d-%d)", "Side-Chain %d (%d-%d)" (input bus 1) and "Output %d (%d-%d)".
std::string BusName(iplug::ERoute direction, int busIdx, int firstChan, int lastChan);

/// Hosts that keep the declared buses when they set an arrangement: Ardour and Mixbus32C.
bool KeepsBusesOnArrangement(int hostCode);

} // namespace velqar::vst3
