#pragma once

// One plug-in instance for a whole fuzzing run, with its data folder in a temporary folder.

#include "core/Velqar.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fuzz_state {

inline Velqar& Plugin() {
    static const std::unique_ptr<Velqar> plug = [] {
        std::string root = (std::filesystem::temp_directory_path() / "velqar-fuzz-XXXXXX").string();
        if (mkdtemp(root.data())) setenv("XDG_DATA_HOME", root.c_str(), 1);
        return CreateVelqarInstance(iplug::InstanceInfo{});
    }();
    if (!plug) std::abort();
    return *plug;
}

} // namespace fuzz_state
