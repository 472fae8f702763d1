/*
 * Turns parameter names into LV2 port symbols. PortSymbol lowercases a name and joins its letter
 * and digit runs with '_'. ParameterSymbols applies it to every parameter after reserving the
 * fixed and meter port symbols, and throws when a symbol is empty or taken.
 */
#include "formats/lv2/VelqarLv2Info.h"

#include <stdexcept>
#include <unordered_map>

namespace velqar::lv2 {

std::string PortSymbol(std::string_view name) {
    std::string symbol;
    bool gap = false;
    for (const char c : name) {
        // Only ASCII capitals are lowered; any other byte, non-ASCII ones included, counts as a
        // gap.
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
            // A gap adds '_' only between two runs, so " Gain -- Low " becomes "gain_low".
            if (gap && !symbol.empty()) symbol += '_';
            gap = false;
            symbol += lower;
        } else {
            gap = true;
        }
    }
    // "2x Mode" becomes "_2x_mode".
    if (!symbol.empty() && symbol.front() >= '0' && symbol.front() <= '9') symbol.insert(symbol.begin(), '_');
    return symbol;
}

std::vector<std::string> ParameterSymbols(const std::vector<std::string>& names) {
    std::vector<std::string> symbols;
    std::unordered_map<std::string, std::size_t> seen;
    // Reserved symbols carry names.size(), an index no parameter has; a parameter named "Latency"
    // therefore throws.
    for (const MeterPort& meter : kMeterPorts) seen.emplace(std::string(meter.symbol), names.size());
    for (const FixedPort& fixed : kFixedPorts) seen.emplace(std::string(fixed.symbol), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string symbol = PortSymbol(names[i]);
        if (symbol.empty()) throw std::runtime_error("parameter " + std::to_string(i) + " has no port symbol");
        // The first parameter keeps a symbol; a later one mapping to it, such as "gain-1" after
        // "Gain 1", throws.
        const auto [at, fresh] = seen.emplace(symbol, i);
        if (!fresh)
            throw std::runtime_error("parameter " + std::to_string(i) + " (\"" + names[i] + "\") has the port symbol " +
                                     symbol + " of another port");
        symbols.push_back(std::move(symbol));
    }
    return symbols;
}

} // namespace velqar::lv2
