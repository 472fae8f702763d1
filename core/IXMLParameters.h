#pragma once

#include "core/PresetParamTable.h"
#include "platform/plug/IByteChunk.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TiXmlDocument;

namespace iplug {
class IPluginBase;
}

/// The texts at the head of a parameter document.
struct ParamDocumentHeader {
    std::string vendor;      ///< PluginVendor
    std::string pluginName;  ///< PluginName
    std::string versionText; ///< PluginVersion, "v4.4.0"
};

/// What a parameter document holds once it has passed every check.
struct ParamDocumentContent {
    /// The Preset name attribute, as stored in the document.
    std::string presetName;
    /// The Data element's text, when asked for and present.
    std::optional<std::string> data;
    /// (parameter index, value as read) for every Param whose name matches a parameter, in document
    /// order. A Param without val, or whose val does not begin with a number, has the value 0.
    std::vector<std::pair<int, double>> values;
};

/// How a parameter document is checked.
struct ParamDocumentRules {
    /// State chunks: the document's first child named PresetXMLTree must be an element. Preset files:
    /// the first PresetXMLTree element counts.
    bool rootIsFirstNamedChild = true;
    /// Plug-in names accepted besides the plug-in's own, ended by a null entry; null for none.
    const char* const* acceptedNames = nullptr;
    /// Return the Data element's text.
    bool readData = false;
    /// Refuse a Param whose val is missing, is not a number (the whole text, blanks around it aside)
    /// or is not finite.
    bool valuesAreNumbers = false;
    /// Refuse a value outside its parameter's range or past the end of its list, once a stepped
    /// value is rounded to its step (what the parameter does with it). Needs valuesAreNumbers.
    bool valuesInRange = false;
};

/// The parameter document shared by the state chunk and the preset files: every host parameter by
/// name with its value, below the maker's name, the plug-in's name and its version.
///
/// Reading is all or nothing: a document is checked whole before anything is applied, and one that
/// fails a check changes nothing.
class IXMLParameters {
public:
    /// Appends the document of the current values, as a 32-bit length and the text, with the name of
    /// preset slot 0. False, with nothing appended, when the printed text is empty.
    static bool SerializeParams2XMLString(const iplug::IPluginBase& plugin, iplug::IByteChunk& chunk);
    /// The same with the values taken from the array (one per host parameter) and the given preset name.
    static bool SerializePresetParams2XMLString(const iplug::IPluginBase& plugin,
                                                std::span<const double> values, iplug::IByteChunk& chunk,
                                                std::string_view presetName);
    /// Reads the 32-bit length at startPos and the document behind it, applies it (slot 0 takes the
    /// preset name; with restrictToTable only the table's parameters are set) and runs every
    /// parameter's change handler with the source "Preset". Returns the position after the text, or 0
    /// with nothing changed when the text is missing, cut short, or fails a check.
    static int UnSerializeXMLString2Params(iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk,
                                           int startPos, bool restrictToTable, const PresetParamRow* table);

    /// Reads and checks the document at startPos as UnSerializeXMLString2Params does, without applying
    /// it. Returns the position after the text, or 0 when it is missing, cut short or fails a check.
    static int ReadXMLString(const iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk, int startPos,
                             ParamDocumentContent& content);
    /// Checks the document at startPos whole, as a state from outside is checked before anything of it
    /// is applied: besides the checks of ReadXMLString every Param's val must be a finite number within
    /// its parameter's range or list. Returns the position after the text, or 0 with what is wrong in
    /// problem.
    static int CheckXMLString(const iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk, int startPos,
                              std::string& problem);

    // --- building blocks, shared with the preset files ----------------------------------------------
    /// The maker's name, the plug-in's name and "v" with its version as major.minor.patch.
    static ParamDocumentHeader DefaultHeader(const iplug::IPluginBase& plugin);
    /// Every parameter's current value, read once each, in index order.
    static std::vector<double> CurrentValues(const iplug::IPluginBase& plugin);
    /// Builds the document: declaration, PresetXMLTree, PluginVendor, PluginName, PluginVersion, Data
    /// (only when given), Preset with Parameter and one Param per parameter ("%f" values from the
    /// array; with onlyTable set only the table's parameters).
    static void BuildParamDocument(TiXmlDocument& doc, const iplug::IPluginBase& plugin,
                                   const ParamDocumentHeader& header, std::string_view presetName,
                                   const std::string* data, std::span<const double> values,
                                   const PresetParamRow* onlyTable = nullptr);
    /// The document as TinyXML prints it (four spaces of indentation, one element per line).
    static std::string PrintDocument(const TiXmlDocument& doc);
    /// Checks a parsed document against the plug-in's maker and name and collects its values. On a
    /// failed check, problem (when given) says what is wrong.
    static bool ReadParamDocument(const TiXmlDocument& doc, const iplug::IPluginBase& plugin,
                                  const ParamDocumentRules& rules, ParamDocumentContent& content,
                                  std::string* problem = nullptr);
    /// True when the name equals the plug-in's own name or one of the accepted names (ended by a null
    /// entry; null for none), exactly.
    static bool IsAcceptedName(const iplug::IPluginBase& plugin, std::string_view name,
                               const char* const* acceptedNames);
    /// Index of the first parameter, in index order, whose name equals the name exactly; -1 for none.
    static int FindParamIndexByName(const iplug::IPluginBase& plugin, std::string_view name);
    /// Sets each value through the parameter's set operation (rounded to the step when stepped,
    /// clamped to the range); the last value given for a parameter wins; with restrictToTable only
    /// the table's parameters are set.
    static void ApplyValues(iplug::IPluginBase& plugin, const std::vector<std::pair<int, double>>& values,
                            bool restrictToTable, const PresetParamRow* table);

private:
    static int ReadXMLString(const iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk, int startPos,
                             const ParamDocumentRules& rules, ParamDocumentContent& content,
                             std::string* problem);
};
