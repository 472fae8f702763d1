// velqar-host starts processing before it applies the state and the settings (Ardour's order), so a
// bypass it sets arrives after the processing reset and before the first block. Nothing has played
// yet, so the bypass must hold from the first sample: OUT is IN, through every format, for the
// plug-in's "Filter Bypass" and the host's bypass, set with --set or restored with --state-in,
// without oversampling and at 4x.

#include "HostProcess.h"
#include "support/BuiltModules.h"
#include "support/TempDataHome.h"
#include "tools/velqar-host/AudioFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int kFrames = 9600; // 200 ms: the fade from a processed start takes about that long

// Band 1 lifts 1 kHz by 10 dB, so that any processed sample in OUT stands out.
const std::vector<std::string> kBand = {"--set", "Active 1=Static", "--set", "Type 1=Peak EQ",
                                        "--set", "Freq 1=1000",     "--set", "Gain 1=10"};

class HostOrderBypass : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        mDir = mHome.Root() / "work";
        fs::create_directories(mDir);
        mPlugin = Vst3()                              ? velqar_test::kVst3
                  : Lv2()                             ? velqar_test::kLv2
                  : std::string(GetParam()) == "clap" ? velqar_test::kClap
                                                      : velqar_test::kVst2;
        // Without oversampling: noise with an impulse in it, passed bit for bit.
        WriteInput("noise.wav", [seed = 2024u](int c, int i) mutable {
            seed = seed * 1103515245u + 12345u;
            const double noise = static_cast<double>((seed >> 9) & 0xFFFF) / 32768.0 - 1.0;
            return i == 700 + 11 * c ? 0.9 : 0.3 * noise;
        });
        // Through the converters: two tones that rise over their first 2 ms and fall over their
        // last (a step in the slope would ring through them), passed within the converters' ripple.
        WriteInput("tones.wav", [](int c, int i) {
            constexpr int kEdge = 96;
            const int fromEdge = std::min(i, kFrames - 1 - i);
            const double envelope =
                fromEdge < kEdge ? 0.5 - 0.5 * std::cos(std::numbers::pi * fromEdge / kEdge) : 1.0;
            return 0.5 * envelope * std::sin(2.0 * std::numbers::pi * (c == 0 ? 1000.0 : 700.0) * i / kRate);
        });
    }

    bool Vst3() const { return std::string(GetParam()) == "vst3"; }
    bool Lv2() const { return std::string(GetParam()) == "lv2"; }
    std::string Path(const std::string& name) const { return (mDir / name).string(); }

    template <class F> void WriteInput(const std::string& name, F sample) {
        vhost::AudioData d;
        d.sampleRate = kRate;
        d.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        d.channels.assign(2, std::vector<double>(kFrames));
        for (int i = 0; i < kFrames; ++i)
            for (int c = 0; c < 2; ++c)
                d.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = sample(c, i);
        std::string error;
        ASSERT_TRUE(vhost::WriteAudioFile(Path(name), d, error)) << error;
    }

    vhost::AudioData Read(const std::string& name) {
        vhost::AudioData d;
        std::string error;
        EXPECT_TRUE(vhost::ReadAudioFile(Path(name), d, error)) << error;
        return d;
    }

    // Processes input into out.wav with args; returns the latency velqar-host reports.
    int Process(const std::string& input, const std::vector<std::string>& args) {
        std::vector<std::string> all = {"process", mPlugin, Path(input), Path("out.wav"), "--report"};
        all.insert(all.end(), args.begin(), args.end());
        const velqar_test::HostResult r = velqar_test::RunHost(velqar_test::kHost, all, mDir);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind("latency: ", 0), 0u) << r.out;
        return r.out.rfind("latency: ", 0) == 0 ? std::stoi(r.out.substr(9)) : -1;
    }

    velqar_test::TempDataHome mHome;
    fs::path mDir;
    std::string mPlugin;
};

TEST_P(HostOrderBypass, ABypassAppliedBeforeTheFirstBlockHoldsFromTheFirstSample) {
    // The plug-in's "Filter Bypass", and the host's bypass ("Bypass"): the VST3 module offers it as a
    // parameter and keeps it in its state; a VST2 host sets it with effSetBypass and an LV2 host the
    // lv2:enabled port; a CLAP host passes the input through itself, delayed by the plug-in's latency.
    // velqar-host keeps it in the state file as for VST3.
    struct Case {
        std::string bypass;
        bool fourTimes;
        bool fromState;
    };
    std::vector<Case> cases;
    for (const std::string bypass : {"Filter Bypass", "Bypass"})
        for (bool fourTimes : {false, true})
            for (bool fromState : {false, true}) cases.push_back({bypass, fourTimes, fromState});

    for (const Case& c : cases) {
        const std::string state = Path("state-" + c.bypass + (c.fourTimes ? "-4x" : "-off"));
        std::vector<std::string> args;
        if (c.fromState) {
            // The state saved by the run with the same settings (the case before this one).
            args = {"--state-in", state};
        } else {
            args = kBand;
            if (c.fourTimes) args.insert(args.end(), {"--set", "OS Mode=4x"});
            args.insert(args.end(), {"--set", c.bypass + "=on", "--state-out", state});
        }
        const std::string input = c.fourTimes ? "tones.wav" : "noise.wav";
        std::string what = c.bypass + (c.fourTimes ? ", OS Mode 4x" : ", OS Mode Off") +
                           (c.fromState ? ", by --state-in" : ", by --set");
        SCOPED_TRACE(what);

        const int latency = Process(input, args);
        if (c.fourTimes)
            EXPECT_GT(latency, 200);
        else
            EXPECT_EQ(latency, 0);
        const vhost::AudioData in = Read(input);
        const vhost::AudioData out = Read("out.wav");
        ASSERT_EQ(out.NChannels(), 2);
        ASSERT_EQ(out.NFrames(), kFrames);
        for (std::size_t ch = 0; ch < 2; ++ch) {
            const std::vector<double>& x = in.channels[ch];
            const std::vector<double>& y = out.channels[ch];
            // The first sample that differs, and the largest difference.
            std::size_t first = x.size();
            double worst = 0.0;
            const double tolerance = c.fourTimes ? 1e-5 : 0.0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                const double d = std::fabs(y[i] - x[i]);
                if (d > tolerance && first == x.size()) first = i;
                worst = std::max(worst, d);
            }
            EXPECT_EQ(first, x.size()) << "channel " << ch << ": OUT leaves IN at frame " << first
                                       << ", largest difference " << worst;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, HostOrderBypass, ::testing::Values("vst3", "vst2", "lv2", "clap"));

} // namespace
