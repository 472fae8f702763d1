// velqar-host runs the LV2 bundle through lilv as it runs the VST3 bundle: the same output and
// latency for the same settings, state files that open through every format, and the same
// parameters, ranges, texts and presets in "info".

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
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velqar_test::HostResult;
using velqar_test::kHost;
using velqar_test::kLv2;
using velqar_test::kVst2;
using velqar_test::kVst3;

// 24000 frames at 48000 Hz is half a second. The tone, noise and side-chain windows below (0.15 to
// 0.35 s) all fall inside it.
constexpr int kRate = 48000;
constexpr int kFrames = 24000;

using velqar_test::DynamicBands;
using velqar_test::Joined;
using velqar_test::kSameOutput;
using velqar_test::Sets;
using velqar_test::StaticBands;

// Each test gets a fresh temporary data home with a "work" folder inside it. SetUp writes two
// stereo inputs there, and the helpers run velqar-host on those files and compare the WAV files it
// writes.
class Lv2Host : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = mHome.Root() / "work";
        fs::create_directories(mDir);
        // Stops the test before any run when the bundle has no manifest.ttl, so a missing build is
        // not reported as a mismatch between formats.
        ASSERT_TRUE(fs::is_regular_file(fs::path(kLv2) / "manifest.ttl")) << "the LV2 bundle is not built";
        // A tone pair with noise bursts, and a side chain that is loud in the middle only.
        Write("in.wav", 2, [seed = 77u](int c, int i) mutable {
            // A linear congruential generator whose seed the mutable lambda carries from call to
            // call. Write asks for channels inside frames, so the two channels take alternate
            // draws. The fixed start of 77 makes every run write the same file.
            seed = seed * 1103515245u + 12345u;
            // Takes the 16 bits above bit 9 (0 to 65535) and maps them to [-1, 1): 0 gives -1.0,
            // 32768 gives 0.0, 65535 gives just under 1.0.
            const double noise = static_cast<double>((seed >> 9) & 0xFFFF) / 32768.0 - 1.0;
            const double t = static_cast<double>(i) / kRate;
            // Channel 0 is 440 Hz and channel 1 is 770 Hz, both at 0.3. The noise is 0.4 from 0.15
            // to 0.3 s and 0.02 elsewhere, so the peak stays under 0.7 and never reaches full
            // scale.
            return 0.3 * std::sin(2.0 * std::numbers::pi * (440.0 + 330.0 * c) * t) +
                   (t > 0.15 && t < 0.3 ? 0.4 : 0.02) * noise;
        });
        // 90 Hz and 100 Hz at 0.8 between 0.2 and 0.35 s, and 0.001 elsewhere. The loud part
        // overlaps the second half of the input's noise burst, so a side-chained band acts there.
        Write("sc.wav", 2, [](int c, int i) {
            const double t = static_cast<double>(i) / kRate;
            return (t > 0.2 && t < 0.35 ? 0.8 : 0.001) *
                   std::sin(2.0 * std::numbers::pi * (90.0 + 10.0 * c) * t);
        });
    }

    std::string Path(const std::string& name) const { return (mDir / name).string(); }

    // Calls sample(c, i) for each frame and channel and writes kFrames frames as 32-bit float WAV
    // at kRate. An ASSERT failure here leaves only this helper, but it still counts as fatal, so
    // gtest skips the test body after SetUp.
    template <class F> void Write(const std::string& name, int channels, F sample) {
        vhost::AudioData d;
        d.sampleRate = kRate;
        d.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        d.channels.assign(static_cast<std::size_t>(channels), std::vector<double>(kFrames));
        for (int i = 0; i < kFrames; ++i)
            for (int c = 0; c < channels; ++c)
                d.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = sample(c, i);
        std::string error;
        ASSERT_TRUE(vhost::WriteAudioFile(Path(name), d, error)) << error;
    }

    // Uses EXPECT so it can return a value. When reading fails, the returned data is whatever
    // ReadAudioFile left, and the shape checks in Difference then fail.
    vhost::AudioData Read(const std::string& name) {
        vhost::AudioData d;
        std::string error;
        EXPECT_TRUE(vhost::ReadAudioFile(Path(name), d, error)) << error;
        return d;
    }

    // Each run gets mDir, so every file a run writes lands in this test's own work folder.
    HostResult Host(const std::vector<std::string>& args) { return velqar_test::RunHost(kHost, args, mDir); }

    // Processes in.wav into out with args; returns the latency velqar-host reports (-1 on failure).
    int Process(const std::string& plugin, const std::string& out, const std::vector<std::string>& args) {
        // --report makes the host print its latency. The caller's arguments follow the fixed ones,
        // so they can add --set, --preset, --block or state options.
        const HostResult r = Host(Joined({"process", plugin, Path("in.wav"), Path(out), "--report"}, args));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind("latency: ", 0), 0u) << r.out;
        // Parses the number after the 9-character "latency: " prefix; std::stoi stops at the first
        // non-digit, so "latency: 64\n" gives 64. A failed run or a missing prefix gives -1.
        return r.status == 0 && r.out.rfind("latency: ", 0) == 0 ? std::stoi(r.out.substr(9)) : -1;
    }

    // The largest sample difference between two outputs of the same shape as the input.
    double Difference(const std::string& a, const std::string& b) {
        const vhost::AudioData x = Read(a), y = Read(b);
        EXPECT_EQ(x.NChannels(), 2);
        EXPECT_EQ(y.NChannels(), 2);
        EXPECT_EQ(x.NFrames(), kFrames);
        EXPECT_EQ(y.NFrames(), kFrames);
        // Different shapes return infinity, so a caller's EXPECT_LE fails instead of the loop
        // indexing past the shorter file. Equal shapes that both miss kFrames are still compared,
        // after the checks above have failed.
        if (x.NChannels() != y.NChannels() || x.NFrames() != y.NFrames()) return INFINITY;
        double worst = 0.0;
        for (std::size_t c = 0; c < x.channels.size(); ++c)
            for (std::size_t i = 0; i < x.channels[c].size(); ++i)
                worst = std::max(worst, std::fabs(x.channels[c][i] - y.channels[c][i]));
        return worst;
    }

    // How far an output is from silence and from the input: the settings must have done something.
    double PeakChange(const std::string& out) {
        // Compares only over the channels and frames both files hold, so a short output cannot
        // overrun. The tests require more than 0.01, which silence or an untouched pass-through
        // would not give.
        const vhost::AudioData x = Read("in.wav"), y = Read(out);
        double worst = 0.0;
        for (std::size_t c = 0; c < x.channels.size() && c < y.channels.size(); ++c)
            for (std::size_t i = 0; i < x.channels[c].size() && i < y.channels[c].size(); ++i)
                worst = std::max(worst, std::fabs(x.channels[c][i] - y.channels[c][i]));
        return worst;
    }

    velqar_test::TempDataHome mHome;
    fs::path mDir;
};

