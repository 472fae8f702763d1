// velqar-host runs Velqar.clap as it runs the VST3 bundle: the same output and latency for the same
// settings, state files that open through VST3, LV2 and CLAP alike, damaged ones refused, and the
// same parameters and texts in "info".

#include "HostProcess.h"
#include "support/BuiltModules.h"
#include "support/DamagedStates.h"
#include "support/TempDataHome.h"
#include "tools/velqar-host/AudioFile.h"

#include "ProcessArguments.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velqar_test::HostResult;
using velqar_test::kClap;
using velqar_test::kHost;
using velqar_test::kLv2;
using velqar_test::kVst3;

// 24000 frames at 48 kHz makes every test file half a second long. Difference treats any other
// length as a mismatch.
constexpr int kRate = 48000;
constexpr int kFrames = 24000;
using velqar_test::DynamicBands;
using velqar_test::Joined;
using velqar_test::kSameOutput;
using velqar_test::Sets;
using velqar_test::StaticBands;

// Each test gets its own data home from TempDataHome, with a work folder inside it. All inputs,
// outputs and state files go in that folder.
class ClapHost : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = mHome.Root() / "work";
        fs::create_directories(mDir);
        ASSERT_TRUE(fs::is_regular_file(kClap)) << "Velqar.clap is not built";
        // Two tones, 440 Hz on the left and 770 Hz on the right, plus noise. The noise comes from
        // a linear congruential generator with a fixed seed, so the input is the same on every
        // run. It is loud (0.4) between 0.15 s and 0.3 s and quiet (0.02) elsewhere. The 16 bits
        // taken from the seed map onto [-1, 1).
        Write("in.wav", [seed = 77u](int c, int i) mutable {
            seed = seed * 1103515245u + 12345u;
            const double noise = static_cast<double>((seed >> 9) & 0xFFFF) / 32768.0 - 1.0;
            const double t = static_cast<double>(i) / kRate;
            return 0.3 * std::sin(2.0 * std::numbers::pi * (440.0 + 330.0 * c) * t) +
                   (t > 0.15 && t < 0.3 ? 0.4 : 0.02) * noise;
        });
        // The side chain is nearly silent (0.001) except for a 0.8 burst of 90 Hz on the left and
        // 100 Hz on the right, between 0.2 s and 0.35 s.
        Write("sc.wav", [](int c, int i) {
            const double t = static_cast<double>(i) / kRate;
            return (t > 0.2 && t < 0.35 ? 0.8 : 0.001) * std::sin(2.0 * std::numbers::pi * (90.0 + 10.0 * c) * t);
        });
    }

    std::string Path(const std::string& name) const { return (mDir / name).string(); }

    // Samples are computed with the channel in the inner loop, so a stateful generator advances
    // once per sample in interleaved order: left 0, right 0, left 1 and so on.
    template <class F> void Write(const std::string& name, F sample) {
        vhost::AudioData d;
        d.sampleRate = kRate;
        d.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        d.channels.assign(2, std::vector<double>(kFrames));
        for (int i = 0; i < kFrames; ++i)
            for (int c = 0; c < 2; ++c) d.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = sample(c, i);
        std::string error;
        ASSERT_TRUE(vhost::WriteAudioFile(Path(name), d, error)) << error;
    }

    // Uses EXPECT, so a failed read still returns whatever data was filled in. Difference then
    // turns a wrong shape into INFINITY.
    vhost::AudioData Read(const std::string& name) {
        vhost::AudioData d;
        std::string error;
        EXPECT_TRUE(vhost::ReadAudioFile(Path(name), d, error)) << error;
        return d;
    }

    HostResult Host(const std::vector<std::string>& args) { return velqar_test::RunHost(kHost, args, mDir); }

    // Reads the latency from the start of stdout; for example, "latency: 285" gives 285 because
    // stoi stops at the first non-digit. Returns -1 when the run fails or the line is missing, so
    // it never equals an expected latency.
    int Process(const std::string& plugin, const std::string& out, const std::vector<std::string>& args) {
        const HostResult r = Host(Joined({"process", plugin, Path("in.wav"), Path(out), "--report"}, args));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind("latency: ", 0), 0u) << r.out;
        return r.status == 0 && r.out.rfind("latency: ", 0) == 0 ? std::stoi(r.out.substr(9)) : -1;
    }

    // Returns the largest absolute sample difference across both channels. Returns INFINITY when
    // either file is not two channels of kFrames, which makes every "<=" check against it fail.
    double Difference(const std::string& a, const std::string& b) {
        const vhost::AudioData x = Read(a), y = Read(b);
        if (x.NChannels() != 2 || y.NChannels() != 2 || x.NFrames() != kFrames || y.NFrames() != kFrames)
            return INFINITY;
        double worst = 0.0;
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < x.channels[c].size(); ++i)
                worst = std::max(worst, std::fabs(x.channels[c][i] - y.channels[c][i]));
        return worst;
    }

    // How far an output is from the input: the settings must have done something.
    double PeakChange(const std::string& out) { return Difference("in.wav", out); }

    velqar_test::TempDataHome mHome;
    fs::path mDir;
};

