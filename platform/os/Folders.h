#pragma once

#include <string>

namespace iplug {

/// The user's folder for application data: $XDG_DATA_HOME when it is an absolute path, else
/// $HOME/.local/share, else the home folder of the user's account followed by /.local/share.
/// Empty when none of them is known. Never ends with a slash.
std::string UserDataFolder();

/// Creates the folder and every missing parent (permissions 0755 before the umask).
/// True when the folder exists afterwards.
bool CreateFolders(const std::string& path);

/// True when the path names an existing folder.
bool FolderExists(const std::string& path);

} // namespace iplug
