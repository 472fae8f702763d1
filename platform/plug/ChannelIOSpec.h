#pragma once

#include "platform/plug/IPlugConstants.h"

#include <optional>
#include <string_view>
#include <vector>

namespace iplug {

/// One channel configuration: the channel count of every input bus and every output bus.
/// Input bus 0 is the main input, bus 1 the side chain.
struct IOConfig {
    std::vector<int> inputBuses;
    std::vector<int> outputBuses;

    const std::vector<int>& Buses(ERoute direction) const {
        return direction == kInput ? inputBuses : outputBuses;
    }
    int NBuses(ERoute direction) const { return static_cast<int>(Buses(direction).size()); }
    /// Channels of one bus, 0 when the bus does not exist.
    int NChansOnBus(ERoute direction, int bus) const;
    /// Channels over all buses of a direction.
    int NChannels(ERoute direction) const;

    bool operator==(const IOConfig&) const = default;
};

/// Parses a channel configuration text such as "1.1-1 1.2-1 2.2-2": configurations separated by
/// blanks, input buses before "-", output buses after it, buses separated by "."; each bus is its
/// channel count (1 to 64). Returns nothing for a malformed text.
std::optional<std::vector<IOConfig>> ParseChannelIOSpec(std::string_view text);

/// The largest channel count of a direction over all configurations.
int MaxNChannels(const std::vector<IOConfig>& configs, ERoute direction);
/// The largest number of buses of a direction over all configurations.
int MaxNBuses(const std::vector<IOConfig>& configs, ERoute direction);

} // namespace iplug
