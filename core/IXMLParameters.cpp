/*
 * Builds, prints, parses and checks the XML parameter document, which stores each host parameter's
 * value by name below a maker, plug-in and version header, and applies the values it reads to a
 * plug-in. Writing runs BuildParamDocument, then PrintDocument, then AppendDocument, which frames
 * the text in a byte chunk behind a 32-bit length. Reading runs the other way. ReadXMLString takes
 * the length and text from the chunk and parses them with TinyXML. ReadParamDocument then checks
 * the result under a ParamDocumentRules and collects (index, value) pairs into a
 * ParamDocumentContent. Only after every check passes does UnSerializeXMLString2Params rename slot
 * 0, call ApplyValues and run OnParamReset.
 */
#include "core/IXMLParameters.h"

#include "core/NumberText.h"
#include "core/PresetNameText.h"
#include "core/StateChunk.h"
#include "platform/plug/IPluginBase.h"

#include <tinyxml.h>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Bounds the document's preset name before it becomes slot 0's name in
// UnSerializeXMLString2Params.
constexpr size_t kMaxPresetNameLength = iplug::IPreset::kMaxNameLength;

/// Creates a node and hands it to its parent at once, so that a failed allocation while the document
/// is built leaves nothing unowned (copying nodes in, as InsertEndChild does, leaks the partial copy).
template <class Node, class... Args> Node& AppendNew(TiXmlNode& parent, Args&&... args) {
    auto node = std::make_unique<Node>(std::forward<Args>(args)...);
    // The reference is taken before release, because the unique_ptr holds nothing afterwards and
    // the parent owns the node from LinkEndChild on.
    Node& added = *node;
    parent.LinkEndChild(node.release());
    return added;
}

// The inner AppendNew returns the new element, so the text node becomes its child:
// ("PluginVendor", "X") gives <PluginVendor>X</PluginVendor>.
void AddTextElement(TiXmlElement& parent, const char* name, const std::string& text) {
    AppendNew<TiXmlText>(AppendNew<TiXmlElement>(parent, name), text);
}

// Null both when the element is absent and when its first child is no text node, so callers treat
// a missing and an empty element alike.
const char* TextOf(const TiXmlElement* element) {
    return element ? element->GetText() : nullptr;
}

/// A text of the document for a message: quoted, and cut when long.
std::string Quoted(std::string_view text) {
    constexpr size_t kLongest = 40;
    // Up to 40 characters are quoted whole. A longer text is cut by CutAtCharacterBoundary at 40
    // and gets "..." before the closing quote.
    if (text.size() <= kLongest) return "\"" + std::string(text) + "\"";
    return "\"" + std::string(CutAtCharacterBoundary(text, kLongest)) + "...\"";
}

/// A number of the parameter's range for a message.
std::string Bound(double value) {
    // %g keeps a bound short in the message: a range of 0 to 1 prints as "0 to 1", and 20000 stays
    // "20000".
    return FormatCLocale("%g", value);
}

/// Values are stored with six decimals: a value at a bound that is not on that grid is written up to
/// half a millionth beyond it, and must read back as within the range.
constexpr double kStoredPrecision = 1e-6;

/// What is wrong with the val of a Param for the parameter, or nothing; value takes the number.
std::string ValueProblem(const iplug::IParam& param, const char* text, bool checkRange, double& value) {
    // Checks run in order: missing, not a number, not finite, and then the range, only when
    // checkRange is set. value holds the parsed number even when a later check fails.
    const std::string what = "the value of " + Quoted(param.GetName());
    if (!text) return what + " is missing";
    // A text such as "nan" can parse, so NaN is reported under "not a number" rather than "not
    // finite".
    if (!ParseWholeDouble(text, value) || std::isnan(value))
        return what + ", " + Quoted(text) + ", is not a number";
    if (!std::isfinite(value)) return what + ", " + Quoted(text) + ", is not finite";
    if (!checkRange) return {};
    // What the parameter makes of it: a stepped value goes to its nearest step first.
    double stored = value;
    // A step of 0.5 turns 2.26 into round(4.52) * 0.5 = 2.5 before the range test. The step > 0
    // test avoids dividing by zero.
    if (param.GetStepped() && param.GetStep() > 0.0)
        stored = std::round(value / param.GetStep()) * param.GetStep();
    // A maximum of 2/3 is written as "0.666667", about 3.3e-7 above it; the tolerance lets that
    // read back as within the range.
    if (stored >= param.GetMin() - kStoredPrecision && stored <= param.GetMax() + kStoredPrecision) return {};
    // Which side was missed picks the wording; any value past the maximum reads "past the end".
    if (param.Type() == iplug::IParam::kTypeEnum)
        return what + ", " + Quoted(text) + ", is " +
               (stored < param.GetMin() ? "before the start" : "past the end") + " of its list (" +
               Bound(param.GetMin()) + " to " + Bound(param.GetMax()) + ")";
    return what + ", " + Quoted(text) + ", is outside its range (" + Bound(param.GetMin()) + " to " +
           Bound(param.GetMax()) + ")";
}

