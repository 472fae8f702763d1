#pragma once

#include "core/PresetParamTable.h"

#include <string>

namespace iplug {
class IPluginBase;
}

/// The file name of the preset source dump.
inline constexpr const char* kPresetDumpFileName = "preset.txt";

/// Writes the current values of the table's parameters as the source of a MakePresetFromNamedParams
/// call named "xxx" (a developer's aid for adding factory presets): a count line, then one line per
/// row with its source name and value in the row's format. Numbers always use a decimal point; lines
/// end in a line feed. False when the file cannot be written.
bool WritePresetSource(const iplug::IPluginBase& plugin, const PresetParamRow* table,
                       const std::string& path);
