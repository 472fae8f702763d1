#pragma once
// Decaying tails: a burst of noise followed by digital silence, through settings that cover the
// band types, static and dynamic bands, the side chain, the three oversampling factors, mix,
// delta, both bypasses and the loudness stage. The format tests run each case through their
// wrapper and count the output samples that are subnormal numbers.

#include "core/VelqarParams.h"
#include "platform/plug/FlushDenormals.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velqar_test {

struct TailCase {
    std::string what;
    std::vector<std::pair<int, double>> settings; ///< (parameter index, plain value), in order
    bool sideChain = false;                       ///< the side chain carries the burst too
    bool hostBypass = false;                      ///< the host bypasses the plug-in ...
    double bypassAtSeconds = 0.0;                 ///< ... from this time on
};

inline std::vector<TailCase> TailCases() {
    const char* kTypes[11] = {"LowShelf", "Peak EQ", "HighShelf", "LC 6",  "LC 12", "LC 24",
                              "LC 48",    "HC 6",    "HC 12",     "HC 24", "HC 48"};
    std::vector<TailCase> cases;
    // Every band type, static, at a low frequency (the slowest decay), each oversampling factor.
    for (int type = 0; type < 11; ++type) {
        const int band = type % kNumBands;
        cases.push_back({std::string("static ") + kTypes[type],
                         {{kos_mode, type % 3},
                          {BandParam(band, kFilter_Active), 1},
                          {BandParam(band, kFilter_Type), type},
                          {BandParam(band, kFilter_Freq), type < 7 ? 40.0 : 200.0},
                          {BandParam(band, kFilter_Q), 4.0},
                          {BandParam(band, kFilter_Gain), 9.0}}});
    }
    auto dynamicBand = [](int band, int type, double freq, double extSC) {
        return std::vector<std::pair<int, double>>{
            {BandParam(band, kFilter_Active), 2},        {BandParam(band, kFilter_Type), type},
            {BandParam(band, kFilter_Freq), freq},       {BandParam(band, kFilter_Gain), -6.0},
            {BandParam(band, kFilter_Threshold), -50.0}, {BandParam(band, kFilter_Ratio), 8.0},
            {BandParam(band, kFilter_Attack), 0.1},      {BandParam(band, kFilter_Release), 1.0},
            {BandParam(band, kFilter_MaxGR), -30.0},     {BandParam(band, kFilter_ExtSC), extSC}};
    };
    auto with = [](std::vector<std::pair<int, double>> a, const std::vector<std::pair<int, double>>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    for (int os = 0; os < 3; ++os) {
        const auto factor = std::pair<int, double>{kos_mode, os};
        const std::string at = std::string(", OS ") + (os == 0 ? "off" : os == 1 ? "2x" : "4x");
        cases.push_back({"dynamic peak and shelf" + at,
                         with(with({factor}, dynamicBand(2, 1, 120.0, 0)), dynamicBand(6, 2, 6000.0, 1))});
        cases.push_back({"dynamic, side chain" + at, with({factor}, dynamicBand(3, 1, 60.0, 2)), true});
        cases.push_back({"dynamic, side chain+" + at, with({factor}, dynamicBand(4, 0, 80.0, 3)), true});
        cases.push_back({"mix 37 %" + at, with({factor, {kMix, 37.0}}, dynamicBand(1, 1, 50.0, 0))});
        cases.push_back({"delta" + at, with({factor, {kMonitorDelta, 1}}, dynamicBand(0, 4, 45.0, 0))});
        cases.push_back(
            {"loudness matching" + at, with({factor, {kVarnelLiteMode, 1 + os % 2}, {kOutputGain, -20.0}},
                                            dynamicBand(5, 1, 70.0, 0))});
        cases.push_back(
            {"filter bypass" + at, with({factor, {kFilterBypass, 1}}, dynamicBand(2, 6, 40.0, 0))});
        cases.push_back({"host bypass during the tail" + at, with({factor}, dynamicBand(7, 1, 90.0, 0)),
                         false, true, 0.25});
    }
    cases.push_back({"every band on, delta and mix, 4x",
                     {{kos_mode, 2}, {kMix, 80.0}, {kMonitorDelta, 1}, {kOutputGain, 12.0}}});
    for (int band = 0; band < kNumBands; ++band)
        cases.back().settings =
            with(cases.back().settings, dynamicBand(band, band % 3, 40.0 * (band + 1), band % 4));
    cases.back().sideChain = true;
    return cases;
}

/// The case's signal: 0.2 s of noise, then 2 s of digital silence.
struct TailSignal {
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 512;
    static constexpr int kBurst = 9600;
    static constexpr int kLength = kBurst + 96000;

    std::vector<double> main[2], side[2];
    explicit TailSignal(bool sideChain) {
        std::uint32_t state = 12345u;
        auto noise = [&state] {
            state = state * 1664525u + 1013904223u;
            return (static_cast<double>(state >> 8) / 8388608.0 - 1.0) * 0.5;
        };
        for (int c = 0; c < 2; ++c) {
            main[c].assign(kLength, 0.0);
            side[c].assign(kLength, 0.0);
            for (int i = 0; i < kBurst; ++i) main[c][static_cast<std::size_t>(i)] = noise();
            if (sideChain)
                for (int i = 0; i < kBurst; ++i) side[c][static_cast<std::size_t>(i)] = 2.0 * noise();
        }
    }
};

/// Whether a sample is subnormal once a host keeps it as a 32-bit float (for a double: smaller
/// than the smallest normal float, and not zero).
inline bool SubnormalAsFloat(float x) {
    return std::fpclassify(x) == FP_SUBNORMAL;
}
inline bool SubnormalAsFloat(double x) {
    return x != 0.0 && std::fabs(x) < static_cast<double>(FLT_MIN);
}

/// The calling thread's floating-point mode, as the host sees it around its process calls (on x86
/// without the sticky exception flags, which any arithmetic raises).
inline auto HostFloatingPointMode() {
#if defined(__SSE__) || defined(__x86_64__)
    return iplug::FlushDenormalsScope::Read() & ~0x3Fu;
#else
    return iplug::FlushDenormalsScope::Read();
#endif
}

} // namespace velqar_test
