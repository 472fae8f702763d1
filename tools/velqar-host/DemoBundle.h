#pragma once
// Where "velqar-host demo" finds the Velqar.vst3 bundle it runs: the build's own bundle while the
// program runs from its build tree, else the bundle installed for the user or for everyone, in the
// folders VST3 hosts on Linux search, the user's first.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vhost {

/// One folder searched for Velqar.vst3 and what it stands for ("the build's own", "installed for
/// this user", "installed for everyone").
struct DemoBundlePlace {
    std::filesystem::path bundle; ///< the Velqar.vst3 bundle looked for
    std::string kind;
};

/// The bundles looked for, in order. buildRoot is the build tree the program belongs to (empty
/// when it was installed or copied elsewhere), home the user's home folder (empty: none), and
/// systemRoot the root the folders for everyone are taken from ("/" but in tests).
std::vector<DemoBundlePlace> DemoBundlePlaces(const std::filesystem::path& buildRoot,
                                              const std::filesystem::path& home,
                                              const std::filesystem::path& systemRoot = "/");

/// The first place holding a bundle with its Linux binary; nothing when none does.
std::optional<DemoBundlePlace> FindDemoBundle(const std::vector<DemoBundlePlace>& places);

/// The text of a failed search: every folder looked in, in order.
std::string DemoBundleNotFound(const std::vector<DemoBundlePlace>& places);

/// The places for this process: its build tree when the executable sits in one (found beside it
/// through buildRootFromExe, the build tree's path relative to the executable's folder), $HOME
/// (else the user's entry in the password database) and the system's folders.
std::vector<DemoBundlePlace> DemoBundlePlacesForThisProcess(const std::string& buildRootFromExe);

} // namespace vhost
