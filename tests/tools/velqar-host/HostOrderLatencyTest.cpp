// velqar-host drives the plug-in in Ardour's order (processing started first, then the state, the
// preset and the settings; the latency read again only when the plug-in reports a change), so its
// aligned output shows whether the latency the host holds is the one the plug-in applies from the
// first block: an impulse at the input's first sample must come out at the output's first sample,
// through every format (LV2: the latency port as read after each run; CLAP: latency.changed in the
// activate of the restart the plug-in asks for).

#include "HostProcess.h"
#include "support/BuiltModules.h"
#include "support/TempDataHome.h"
#include "tools/velqar-host/AudioFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class HostOrderLatency : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        mDir = mHome.Root() / "work";
        fs::create_directories(mDir);
        const std::string format = GetParam();
        mPlugin = format == "vst3"   ? velqar_test::kVst3
                  : format == "lv2"  ? velqar_test::kLv2
                  : format == "clap" ? velqar_test::kClap
                                     : velqar_test::kVst2;
        vhost::AudioData impulse;
        impulse.sampleRate = 48000;
        impulse.format = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
        impulse.channels.assign(2, std::vector<double>(4800, 0.0));
        impulse.channels[0][0] = impulse.channels[1][0] = 1.0;
        std::string error;
        ASSERT_TRUE(vhost::WriteAudioFile(Path("impulse.wav"), impulse, error)) << error;
    }
    std::string Path(const std::string& name) const { return (mDir / name).string(); }
    velqar_test::HostResult Host(std::vector<std::string> args) {
        return velqar_test::RunHost(velqar_test::kHost, args, mDir);
    }
    // Processes the impulse with the extra arguments; returns where the output's peak lies and the
    // latency velqar-host reports.
    void Run(const std::vector<std::string>& extra, int& peak, int& latency) {
        std::vector<std::string> args = {"process", mPlugin, Path("impulse.wav"), Path("out.wav"),
                                         "--report"};
        args.insert(args.end(), extra.begin(), extra.end());
        const velqar_test::HostResult r = Host(args);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.out.rfind("latency: ", 0), 0u) << r.out;
        latency = std::stoi(r.out.substr(9));
        vhost::AudioData out;
        std::string error;
        ASSERT_TRUE(vhost::ReadAudioFile(Path("out.wav"), out, error)) << error;
        ASSERT_EQ(out.NFrames(), 4800);
        const auto& left = out.channels[0];
        const auto at = std::max_element(left.begin(), left.end(),
                                         [](double a, double b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_GT(std::fabs(*at), 0.9);
        peak = static_cast<int>(at - left.begin());
    }

    velqar_test::TempDataHome mHome;
    fs::path mDir;
    std::string mPlugin;
};

TEST_P(HostOrderLatency, AnImpulseComesOutAtTheFirstSampleWhateverSetsTheOversampling) {
    // States saved with each factor.
    int peak = -1, latency = -1;
    for (const char* mode : {"4x", "2x"}) {
        Run({"--set", std::string("OS Mode=") + mode, "--state-out", Path(std::string("state-") + mode)},
            peak, latency);
        EXPECT_EQ(peak, 0) << mode;
    }
    struct Case {
        std::vector<std::string> args;
        bool delayed; // whether the plug-in delays the signal at all
    };
    const Case cases[] = {
        {{"--state-in", Path("state-4x")}, true},
        {{"--state-in", Path("state-2x")}, true},
        {{"--set", "OS Mode=4x", "--block", "64"}, true},
        // A setting after the state switches the oversampling off again.
        {{"--state-in", Path("state-4x"), "--set", "OS Mode=Off"}, false},
        {{"--preset", "Init", "--set", "OS Mode=2x", "--block", "4096"}, true},
    };
    for (const Case& c : cases) {
        // CLAP's plug-in offers no factory presets to a host.
        if (c.args[0] == "--preset" && mPlugin == velqar_test::kClap) continue;
        std::string what;
        for (const std::string& a : c.args) what += a + " ";
        SCOPED_TRACE(what);
        Run(c.args, peak, latency);
        EXPECT_EQ(peak, 0) << "the latency the host holds is the delay from the first block";
        if (c.delayed)
            EXPECT_GT(latency, 200);
        else
            EXPECT_EQ(latency, 0);
    }
}

// The plug-in tells the host of the latency from wherever it may (velqar-host's run loop for VST3, the
// plug-in's own thread for VST2), yet velqar-host learns it before the same block in every run: six
// runs each way give the same output, with the impulse at its sample.
TEST_P(HostOrderLatency, EveryRunGivesTheSameOutput) {
    int peak = -1, latency = -1;
    Run({"--set", "OS Mode=4x", "--state-out", Path("state-4x")}, peak, latency);
    const std::vector<std::vector<std::string>> ways = {{"--set", "OS Mode=4x"},
                                                        {"--state-in", Path("state-4x")}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way[0]);
        std::vector<std::vector<double>> first;
        for (int run = 0; run < 6; ++run) {
            Run(way, peak, latency);
            EXPECT_EQ(peak, 0) << "run " << run;
            EXPECT_GT(latency, 200) << "run " << run;
            vhost::AudioData out;
            std::string error;
            ASSERT_TRUE(vhost::ReadAudioFile(Path("out.wav"), out, error)) << error;
            if (run == 0)
                first = out.channels;
            else
                EXPECT_TRUE(out.channels == first) << "run " << run << " differs from the first";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, HostOrderLatency, ::testing::Values("vst3", "vst2", "lv2", "clap"));

} // namespace
