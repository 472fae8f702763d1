/*
 * Saves, loads and checks preset files that hold the parameter document, building on
 * IXMLParameters. Loading reads the file as raw bytes, checks it under file rules (first
 * PresetXMLTree element, optional extra plug-in names, numeric values without a range check) and
 * changes parameters only after everything passes. Saving builds the document of the current
 * values, with optional name and version overrides, and writes it through a temporary file renamed
 * over the target. The protected members are the shared state: the overrides, the parameter table
 * with its use flag and the accepted-names list with its flag.
 */
#include "core/IXMLPreset.h"

#include "core/PresetNameText.h"
#include "platform/plug/IPlugAPIBase.h"

#include <tinyxml.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Ended by nullptr, the form IsAcceptedName walks.
const char* const AcceptedPluginNames[] = {"Tormid", nullptr};

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

/// Parses a regular file as bytes, without decoding any character encoding.
bool ReadDocumentFile(const std::string& path, TiXmlDocument& doc) {
    // The deleter closes the file on every return path.
    FilePtr file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return false;
    struct stat st {};
    // fstat on the open handle checks the file actually opened; directories and devices are
    // refused before parsing.
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Both the load result and the document's error flag must be clean.
    return doc.LoadFile(file.get(), TIXML_ENCODING_LEGACY) && !doc.Error();
}

