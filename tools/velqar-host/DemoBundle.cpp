#include "tools/velqar-host/DemoBundle.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace vhost {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBundleName = "Velqar.vst3";

bool IsFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

fs::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && *found->pw_dir != '\0')
        return found->pw_dir;
    return {};
}

} // namespace

std::vector<DemoBundlePlace> DemoBundlePlaces(const fs::path& buildRoot, const fs::path& home,
                                              const fs::path& systemRoot) {
    std::vector<DemoBundlePlace> places;
    if (!buildRoot.empty()) places.push_back({buildRoot / kBundleName, "the build's own"});
    if (!home.empty()) places.push_back({home / ".vst3" / kBundleName, "installed for this user"});
    for (const char* folder : {"usr/local/lib/vst3", "usr/lib/vst3"})
        places.push_back({systemRoot / folder / kBundleName, "installed for everyone"});
    return places;
}

std::optional<DemoBundlePlace> FindDemoBundle(const std::vector<DemoBundlePlace>& places) {
    for (const DemoBundlePlace& p : places) {
        // A host loads the bundle's binary for its architecture; a folder without one is passed over.
        if (IsFile(p.bundle / "Contents" / "x86_64-linux" / "Velqar.so")) return p;
    }
    return std::nullopt;
}

std::string DemoBundleNotFound(const std::vector<DemoBundlePlace>& places) {
    std::string text = "no Velqar.vst3 to run; looked for";
    const char* separator = " ";
    for (const DemoBundlePlace& p : places) {
        text.append(separator).append(p.bundle.string());
        separator = ", ";
    }
    return text + " (install the package, or copy the bundle to ~/.vst3)";
}

std::vector<DemoBundlePlace> DemoBundlePlacesForThisProcess(const std::string& buildRootFromExe) {
    fs::path buildRoot;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // The build tree is recognised by its CMake cache, not by the bundle: an installed program's
        // relative path leads to some folder of the system, which may hold anything.
        const fs::path root = (exe.parent_path() / buildRootFromExe).lexically_normal();
        if (IsFile(root / "CMakeCache.txt")) buildRoot = root;
    }
    return DemoBundlePlaces(buildRoot, HomeFolder());
}

} // namespace vhost