// Each case runs VST3 and then CLAP into vst3.wav and clap.wav. The next case overwrites these
// files, so only the current case's outputs are compared.
TEST_F(ClapHost, OutputAndLatencyAreVst3sForTheSameSettings) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool changesOutput;
    };
    const std::vector<Case> cases = {
        {"defaults", {}, false},
        {"static bands", Sets(StaticBands()), true},
        {"dynamic bands", Sets(DynamicBands()), true},
        {"dynamic bands, OS 2x", Sets(Joined(DynamicBands(), {"OS Mode=2x"})), true},
        {"dynamic bands, OS 4x, blocks of 64", Joined(Sets(Joined(DynamicBands(), {"OS Mode=4x"})), {"--block", "64"}),
         true},
        {"static bands, OS 4x", Sets(Joined(StaticBands(), {"OS Mode=4x"})), true},
        {"side chain",
         Joined({"--sidechain", Path("sc.wav")},
                Sets({"Active 1=Dynamic", "ExtSC 1=Side-Chain", "Threshold 1=-30", "Ratio 1=8", "Range 1=-30",
                      "Freq 1=440"})),
         true},
        {"side chain, OS 2x",
         Joined({"--sidechain", Path("sc.wav")}, Sets({"Active 3=Dynamic", "ExtSC 3=Side-Chain+", "Threshold 3=-30",
                                                       "Range 3=-20", "OS Mode=2x"})),
         true},
        {"host bypass", Sets(Joined(StaticBands(), {"Bypass=on"})), false},
    };
    // The defaults and host bypass cases are only compared between formats. Every other case must
    // also move some sample by more than 0.01 from the input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int vst3Latency = Process(kVst3, "vst3.wav", c.args);
        EXPECT_EQ(Process(kClap, "clap.wav", c.args), vst3Latency);
        EXPECT_LE(Difference("vst3.wav", "clap.wav"), kSameOutput);
        if (c.changesOutput) {
            EXPECT_GT(PeakChange("clap.wav"), 0.01);
        }
    }
}

TEST_F(ClapHost, TheLatencyIs285At2xAnd294At4x) {
    // At 48 kHz, as every format reports it.
    const std::pair<const char*, int> cases[] = {{"Off", 0}, {"2x", 285}, {"4x", 294}};
    // The same OS Mode setting must report the same latency through CLAP as through VST3.
    for (const auto& [mode, expected] : cases) {
        const std::vector<std::string> args = Sets({std::string("OS Mode=") + mode});
        EXPECT_EQ(Process(kClap, "clap.wav", args), expected) << mode;
        EXPECT_EQ(Process(kVst3, "vst3.wav", args), expected) << mode;
    }
}

// Every format writes a state file for the same settings, and all three files must be
// byte-identical to the first one written.
TEST_F(ClapHost, AStateFileOpensThroughEveryFormat) {
    const std::vector<std::string> settings = Sets({"Active 2=Static", "Type 2=Peak EQ", "Gain 4=5", "Active 4=Static",
                                                    "OS Mode=2x", "Mix=80"});
    const std::vector<std::pair<const char*, std::string>> formats = {{"VST3", kVst3}, {"LV2", kLv2}, {"CLAP", kClap}};
    std::string written;
    int latency = -1;
    for (const auto& [name, writer] : formats) {
        SCOPED_TRACE(std::string("written through ") + name);
        latency = Process(writer, std::string("first-") + name + ".wav",
                          Joined(settings, {"--state-out", Path(std::string("saved-") + name)}));
        const std::string bytes = velqar_test::ReadFileText(mDir / (std::string("saved-") + name));
        if (written.empty()) written = bytes;
        EXPECT_EQ(bytes, written);
    }
    // latency holds the last writer's value, which is CLAP's. It is 285 because the settings
    // include OS Mode=2x.
    EXPECT_EQ(latency, 285);
    for (const auto& [writerName, writer] : formats) {
        for (const auto& [readerName, reader] : formats) {
            // Skips a format reading its own file and any pair without CLAP. That leaves four
            // crossings: VST3 to CLAP, LV2 to CLAP, CLAP to VST3 and CLAP to LV2.
            if (writer == reader || (writer != kClap && reader != kClap)) continue;
            SCOPED_TRACE(std::string(writerName) + " to " + readerName);
            const std::string saved = Path(std::string("saved-") + writerName);
            // These runs pass no settings, so only the loaded state can give the same latency and
            // output. Saving that state again must reproduce the original bytes.
            EXPECT_EQ(Process(reader, "second.wav", {"--state-in", saved, "--state-out", Path("again.state")}), latency);
            EXPECT_LE(Difference(std::string("first-") + writerName + ".wav", "second.wav"), kSameOutput);
            EXPECT_EQ(velqar_test::ReadFileText(mDir / "again.state"), written);
        }
    }
}

