#pragma once
// Velqar's identity in the LV2 format: its URIs, the meter outputs after the fixed ports, and the
// rule that turns a parameter's name into its port symbol. The plug-in, the Turtle generator and the
// tests read them from here, so that the bundle's description and the binary agree.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace velqar::lv2 {

inline constexpr std::string_view kPluginUri = "https://kelmora.com/plugins/velqar";
inline constexpr std::string_view kUiUri = "https://kelmora.com/plugins/velqar#ui";
/// The binary of the bundle (plug-in and UI in one).
inline constexpr std::string_view kBinaryName = "Velqar.so";
/// The plug-in's licence terms (doap:license) and the description hosts show with it (rdfs:comment).
inline constexpr std::string_view kLicenseUri = "https://kelmora.com/plugins/velqar/license";
inline constexpr std::string_view kDescription =
    "An eight-band dynamic equaliser: every band is a static or dynamic filter (shelves, peak, low and "
    "high cuts) on all channels, left, right, mid or side, driven by the band's own signal or an "
    "external side chain, with 2x/4x oversampling and a loudness-matching output stage.";

/// One of the ports between the parameters and the meters.
struct FixedPort {
    std::string_view symbol;
    std::string_view name;
};

/// Where each fixed port is among them (its index is the number of parameters plus this, as
/// iplug::Lv2PortLayout counts them).
enum FixedPortOffset {
    kInputLeft,
    kInputRight,
    kSideChainLeft,
    kSideChainRight,
    kOutputLeft,
    kOutputRight,
    kEnable,
    kLatency,
};

/// The fixed ports in port order: the main input, the side chain, the output, the host's bypass
/// (lv2:enabled) and the latency output.
inline constexpr std::array<FixedPort, 8> kFixedPorts{{
    {"in_l", "Input L"},
    {"in_r", "Input R"},
    {"sc_l", "Side-Chain L"},
    {"sc_r", "Side-Chain R"},
    {"out_l", "Output L"},
    {"out_r", "Output R"},
    {"enable", "Enable"},
    {"latency", "Latency"},
}};

/// One control output after the latency port: a reading in dB.
struct MeterPort {
    std::string_view symbol;
    std::string_view name;
    float minimum;
    float maximum;
};

/// The meter outputs in port order: both main meters, then each band's gain reduction.
inline constexpr std::array<MeterPort, 10> kMeterPorts{{
    {"main_meter_1", "Main Meter 1", -60.0f, 12.0f},
    {"main_meter_2", "Main Meter 2", -60.0f, 12.0f},
    {"gain_reduction_1", "Gain Reduction 1", -60.0f, 0.0f},
    {"gain_reduction_2", "Gain Reduction 2", -60.0f, 0.0f},
    {"gain_reduction_3", "Gain Reduction 3", -60.0f, 0.0f},
    {"gain_reduction_4", "Gain Reduction 4", -60.0f, 0.0f},
    {"gain_reduction_5", "Gain Reduction 5", -60.0f, 0.0f},
    {"gain_reduction_6", "Gain Reduction 6", -60.0f, 0.0f},
    {"gain_reduction_7", "Gain Reduction 7", -60.0f, 0.0f},
    {"gain_reduction_8", "Gain Reduction 8", -60.0f, 0.0f},
}};
inline constexpr int kNumMeterPorts = static_cast<int>(kMeterPorts.size());

/// A port symbol from a parameter's name: lower case, every run of characters other than a-z and
/// 0-9 one '_', none at either end, and a '_' in front of a leading digit ("Threshold 1" ->
/// "threshold_1").
std::string PortSymbol(std::string_view name);

/// The symbols of the parameter ports from their names; throws std::runtime_error naming the
/// parameters when two would share a symbol or one would be empty.
std::vector<std::string> ParameterSymbols(const std::vector<std::string>& names);

} // namespace velqar::lv2
