// velqar-host as a command-line tool: one table of command lines against the
// exit status, the line on stderr and the files left afterwards.

#include "support/BuiltModules.h"
#include "HostProcess.h"
#include "support/TempDataHome.h"
#include "tools/velqar-host/AudioFile.h"
#include "tools/velqar-host/AudioStream.h"
#include "tools/velqar-host/OutputFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using velqar_test::kHost;
using velqar_test::kVst3;
using velqar_test::kVst2;

namespace fs = std::filesystem;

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

// Each row: the arguments ("@" is the test's folder), the exit status, the whole of stderr (a
// pattern when it starts with "~"), the files the run adds to the folder (every other file must
// be as before), and a text stdout must hold.
struct Row {
    std::vector<std::string> args;
    int status;
    std::string err;
    std::vector<std::string> written = {};
    std::string outHas = {};
};

// A FIFO's reader: collects what a writer sends until it closes; released by Stop when no
// writer ever came.
class FifoReader {
public:
    explicit FifoReader(std::string path) : mPath(std::move(path)), mThread([this] { Read(); }) {}
    std::string Stop() {
        // A reader still waiting in open() is released by a writer that opens and closes at once.
        const int fd = ::open(mPath.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        mThread.join();
        return mBytes;
    }

private:
    void Read() {
        const int fd = ::open(mPath.c_str(), O_RDONLY);
        if (fd < 0) return;
        char buffer[65536];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            mBytes.append(buffer, static_cast<size_t>(n));
        ::close(fd);
    }
    std::string mPath;
    std::string mBytes;
    std::thread mThread;
};

std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(HostCommandLine, CommandLinesGiveTheirStatusMessageAndFiles) {
    WriteTone("in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.25);
    WriteTone("in16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.9);
    // A WAV whose data ends after 2000 of its 4800 frames.
    {
        const std::string whole =
            velqar_test::ReadFileText(WriteTone("whole.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5));
        const size_t data = whole.find("data");
        ASSERT_NE(data, std::string::npos);
        std::ofstream(Path("cut.wav"), std::ios::binary) << whole.substr(0, data + 8 + 2000 * 4);
        fs::remove(Path("whole.wav"));
    }
    // Three samples that are not numbers.
    {
        vhost::AudioData d;
        d.sampleRate = 48000;
        d.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        d.channels.assign(1, std::vector<double>(1000, 0.125));
        d.channels[0][10] = d.channels[0][20] = std::nan("");
        d.channels[0][30] = INFINITY;
        std::string error;
        ASSERT_TRUE(vhost::WriteAudioFile(Path("nan.wav"), d, error)) << error;
    }
    fs::create_symlink("real.wav", mDir / "link.wav");
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    // Private device nodes (the system's null and full devices) where the system lets us make them.
    const bool devices = ::mknod(Path("null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0 &&
                         ::mknod(Path("full").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;

    const std::string see = " (see 'velqar-host process --help')\n";
    const std::vector<std::string> proc = {"process", kVst3};
    auto P = [&](std::vector<std::string> rest) {
        std::vector<std::string> args = proc;
        args.insert(args.end(), rest.begin(), rest.end());
        return args;
    };
    std::vector<Row> rows = {
        {{"frobnicate"}, 2, "velqar-host: unknown command 'frobnicate' (see 'velqar-host --help')\n"},
        {P({"@/in.wav"}), 2, "velqar-host: process takes PLUGIN, IN and OUT" + see},
        {P({"@/in.wav", "@/out.wav", "--loud"}), 2, "velqar-host: unknown option '--loud'" + see},
        {P({"@/in.wav", "@/out.wav", "--block"}), 2, "velqar-host: --block needs a value" + see},
        {P({"@/in.wav", "@/out.wav", "--block", "0x10"}), 2,
         "velqar-host: --block must be a whole number from 1 to 65536, got '0x10'" + see},
        {P({"@/in.wav", "@/out.wav", "--preset", ""}), 2,
         "velqar-host: --preset needs a value, got an empty one" + see},
        {P({"@/in.wav", "@/out.wav", "--preset", "Init", "--preset", "De-ess"}), 2,
         "velqar-host: --preset is given more than once" + see},
        {P({"@/in.wav", "@/out.wav", "--state-out", "@/s", "--state-out", "@/t"}), 2,
         "velqar-host: --state-out is given more than once" + see},
        {P({"@/in.wav", "@/out.wav", "--set", "Mix=0x10"}), 1,
         "velqar-host: invalid value '0x10' for 'Mix'\n"},
        {P({"@/in.wav", "@/out.wav", "--set", "Mix=inf"}), 1, "velqar-host: invalid value 'inf' for 'Mix'\n"},
        {P({"@/in.wav", "@/out.wav", "--set", "Mix= 50"}), 1, "velqar-host: invalid value ' 50' for 'Mix'\n"},
        {P({"@/in.wav", "@/out.wav", "--set", "Active 6=1.5"}), 1,
         "velqar-host: 'Active 6' takes whole numbers from 0 to 2, got 1.5\n"},
        {P({"@/in.wav", "@/out.wav", "--set", "Active 6=dynamic"}), 1,
         "velqar-host: invalid value 'dynamic' for 'Active 6'\n"},
        {P({"@/in.wav", "@/out.wav", "--preset", "Nope"}), 1,
         "velqar-host: unknown preset 'Nope'; the presets are: \"Init\", \"Presence\", \"1 Band Dyn\", "
         "\"3 Band Dyn\", \"4 Band Dyn\", \"5 Band Dyn\", \"De-ess\", \"HF Control\", \"LF Control\", "
         "\"Mid Control\", \"xxx\"\n"},
        {{"process", kVst2, "@/in.wav", "@/out.wav", "--preset", "De-ess"},
         1,
         "velqar-host: unknown preset 'De-ess'; the module offers one program slot: \"Init\"\n"},
        {P({"@/in.wav", "@/out.wav", "--set", "Mix=50", "--set", "Active 6=Dynamic", "--preset", "Init"}),
         0,
         "",
         {"out.wav"}},
        // A damaged input, also with a state to save.
        {P({"@/cut.wav", "@/out.wav", "--state-out", "@/state"}), 1,
         "velqar-host: '@/cut.wav' is damaged: its data ends after 2000 of 4800 frames\n"},
        // A run that fails at its output saves no state either.
        {P({"@/in.wav", "@/no/out.wav", "--state-out", "@/state"}), 1,
         "velqar-host: cannot write '@/no/out.wav': No such file or directory\n"},
        {P({"@/in.wav", "@/out.wav", "--state-out", "@/state"}), 0, "", {"out.wav", "state"}},
        // A symbolic link: its target is written, the link stays.
        {P({"@/in.wav", "@/link.wav"}), 0, "", {"real.wav"}},
        // A FIFO is written in place.
        {P({"@/in.wav", "@/fifo"}), 0, ""},
        // Integer output clips and says so; float output does not clip.
        {P({"@/in16.wav", "@/out.wav", "--set", "Output Gain=12"}),
         0,
         "~velqar-host: clipped [1-9][0-9]* samples, peak \\+11\\.1 dBFS\n",
         {"out.wav"}},
        {P({"@/in.wav", "@/out.wav", "--set", "Output Gain=12"}), 0, "", {"out.wav"}},
        // Samples that are not finite are counted in the report.
        {P({"@/nan.wav", "@/out.wav", "--report"}),
         0,
         "",
         {"out.wav"},
         "input meter: M peak -18.06 dBFS, RMS -18.06 dBFS, 3 samples not finite\n"},
    };
    if (devices) {
        rows.push_back({P({"@/in.wav", "@/null"}), 0, ""});
        rows.push_back({P({"@/in.wav", "@/full", "--state-out", "@/state"}), 1,
                        "velqar-host: cannot write '@/full': No space left on device\n"});
    }

    const std::vector<std::string> before = Listing(mDir);
    for (const Row& row : rows) {
        std::vector<std::string> args;
        std::string line;
        for (const auto& a : row.args) {
            args.push_back(InDir(a, mDir));
            line += " " + a;
        }
        SCOPED_TRACE(line);
        const bool toFifo = args.back() == Path("fifo");
        std::optional<FifoReader> reader;
        if (toFifo) reader.emplace(Path("fifo"));
        const auto r = Run(args);
        EXPECT_EQ(r.status, row.status);
        const std::string err = InDir(row.err, mDir);
        if (!err.empty() && err[0] == '~')
            EXPECT_TRUE(std::regex_match(r.err, std::regex(err.substr(1)))) << r.err;
        else
            EXPECT_EQ(r.err, err);
        if (!row.outHas.empty()) {
            EXPECT_NE(r.out.find(row.outHas), std::string::npos) << r.out;
        }
        if (reader) {
            // What came through the FIFO is the whole output file.
            const std::string bytes = reader->Stop();
            std::ofstream(mData.Root() / "from-fifo.wav", std::ios::binary) << bytes;
            vhost::AudioData got;
            std::string error;
            ASSERT_TRUE(vhost::ReadAudioFile((mData.Root() / "from-fifo.wav").string(), got, error)) << error;
            EXPECT_EQ(got.NFrames(), 4800);
            EXPECT_EQ(got.NChannels(), 2);
        }
        std::vector<std::string> expected = before;
        expected.insert(expected.end(), row.written.begin(), row.written.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Listing(mDir), expected);
        for (const auto& name : row.written) {
            if (name.find(".wav") != std::string::npos) {
                vhost::AudioData got;
                std::string error;
                EXPECT_TRUE(vhost::ReadAudioFile(Path(name), got, error)) << error;
            }
            fs::remove(mDir / name);
        }
    }
    // The special files are what they were.
    EXPECT_TRUE(fs::is_symlink(mDir / "link.wav"));
    EXPECT_TRUE(fs::is_fifo(mDir / "fifo"));
    if (devices) {
        EXPECT_TRUE(fs::is_character_file(mDir / "null"));
        EXPECT_TRUE(fs::is_character_file(mDir / "full"));
    } else {
        std::cout << "device nodes cannot be made here: their rows were left out\n";
    }
}

} // namespace

namespace {

// Writes a stereo 16-bit tone of the given length a block at a time.
void WriteLongTone(const std::string& path, long long frames) {
    vhost::OutputFile file;
    vhost::AudioWriter writer;
    std::string error;
    ASSERT_TRUE(file.Open(path, error)) << error;
    ASSERT_TRUE(writer.Open(file, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, error)) << error;
    constexpr int kBlock = 65536;
    vhost::PlanarBuffer block(2, std::vector<double>(kBlock));
    for (long long done = 0; done < frames; done += kBlock) {
        const int n = static_cast<int>(std::min<long long>(kBlock, frames - done));
        for (int i = 0; i < n; ++i) {
            const double v = 0.5 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(done + i) / 44100.0);
            block[0][static_cast<size_t>(i)] = v;
            block[1][static_cast<size_t>(i)] = -v;
        }
        ASSERT_TRUE(writer.Write(block, 0, n, error)) << error;
    }
    ASSERT_TRUE(writer.Close(error)) << error;
    ASSERT_TRUE(file.Commit(error)) << error;
}

// The host streams: processing a long file takes hardly more memory than a short one (holding
// the two minutes below as doubles would take 2 x 85 MB more).
TEST_F(HostCommandLine, ALongFileIsProcessedInLittleMemory) {
    constexpr long long kLong = 120LL * 44100;
    WriteLongTone(Path("short.wav"), 44100);
    WriteLongTone(Path("long.wav"), kLong);
    const auto small = Run({"process", kVst3, Path("short.wav"), Path("short-out.wav"), "--report"});
    ASSERT_EQ(small.status, 0) << small.err;
    const auto large = Run({"process", kVst3, Path("long.wav"), Path("long-out.wav"), "--report"});
    ASSERT_EQ(large.status, 0) << large.err;
    std::cout << "peak resident size: " << small.peakResidentKb << " kB short, " << large.peakResidentKb
              << " kB long\n";
    EXPECT_LT(large.peakResidentKb - small.peakResidentKb, 24 * 1024)
        << "short: " << small.peakResidentKb << " kB, long: " << large.peakResidentKb << " kB";
    vhost::AudioReader out;
    std::string error;
    ASSERT_TRUE(out.Open(Path("long-out.wav"), error)) << error;
    EXPECT_EQ(out.Frames(), kLong);
    EXPECT_EQ(out.Format(), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

// IMA ADPCM frames come in whole blocks: the output is written in the input's block size, so
// that it keeps the input's frame count and rate.
TEST_F(HostCommandLine, AdpcmOutputKeepsTheInputsFrameCount) {
    // 44.1 kHz mono in blocks of 256 bytes (505 frames), as other tools write it; libsndfile
    // alone writes blocks of 2048 bytes (4089 frames) at this rate.
    constexpr int kBlocks = 5;
    std::string wav;
    auto le16 = [&](int v) {
        wav += static_cast<char>(v & 0xFF);
        wav += static_cast<char>((v >> 8) & 0xFF);
    };
    auto le32 = [&](int v) {
        le16(v & 0xFFFF);
        le16((v >> 16) & 0xFFFF);
    };
    wav += "RIFF";
    le32(4 + (8 + 20) + (8 + 4) + (8 + kBlocks * 256));
    wav += "WAVEfmt ";
    le32(20);
    for (int v : {0x11, 1}) le16(v);
    le32(44100);
    le32(44100 * 256 / 505);
    for (int v : {256, 4, 2, 505}) le16(v);
    wav += "fact";
    le32(4);
    le32(kBlocks * 505);
    wav += "data";
    le32(kBlocks * 256);
    for (int b = 0; b < kBlocks; ++b) {
        le16(0); // first sample
        le16(8); // step index, reserved byte
        for (int i = 0; i < 252; ++i) wav += static_cast<char>((b * 37 + i * 11) & 0x77);
    }
    std::ofstream(Path("ima.wav"), std::ios::binary) << wav;

    const auto r = Run({"process", kVst3, Path("ima.wav"), Path("out.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    vhost::AudioReader in, out;
    std::string error;
    ASSERT_TRUE(in.Open(Path("ima.wav"), error)) << error;
    ASSERT_TRUE(out.Open(Path("out.wav"), error)) << error;
    EXPECT_EQ(in.Frames(), kBlocks * 505);
    EXPECT_EQ(out.Frames(), kBlocks * 505);
    EXPECT_EQ(out.SampleRate(), 44100);
    EXPECT_EQ(out.Format(), SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
    EXPECT_EQ(out.AdpcmBlockAlign(), 256);
}

} // namespace