/// Appends the document as a 32-bit length and its bytes; false, with nothing appended, when empty.
bool AppendDocument(const TiXmlDocument& doc, iplug::IByteChunk& chunk) {
    const std::string text = IXMLParameters::PrintDocument(doc);
    if (text.empty()) return false;
    // The result compares the chunk size before and after, so it is true only when the 4-byte
    // length and every byte of the text were added.
    const int before = chunk.Size();
    AppendU32(chunk, static_cast<uint32_t>(text.size()));
    const int after = chunk.PutBytes(text.data(), static_cast<int>(text.size()));
    return after == before + 4 + static_cast<int>(text.size());
}

} // namespace

// The version is packed with the major number in bits 16 and up, the minor in bits 8 to 15 and the
// patch in bits 0 to 7: 0x040400 gives "v4.4.0".
ParamDocumentHeader IXMLParameters::DefaultHeader(const iplug::IPluginBase& plugin) {
    const int version = plugin.GetPluginVersion();
    return {plugin.GetMfrName(), plugin.GetPluginName(),
            FormatCLocale("v%d.%d.%d", version >> 16, (version >> 8) & 255, version & 255)};
}

// Entry i holds parameter i's value, so the vector can be passed straight to BuildParamDocument.
std::vector<double> IXMLParameters::CurrentValues(const iplug::IPluginBase& plugin) {
    std::vector<double> values(static_cast<size_t>(plugin.NParams()));
    for (int i = 0; i < plugin.NParams(); ++i) values[static_cast<size_t>(i)] = plugin.GetParam(i)->Value();
    return values;
}

void IXMLParameters::BuildParamDocument(TiXmlDocument& doc, const iplug::IPluginBase& plugin,
                                        const ParamDocumentHeader& header, std::string_view presetName,
                                        const std::string* data, std::span<const double> values,
                                        const PresetParamRow* onlyTable) {
    // Clearing first lets a reused document start empty instead of gaining a second root.
    doc.Clear();
    // XML version 1.0, with no encoding or standalone attribute.
    AppendNew<TiXmlDeclaration>(doc, "1.0", "", "");

    TiXmlElement& root = AppendNew<TiXmlElement>(doc, "PresetXMLTree");
    root.SetAttribute("version", "1");
    AddTextElement(root, "PluginVendor", header.vendor);
    AddTextElement(root, "PluginName", header.pluginName);
    AddTextElement(root, "PluginVersion", header.versionText);
    if (data) AddTextElement(root, "Data", *data);

    TiXmlElement& preset = AppendNew<TiXmlElement>(root, "Preset");
    preset.SetAttribute("name", std::string(presetName));
    TiXmlElement& parameter = AppendNew<TiXmlElement>(preset, "Parameter");
    for (int i = 0; i < plugin.NParams(); ++i) {
        // With a table, parameters outside it are left out of the document entirely.
        if (onlyTable && !PresetTableHasIndex(onlyTable, i)) continue;
        const iplug::IParam* param = plugin.GetParam(i);
        // A values array shorter than NParams fills the rest with defaults: with 3 values and 5
        // parameters, parameters 3 and 4 are written at their defaults.
        const double value =
            static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : param->GetDefault();
        TiXmlElement& element = AppendNew<TiXmlElement>(parameter, "Param");
        element.SetAttribute("name", param->GetName());
        // Six fixed decimals: 0.5 is written "0.500000".
        element.SetAttribute("val", FormatFixed(value, 6));
    }
}

// The printer visits every node of the document and gathers the formatted text, which comes back
// empty only for an empty document.
std::string IXMLParameters::PrintDocument(const TiXmlDocument& doc) {
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return printer.Str();
}

