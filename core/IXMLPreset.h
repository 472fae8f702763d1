#pragma once

#include "core/PresetParamTable.h"

#include <string>

namespace iplug {
class IPluginBase;
}

/// Plug-in names whose preset files are accepted besides our own (the previous edition),
/// ended by a null entry.
extern const char* const AcceptedPluginNames[];

/// Preset files (".zrs"): saving and loading them, the default preset of a format folder.
class IXMLPreset {
public:
    /// Reads "default.zrs" of the folder and applies it; false when there is no such file.
    bool LoadDefaultPresetXML(iplug::IPluginBase* plugin, const std::string& folder, bool restrictToTable,
                              bool withData, std::string* data);

protected:
    /// Replace the plug-in's name and version text in saved files when not empty.
    std::string mXMLPluginName;
    std::string mXMLVersionText;
    const PresetParamRow* mXMLParamTable = nullptr;
    bool mXMLUseParamTable = false;
    const char* const* mXMLAcceptedNames = nullptr;
    bool mXMLUseAcceptedNames = false;
};

/// The parameter document shared by the state chunk and the preset files.
class IXMLParameters {};
