/*
 * Turns a channel configuration text into IOConfig values. Each entry is split at its single dash,
 * and each half goes through ParseBuses. The Max helpers then read the parsed list.
 */
#include "platform/plug/ChannelIOSpec.h"

#include <algorithm>
#include <numeric>

namespace iplug {

namespace {

constexpr int kMaxChannelsPerBus = 64;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "2.1" -> {2, 1}; empty or malformed -> nothing.
std::optional<std::vector<int>> ParseBuses(std::string_view text) {
    std::vector<int> buses;
    size_t pos = 0;
    while (true) {
        size_t end = text.find('.', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view field = text.substr(pos, end - pos);
        // At most two digits are allowed, so the conversion cannot overflow. "100" and an empty
        // field from ".." are rejected here; "0" passes this check but fails the range check.
        if (field.empty() || field.size() > 2 || !std::all_of(field.begin(), field.end(), IsDigit))
            return std::nullopt;
        int channels = 0;
        for (char c : field) channels = channels * 10 + (c - '0');
        // "64" passes; "65" and "0" make the whole text fail.
        if (channels < 1 || channels > kMaxChannelsPerBus) return std::nullopt;
        buses.push_back(channels);
        // A trailing dot, as in "2.", leaves an empty last field, which is rejected on the next
        // pass.
        if (end == text.size()) break;
        pos = end + 1;
    }
    return buses;
}

} // namespace

int IOConfig::NChansOnBus(ERoute direction, int bus) const {
    const auto& buses = Buses(direction);
    // A negative or too-large bus index gives 0 rather than reading out of range.
    return bus >= 0 && bus < static_cast<int>(buses.size()) ? buses[static_cast<size_t>(bus)] : 0;
}

int IOConfig::NChannels(ERoute direction) const {
    const auto& buses = Buses(direction);
    return std::accumulate(buses.begin(), buses.end(), 0);
}

std::optional<std::vector<IOConfig>> ParseChannelIOSpec(std::string_view text) {
    std::vector<IOConfig> configs;
    size_t pos = 0;
    while (pos < text.size()) {
        // Only spaces separate entries: runs of spaces and leading or trailing spaces are skipped,
        // but a tab stays inside an entry and fails to parse.
        if (text[pos] == ' ') {
            ++pos;
            continue;
        }
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view entry = text.substr(pos, end - pos);
        const size_t dash = entry.find('-');
        // There must be exactly one dash: "1-2-3" fails. "-2" leaves an empty input half, which
        // ParseBuses rejects, so each configuration has at least one bus in each direction.
        if (dash == std::string_view::npos || entry.find('-', dash + 1) != std::string_view::npos)
            return std::nullopt;
        auto inputs = ParseBuses(entry.substr(0, dash));
        auto outputs = ParseBuses(entry.substr(dash + 1));
        if (!inputs || !outputs) return std::nullopt;
        configs.push_back(IOConfig{std::move(*inputs), std::move(*outputs)});
        pos = end;
    }
    // An empty text, or one made only of spaces, is malformed.
    if (configs.empty()) return std::nullopt;
    return configs;
}

int MaxNChannels(const std::vector<IOConfig>& configs, ERoute direction) {
    int n = 0;
    // Gives 0 for an empty list.
    for (const auto& c : configs) n = std::max(n, c.NChannels(direction));
    return n;
}

int MaxNBuses(const std::vector<IOConfig>& configs, ERoute direction) {
    int n = 0;
    for (const auto& c : configs) n = std::max(n, c.NBuses(direction));
    return n;
}

} // namespace iplug