bool IXMLParameters::ReadParamDocument(const TiXmlDocument& doc, const iplug::IPluginBase& plugin,
                                       const ParamDocumentRules& rules, ParamDocumentContent& content,
                                       std::string* problem) {
    // problem is written only on failure. content is written only at the end, so a failed read
    // leaves both it and the plug-in untouched.
    auto fail = [problem](std::string what) {
        if (problem) *problem = std::move(what);
        return false;
    };
    const TiXmlElement* root = nullptr;
    // Chunk rule: the first child node with this value must itself be an element. The file rule
    // finds the first element of that name and skips other nodes.
    if (rules.rootIsFirstNamedChild) {
        const TiXmlNode* node = doc.FirstChild("PresetXMLTree");
        root = node ? node->ToElement() : nullptr;
    } else {
        root = doc.FirstChildElement("PresetXMLTree");
    }
    if (!root) return fail("it is no parameter document (no PresetXMLTree element)");

    const char* vendor = TextOf(root->FirstChildElement("PluginVendor"));
    if (!vendor) return fail("it names no maker (no PluginVendor)");
    // Exact, case-sensitive comparison with the plug-in's maker name.
    if (plugin.GetMfrName() != vendor)
        return fail("it is another maker's document (PluginVendor " + Quoted(vendor) + ")");
    const char* name = TextOf(root->FirstChildElement("PluginName"));
    if (!name) return fail("it names no plug-in (no PluginName)");
    if (!IsAcceptedName(plugin, name, rules.acceptedNames))
        return fail("it is another plug-in's document (PluginName " + Quoted(name) + ")");
    // Only the presence of PluginVersion is checked; its text is never compared, so documents from
    // any version pass.
    if (!root->FirstChildElement("PluginVersion")) return fail("it has no PluginVersion");

    std::optional<std::string> data;
    if (rules.readData) {
        if (const TiXmlElement* element = root->FirstChildElement("Data")) {
            const char* text = element->GetText();
            // A Data element with no text yields "" rather than nothing, so the caller can tell an
            // empty Data from an absent one.
            data = text ? text : "";
        }
    }

    const TiXmlElement* preset = root->FirstChildElement("Preset");
    if (!preset) return fail("it has no Preset element");
    // name must be the first attribute, not just present: <Preset x="1" name="A"> is refused.
    const TiXmlAttribute* first = preset->FirstAttribute();
    if (!first || std::string_view(first->Name()) != "name")
        return fail("its Preset element does not begin with a name");

    const TiXmlElement* parameter = preset->FirstChildElement("Parameter");
    if (!parameter) return fail("it has no Parameter element");
    const TiXmlNode* firstChild = parameter->FirstChild();
    // The Parameter element's first child node must be an element; a leading comment or text fails
    // even when Param elements follow. NextSiblingElement then skips non-element nodes.
    const TiXmlElement* element = firstChild ? firstChild->ToElement() : nullptr;
    if (!element) return fail("its Parameter element holds no Param elements");

    std::vector<std::pair<int, double>> values;
    for (; element; element = element->NextSiblingElement()) {
        // Any element that is not a Param fails the whole document.
        if (std::string_view(element->Value()) != "Param")
            return fail("it holds a " + Quoted(element->Value()) + " element among its Param elements");
        const char* name = element->Attribute("name");
        // A Param with an empty or unknown name is skipped, not refused, so a document naming
        // parameters this plug-in lacks still loads.
        if (!name || !*name) continue;
        const int index = FindParamIndexByName(plugin, name);
        if (index < 0) continue;
        // Starts at zero so that a Param with no usable val, read leniently, contributes 0.
        double value = 0.0;
        if (rules.valuesAreNumbers) {
            const std::string wrong =
                ValueProblem(*plugin.GetParam(index), element->Attribute("val"), rules.valuesInRange, value);
            if (!wrong.empty()) return fail(wrong);
        } else {
            ParseLeadingDouble(element->Attribute("val"), value);
        }
        // Duplicates are kept in document order; ApplyValues then uses the last one for each
        // parameter.
        values.emplace_back(index, value);
    }

    // The first attribute was checked above to be "name".
    content.presetName = first->Value();
    content.data = std::move(data);
    content.values = std::move(values);
    return true;
}

bool IXMLParameters::IsAcceptedName(const iplug::IPluginBase& plugin, std::string_view name,
                                    const char* const* acceptedNames) {
    if (plugin.GetPluginName() == name) return true;
    // A null list skips the loop, so only the plug-in's own name matches.
    for (const char* const* entry = acceptedNames; entry && *entry; ++entry)
        if (name == *entry) return true;
    return false;
}

int IXMLParameters::FindParamIndexByName(const iplug::IPluginBase& plugin, std::string_view name) {
    // A linear scan where the first match wins: a later parameter sharing the name never takes a
    // value from a document.
    for (int i = 0; i < plugin.NParams(); ++i)
        if (plugin.GetParam(i)->GetName() == name) return i;
    return -1;
}

