/*
 * Builds the audio and event buses a VST3 wrapper declares from the plug-in's channel
 * configurations, and handles the host's arrangement requests against those same configurations.
 * CreateNamedBuses declares the initial set from the configuration with the most buses.
 * SetBusArrangements accepts a request only when FindChannelIOConfig finds a configuration whose
 * buses match it exactly, then rebuilds the buses from that configuration. Both paths go through
 * AddBuses, which resets each direction's bus activation so that only bus 0 is active.
 */
#include "platform/vst3/Vst3Buses.h"

namespace iplug::vst3 {

// Counts above two set the lowest n speaker bits: 3 channels gives (1<<3)-1 = 0b111. From 64
// channels on, every bit is set, because shifting a 64-bit value by 64 or more is undefined.
SpeakerArrangement ArrangementForChannels(int channels) {
    if (channels <= 0) return speaker::kEmpty;
    if (channels == 1) return speaker::kMono;
    if (channels == 2) return speaker::kStereo;
    return channels >= 64 ? ~SpeakerArrangement{0} : (SpeakerArrangement{1} << channels) - 1;
}

// When arrangements is given, it must hold at least channels.size() entries; SetBusArrangements
// guarantees this because the match has already checked that the counts are equal.
void Vst3BusSet::AddBuses(ERoute direction, const std::vector<int>& channels,
                          const SpeakerArrangement* arrangements, const BusNamer& namer) {
    std::vector<Vst3Bus>& list = mBuses[direction];
    list.clear();
    // Channel numbers handed to the namer run from 1 across all buses of a direction: buses {2,2}
    // are named for channels 1–2 and 3–4.
    int first = 1;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        Vst3Bus bus;
        bus.channels = channels[i];
        bus.arrangement = arrangements ? arrangements[i] : ArrangementForChannels(bus.channels);
        bus.name =
            namer ? namer(direction, static_cast<int>(i), first, first + bus.channels - 1) : std::string();
        bus.type = i == 0 ? kMain : kAux;
        bus.flags = i == 0 ? kDefaultActive : 0u;
        // Rebuilding always leaves only the main bus active, so any activation the host made
        // earlier is dropped.
        bus.active = i == 0;
        first += bus.channels;
        list.push_back(std::move(bus));
    }
}

void Vst3BusSet::CreateNamedBuses(const std::vector<IOConfig>& configs, const BusNamer& namer, int plugType,
                                  bool midiIn, bool midiOut) {
    for (ERoute dir : {iplug::kInput, iplug::kOutput}) {
        const IOConfig* widest = nullptr;
        for (const IOConfig& c : configs) {
            // The >= makes the last configuration among those with equally many buses win. With no
            // configurations, the direction gets no buses.
            if (widest == nullptr || c.NBuses(dir) >= widest->NBuses(dir)) widest = &c;
        }
        AddBuses(dir, widest ? widest->Buses(dir) : std::vector<int>{}, nullptr, namer);
    }
    if (plugType == kPlugTypeMidiEffect && mBuses[iplug::kOutput].empty()) {
        // The dummy output keeps the default fields: 0 channels, no flags, inactive.
        Vst3Bus dummy;
        dummy.name = "Dummy Output";
        dummy.type = kMain;
        mBuses[iplug::kOutput].push_back(dummy);
    }
    auto eventBus = [](const char* name) {
        Vst3Bus bus;
        bus.name = name;
        bus.channels = 16; // the MIDI channels
        bus.type = kMain;
        bus.flags = kDefaultActive;
        bus.active = true;
        return bus;
    };
    mEventBuses[iplug::kInput].clear();
    mEventBuses[iplug::kOutput].clear();
    if (midiIn) mEventBuses[iplug::kInput].push_back(eventBus("MIDI Input"));
    if (midiOut) mEventBuses[iplug::kOutput].push_back(eventBus("MIDI Output"));
}

int Vst3BusSet::FindChannelIOConfig(const std::vector<IOConfig>& configs, const SpeakerArrangement* inputs,
                                    int32 numIns, const SpeakerArrangement* outputs, int32 numOuts) {
    auto matches = [](const std::vector<int>& buses, const SpeakerArrangement* arr, int32 n) {
        // A request must name exactly as many buses as the configuration has.
        if (static_cast<int32>(buses.size()) != n) return false;
        // Only the arrangement the configuration names for the bus's channel count (mono, stereo):
        // other layouts of two channels (surround pairs, centre pairs, ...) are not ours.
        for (int32 i = 0; i < n; ++i) {
            if (arr[i] != ArrangementForChannels(buses[static_cast<std::size_t>(i)])) return false;
        }
        return true;
    };
    // Negative counts, or a positive count with no array, match nothing.
    if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr) || numIns < 0 || numOuts < 0)
        return -1;
    for (std::size_t i = 0; i < configs.size(); ++i) {
        if (matches(configs[i].inputBuses, inputs, numIns) &&
            matches(configs[i].outputBuses, outputs, numOuts))
            return static_cast<int>(i);
    }
    return -1;
}

bool Vst3BusSet::SetBusArrangements(const std::vector<IOConfig>& configs, const BusNamer& namer,
                                    const SpeakerArrangement* inputs, int32 numIns,
                                    const SpeakerArrangement* outputs, int32 numOuts, bool keepBuses) {
    const int config = FindChannelIOConfig(configs, inputs, numIns, outputs, numOuts);
    if (config < 0) return false;
    // With keepBuses, the request is accepted but the buses and their activation stay exactly as
    // they were.
    if (!keepBuses) {
        AddBuses(iplug::kInput, configs[static_cast<std::size_t>(config)].inputBuses, inputs, namer);
        AddBuses(iplug::kOutput, configs[static_cast<std::size_t>(config)].outputBuses, outputs, namer);
    }
    return true;
}

const Vst3Bus* Vst3BusSet::Bus(ERoute direction, int index) const {
    const auto& list = mBuses[direction];
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

int Vst3BusSet::ActiveChannels(ERoute direction) const {
    int n = 0;
    for (std::size_t i = 0; i < mBuses[direction].size(); ++i) {
        const Vst3Bus& bus = mBuses[direction][i];
        // The main bus counts even when inactive. Counting stops at the first inactive auxiliary
        // bus: with {2,2,2} and bus 1 inactive, the result is 2 even if bus 2 is active.
        if (i > 0 && !bus.active) break;
        n += bus.channels;
    }
    return n;
}

} // namespace iplug::vst3
