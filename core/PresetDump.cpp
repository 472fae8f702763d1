/*
 * Builds the source text of a MakePresetFromNamedParams call in memory, then writes it to the file
 * in one fwrite. The text is the row count, then one line per counted row whose parameter exists,
 * whose name and format are set and whose kind is integer, enumerated or double; other rows add no
 * line. Velqar::DumpPresetSource writes this text into the fixed dump file name inside a folder.
 */
#include "core/PresetDump.h"

#include "core/NumberText.h"
#include "core/Velqar.h"
#include "platform/plug/IPluginBase.h"

#include <cstdio>
#include <memory>

namespace {

// These kind numbers are the ones stored in PresetParamRow.kind.
constexpr int kKindInt = 2;
constexpr int kKindEnum = 3;
constexpr int kKindDouble = 4;

} // namespace

bool WritePresetSource(const iplug::IPluginBase& plugin, const PresetParamRow* table,
                       const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return false;

    int count = 0;
    // Counts rows up to the end row with index -1. A null table counts zero.
    for (const PresetParamRow* row = table; row && row->index != -1; ++row) ++count;

    std::string text = "mmax_presets++;\n";
    text += "MakePresetFromNamedParams(\"xxx\",\n";
    // The count line takes a comma only when value lines follow it.
    text += FormatCLocale(count ? "\t\t\t\t\t\t\t%d,\n" : "\t\t\t\t\t\t\t%d\n", count);
    for (int i = 0; i < count; ++i) {
        const PresetParamRow& row = table[i];
        const iplug::IParam* param = plugin.GetParam(row.index);
        if (!param || !row.name || !row.format) continue;
        const double value = param->Value();
        std::string number;
        // Integer and enumerated values are truncated to int because their formats expect %d.
        if (row.kind == kKindInt || row.kind == kKindEnum)
            number = FormatCLocale(row.format, static_cast<int>(value));
        else if (row.kind == kKindDouble)
            number = FormatCLocale(row.format, value);
        else
            continue;
        text += FormatCLocale("\t\t\t\t\t\t\t%s,", row.name);
        text += "\t\t\t\t";
        text += number;
        // Each value line ends in a comma except the one for the row at index count - 1.
        text += i + 1 < count ? ",\n" : "\n";
    }
    text += FormatCLocale("\t\t\t\t\t\t\t%s\n", ");");

    const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    // release hands the file to fclose directly so that its result can be checked. A failed close
    // fails the call even when every byte was written.
    return std::fclose(file.release()) == 0 && written;
}

void Velqar::DumpPresetSource(const PresetParamRow* table, const std::string& folder) const {
    WritePresetSource(*this, table, folder + "/" + kPresetDumpFileName);
}
