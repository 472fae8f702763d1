/*
 * Maps a host's product name to a HostCode and a HostCode to a display name. IdentifyHost cleans
 * the name and searches it for each table text in order, while HostDisplayName indexes a second
 * table by the code itself. The two tables are linked only through the EHost values.
 */
#include "core/HostIdentification.h"

#include <array>
#include <cctype>
#include <utility>

namespace {

// Evaluated in this order; where texts overlap, the earlier one wins.
constexpr std::array<std::pair<std::string_view, int>, 66> kIdentification = {{
    {"vst live", kHostVSTLive},
    {"reaper", kHostReaper},
    {"protools", kHostProTools},
    {"cubase", kHostCubase},
    {"nuendo", kHostNuendo},
    {"cakewalk", kHostCakewalk},
    {"vegas", kHostVegas},
    {"fruity", kHostFL},
    {"samplitude", kHostSamplitude},
    {"live", kHostAbletonLive},
    {"tracktion", kHostTracktion},
    {"ntracks", kHostNTracks},
    {"melodyne", kHostMelodyne},
    {"vstmanlib", kHostVSTScanner},
    {"aulab", kHostAULab},
    {"forte", kHostForte},
    {"chainer", kHostChainer},
    {"audition", kHostAudition},
    {"orion", kHostOrion},
    {"bias", kHostBias},
    {"sawstudio", kHostSAWStudio},
    {"logic", kHostLogic},
    {"garageband", kHostGarageBand},
    {"digital", kHostDigitalPerformer},
    {"audiomulch", kHostAudioMulch},
    {"presonus", kHostStudioOne},
    {"vst3plugintesthost", kHostVST3TestHost},
    {"ardour", kHostArdour},
    {"renoise", kHostRenoise},
    {"openmpt", kHostOpenMPT},
    {"wavelab elements", kHostWaveLabElements},
    {"wavelab", kHostWaveLab},
    {"twistedwave", kHostTwistedWave},
    {"bitwig studio", kHostBitwig},
    {"reason", kHostReason},
    {"gwvst", kHostGoldWave},
    {"waveform", kHostWaveform},
    {"audacity", kHostAudacity},
    {"acoustica", kHostAcoustica},
    {"plugindoctor", kHostPluginDoctor},
    {"izotope rx", kHostiZotopeRX},
    {"savihost", kHostSAVIHost},
    {"blue cat's vst host", kHostBlueCat},
    {"sadie", kHostSadie},
    {"spectralayers", kHostSpectraLayers},
    {"vsthost", kHostVSTHost},
    {"vst plugin analyser", kHostVSTPluginAnalyser},
    {"wavosaur", kHostWavosaur},
    {"mixbus32c", kHostMixbus32C},
    {"kv_elementfx", kHostElement},
    {"element", kHostElement},
    {"juce vst host", kHostJuceVSTHost},
    {"komplete kontrol", kHostKompleteKontrol},
    {"vst3shell", kHostVST3Shell},
    {kLunaMacIdentifier, kHostLunaMac},
    {"audiogridderserver", kHostAudioGridderServer},
    {"equalizer apo", kHostEqualizerAPO},
    {"architect", kHostArchitect},
    {"izotope vst3 host", kHostiZotopeVST3Host},
    {"cantabile 3", kHostCantabile3},
    {"plugin buddy", kHostPluginBuddy},
    {"finalcut", kHostFinalCut},
    {"dream ii", kHostDaVinciResolve},
    {"ua vst3 host", kHostLunaWin},
    {"standalone", kHostStandalone},
    {"www", kHostWWW},
}};

// Indexed by HostCode, so each entry's position must equal its EHost value; for example, entry 24
// is "Standalone" for kHostStandalone = 24.
constexpr std::array<std::string_view, 66> kDisplayNames = {
    "Unknown",
    "Reaper",
    "Protools",
    "Cubase",
    "Nuendo",
    "Cakewalk",
    "Vegas",
    "FL Studio",
    "Samplitude",
    "Ableton Live",
    "Tracktion",
    "n-Track Studio",
    "Melodyne",
    "Vst-Scanner",
    "Aulab",
    "Forte",
    "Chainer",
    "Audition",
    "Orion",
    "Bias",
    "Sawstudio",
    "Logic Pro",
    "Garageband",
    "Digital Performer",
    "Standalone",
    "Audiomulch",
    "Studio One",
    "Vst3 Test Host",
    "Ardour",
    "Renoise",
    "OpenMPT",
    "Wavelab",
    "Wavelab Elements",
    "TwistedWave",
    "Bitwig Studio",
    "WWW",
    "Reason",
    "GoldWave",
    "Waveform",
    "Audacity",
    "Acoustica",
    "Plugindoctor",
    "Izotope RX",
    "Savihost",
    "Blue Cat's Vst Host",
    "Sadie",
    "SpectraLayers",
    "VSTHost",
    "VST Plugin Analyser",
    "Wavosaur",
    "Mixbus32C",
    "Kushview Element",
    "Juce VST Host",
    "NI Komplete Kontrol",
    "VST3Shell",
    "UAD Luna Mac",
    "AudioGridderServer",
    "VST Live",
    "Equalizer APO",
    "Architect",
    "Izotope VST3 Host",
    "Cantabile 3",
    "Plugin Buddy",
    "FinalCut",
    "DaVinci Resolve",
    "UAD Luna Win",
};

// Caps the compared text, so a match that begins past character 255 is not found.
constexpr size_t kMaxComparedLength = 255;

} // namespace

int IdentifyHost(std::string_view hostName) {
    // The name is a zero-terminated text: nothing after a terminator counts.
    hostName = hostName.substr(0, hostName.find('\0'));
    // Copies the name, because it is lower-cased in place and a string_view cannot be modified.
    std::string lower(hostName.substr(0, kMaxComparedLength));
    // The cast to unsigned char keeps bytes above 127 in the range that std::tolower accepts.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The first substring match returns at once, so order decides overlaps. "VST Live 2" contains
    // "live" but hits "vst live" first, giving 57, and "wavelab elements" precedes "wavelab" for
    // the same reason. "REAPER64" becomes "reaper64" and returns 1.
    for (const auto& [text, code] : kIdentification)
        if (lower.find(text) != std::string::npos) return code;
    // No table text occurs in the name, including an empty name.
    return kHostUnknown;
}

std::string_view HostDisplayName(int hostCode) {
    // Codes below 1, such as -1 and 0, and codes of 66 or more fall back to entry 0.
    if (hostCode < 1 || hostCode >= static_cast<int>(kDisplayNames.size())) return kDisplayNames[0];
    return kDisplayNames[static_cast<size_t>(hostCode)];
}

void HostDisplayName(int hostCode, std::string& text) {
    text.assign(HostDisplayName(hostCode));
}
