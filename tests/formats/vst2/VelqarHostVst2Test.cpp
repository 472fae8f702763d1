// velqar-host with the built Velqar.so: the same commands as for the VST3
// bundle, and the same samples from both modules with the same settings.

#ifdef VELQAR_TEST_WITH_HOST

#include "support/BuiltModules.h"
#include "support/TempDataHome.h"
#include "tools/velqar-host/AudioFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

using velqar_test::kHost;
using velqar_test::kVst3;
using velqar_test::kVst2;

namespace fs = std::filesystem;

// Wraps the text in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s' and no argument is split or expanded.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q.append("'\\''");
        else
            q.push_back(c);
    }
    return q + "'";
}

// Each test gets its own temporary data home with a work directory under it, where input, output,
// state and captured console files are kept between the host runs of that test.
class VelqarHostVst2 : public ::testing::Test {
protected:
    void SetUp() override {
        // The test is skipped, not failed, unless the host and both modules exist, since every
        // test here runs the host on at least one of them.
        if (!fs::exists(kHost) || !fs::exists(kVst2) || !fs::exists(kVst3))
            GTEST_SKIP() << "velqar-host and both modules are not built in this configuration";
        mDir = mData.Root() / "work";
        fs::create_directories(mDir);
    }

    struct Run {
        int status = -1;
        std::string out, err;
    };
    // Runs the host through the shell with every argument quoted and stdout and stderr sent to
    // fixed files in the work directory, then reads both back; each call overwrites the previous
    // call's captured output.
    Run Host(const std::vector<std::string>& args) {
        std::string cmd = Quote(kHost);
        for (const auto& a : args) cmd.append(" ").append(Quote(a));
        cmd.append(" >").append(Quote(Path("stdout"))).append(" 2>").append(Quote(Path("stderr")));
        const int raw = std::system(cmd.c_str());
        Run r;
        // A host that ends by a signal rather than an exit gets status -1, which no test expects,
        // so a crash counts as a failure.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        auto read = [](const std::string& p) {
            std::ifstream in(p);
            std::stringstream s;
            s << in.rdbuf();
            return s.str();
        };
        r.out = read(Path("stdout"));
        r.err = read(Path("stderr"));
        return r;
    }
    std::string Path(const std::string& name) const { return (mDir / name).string(); }

    // 12000 frames at 48 kHz is 0.25 s: the first 6000 at full level, the rest at 5%, giving
    // dynamic bands a drop to react to. Channel c gets amplitude 0.4 + 0.1c and frequency times 1
    // + 0.01c, so at 300 Hz channel 1 is 0.5 at 303 Hz and the channels differ.
    std::string WriteInput(const std::string& name, int channels, double frequency) {
        vhost::AudioData d;
        d.sampleRate = 48000;
        d.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        d.channels.assign(static_cast<std::size_t>(channels), std::vector<double>(12000));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 12000; ++i)
                d.channels[c][i] = (0.4 + 0.1 * c) *
                                   std::sin(2.0 * M_PI * frequency * (1.0 + 0.01 * c) * i / 48000.0) *
                                   (i < 6000 ? 1.0 : 0.05);
        std::string error;
        EXPECT_TRUE(vhost::WriteAudioFile(Path(name), d, error)) << error;
        return Path(name);
    }
    // A read failure is recorded but not fatal; the returned data is then whatever ReadAudioFile
    // left, and the comparisons after it fail.
    vhost::AudioData Read(const std::string& name) {
        vhost::AudioData d;
        std::string error;
        EXPECT_TRUE(vhost::ReadAudioFile(Path(name), d, error)) << error;
        return d;
    }

    velqar_test::TempDataHome mData;
    fs::path mDir;
};

