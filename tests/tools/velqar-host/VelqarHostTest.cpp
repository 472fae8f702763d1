// velqar-host end to end: the built bundle through the binary interface gives
// the same samples as the plug-in class in process; saved state restores the
// same output; every error is one line and leaves no output file.

#include "support/BuiltModules.h"
#include "core/Velqar.h"
#include "support/TempDataHome.h"
#include "tools/velqar-host/AudioFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

using velqar_test::kHost;
using velqar_test::kVst3;

namespace fs = std::filesystem;

// Result of one run of the host binary. status is -1 when the process did not exit normally, for
// instance when a signal ended it.
struct HostRun {
    int status = -1;
    std::string out, err;
};

// Wraps the string in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen). So "it's" becomes 'it'\''s', and "No Such Thing=1" reaches the host as
// one argument.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q.append("'\\''");
        else
            q.push_back(c);
    }
    q.push_back('\'');
    return q;
}

// Returns the whole file as text. A missing file gives an empty string, because the failed stream
// inserts nothing.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a fresh TempDataHome with a "work" directory inside it. Inputs, outputs, captured
// streams and state files all live there, so one test's files never reach another's, and the error
// test can scan the directory for leftovers.
class VelqarHost : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = mData.Root() / "work";
        fs::create_directories(mDir);
    }

    // Quotes every argument, sends stdout and stderr to files in the work directory and runs the
    // command through std::system, which blocks until the host exits. Both capture files are
    // overwritten on each call, so a HostRun reflects only that run.
    HostRun Host(const std::vector<std::string>& args) {
        std::string cmd = Quote(kHost);
        for (const auto& a : args) cmd.append(" ").append(Quote(a));
        cmd.append(" >").append(Quote((mDir / "stdout").string()));
        cmd.append(" 2>").append(Quote((mDir / "stderr").string()));
        HostRun r;
        const int raw = std::system(cmd.c_str());
        // WEXITSTATUS is read only when WIFEXITED says the process exited normally.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadText(mDir / "stdout");
        r.err = ReadText(mDir / "stderr");
        return r;
    }

    std::string Path(const std::string& name) const { return (mDir / name).string(); }

    // A stereo float test file: a tone, a noise burst and a loud sibilant-like stretch.
    std::string WriteInput(const std::string& name, int rate = 48000, int frames = 24000, int channels = 2) {
        vhost::AudioData d;
        d.sampleRate = rate;
        // A float WAV carries the samples as 32-bit floats, which is why ExpectSameAsFloat
        // compares after a cast to float.
        d.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        d.channels.assign(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
        // A fixed seed makes the same samples on every run. Bits 9 to 24 give 0 to 65535, so noise
        // spans -1 up to just below 1.
        unsigned seed = 12345;
        for (int i = 0; i < frames; ++i) {
            seed = seed * 1103515245u + 12345u;
            const double noise = ((seed >> 9) & 0xFFFF) / 32768.0 - 1.0;
            const double t = double(i) / rate;
            // Channel c carries a 0.3 sine at 440+110c Hz (440 left, 550 right). Between 0.2 s and
            // 0.3 s the noise rises from 0.02 to 0.4: at 48000 Hz that is frames 9600 to 14400. A
            // 5000-frame file at 44100 Hz is about 0.113 s long and has no burst.
            for (int c = 0; c < channels; ++c)
                d.channels[static_cast<size_t>(c)][static_cast<size_t>(i)] =
                    0.3 * std::sin(2 * M_PI * (440.0 + 110.0 * c) * t) +
                    (t > 0.2 && t < 0.3 ? 0.4 * noise : 0.02 * noise);
        }
        std::string error;
        // EXPECT, not ASSERT, because this helper returns a value; a failed write still reports
        // the error text.
        EXPECT_TRUE(vhost::WriteAudioFile(Path(name), d, error)) << error;
        return Path(name);
    }

    // The same work in process: the plug-in class driven as the wrapper drives it for velqar-host.
    // With a side chain, its channels follow the main input's (a stereo input takes a stereo side chain).
    std::vector<std::vector<double>> Reference(const std::string& input, int block,
                                               const std::vector<std::pair<std::string, double>>& sets,
                                               const std::string& sidechain = "") {
        vhost::AudioData in, sc;
        std::string error;
        EXPECT_TRUE(vhost::ReadAudioFile(input, in, error)) << error;
        if (!sidechain.empty()) {
            EXPECT_TRUE(vhost::ReadAudioFile(sidechain, sc, error)) << error;
        }
        // The host-info string matches velqar-host's own name, so the class sees the same host as
        // it does under the binary.
        auto plug = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
        plug->SetHostInfo("velqar-host");
        const int nCh = in.NChannels();
        // A stereo main input always takes two side-chain channels, whatever the file has;
        // otherwise the file's own count is used. A stereo main with a mono side chain gives 4
        // inputs, and the loop below feeds the one side-chain channel to both slots.
        const int nSc = sidechain.empty() ? 0 : (nCh == 2 ? 2 : sc.NChannels());
        // The connection counts are set again after every settings change and before every block,
        // so the plug-in sees the same layout throughout.
        auto connect = [&] {
            plug->SetChannelConnections(iplug::kInput, nCh + nSc);
            plug->SetChannelConnections(iplug::kOutput, nCh);
        };
        connect();
        plug->ResetProcessor();
        // Values are plain units, converted to normalized values. Every parameter whose name
        // matches is set. A name that matches none is skipped here, with no error.
        for (const auto& [name, plain] : sets) {
            for (int i = 0; i < plug->NParams(); ++i) {
                if (plug->GetParam(i)->GetName() == name)
                    plug->SetParameterValueFromHost(i, plug->GetParam(i)->ToNormalized(plain), -1);
            }
        }
        // Rate, block size and offline mode are applied after the parameters, and latency is read
        // only after the final reset, so it reflects this configuration.
        plug->SetSampleRate(in.sampleRate);
        plug->SetBlockSize(block);
        plug->SetRenderingOffline(true);
        plug->ResetProcessor();
        connect();
        plug->ResetProcessor();
        const long long latency = plug->GetLatency();
        const long long frames = in.NFrames();
        std::vector<std::vector<double>> out(static_cast<size_t>(nCh),
                                             std::vector<double>(static_cast<size_t>(frames)));
        // Four input slots and two output slots cover the largest layout, stereo main plus stereo
        // side chain into stereo out. Pointers to unused slots are passed too.
        std::vector<std::vector<double>> ib(4, std::vector<double>(static_cast<size_t>(block)));
        std::vector<std::vector<double>> ob(2, std::vector<double>(static_cast<size_t>(block)));
        // Runs past the end by the latency so the delayed tail comes out. With 24000 frames, block
        // 300 and a latency of 64, there are 81 blocks and the last holds 64 frames.
        for (long long pos = 0; pos < frames + latency; pos += block) {
            const int n = static_cast<int>(std::min<long long>(block, frames + latency - pos));
            // Clearing before each block means the plug-in sees silence past the input's end, past
            // a shorter side chain's end and in unused slots.
            for (auto& ch : ib) std::fill(ch.begin(), ch.end(), 0.0);
            for (auto& ch : ob) std::fill(ch.begin(), ch.end(), 0.0);
            for (int c = 0; c < nCh; ++c)
                for (int i = 0; i < n; ++i)
                    if (pos + i < frames) ib[c][i] = in.channels[c][static_cast<size_t>(pos + i)];
            for (int c = 0; c < nSc; ++c) {
                const auto& src =
                    sc.channels[std::min<size_t>(static_cast<size_t>(c), sc.channels.size() - 1)];
                for (int i = 0; i < n; ++i)
                    if (pos + i < static_cast<long long>(src.size()))
                        ib[nCh + c][i] = src[static_cast<size_t>(pos + i)];
            }
            connect();
            double* ip[4] = {ib[0].data(), ib[1].data(), ib[2].data(), ib[3].data()};
            double* op[2] = {ob[0].data(), ob[1].data()};
            plug->ProcessBuffers(ip, op, n);
            // Each output sample moves back by the latency, so the first latency samples are
            // dropped and exactly frames samples remain, matching the input length.
            for (int c = 0; c < nCh; ++c)
                for (int i = 0; i < n; ++i)
                    if (pos + i - latency >= 0 && pos + i - latency < frames)
                        out[c][static_cast<size_t>(pos + i - latency)] = ob[c][i];
        }
        return out;
    }

    // Checks each sample after rounding both sides to float, the precision of the file. A size
    // mismatch or the first differing sample stops the check, and the message gives channel:index.
    static void ExpectSameAsFloat(const vhost::AudioData& file, const std::vector<std::vector<double>>& ref) {
        ASSERT_EQ(file.channels.size(), ref.size());
        for (size_t c = 0; c < ref.size(); ++c) {
            ASSERT_EQ(file.channels[c].size(), ref[c].size());
            for (size_t i = 0; i < ref[c].size(); ++i)
                ASSERT_EQ(static_cast<float>(file.channels[c][i]), static_cast<float>(ref[c][i]))
                    << c << ":" << i;
        }
    }

    velqar_test::TempDataHome mData;
    fs::path mDir;
};

