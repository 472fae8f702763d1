#pragma once
// Command-line pieces for the tests that run "velqar-host process" through two formats on the same
// samples and compare what comes out.

#include <string>
#include <vector>

namespace velqar_test {

// Both formats run the same plug-in code on the same samples. A value one format carries as a
// normalised double may reach a parameter a rounding away from the plain value another carries: the
// outputs agree to below one 32-bit step at full scale (about -140 dBFS); most settings give the same
// bits.
inline constexpr double kSameOutput = 1e-7;

inline std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// "--set" before each assignment.
inline std::vector<std::string> Sets(const std::vector<std::string>& assignments) {
    std::vector<std::string> args;
    for (const std::string& a : assignments) args.insert(args.end(), {"--set", a});
    return args;
}

/// Every band dynamic and working on the test signal.
inline std::vector<std::string> DynamicBands() {
    std::vector<std::string> sets;
    for (int b = 1; b <= 8; ++b) {
        const std::string n = std::to_string(b);
        sets.insert(sets.end(), {"Active " + n + "=Dynamic", "Threshold " + n + "=-40", "Ratio " + n + "=4",
                                 "Range " + n + "=-24"});
    }
    return sets;
}

inline std::vector<std::string> StaticBands() {
    return {"Active 1=Static", "Type 1=Peak EQ", "Freq 1=1000", "Gain 1=10",
            "Active 2=Static", "Freq 2=200",     "Gain 2=-6",   "Active 5=Static"};
}

} // namespace velqar_test