// Samples are compared for exact equality, with no tolerance, and the reports on stdout byte for
// byte.
TEST_F(VelqarHostVst2, BothModulesGiveTheSameSamples) {
    struct Case {
        const char* what;
        int channels;
        double tone;
        bool sidechain;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"stereo, oversampled",
         2,
         300.0,
         false,
         {"--set", "Output Gain=-6", "--set", "Active 3=Dynamic", "--set", "Threshold 3=-30", "--set",
          "OS Mode=2x", "--block", "300"}},
        {"mono with a side chain",
         1,
         1000.0,
         true,
         {"--set", "Active 2=Dynamic", "--set", "ExtSC 2=Side-Chain+", "--set", "Threshold 2=-40", "--block",
          "512"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = WriteInput("in.wav", c.channels, c.tone);
        // The side-chain file is written for every case even when the case does not pass it.
        const std::string sc = WriteInput("sc.wav", 1, 3000.0);
        std::vector<vhost::AudioData> outputs;
        std::vector<std::string> reports;
        // VST2 runs first, so index 0 holds its report and output; both runs write out.wav, so it
        // is read straight after each run.
        for (const std::string& module : {kVst2, kVst3}) {
            std::vector<std::string> args = {"process", module, in, Path("out.wav"), "--report"};
            if (c.sidechain) args.insert(args.end(), {"--sidechain", sc});
            args.insert(args.end(), c.options.begin(), c.options.end());
            const auto r = Host(args);
            ASSERT_EQ(r.status, 0) << r.err;
            reports.push_back(r.out);
            outputs.push_back(Read("out.wav"));
        }
        EXPECT_EQ(reports[0], reports[1]);
        ASSERT_EQ(outputs[0].channels.size(), static_cast<std::size_t>(c.channels));
        for (std::size_t ch = 0; ch < outputs[0].channels.size(); ++ch) {
            const auto& a = outputs[0].channels[ch];
            const auto& b = outputs[1].channels[ch];
            ASSERT_EQ(a.size(), b.size());
            // Sizes are checked equal just before, so mismatch never reads past the end of b.
            const auto diff = std::mismatch(a.begin(), a.end(), b.begin());
            // The message is only streamed when the check fails, so diff.first is dereferenced
            // only when it is not a.end().
            EXPECT_TRUE(diff.first == a.end())
                << "channel " << ch << " differs from frame " << (diff.first - a.begin()) << ": "
                << *diff.first << " against " << *diff.second;
        }
        // Without this, two modules that both left the input unchanged would pass.
        EXPECT_NE(outputs[0].channels, Read("in.wav").channels) << "the settings act";
    }
}

// As a user would try it: a burst of noise, then digital silence, into a 32-bit float file,
// through both modules (which velqar-host runs in 64-bit processing): no sample of the file is a
// subnormal number.
TEST_F(VelqarHostVst2, TailsInAFloatFileHoldNoSubnormalSamples) {
    vhost::AudioData d;
    d.sampleRate = 48000;
    d.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // 48000 * 11 / 5 = 105600 frames, 2.2 s: 9600 frames (0.2 s) of noise, then 2 s of zeros for
    // the filters' tails.
    d.channels.assign(2, std::vector<double>(48000 * 11 / 5, 0.0));
    std::uint32_t state = 99u;
    for (auto& ch : d.channels)
        for (int i = 0; i < 9600; ++i) {
            // A linear congruential step that wraps modulo 2^32; the fixed seed gives the same
            // burst each run, and the second channel continues the sequence, so its noise differs.
            state = state * 1664525u + 1013904223u;
            // state >> 8 is a 24-bit value from 0 to 16777215; dividing by 8388608 gives 0 to just
            // under 2, so the sample lies in [-0.5, 0.5).
            ch[static_cast<std::size_t>(i)] = (static_cast<double>(state >> 8) / 8388608.0 - 1.0) * 0.5;
        }
    std::string error;
    ASSERT_TRUE(vhost::WriteAudioFile(Path("burst.wav"), d, error)) << error;
    const std::vector<std::vector<std::string>> settings = {
        {"Active 1=Static", "Type 1=HC 48", "Freq 1=200", "Q 1=4", "Gain 1=9"},
        {"OS Mode=2x", "Filter Bypass=on", "Active 3=Dynamic", "Type 3=LC 48", "Freq 3=40"},
        {"OS Mode=4x", "Monitor Delta In/Out=On", "Active 1=Dynamic", "Type 1=LC 12", "Freq 1=45",
         "Threshold 1=-50", "Release 1=1"},
    };
    for (const auto& set : settings) {
        for (const std::string& module : {kVst2, kVst3}) {
            // A setting set is named by its first and last entries, which differ among the three
            // sets.
            SCOPED_TRACE(set.front() + ", " + set.back() + ", " + module);
            std::vector<std::string> args = {"process", module, Path("burst.wav"), Path("tail.wav")};
            for (const std::string& s : set) args.insert(args.end(), {"--set", s});
            const auto r = Host(args);
            ASSERT_EQ(r.status, 0) << r.err;
            int subnormal = 0;
            for (const auto& ch : Read("tail.wav").channels)
                for (double v : ch) subnormal += v != 0.0 && std::fabs(v) < static_cast<double>(FLT_MIN);
            EXPECT_EQ(subnormal, 0);
        }
    }
}

// Each expected line only has to appear somewhere in the output; their order and any other lines
// are not checked.
TEST_F(VelqarHostVst2, InfoListsTheRecordPinsProgramsAndParameters) {
    const auto r = Host({"info", kVst2});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line :
         {"effect: \"Velqar\" vendor \"Kelmora\" product \"Velqar\" version 4400 id QV64 category 4\n",
          "record: 4 inputs, 2 outputs, flags 0x1031, version 4400\n",
          "input pin: \"Side-Chain 3\", stereo\n", "output pin: \"Output 2\"\n", "programs: 1\n  0\tInit\n",
          "parameters: 164\n", "  10\tOutput Gain\t0.0 dB\n",
          // Lists, whole numbers and continuous parameters, read from the numbers the module takes
          // and what it makes of a number between two steps; texts at the ends are no numbers.
          "  1\tGUI Width\t1364\n      range 1364 to 4092, whole numbers\n",
          "  4\tOS Mode\tOff\n      range 0 to 2, whole numbers; texts: \"Off\", \"2x\", \"4x\"\n",
          "  17\tQ 1\t0.70\n      range 0.01 to 100\n", "  23\tRange 1\t-9.0 dB\n      range -60 to 0 dB\n",
          "  162\tCurrent filter nr\t1\n      range 0 to 7, whole numbers; texts: "
          "\"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\", \"8\"\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
}

// The second run sets nothing, so equal samples show the saved state carried Output Gain = -9.5.
TEST_F(VelqarHostVst2, SavedStateRestoresTheSameOutput) {
    const std::string in = WriteInput("in.wav", 2, 800.0);
    ASSERT_EQ(
        Host({"process", kVst2, in, Path("a.wav"), "--set", "Output Gain=-9.5", "--state-out", Path("state")})
            .status,
        0);
    ASSERT_EQ(Host({"process", kVst2, in, Path("b.wav"), "--state-in", Path("state")}).status, 0);
    EXPECT_EQ(Read("a.wav").channels, Read("b.wav").channels);
    // A file of plain text in place of a state: loading it must end the run with status 1 before
    // any output file is written.
    std::ofstream(Path("junk"), std::ios::binary) << "not a state";
    const auto bad = Host({"process", kVst2, in, Path("c.wav"), "--state-in", Path("junk")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_FALSE(fs::exists(Path("c.wav")));
}

// No case here succeeds, so out.wav never exists inside the loop and its absence is checked after
// each failure; the runs that must succeed come after the loop.
TEST_F(VelqarHostVst2, ErrorsAreOneLineAndWriteNothing) {
    const std::string in = WriteInput("in.wav", 2, 500.0);
    struct Case {
        std::vector<std::string> options;
        const char* message;
    };
    const Case cases[] = {
        {{"--set", "Nope=1"}, "velqar-host: unknown parameter 'Nope'\n"},
        {{"--set", "Output Gain=99"},
         "velqar-host: value 99 is out of range for 'Output Gain' (-48 to 48)\n"},
        {{"--set", "OS Mode=8y"}, "velqar-host: invalid value '8y' for 'OS Mode'\n"},
        {{"--set", "Current filter nr=9"},
         "velqar-host: value 9 is out of range for 'Current filter nr' (0 to 7)\n"},
        {{"--set", "Output Gain"}, "velqar-host: --set expects \"NAME=VALUE\", got 'Output Gain'\n"},
        {{"--preset", "De-ess"},
         "velqar-host: unknown preset 'De-ess'; the module offers one program slot: \"Init\"\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"process", kVst2, in, Path("out.wav")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = Host(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_FALSE(fs::exists(Path("out.wav")));
    }
    // The one program name, and 0 as a plain number, the lowest value of a list whose texts start
    // at "1", are accepted.
    EXPECT_EQ(Host({"process", kVst2, in, Path("out.wav"), "--preset", "Init"}).status, 0);
    EXPECT_EQ(Host({"process", kVst2, in, Path("out.wav"), "--set", "Current filter nr=0"}).status, 0)
        << "the lowest value, as a number";
}

} // namespace

#endif