// The good state's last 4 bytes are treated as the host's bypass flag. The shared damaged states
// are built from the state without those bytes, and the flag is appended again, so only the
// plug-in's part is damaged.
TEST_F(ClapHost, ADamagedStateIsRefusedAndNothingIsWritten) {
    Process(kVst3, "first.wav", Joined(Sets({"Gain 1=6"}), {"--state-out", Path("good.state")}));
    const std::string good = velqar_test::ReadFileText(mDir / "good.state");
    ASSERT_GT(good.size(), 16u);
    const std::string flag = good.substr(good.size() - 4);
    struct Case {
        std::string what;
        std::string bytes;
        std::string reason;
    };
    std::vector<Case> damaged = {
        {"garbage", "RIFF\x10garbage that is no state", "its header has a version other than 1"},
        {"cut short", good.substr(0, good.size() / 2), "it is cut short (its header counts more bytes than there are)"},
        {"its end lost", good.substr(0, good.size() - 4), "it ends without the host's bypass flag after its state"},
        {"a byte more", good + '\0', "it holds 5 bytes after its state where the bypass flag's 4 belong"},
    };
    for (const velqar_test::DamagedState& d : velqar_test::DamagedStatesOf(good.substr(0, good.size() - 4))) {
        ASSERT_FALSE(d.chunk.empty()) << d.what;
        damaged.push_back({d.what, d.chunk + flag, d.reason});
    }
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.what);
        // The ofstream temporary is flushed and closed at the end of this statement, before the
        // host reads the file.
        std::ofstream(Path("bad.state"), std::ios::binary) << c.bytes;
        const HostResult r = Host({"process", kClap, Path("in.wav"), Path("out.wav"), "--state-in", Path("bad.state"),
                                   "--state-out", Path("never.state")});
        EXPECT_EQ(r.status, 1);
        const std::string prefix = "velqar-host: damaged state: ";
        EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
        // Each reason is searched for only after the fixed prefix, as a substring of the error.
        EXPECT_NE(r.err.find(c.reason, prefix.size()), std::string::npos) << r.err;
        // Exactly one newline means the error must be a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // This test writes out.wav nowhere else, so its absence shows that a refused run wrote no
        // output.
        EXPECT_FALSE(fs::exists(Path("out.wav")));
        EXPECT_FALSE(fs::exists(Path("never.state")));
    }
}

TEST_F(ClapHost, InfoListsTheVst3ParametersWithTheirTexts) {
    const HostResult clap = Host({"info", kClap});
    const HostResult vst3 = Host({"info", kVst3});
    ASSERT_EQ(clap.status, 0) << clap.err;
    ASSERT_EQ(vst3.status, 0) << vst3.err;
    EXPECT_NE(clap.out.find("plug-in: \"Velqar\" id com.kelmora.velqar\n"), std::string::npos) << clap.out;
    EXPECT_NE(clap.out.find("input port: \"Side-Chain\" 2 channels, aux\n"), std::string::npos) << clap.out;
    // Each parameter's line: index, name and default text (VST3 adds its unit to the text).
    const auto lines = [](const std::string& out) {
        std::vector<std::string> names;
        // Keeps lines that begin with two spaces and a digit. Each kept line is cut before its
        // second tab, so only the first two tab-separated fields are compared.
        std::istringstream s(out.substr(out.find("parameters: ")));
        std::string line;
        while (std::getline(s, line))
            if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' && std::isdigit(static_cast<unsigned char>(line[2])))
                names.push_back(line.substr(0, line.find('\t', line.find('\t') + 1)));
        return names;
    };
    const std::vector<std::string> clapParams = lines(clap.out);
    // CLAP must list 164 parameters. The VST3 list is cut to the same length, so its program and
    // bypass entries must come after those 164 for the lists to match.
    EXPECT_EQ(clapParams.size(), 164u);
    std::vector<std::string> vst3Params = lines(vst3.out);
    // The VST3 module lists its program and bypass parameters too.
    vst3Params.resize(std::min(vst3Params.size(), clapParams.size()));
    EXPECT_EQ(clapParams, vst3Params);
}

} // namespace
