// velqar-host as a command-line tool: one table of command lines against the
// exit status, the line on stderr and the files left afterwards.

#include "HostProcess.h"
#include "support/TempDataHome.h"
#include "tools/velqar-host/AudioFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kHost = std::string(VELQAR_BINARY_DIR) + "/tools/velqar-host/velqar-host";
const std::string kVst3 = std::string(VELQAR_BINARY_DIR) + "/Velqar.vst3";
const std::string kVst2 = std::string(VELQAR_BINARY_DIR) + "/vst2/Velqar.so";

// Replaces every "@" in text with the folder's path.
std::string InDir(const std::string& text, const fs::path& dir) {
    std::string s;
    for (char c : text) {
        if (c == '@')
            s += dir.string();
        else
            s += c;
    }
    return s;
}

class HostCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = mData.Root() / "work";
        fs::create_directories(mDir);
    }

    velqar_test::HostResult Run(const std::vector<std::string>& args) {
        return velqar_test::RunHost(kHost, args, mData.Root());
    }

    std::string Path(const std::string& name) const { return (mDir / name).string(); }

    std::string WriteTone(const std::string& name, int format, double amplitude, int frames = 4800,
                          int channels = 2) {
        vhost::AudioData d;
        d.sampleRate = 48000;
        d.format = format;
        d.channels.assign(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                d.channels[static_cast<size_t>(c)][static_cast<size_t>(i)] =
                    amplitude * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0);
        std::string error;
        EXPECT_TRUE(vhost::WriteAudioFile(Path(name), d, error)) << error;
        return Path(name);
    }

    velqar_test::TempDataHome mData;
    fs::path mDir;
};

TEST_F(HostCommandLine, HelpAndVersion) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string outStart; ///< what stdout starts with
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: velqar-host COMMAND [ARGUMENTS]\n"},
        {{"-h"}, 0, "usage: velqar-host COMMAND [ARGUMENTS]\n"},
        {{"help"}, 0, "usage: velqar-host COMMAND [ARGUMENTS]\n"},
        {{"help", "process"}, 0, "usage: velqar-host process PLUGIN IN OUT [options]\n"},
        {{"process", "--help"}, 0, "usage: velqar-host process PLUGIN IN OUT [options]\n"},
        {{"process", kVst3, "-h"}, 0, "usage: velqar-host process PLUGIN IN OUT [options]\n"},
        {{"info", "--help"}, 0, "usage: velqar-host info PLUGIN\n"},
        {{"demo", "--help"}, 0, "usage: velqar-host demo [DIR]\n"},
        {{"--version"}, 0, "velqar-host 4.4.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const auto r = Run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out.substr(0, c.outStart.size()), c.outStart) << r.out;
        EXPECT_EQ(r.err, "");
    }
    // The general help names every command and option of process.
    const std::string all = Run({"--help"}).out + Run({"process", "--help"}).out;
    for (const char* word : {"info PLUGIN", "process PLUGIN IN OUT", "demo [DIR]", "help [COMMAND]",
                             "--version", "--sidechain FILE", "--preset NAME", "--set NAME=VALUE",
                             "--block N", "--state-in FILE", "--state-out FILE", "--report"})
        EXPECT_NE(all.find(word), std::string::npos) << word;
    // Without a command the usage goes to stderr.
    const auto bare = Run({});
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.err.rfind("usage: velqar-host COMMAND", 0), 0u) << bare.err;
}

// Each case: the arguments ("@" is the test's folder), the exit status, the whole of stderr
// and the files that must exist afterwards (every other file named in the arguments must not).
struct Row {
    std::vector<std::string> args;
    int status;
    std::string err;
    std::vector<std::string> written;
};

TEST_F(HostCommandLine, CommandLinesGiveTheirStatusMessageAndFiles) {
    WriteTone("in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.25);
    const std::string see = " (see 'velqar-host process --help')\n";
    const std::vector<Row> rows = {
        {{"frobnicate"}, 2, "velqar-host: unknown command 'frobnicate' (see 'velqar-host --help')\n", {}},
        {{"process", kVst3, "@/in.wav"}, 2, "velqar-host: process takes PLUGIN, IN and OUT" + see, {}},
        {{"process", kVst3, "@/in.wav", "@/out.wav", "--loud"},
         2,
         "velqar-host: unknown option '--loud'" + see,
         {}},
        {{"process", kVst3, "@/in.wav", "@/out.wav", "--block"},
         2,
         "velqar-host: --block needs a value" + see,
         {}},
        {{"process", kVst3, "@/in.wav", "@/out.wav", "--block", "0x10"},
         2,
         "velqar-host: --block must be a whole number from 1 to 65536, got '0x10'" + see,
         {}},
        {{"process", kVst3, "@/in.wav", "@/out.wav", "--preset", ""},
         2,
         "velqar-host: --preset needs a value, got an empty one" + see,
         {}},
        {{"process", kVst3, "@/in.wav", "@/out.wav", "--preset", "Init", "--preset", "De-ess"},
         2,
         "velqar-host: --preset is given more than once" + see,
         {}},
        {{"process", kVst3, "@/in.wav", "@/out.wav", "--state-out", "@/s", "--state-out", "@/t"},
         2,
         "velqar-host: --state-out is given more than once" + see,
         {}},
        {{"process", kVst3, "@/in.wav", "@/out.wav", "--preset", "Init"}, 0, "", {"out.wav"}},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args;
        std::string line;
        for (const auto& a : row.args) {
            args.push_back(InDir(a, mDir));
            line += " " + a;
        }
        SCOPED_TRACE(line);
        const auto r = Run(args);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.err, InDir(row.err, mDir));
        // The files left: in.wav and the ones the row writes, nothing else.
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(mDir)) left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected = row.written;
        expected.push_back("in.wav");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
        for (const auto& name : row.written) fs::remove(mDir / name);
    }
}

} // namespace