std::string FolderOf(const std::string& path) {
    // "a.zrs" gives ".", "/a.zrs" gives "/", and "/x/y/a.zrs" gives "/x/y".
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

/// Saves the document to a new file in the target's folder and renames it over the target.
bool SaveDocumentFile(const TiXmlDocument& doc, const std::string& path) {
    // The process id plus a shared atomic counter keep temporary names distinct across threads and
    // processes.
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(path);
    std::string temp;
    int fd = -1;
    // The temporary name holds no ".zrs", so a scan of the folder never lists it.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp =
            folder + "/.velqar-save-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL refuses an existing name. EEXIST retries with the next counter value, up to 100
        // times; any other error gives up.
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        // Without a FILE the descriptor is still ours to close.
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    bool ok = doc.SaveFile(file);
    ok = std::fflush(file) == 0 && !std::ferror(file) && ok;
    // fsync puts the data on disk before the rename makes it visible under the target's name.
    ok = ok && fsync(fileno(file)) == 0;
    // fclose runs even after an earlier failure, so the descriptor is always released.
    ok = std::fclose(file) == 0 && ok;
    // The rename stays in one folder, so the old file is replaced whole or kept.
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

void ReportAllParamsToHost(iplug::IPlugAPIBase& plugin) {
    for (int i = 0; i < plugin.NParams(); ++i) {
        plugin.BeginInformHostOfParamChange(i);
        // Each parameter is reported as a begin, inform and end sequence with its normalized
        // value, in index order.
        plugin.InformHostOfParamChange(i, plugin.GetParam(i)->GetNormalized());
        plugin.EndInformHostOfParamChange(i);
    }
}

} // namespace

std::string IXMLPreset::DefaultPresetPath(const std::string& folder) {
    // The folder and "/default.zrs".
    return folder + "/" + std::string(kDefaultPresetName) + std::string(kPresetExtension);
}

ParamDocumentRules IXMLPreset::FileRules(bool withData) const {
    ParamDocumentRules rules;
    rules.rootIsFirstNamedChild = false;
    rules.acceptedNames = AcceptedNames();
    rules.readData = withData;
    // A value that is no finite number makes the file damaged; one outside its range is taken and
    // constrained when applied, as files of earlier versions may hold them.
    rules.valuesAreNumbers = true;
    return rules;
}

bool IXMLPreset::ReadPresetFile(const iplug::IPlugAPIBase& plugin, const std::string& path, bool withData,
                                ParamDocumentContent& content) const {
    TiXmlDocument doc;
    return ReadDocumentFile(path, doc) &&
           IXMLParameters::ReadParamDocument(doc, plugin, FileRules(withData), content);
}

bool IXMLPreset::IsAcceptedPluginName(const iplug::IPlugAPIBase& plugin, std::string_view name) const {
    return IXMLParameters::IsAcceptedName(plugin, name, AcceptedNames());
}

int IXMLPreset::FindParamIndexByName(const iplug::IPlugAPIBase& plugin, std::string_view name) {
    return IXMLParameters::FindParamIndexByName(plugin, name);
}

bool IXMLPreset::SavePresetXML(const iplug::IPlugAPIBase& plugin, const std::string& path,
                               std::string_view presetName, bool restrictToTable, bool withData,
                               const std::string* data) const {
    ParamDocumentHeader header = IXMLParameters::DefaultHeader(plugin);
    if (!mXMLPluginName.empty()) header.pluginName = mXMLPluginName;
    if (!mXMLVersionText.empty()) header.versionText = mXMLVersionText;
    const std::string noData;
    // withData without data writes an empty Data element; without withData no Data element is
    // written.
    const std::string* dataText = withData ? (data ? data : &noData) : nullptr;

    TiXmlDocument doc;
    IXMLParameters::BuildParamDocument(doc, plugin, header, presetName, dataText,
                                       IXMLParameters::CurrentValues(plugin),
                                       restrictToTable ? mXMLParamTable : nullptr);
    return SaveDocumentFile(doc, path);
}

bool IXMLPreset::SaveDefaultPresetXML(const iplug::IPlugAPIBase& plugin, const std::string& folder,
                                      bool restrictToTable, bool withData, const std::string* data) const {
    return SavePresetXML(plugin, DefaultPresetPath(folder), "Init", restrictToTable, withData, data);
}

bool IXMLPreset::_LoadPresetXML(iplug::IPlugAPIBase& plugin, const std::string& path, std::string* presetName,
                                bool storeAsCurrent, bool checkOnly, bool restrictToTable, bool withData,
                                std::string* data) {
    ParamDocumentContent content;
    if (!ReadPresetFile(plugin, path, withData, content)) return false;

    const std::string name = PresetNameFromFile(content.presetName);
    if (presetName) *presetName = name;
    // data is set only when the file held a Data element.
    if (withData && data && content.data) *data = *content.data;
    // checkOnly returns after the outputs are filled and before any parameter changes.
    if (checkOnly) return true;

    if (mXMLUseParamTable && mXMLParamTable) {
        // With the table in use, its parameters are first reset to defaults, so those missing from
        // the file don't keep old values. The table ends at index -1.
        for (const PresetParamRow* row = mXMLParamTable; row->index != -1; ++row)
            if (iplug::IParam* param = plugin.GetParam(row->index)) param->Set(param->GetDefault());
    }
    IXMLParameters::ApplyValues(plugin, content.values, restrictToTable, mXMLParamTable);

    const std::string slotName(CutAtCharacterBoundary(name, iplug::IPreset::kMaxNameLength));
    plugin.ModifyCurrentPreset(slotName);
    if (storeAsCurrent) return true;
    // Restoring the slot just stored re-applies it so the change handlers run; the host is then
    // told every value.
    plugin.RestorePreset(plugin.GetCurrentPresetIdx());
    plugin.ModifyCurrentPreset(slotName);
    ReportAllParamsToHost(plugin);
    return true;
}

bool IXMLPreset::LoadDefaultPresetXML(iplug::IPlugAPIBase& plugin, const std::string& folder,
                                      bool restrictToTable, bool withData, std::string* data) {
    // Stored as the current preset: no change handlers run and the host is not informed.
    return _LoadPresetXML(plugin, DefaultPresetPath(folder), nullptr, true, false, restrictToTable, withData,
                          data);
}

bool IXMLPreset::LoadPresetXML2ParamArray(const iplug::IPlugAPIBase& plugin, const std::string& path,
                                          std::span<double> values, std::string* presetName,
                                          bool restrictToTable) const {
    ParamDocumentContent content;
    if (!ReadPresetFile(plugin, path, false, content)) return false;

    if (mXMLUseParamTable && mXMLParamTable) {
        for (const PresetParamRow* row = mXMLParamTable; row->index != -1; ++row) {
            const iplug::IParam* param = plugin.GetParam(row->index);
            if (param && static_cast<size_t>(row->index) < values.size())
                values[static_cast<size_t>(row->index)] = param->GetDefault();
        }
    }
    for (const auto& [index, value] : content.values) {
        if (restrictToTable && !PresetTableHasIndex(mXMLParamTable, index)) continue;
        // Indexes past the end of values are skipped. Values are stored as read, and presetName
        // gets the raw attribute without the conversion _LoadPresetXML applies.
        if (static_cast<size_t>(index) < values.size()) values[static_cast<size_t>(index)] = value;
    }
    if (presetName) *presetName = content.presetName;
    return true;
}
