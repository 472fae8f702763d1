#pragma once
// The audio buses a VST3 wrapper declares, built from the plug-in's channel
// configurations, and the rules for the host's arrangement requests.

#include "platform/plug/ChannelIOSpec.h"
#include "platform/vst3/Vst3Types.h"

#include <functional>
#include <string>
#include <vector>

namespace iplug::vst3 {

struct Vst3Bus {
    std::string name;
    SpeakerArrangement arrangement = speaker::kEmpty;
    int channels = 0;
    BusType type = kMain;
    uint32 flags = 0;
    bool active = false;
};

/// The name of a bus: direction, bus index (from 0), first and last channel
/// (counted from 1 across the buses of the direction).
using BusNamer = std::function<std::string(ERoute direction, int busIdx, int firstChan, int lastChan)>;

/// The arrangement the wrapper uses for a channel count: mono, stereo, or the
/// first n speakers for wider buses.
SpeakerArrangement ArrangementForChannels(int channels);

/// Plug-in types of the configuration.
enum PlugType : int { kPlugTypeEffect = 0, kPlugTypeInstrument = 1, kPlugTypeMidiEffect = 2 };

class Vst3BusSet {
public:
    /// Declares the buses: per direction the audio buses of the configuration
    /// with the most buses (the last among equals), bus 0 main and active by
    /// default, every other bus auxiliary without flags; a "Dummy Output" for
    /// a MIDI effect without audio outputs; the event buses "MIDI Input" and
    /// "MIDI Output" when the plug-in takes or sends MIDI.
    void CreateNamedBuses(const std::vector<IOConfig>& configs, const BusNamer& namer, int plugType = 0,
                          bool midiIn = false, bool midiOut = false);

    /// The first configuration whose buses match the host's arrangements by
    /// count and by channel count of every bus; -1 when none does.
    static int FindChannelIOConfig(const std::vector<IOConfig>& configs, const SpeakerArrangement* inputs,
                                   int32 numIns, const SpeakerArrangement* outputs, int32 numOuts);

    /// A host's arrangement request. Refused (false, nothing changed) when no
    /// configuration matches. Accepted: the buses are declared again from the
    /// host's arrangements unless keepBuses is set.
    bool SetBusArrangements(const std::vector<IOConfig>& configs, const BusNamer& namer,
                            const SpeakerArrangement* inputs, int32 numIns, const SpeakerArrangement* outputs,
                            int32 numOuts, bool keepBuses);

    const std::vector<Vst3Bus>& Buses(ERoute direction) const { return mBuses[direction]; }
    /// The event buses of a direction (none or one).
    const std::vector<Vst3Bus>& EventBuses(ERoute direction) const { return mEventBuses[direction]; }
    std::vector<Vst3Bus>& Buses(ERoute direction) { return mBuses[direction]; }
    const Vst3Bus* Bus(ERoute direction, int index) const;
    /// Channels of the buses of a direction, counted up to the first inactive
    /// auxiliary bus (the main bus always counts).
    int ActiveChannels(ERoute direction) const;

private:
    void AddBuses(ERoute direction, const std::vector<int>& channels, const SpeakerArrangement* arrangements,
                  const BusNamer& namer);

    std::vector<Vst3Bus> mBuses[2];
    std::vector<Vst3Bus> mEventBuses[2];
};

} // namespace iplug::vst3
