#pragma once

#include "platform/plug/IPlugConfig.h"

#include <string_view>

inline constexpr int kVelqarVersion = 0x40400;
inline constexpr int kVelqarNumPresets = 1;
inline constexpr int kEditorWidth = 1364;
inline constexpr int kEditorHeight = 734;
inline constexpr int kEditorMaxWidth = 4092;
inline constexpr int kEditorMaxHeight = 2202;

/// The channel configurations of a format: "1.1-1 2.1-2" (AAX), "1.1-1 1.2-1 2.2-2" (VST3),
/// "1.1-1 2.2-2" (VST2), "2-2 2.2-2" (LV2 and CLAP).
std::string_view VelqarChannelIOSpec(iplug::PluginFormat format);

/// The configuration Velqar hands to the framework in the given format.
iplug::Config MakeVelqarConfig(iplug::PluginFormat format);

/// The product's name, version and maker as the editor shows them.
inline constexpr std::string_view kProductName = "Velqar";
inline constexpr std::string_view kVersionText = "4.4.0";
inline constexpr std::string_view kMakerName = "Kelmora";
/// The maker's web site (also in the VST3 factory information).
inline constexpr std::string_view kMakerWebAddress = "https://www.example.com";
/// The maker's version-check page: the product name and the version fill the two %s.
inline constexpr std::string_view kVersionCheckAddress =
    "https://www.example.com/productversioncheck?product=%s&version=%s";