// The host receives these through --set and Reference receives them directly, so both paths get
// identical settings.
const std::vector<std::pair<std::string, double>> kSets = {{"Active 6", 2},       {"Freq 6", 3000},
                                                           {"Threshold 6", -30},  {"Range 6", -12},
                                                           {"Output Gain", -3.5}, {"Mix", 80}};

// Turns kSets into "--set NAME=VALUE" pairs using default stream formatting: -3.5 gives "Output
// Gain=-3.5" and 3000 gives "Freq 6=3000".
std::vector<std::string> SetArgs() {
    std::vector<std::string> args;
    for (const auto& [name, value] : kSets) {
        std::ostringstream s;
        s << name << "=" << value;
        args.push_back("--set");
        args.push_back(s.str());
    }
    return args;
}

// A 300-frame block is not a power of two. The host must match the in-process class block for
// block, keep the float WAV format and 48000 Hz rate, and print nothing on stderr.
TEST_F(VelqarHost, ProcessesAFileLikeThePluginClassInProcess) {
    const std::string in = WriteInput("in.wav");
    std::vector<std::string> args = {"process", kVst3, in, Path("out.wav"), "--block", "300"};
    for (const auto& a : SetArgs()) args.push_back(a);
    const HostRun r = Host(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    vhost::AudioData out;
    std::string error;
    ASSERT_TRUE(vhost::ReadAudioFile(Path("out.wav"), out, error)) << error;
    EXPECT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(out.sampleRate, 48000);
    ExpectSameAsFloat(out, Reference(in, 300, kSets));
}

// No --block is given here, and the output is compared with a reference built with 512-frame
// blocks. The report lines are checked only as substrings of stdout.
TEST_F(VelqarHost, MonoFilesStayMonoAndReportTheReadings) {
    const std::string in = WriteInput("mono.wav", 44100, 5000, 1);
    const HostRun r = Host({"process", kVst3, in, Path("out.wav"), "--report"});
    ASSERT_EQ(r.status, 0) << r.err;
    vhost::AudioData out;
    std::string error;
    ASSERT_TRUE(vhost::ReadAudioFile(Path("out.wav"), out, error));
    EXPECT_EQ(out.NChannels(), 1);
    EXPECT_EQ(out.NFrames(), 5000);
    EXPECT_EQ(out.sampleRate, 44100);
    ExpectSameAsFloat(out, Reference(in, 512, {}));
    EXPECT_NE(r.out.find("latency: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("gain reduction: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("output meter: M peak "), std::string::npos) << r.out;
}

// Runs with a mono and then a stereo main input; each pass overwrites in.wav. The side-chain file
// is always stereo, so a mono main takes a stereo side chain.
TEST_F(VelqarHost, ASideChainDrivesTheBandsThatListenToIt) {
    const std::vector<std::pair<std::string, double>> sets = {
        {"Active 6", 2}, {"ExtSC 6", 2}, {"Freq 6", 2000}, {"Threshold 6", -40}, {"Range 6", -12}};
    for (int channels : {1, 2}) {
        const std::string in = WriteInput("in.wav", 48000, 12000, channels);
        const std::string sc = WriteInput("sc.wav", 48000, 9000, 2); // shorter: silence after its end
        std::vector<std::string> args = {"process",     kVst3, in,        Path("out.wav"),
                                         "--sidechain", sc,      "--report"};
        for (const auto& [name, value] : sets) {
            std::ostringstream s;
            s << name << "=" << value;
            args.push_back("--set");
            args.push_back(s.str());
        }
        const HostRun r = Host(args);
        ASSERT_EQ(r.status, 0) << r.err;
        vhost::AudioData out;
        std::string error;
        ASSERT_TRUE(vhost::ReadAudioFile(Path("out.wav"), out, error));
        ExpectSameAsFloat(out, Reference(in, 512, sets, sc));
        // The side chain made a difference: without it the band listens to the main input.
        const auto quiet = Reference(in, 512, sets);
        // Compares two in-process references, with and without the side chain, not the host's
        // output.
        EXPECT_NE(quiet, Reference(in, 512, sets, sc)) << channels;
    }
}

// The first run saves state after its --set values. The second run uses only that state and must
// give identical samples. The third reads the state and saves it again, and the new file must
// match the old byte for byte.
TEST_F(VelqarHost, SavedStateRestoresTheSameOutput) {
    const std::string in = WriteInput("in.wav");
    std::vector<std::string> args = {"process", kVst3, in, Path("a.wav"), "--state-out", Path("state.bin")};
    for (const auto& a : SetArgs()) args.push_back(a);
    HostRun r = Host(args);
    ASSERT_EQ(r.status, 0) << r.err;
    r = Host({"process", kVst3, in, Path("b.wav"), "--state-in", Path("state.bin")});
    ASSERT_EQ(r.status, 0) << r.err;
    vhost::AudioData a, b;
    std::string error;
    ASSERT_TRUE(vhost::ReadAudioFile(Path("a.wav"), a, error));
    ASSERT_TRUE(vhost::ReadAudioFile(Path("b.wav"), b, error));
    EXPECT_EQ(a.channels, b.channels);
    // The state carries the values set on the first run.
    r = Host({"process", kVst3, in, Path("c.wav"), "--state-in", Path("state.bin"), "--state-out",
              Path("state2.bin")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadText(mDir / "state.bin"), ReadText(mDir / "state2.bin"));
}

TEST_F(VelqarHost, ErrorsAreOneLineAndWriteNothing) {
    const std::string in = WriteInput("in.wav");
    // At 44100 Hz this side chain does not match the 48000 Hz main input, which is what the
    // "differs" case expects.
    const std::string sc44 = WriteInput("sc44.wav", 44100, 1000);
    {
        // These streams are closed at the end of this block, so their contents are on disk before
        // any host run reads them.
        std::ofstream text(Path("text.wav"));
        text << "not audio at all\n";
        std::ofstream state(Path("bad.state"), std::ios::binary);
        state << "RIFF\x10\0\0\0garbage";
    }
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string out = Path("out.wav");
    // Each case pairs its arguments with a piece of text that must appear in the host's error
    // message. Every case writes to the same out.wav, so a leftover from one case would also fail
    // the check for every later case.
    const Case cases[] = {
        {{"process", kVst3, Path("missing.wav"), out}, "no such file"},
        {{"process", kVst3, Path("text.wav"), out}, "not an audio file"},
        {{"process", kVst3, in, out, "--sidechain", sc44}, "differs"},
        {{"process", kVst3, in, out, "--sidechain", Path("missing.wav")}, "no such file"},
        {{"process", kVst3, in, out, "--set", "No Such Thing=1"}, "unknown parameter"},
        {{"process", kVst3, in, out, "--set", "Mix=150"}, "out of range"},
        {{"process", kVst3, in, out, "--set", "OS Mode=8x"}, "invalid value"},
        {{"process", kVst3, in, out, "--set", "Mix"}, "NAME=VALUE"},
        {{"process", kVst3, in, out, "--preset", "No Such Preset"}, "preset"},
        {{"process", kVst3, in, out, "--state-in", Path("bad.state")}, "damaged state: "},
        {{"process", kVst3, in, out, "--state-in", Path("missing.state")}, "no such file"},
        {{"process", Path("Nowhere.vst3"), in, out}, "no plug-in"},
        {{"process", kVst3, in, out, "--block", "0"}, "--block"},
        {{"info", in}, "cannot load"},
    };
    for (const Case& c : cases) {
        const HostRun r = Host(c.args);
        EXPECT_NE(r.status, 0) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << ": " << r.err;
        // Exactly one newline on stderr: the error must be a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.message;
    }
    // Nothing half-written is left behind either.
    for (const auto& entry : fs::directory_iterator(mDir))
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
}

// Checks the class line, the auxiliary side-chain bus and three parameter lines, each written as
// index, tab, name, tab, value.
TEST_F(VelqarHost, InfoListsClassBusesAndParameters) {
    const HostRun r = Host({"info", kVst3});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("class: \"Velqar\" category \"Audio Module Class\" sub-categories \"Fx|EQ\" version "
                         "\"4.4.0\" sdk \"VST 3.6.13\" id 0DE7AEF2DE004E4F51564B4D51563634"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("input bus: \"Side-Chain 2 (3-4)\" 2 channels, aux"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  0\tGUI Scale\t1.00\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tFreq 4\t800.00 Hz\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tBypass\toff\n"), std::string::npos) << r.out;
}

// demo writes demo-in.wav and demo-out.wav into the given directory. The output must keep the
// input's length and format, and the run must print a report.
TEST_F(VelqarHost, DemoWritesAndProcessesItsSignal) {
    const HostRun r = Host({"demo", Path("demo")});
    ASSERT_EQ(r.status, 0) << r.err;
    vhost::AudioData in, out;
    std::string error;
    ASSERT_TRUE(vhost::ReadAudioFile(Path("demo/demo-in.wav"), in, error));
    ASSERT_TRUE(vhost::ReadAudioFile(Path("demo/demo-out.wav"), out, error));
    EXPECT_EQ(out.NFrames(), in.NFrames());
    EXPECT_EQ(out.format, in.format);
    EXPECT_NE(r.out.find("gain reduction: "), std::string::npos) << r.out;
}

} // namespace
