#pragma once

#include "core/IXMLParameters.h"
#include "core/PresetParamTable.h"

#include <span>
#include <string>
#include <string_view>

namespace iplug {
class IPlugAPIBase;
}

/// Plug-in names whose preset files are accepted besides our own (the previous edition),
/// ended by a null entry.
extern const char* const AcceptedPluginNames[];

/// Preset files (".zrs"): the parameter document written to a file. Saving, loading and checking
/// them, and the default preset "default.zrs" of a format folder.
///
/// A file is read and checked whole before anything changes: a file that cannot be read, does not
/// parse or fails a check returns false and changes nothing. Saving writes a temporary file in the
/// same folder and renames it over the old one, so a failed save leaves the old file whole.
/// Preset names are UTF-8 in the plug-in and in the files. User-interface thread (or construction).
class IXMLPreset {
public:
    static constexpr std::string_view kPresetExtension = ".zrs";
    static constexpr std::string_view kDefaultPresetName = "default";

    /// Writes a preset file of the current values under the preset name (with restrictToTable only the
    /// table's parameters; with withData a Data element holding data). False when it could not be
    /// written; an existing file is then left as it was.
    bool SavePresetXML(const iplug::IPlugAPIBase& plugin, const std::string& path,
                       std::string_view presetName, bool restrictToTable, bool withData,
                       const std::string* data) const;
    /// SavePresetXML to the folder's "default.zrs" under the name "Init".
    bool SaveDefaultPresetXML(const iplug::IPlugAPIBase& plugin, const std::string& folder,
                              bool restrictToTable, bool withData, const std::string* data) const;
    /// Reads a preset file. checkOnly: only checks it. storeAsCurrent: sets the values and stores the
    /// state into the current preset slot, without running change handlers. Otherwise applies it: the
    /// values are set, stored into the current slot, the slot is restored (every parameter's change
    /// handler runs with the source "Preset") and every value is reported to the host. With the table
    /// in use, the preset parameters start from their defaults. The preset name (UTF-8) and, with
    /// withData, the Data text go to the outputs when given.
    bool _LoadPresetXML(iplug::IPlugAPIBase& plugin, const std::string& path, std::string* presetName,
                        bool storeAsCurrent, bool checkOnly, bool restrictToTable, bool withData,
                        std::string* data);
    /// _LoadPresetXML of the folder's "default.zrs", stored as the current preset.
    bool LoadDefaultPresetXML(iplug::IPlugAPIBase& plugin, const std::string& folder, bool restrictToTable,
                              bool withData, std::string* data);
    /// Reads a preset file into values (one per host parameter) without touching the parameters: the
    /// table's parameters start from their defaults (table in use), every Param found stores its value
    /// as read (no rounding or clamping). The Preset name goes to presetName as stored in the file.
    /// False, with values untouched, when the file cannot be read or fails a check.
    bool LoadPresetXML2ParamArray(const iplug::IPlugAPIBase& plugin, const std::string& path,
                                  std::span<double> values, std::string* presetName,
                                  bool restrictToTable) const;

    /// The plug-in's own name, or with the accepted-names list in use one of its names (exact match).
    bool IsAcceptedPluginName(const iplug::IPlugAPIBase& plugin, std::string_view name) const;
    /// Index of the first host parameter whose name equals the name exactly; -1 when none does.
    static int FindParamIndexByName(const iplug::IPlugAPIBase& plugin, std::string_view name);

    /// The folder's default preset file.
    static std::string DefaultPresetPath(const std::string& folder);

protected:
    /// Replace the plug-in's name and version text in saved files when not empty.
    std::string mXMLPluginName;
    std::string mXMLVersionText;
    const PresetParamRow* mXMLParamTable = nullptr;
    bool mXMLUseParamTable = false;
    const char* const* mXMLAcceptedNames = nullptr;
    bool mXMLUseAcceptedNames = false;

private:
    ParamDocumentRules FileRules(bool withData) const;
    /// Reads the preset file and checks its document; false when it cannot be read or fails a check.
    bool ReadPresetFile(const iplug::IPlugAPIBase& plugin, const std::string& path, bool withData,
                        ParamDocumentContent& content) const;
    /// The accepted-names list when in use, otherwise null.
    const char* const* AcceptedNames() const { return mXMLUseAcceptedNames ? mXMLAcceptedNames : nullptr; }
};