// Runs each case through VST3 and LV2 with the same arguments, then requires equal latency and
// outputs within kSameOutput. Cases marked changesOutput must also differ from the input, so that
// both formats ignoring the settings cannot pass. Defaults and host bypass are not required to
// change anything.
TEST_F(Lv2Host, OutputAndLatencyAreVst3sForTheSameSettings) {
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
        {"dynamic bands, OS 4x, blocks of 64",
         Joined(Sets(Joined(DynamicBands(), {"OS Mode=4x"})), {"--block", "64"}), true},
        {"static bands, OS 4x", Sets(Joined(StaticBands(), {"OS Mode=4x"})), true},
        {"side chain",
         Joined({"--sidechain", Path("sc.wav")},
                Sets({"Active 1=Dynamic", "ExtSC 1=Side-Chain", "Threshold 1=-30", "Ratio 1=8", "Range 1=-30",
                      "Freq 1=440"})),
         true},
        {"side chain, OS 2x",
         Joined({"--sidechain", Path("sc.wav")}, Sets({"Active 3=Dynamic", "ExtSC 3=Side-Chain+",
                                                       "Threshold 3=-30", "Range 3=-20", "OS Mode=2x"})),
         true},
        {"factory preset", {"--preset", "De-ess"}, true},
        {"factory preset, then a setting", Joined({"--preset", "De-ess"}, Sets({"OS Mode=4x", "Gain 2=4"})),
         true},
        {"host bypass", Sets(Joined(StaticBands(), {"Bypass=on"})), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both outputs are overwritten on each case, so Difference has to run after both Process
        // calls of the same case.
        const int vst3Latency = Process(kVst3, "vst3.wav", c.args);
        const int lv2Latency = Process(kLv2, "lv2.wav", c.args);
        EXPECT_EQ(lv2Latency, vst3Latency);
        EXPECT_LE(Difference("vst3.wav", "lv2.wav"), kSameOutput);
        if (c.changesOutput) {
            EXPECT_GT(PeakChange("lv2.wav"), 0.01);
        }
    }
}

