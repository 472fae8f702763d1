/*
 * Finds the user's data folder from XDG_DATA_HOME, then HOME, then the account's password entry,
 * and checks for or creates folder trees with plain POSIX calls.
 */
#include "platform/os/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace iplug {

namespace {

// Keeps a lone root: "/a//" becomes "/a", while "/" stays "/".
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string AccountHomeFolder() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system sets no limit, so 16384 bytes are used then.
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return {};
}

} // namespace

std::string UserDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return WithoutTrailingSlashes(xdg);
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] != '\0')
        home = env;
    else
        home = AccountHomeFolder();
    if (home.empty()) return {};
    home = WithoutTrailingSlashes(home);
    // A home of "/" is cleared so that the result is "/.local/share" rather than "//.local/share".
    if (home == "/") home.clear();
    return home + "/.local/share";
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolders(const std::string& path) {
    if (path.empty()) return false;
    // Walk the components from the root, creating each missing one.
    size_t pos = path[0] == '/' ? 1 : 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        if (end > pos) {
            const std::string prefix = path.substr(0, end);
            // EEXIST is accepted for every prefix, even one that names a file; the FolderExists
            // check at the end rejects that case.
            if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
        pos = end + 1;
    }
    return FolderExists(path);
}

} // namespace iplug
