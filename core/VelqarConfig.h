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
/// "1.1-1 2.2-2" (VST2).
std::string_view VelqarChannelIOSpec(iplug::PluginFormat format);

/// The configuration Velqar hands to the framework in the given format.
iplug::Config MakeVelqarConfig(iplug::PluginFormat format);
