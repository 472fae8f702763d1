#pragma once

// The names a shared library exports, as the dynamic linker sees them: the defined symbols of
// its dynamic symbol table, read with nm.

#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace velqar_test {

/// The defined dynamic symbols of the library at `path`, or nothing when nm could not be run.
inline std::optional<std::set<std::string>> ExportedSymbols(const std::string& path) {
    FILE* pipe = popen(("nm -D --defined-only '" + path + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::set<std::string> symbols;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        std::istringstream s(line);
        std::string address, type, name;
        if (s >> address >> type >> name) symbols.insert(name);
    }
    if (pclose(pipe) != 0 && symbols.empty()) return std::nullopt;
    return symbols;
}

} // namespace velqar_test