// Both formats must report the same latency for each oversampling mode: none when off, and more
// for 4x than for 2x.
TEST_F(Lv2Host, TheLatencyFollowsOsModeAsInVst3) {
    std::map<std::string, int> latency;
    for (const char* mode : {"Off", "2x", "4x"}) {
        const std::vector<std::string> args = Sets({std::string("OS Mode=") + mode});
        // The map converts each const char* mode to a std::string key, so the lookups by literal
        // below find these entries.
        latency[mode] = Process(kLv2, "lv2.wav", args);
        EXPECT_EQ(latency[mode], Process(kVst3, "vst3.wav", args)) << mode;
    }
    EXPECT_EQ(latency["Off"], 0);
    EXPECT_GT(latency["2x"], 0);
    EXPECT_GT(latency["4x"], latency["2x"]);
}

TEST_F(Lv2Host, AStateFileOpensThroughEveryFormat) {
    // The host's bypass too: every format keeps it in the file after the plug-in's state.
    const std::vector<std::string> settings = Sets({"Active 2=Dynamic", "Threshold 2=-35", "Gain 4=5",
                                                    "Active 4=Static", "OS Mode=2x", "Mix=80"});
    const std::vector<std::pair<const char*, std::string>> formats = {{"VST3", kVst3}, {"VST2", kVst2}, {"LV2", kLv2}};
    // Each format writes the same file for the same settings.
    std::string written;
    int latency = -1;
    // Once this loop ends, latency holds the last format's value (LV2). Every cross read below is
    // compared with it, which holds only while all formats report one latency for these settings.
    for (const auto& [name, writer] : formats) {
        SCOPED_TRACE(std::string("written through ") + name);
        latency = Process(writer, std::string("first-") + name + ".wav",
                          Joined(settings, {"--state-out", Path(std::string("saved-") + name)}));
        const std::string bytes = velqar_test::ReadFileText(mDir / (std::string("saved-") + name));
        // The first format's file becomes the reference; every other format must write it byte for
        // byte.
        if (written.empty()) written = bytes;
        EXPECT_EQ(bytes, written);
    }
    // Written through one, read through another: the same output, and saved again the same bytes.
    for (const auto& [writerName, writer] : formats) {
        for (const auto& [readerName, reader] : formats) {
            // Three formats give six writer-to-reader pairs. Each pair saves again.state anew, and
            // that file must equal the first-written bytes.
            if (writer == reader) continue;
            SCOPED_TRACE(std::string(writerName) + " to " + readerName);
            const std::string saved = Path(std::string("saved-") + writerName);
            EXPECT_EQ(Process(reader, "second.wav", {"--state-in", saved, "--state-out", Path("again.state")}),
                      latency);
            // Compared with the output the writing format produced when it saved the file, not
            // with another format's output.
            EXPECT_LE(Difference(std::string("first-") + writerName + ".wav", "second.wav"), kSameOutput);
            EXPECT_GT(PeakChange("second.wav"), 0.01);
            EXPECT_EQ(velqar_test::ReadFileText(mDir / "again.state"), written);
        }
    }
    // A VST2 host's own program chunk (the module's header, then the state) opens through VST2 as well.
    {
        // An 8-byte header before the state without its last 4 bytes, which the comment at the top
        // of this test calls the host's bypass flag. The explicit length 8 keeps the header's zero
        // bytes, which a plain literal would cut off at the first one.
        std::ofstream(Path("program.chunk"), std::ios::binary)
            << std::string("tffp\0\0\1\0", 8) << written.substr(0, written.size() - 4);
        EXPECT_EQ(Process(kVst2, "second.wav", {"--state-in", Path("program.chunk")}), latency);
        EXPECT_LE(Difference("first-VST2.wav", "second.wav"), kSameOutput);
    }
    fs::copy_file(Path("saved-VST3"), Path("saved.state"));
    // A preset and settings after a state: the preset's values replace the state's, settings the
    // preset's, as in VST3, also where a value equals one the host held before the state.
    for (const std::vector<std::string>& after :
         {std::vector<std::string>{"--preset", "Init"}, Joined({"--preset", "Presence"}, Sets({"Gain 1=3"})),
          Sets({"Mix=100", "OS Mode=Off"})}) {
        // after[1] is "Init", "Presence" or "Mix=100", which names the case in the trace.
        SCOPED_TRACE(after[1]);
        const std::vector<std::string> args = Joined({"--state-in", Path("saved.state")}, after);
        // The order in which the two Process calls run inside EXPECT_EQ is unspecified. Each
        // writes its own file, so either order gives the same comparison.
        EXPECT_EQ(Process(kLv2, "lv2.wav", args), Process(kVst3, "vst3.wav", args));
        EXPECT_LE(Difference("vst3.wav", "lv2.wav"), kSameOutput);
    }
}

