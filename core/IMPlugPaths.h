#pragma once

#include <string>
#include <string_view>

namespace iplug {
class IPluginBase;
}

/// The plug-in's own folders and its settings file "plugin.ini".
///
/// DataFolder: the user's data folder followed by "/Velqar" (presets, "plugin.ini", the manual).
/// FormatFolder: DataFolder followed by "/AAX", "/VST3" or "/VST2" (that format's default preset).
class IMPlugPaths {
public:
    static constexpr std::string_view kProductFolderName = "Velqar";
    static constexpr std::string_view kIniFileName = "plugin.ini";

    /// Builds both folder texts for the owning plug-in's format and creates the folders (with any
    /// missing parents). Folders that cannot be created are not reported; later file operations
    /// in them fail on their own.
    void BuildPaths();
    /// Creates the folder, and its missing parents, when it does not exist.
    static void CreateFolder(const std::string& path);
    /// The value of key in "plugin.ini" (lines of the form key=integer; the last one wins), or
    /// defaultValue. The section is not used: the file has no sections.
    int ReadIniInt(std::string_view section, std::string_view key, int defaultValue) const;

    const std::string& DataFolder() const { return mDataFolder; }
    const std::string& FormatFolder() const { return mFormatFolder; }

protected:
    iplug::IPluginBase* mPathsOwner = nullptr;

private:
    std::string mDataFolder;
    std::string mFormatFolder;
};

/// One line of "plugin.ini": when it starts with key and "=" followed by an integer (blanks allowed
/// before it, text after it ignored), stores the integer, clamped to the int range, and returns true.
bool ParseIniLine(std::string_view line, std::string_view key, int& value);
