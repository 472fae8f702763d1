#pragma once

#include <string>
#include <string_view>

/// HostCode values: -1 before the host has announced itself, 0 for a host that is not recognised,
/// 1..65 for the recognised hosts.
enum EHost : int {
    kHostUninit = -1,
    kHostUnknown = 0,
    kHostReaper = 1,
    kHostProTools = 2,
    kHostCubase = 3,
    kHostNuendo = 4,
    kHostCakewalk = 5,
    kHostVegas = 6,
    kHostFL = 7,
    kHostSamplitude = 8,
    kHostAbletonLive = 9,
    kHostTracktion = 10,
    kHostNTracks = 11,
    kHostMelodyne = 12,
    kHostVSTScanner = 13,
    kHostAULab = 14,
    kHostForte = 15,
    kHostChainer = 16,
    kHostAudition = 17,
    kHostOrion = 18,
    kHostBias = 19,
    kHostSAWStudio = 20,
    kHostLogic = 21,
    kHostGarageBand = 22,
    kHostDigitalPerformer = 23,
    kHostStandalone = 24,
    kHostAudioMulch = 25,
    kHostStudioOne = 26,
    kHostVST3TestHost = 27,
    kHostArdour = 28,
    kHostRenoise = 29,
    kHostOpenMPT = 30,
    kHostWaveLab = 31,
    kHostWaveLabElements = 32,
    kHostTwistedWave = 33,
    kHostBitwig = 34,
    kHostWWW = 35,
    kHostReason = 36,
    kHostGoldWave = 37,
    kHostWaveform = 38,
    kHostAudacity = 39,
    kHostAcoustica = 40,
    kHostPluginDoctor = 41,
    kHostiZotopeRX = 42,
    kHostSAVIHost = 43,
    kHostBlueCat = 44,
    kHostSadie = 45,
    kHostSpectraLayers = 46,
    kHostVSTHost = 47,
    kHostVSTPluginAnalyser = 48,
    kHostWavosaur = 49,
    kHostMixbus32C = 50,
    kHostElement = 51,
    kHostJuceVSTHost = 52,
    kHostKompleteKontrol = 53,
    kHostVST3Shell = 54,
    kHostLunaMac = 55,
    kHostAudioGridderServer = 56,
    kHostVSTLive = 57,
    kHostEqualizerAPO = 58,
    kHostArchitect = 59,
    kHostiZotopeVST3Host = 60,
    kHostCantabile3 = 61,
    kHostPluginBuddy = 62,
    kHostFinalCut = 63,
    kHostDaVinciResolve = 64,
    kHostLunaWin = 65,
};

/// The application identifier under which LUNA announces itself on the Mac.
inline constexpr std::string_view kLunaMacIdentifier = "com.uaudio.luna";

/// The HostCode of a host's product name: the first text of the identification table that occurs
/// in the lower-cased name decides; 0 when none does. Only the first 255 characters count.
int IdentifyHost(std::string_view hostName);

/// The name the about box shows for a HostCode ("Unknown" for 0, -1 and any other code).
std::string_view HostDisplayName(int hostCode);
/// The same, written into a text.
void HostDisplayName(int hostCode, std::string& text);