TEST_F(Lv2Host, ADamagedStateIsRefusedThroughEveryFormatAndNothingIsWritten) {
    // One setting gives a state whose bytes the cases below cut, extend and wrap.
    Process(kVst3, "first.wav", Joined(Sets({"Gain 1=6"}), {"--state-out", Path("good.state")}));
    const std::string good = velqar_test::ReadFileText(mDir / "good.state");
    ASSERT_GT(good.size(), 16u);
    // The last 4 bytes, the host's bypass flag. The library's damaged states get it appended, so
    // only the state part of each file is damaged.
    const std::string flag = good.substr(good.size() - 4);
    struct Case {
        std::string what;
        std::string bytes;
        std::string reason;
    };
    std::vector<Case> damaged = {
        {"garbage", "RIFF\x10garbage that is no state", "its header has a version other than 1"},
        {"cut short", good.substr(0, good.size() / 2),
         "it is cut short (its header counts more bytes than there are)"},
        {"its end lost", good.substr(0, good.size() - 4),
         "it ends without the host's bypass flag after its state"},
        {"a byte more", good + '\0', "it holds 5 bytes after its state where the bypass flag's 4 belong"},
        // What looks like a VST2 module's own chunk, with nothing sound behind its header.
        {"a chunk header and garbage", std::string("tffp\0\0\1\0", 8) + "garbage that is no state",
         "it is no state of this plug-in (no RIFF header)"},
    };
    // Every kind of damage of the state itself, in a file as velqar-host writes it (the state, then the
    // host's bypass flag) and, through VST2, as a VST2 host keeps a module's chunk.
    for (const velqar_test::DamagedState& d : velqar_test::DamagedStatesOf(good.substr(0, good.size() - 4))) {
        ASSERT_FALSE(d.chunk.empty()) << d.what;
        // Appending the flag makes each file shaped like one velqar-host writes, apart from the
        // damaged state.
        damaged.push_back({d.what, d.chunk + flag, d.reason});
    }
    // bad.state is overwritten on every iteration. Each plug-in reads every case, so all three
    // formats must refuse the same damage with the same reason.
    for (const std::string& plugin : {kVst3, kVst2, kLv2}) {
        for (const Case& c : damaged) {
            SCOPED_TRACE(plugin + ", " + c.what);
            std::ofstream(Path("bad.state"), std::ios::binary) << c.bytes;
            // --state-out names a file that must still not exist afterwards, so the refusal has to
            // come before the host writes anything.
            const HostResult r = Host({"process", plugin, Path("in.wav"), Path("out.wav"), "--state-in",
                                       Path("bad.state"), "--state-out", Path("never.state")});
            EXPECT_EQ(r.status, 1);
            // One line: what is wrong, and the file.
            const std::string prefix = "velqar-host: damaged state: ",
                              suffix = " ('" + Path("bad.state") + "')\n";
            EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
            // The reason is searched only after the prefix, so it must appear in the message body
            // itself.
            EXPECT_NE(r.err.find(c.reason, prefix.size()), std::string::npos) << r.err;
            EXPECT_TRUE(r.err.ends_with(suffix)) << r.err;
            // Exactly one newline means a single line with no further output on the error stream.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_FALSE(fs::exists(Path("out.wav")));
            EXPECT_FALSE(fs::exists(Path("never.state")));
        }
    }
    // The same damaged states, this time behind the VST2 chunk header and without the flag. Only
    // VST2 reads these, and it must give the same reason as for a velqar-host file.
    for (const velqar_test::DamagedState& d : velqar_test::DamagedStatesOf(good.substr(0, good.size() - 4))) {
        SCOPED_TRACE(std::string("a VST2 host's chunk, ") + d.what);
        std::ofstream(Path("bad.state"), std::ios::binary) << std::string("tffp\0\0\1\0", 8) + d.chunk;
        const HostResult r =
            Host({"process", kVst2, Path("in.wav"), Path("out.wav"), "--state-in", Path("bad.state")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("velqar-host: damaged state: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(d.reason), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(Path("out.wav")));
    }
}

TEST_F(Lv2Host, BadSettingsAndBundlesFailInOneLineAndWriteNothing) {
    // A folder named like a bundle but without a manifest.ttl.
    fs::create_directories(mDir / "Empty.lv2");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string in = Path("in.wav"), out = Path("out.wav");
    const std::vector<Case> cases = {
        {{"process", Path("Empty.lv2"), in, out},
         "velqar-host: '" + Path("Empty.lv2") + "' is not an LV2 bundle (no manifest.ttl)\n"},
        {{"info", Path("Empty.lv2")},
         "velqar-host: '" + Path("Empty.lv2") + "' is not an LV2 bundle (no manifest.ttl)\n"},
        {{"process", kLv2, in, out, "--set", "Nothing=1"}, "velqar-host: unknown parameter 'Nothing'\n"},
        {{"process", kLv2, in, out, "--set", "OS Mode=8x"},
         "velqar-host: invalid value '8x' for 'OS Mode'\n"},
        {{"process", kLv2, in, out, "--set", "OS Mode=1.5"},
         "velqar-host: 'OS Mode' takes whole numbers from 0 to 2, got 1.5\n"},
        {{"process", kLv2, in, out, "--set", "Bypass=maybe"},
         "velqar-host: invalid value 'maybe' for 'Bypass' (on or off)\n"},
        {{"process", kLv2, in, out, "--preset", "Nothing"},
         "velqar-host: unknown preset 'Nothing'; the presets are: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const HostResult r = Host(c.args);
        EXPECT_EQ(r.status, 1);
        // Only the expected message's length is compared, so the preset case passes whatever
        // preset names follow "are: ". The newline count below still holds it to one line.
        EXPECT_EQ(r.err.substr(0, c.message.size()), c.message);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
        EXPECT_FALSE(fs::exists(out));
    }
}

// The parameter lines of "info": name -> the line of what --set accepts; and the preset names.
struct Listing {
    // Parameter name mapped to the indented line under it that says what --set accepts.
    std::map<std::string, std::string> params;
    std::vector<std::string> presets;
    // Parameter names in the order the listing shows them.
    std::vector<std::string> order;
};

// Scans "info" output line by line. Section header lines switch the mode. A two-space line in the
// preset section adds the text after its first tab. In the parameter section, a two-space line
// with a tab stores the text between its first two tabs as pending. The next six-space line
// becomes that name's value, and pending is cleared. The six-space test has to come first, because
// those lines also begin with two spaces.
Listing ReadListing(const std::string& info) {
    Listing l;
    std::istringstream in(info);
    std::string line;
    enum { kNone, kPresets, kParams } section = kNone;
    std::string pending;
    while (std::getline(in, line)) {
        if (line.rfind("factory presets:", 0) == 0) {
            section = kPresets;
        } else if (line.rfind("parameters:", 0) == 0) {
            section = kParams;
        } else if (section == kPresets && line.rfind("  ", 0) == 0) {
            l.presets.push_back(line.substr(line.find('\t') + 1));
        } else if (section == kParams && line.rfind("      ", 0) == 0 && !pending.empty()) {
            l.params[pending] = line.substr(6);
            l.order.push_back(pending);
            pending.clear();
        } else if (section == kParams && line.rfind("  ", 0) == 0 && line.find('\t') != std::string::npos) {
            // For "  3\tGain 1\t0" pending becomes "Gain 1". With a single tab, b is npos and
            // substr takes the rest of the line.
            const auto a = line.find('\t'), b = line.find('\t', a + 1);
            pending = line.substr(a + 1, b - a - 1);
        }
    }
    return l;
}

TEST_F(Lv2Host, InfoListsVst3sParametersRangesTextsAndPresets) {
    const HostResult vst3 = Host({"info", kVst3});
    const HostResult lv2 = Host({"info", kLv2});
    ASSERT_EQ(vst3.status, 0) << vst3.err;
    ASSERT_EQ(lv2.status, 0) << lv2.err;
    Listing a = ReadListing(vst3.out);
    const Listing b = ReadListing(lv2.out);
    // VST3's own program parameter and host bypass: LV2 has presets and the lv2:enabled port instead.
    for (auto it = a.params.begin(); it != a.params.end();)
        it = it->second == "chosen with --preset" ? a.params.erase(it) : std::next(it);
    ASSERT_EQ(a.params.count("Bypass"), 1u);
    EXPECT_EQ(b.params.at("Bypass"), "the host's bypass (lv2:enabled): on, off");
    a.params.erase("Bypass");
    std::map<std::string, std::string> lv2Params = b.params;
    lv2Params.erase("Bypass");
    // After Bypass is removed, LV2 lists exactly 164 parameters, and every line must equal VST3's.
    EXPECT_EQ(lv2Params.size(), 164u);
    EXPECT_EQ(lv2Params, a.params);
    // LV2 presets have no order of their own: the same names.
    std::sort(a.presets.begin(), a.presets.end());
    EXPECT_EQ(b.presets, a.presets);
    EXPECT_GT(b.presets.size(), 1u);
}

// A folder named like a bundle without its manifest is refused in one line before any window opens,
// and nothing is written.
TEST_F(Lv2Host, EditAndSnapshotRefuseABrokenBundleInOneLine) {
    // A folder with the bundle suffix but no manifest.ttl.
    const std::string broken = Path("Broken.lv2");
    fs::create_directories(broken);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"edit", broken, "--state-out", Path("s.bin")},
          std::vector<std::string>{"snapshot", broken, Path("x.png"), "--state-out", Path("s.bin")}}) {
        const HostResult r = Host(args);
        EXPECT_EQ(r.status, 1) << args[0];
        // The whole message must match exactly, unlike the prefix comparison in the bad-settings
        // test.
        EXPECT_EQ(r.err, "velqar-host: '" + broken + "' is not an LV2 bundle (no manifest.ttl)\n") << args[0];
        EXPECT_FALSE(fs::exists(Path("x.png")));
        EXPECT_FALSE(fs::exists(Path("s.bin")));
    }
}

} // namespace
