/*
 * Builds the plug-in's data and format folder paths, creates those folders, and reads integer
 * settings from the ini file in the data folder. ReadIniInt derives the file path from the data
 * folder, so it depends on BuildPaths having run first.
 */
#include "core/IMPlugPaths.h"

#include "platform/os/Folders.h"
#include "platform/plug/IPluginBase.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

void IMPlugPaths::BuildPaths() {
    mDataFolder.clear();
    mFormatFolder.clear();
    const std::string base = iplug::UserDataFolder();
    mDataFolder = base + "/" + std::string(kProductFolderName);
    // With no owner, the format folder is the data folder followed by a bare slash.
    mFormatFolder = mDataFolder + "/" + std::string(mPathsOwner ? mPathsOwner->GetAPIName() : "");
    // Without a known user folder the texts stand, but nothing is created at the root.
    if (base.empty()) return;
    CreateFolder(mDataFolder);
    CreateFolder(mFormatFolder);
}

void IMPlugPaths::CreateFolder(const std::string& path) {
    if (!iplug::FolderExists(path)) iplug::CreateFolders(path);
}

bool ParseIniLine(std::string_view line, std::string_view key, int& value) {
    // The key must be non-empty and directly followed by '=': for key "scale", "scale=2" passes,
    // while "scale 2" and "scalex=2" fail.
    if (key.empty() || line.size() <= key.size() || line.substr(0, key.size()) != key ||
        line[key.size()] != '=')
        return false;
    const std::string number(line.substr(key.size() + 1));
    const char* begin = number.c_str();
    char* end = nullptr;
    errno = 0;
    // strtol skips leading blanks and stops at the first non-digit, so "12\n" gives 12; with no
    // digits at all, end stays at begin.
    const long parsed = std::strtol(begin, &end, 10);
    if (end == begin) return false;
    // long may be wider than int, so larger values are pinned to the int limits.
    if (parsed > INT_MAX)
        value = INT_MAX;
    else if (parsed < INT_MIN)
        value = INT_MIN;
    else
        value = static_cast<int>(parsed);
    return true;
}

int IMPlugPaths::ReadIniInt(std::string_view section, std::string_view key, int defaultValue) const {
    const std::string path = mDataFolder + "/" + std::string(kIniFileName);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return defaultValue;
    int value = defaultValue;
    // Lines are read in pieces of at most 2047 characters; each piece counts as a line.
    char line[2048];
    // Each matching line overwrites value, so the last one in the file wins.
    while (std::fgets(line, sizeof line, file.get())) {
        int parsed = 0;
        if (ParseIniLine(line, key, parsed)) value = parsed;
    }
    return value;
}