void IXMLParameters::ApplyValues(iplug::IPluginBase& plugin,
                                 const std::vector<std::pair<int, double>>& values, bool restrictToTable,
                                 const PresetParamRow* table) {
    // One set per parameter, with its last value, so that its previous value is the one it held.
    std::vector<std::optional<double>> last(static_cast<size_t>(plugin.NParams()));
    // Indexes outside the parameters are dropped. The values are then set in index order, once
    // each: (2,0.1), (0,0.5), (2,0.3) sets parameter 0 to 0.5 and then parameter 2 to 0.3.
    for (const auto& [index, value] : values) {
        if (index < 0 || index >= plugin.NParams()) continue;
        if (restrictToTable && !PresetTableHasIndex(table, index)) continue;
        last[static_cast<size_t>(index)] = value;
    }
    for (int i = 0; i < plugin.NParams(); ++i)
        if (const auto& value = last[static_cast<size_t>(i)]) plugin.GetParam(i)->Set(*value);
}

bool IXMLParameters::SerializeParams2XMLString(const iplug::IPluginBase& plugin, iplug::IByteChunk& chunk) {
    TiXmlDocument doc;
    // The document takes slot 0's preset name and the live values.
    BuildParamDocument(doc, plugin, DefaultHeader(plugin), plugin.GetPresetName(0), nullptr,
                       CurrentValues(plugin));
    return AppendDocument(doc, chunk);
}

bool IXMLParameters::SerializePresetParams2XMLString(const iplug::IPluginBase& plugin,
                                                     std::span<const double> values, iplug::IByteChunk& chunk,
                                                     std::string_view presetName) {
    TiXmlDocument doc;
    BuildParamDocument(doc, plugin, DefaultHeader(plugin), presetName, nullptr, values);
    return AppendDocument(doc, chunk);
}

int IXMLParameters::ReadXMLString(const iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk,
                                  int startPos, ParamDocumentContent& content) {
    // Default rules: chunk root rule, no extra names, no Data, and lenient values with no range
    // check.
    return ReadXMLString(plugin, chunk, startPos, ParamDocumentRules{}, content, nullptr);
}

int IXMLParameters::CheckXMLString(const iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk,
                                   int startPos, std::string& problem) {
    // The range check is on for a state that comes from outside; content is read and then
    // discarded.
    ParamDocumentRules rules;
    rules.valuesAreNumbers = true;
    rules.valuesInRange = true;
    ParamDocumentContent content;
    return ReadXMLString(plugin, chunk, startPos, rules, content, &problem);
}

int IXMLParameters::ReadXMLString(const iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk,
                                  int startPos, const ParamDocumentRules& rules,
                                  ParamDocumentContent& content, std::string* problem) {
    auto fail = [problem](std::string what) {
        if (problem) *problem = std::move(what);
        return 0;
    };
    uint32_t length = 0;
    // The 4-byte length must fit at startPos.
    if (!ReadU32(chunk, startPos, length)) return fail("it ends before its XML text");
    // The count of bytes after the length field; it is widened to compare with the 32-bit length.
    // For a 100-byte chunk with startPos 10, 86 bytes are available, so a length of 90 fails.
    const auto available = static_cast<uint64_t>(chunk.Size() - (startPos + 4));
    if (length > available) return fail("its XML text is cut short");
    std::string text(reinterpret_cast<const char*>(chunk.GetData()) + startPos + 4, length);
    if (text.empty()) return fail("its XML text is empty");

    // TinyXML steps over a UTF-8 sequence whole, also one that a damaged text cuts short at its end,
    // and then reads on past the terminator: as many more zero bytes as a sequence can be long.
    text.append(4, '\0');
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    if (doc.Error()) {
        std::string what = std::string("its XML does not parse: ") + doc.ErrorDesc();
        // A row is added only when TinyXML reports a position.
        if (doc.ErrorRow() > 0)
            what += " (line " + std::to_string(doc.ErrorRow()) + ", column " +
                    std::to_string(doc.ErrorCol()) + ")";
        return fail(what);
    }
    // ReadParamDocument writes problem itself.
    if (!ReadParamDocument(doc, plugin, rules, content, problem)) return 0;
    // startPos 10 with length 200 returns 214. An empty text is refused above, so success is never
    // 0.
    return startPos + 4 + static_cast<int>(length);
}

int IXMLParameters::UnSerializeXMLString2Params(iplug::IPluginBase& plugin, const iplug::IByteChunk& chunk,
                                                int startPos, bool restrictToTable,
                                                const PresetParamRow* table) {
    ParamDocumentContent content;
    // The whole document is read and checked before the plug-in is touched, so a failure here
    // changes nothing.
    const int end = ReadXMLString(plugin, chunk, startPos, content);
    if (end == 0) return 0;
    // Slot 0 is named only when a preset exists to hold it.
    if (plugin.NPresets() > 0)
        plugin.SetPresetName(0, CutAtCharacterBoundary(content.presetName, kMaxPresetNameLength));
    ApplyValues(plugin, content.values, restrictToTable, table);
    // Runs after all the values are set, so each change handler sees the complete new state.
    plugin.OnParamReset(iplug::kPresetRecall);
    return end;
}
