/*
 * Builds the user-default preset as Turtle text and writes it into its own bundle under the user's
 * LV2 folder. UserDefaultPresetTurtle turns port symbols and values into the preset's text.
 * WriteUserDefaultPreset creates the bundle folder and writes default.ttl first, then a
 * manifest.ttl that points at it through rdfs:seeAlso. Each file goes through WriteFile, which
 * skips files whose content already matches and otherwise writes a ".part" file and renames it
 * into place.
 */
#include "formats/lv2/VelqarLv2UserPreset.h"

#include "formats/lv2/VelqarLv2Info.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace velqar::lv2 {

namespace {

constexpr const char* kPrefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";
constexpr const char* kPresetFile = "default.ttl";

/// A port value as the shortest decimal literal that reads back as the same float ("2.0", never "2").
std::string PortValue(float value) {
    char buffer[64];
    // Without a format, to_chars gives the shortest text that reads back as the same float. For
    // example, 2.0f gives "2" and 0.5f gives "0.5".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Negative zero prints as "-0". It is turned into "0", which then becomes "0.0".
    if (text == "-0") text = "0";
    // A Turtle literal with no point or exponent reads as an integer, so "2" becomes "2.0". Text
    // with an exponent such as "1e-07" is left as it is.
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

// Declares default.ttl as a preset of kPluginUri with the user-default label. The seeAlso link
// tells the host to read default.ttl for the port values.
std::string ManifestTurtle() {
    std::ostringstream out;
    out << kPrefixes << "<" << kPresetFile << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << kPluginUri
        << "> ;\n    rdfs:label \"" << kUserDefaultLabel << "\" ;\n    rdfs:seeAlso <" << kPresetFile << "> .\n";
    return out.str();
}

std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // Returns the whole file byte for byte, or an empty string when the file cannot be opened.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
    // An identical file is left untouched and counts as written.
    if (std::filesystem::exists(path) && FileText(path) == text) return true;
    const std::filesystem::path partial = path.string() + ".part";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << text;
        // If the flush fails, the function returns before the rename, so the target keeps its old
        // content.
        if (!file.flush()) return false;
    }
    std::error_code ec;
    // The rename replaces an existing target, so a reader sees either the old file or the complete
    // new one.
    std::filesystem::rename(partial, path, ec);
    return !ec;
}

} // namespace

std::filesystem::path UserLv2Folder() {
    const char* home = std::getenv("HOME");
    // Returns an empty path when HOME is unset or empty, and WriteUserDefaultPreset then returns
    // false.
    return home != nullptr && *home != '\0' ? std::filesystem::path(home) / ".lv2" : std::filesystem::path();
}

std::string UserDefaultPresetTurtle(const std::vector<std::string>& symbols, const std::vector<float>& values) {
    std::ostringstream out;
    out << kPrefixes << "<>\n    a pset:Preset ;\n    lv2:appliesTo <" << kPluginUri << "> ;\n    rdfs:label \""
        << kUserDefaultLabel << "\" ;\n    lv2:port";
    // Symbols and values are paired only up to the shorter vector. For example, {"gain","mix"}
    // with {2, 0.5} gives two entries, separated by ",\n", with values 2.0 and 0.5.
    for (std::size_t i = 0; i < symbols.size() && i < values.size(); ++i)
        out << (i == 0 ? "\n" : ",\n") << "        [ lv2:symbol \"" << symbols[i] << "\" ; pset:value "
            << PortValue(values[i]) << " ]";
    out << " .\n";
    return out.str();
}

bool WriteUserDefaultPreset(const std::filesystem::path& lv2Folder, const std::string& presetTurtle) {
    if (lv2Folder.empty()) return false;
    const std::filesystem::path bundle = lv2Folder / kUserDefaultBundle;
    std::error_code ec;
    // A bundle folder that already exists is not an error.
    std::filesystem::create_directories(bundle, ec);
    if (ec) return false;
    // The preset first: the manifest names it.
    return WriteFile(bundle / kPresetFile, presetTurtle) && WriteFile(bundle / "manifest.ttl", ManifestTurtle());
}

} // namespace velqar::lv2
