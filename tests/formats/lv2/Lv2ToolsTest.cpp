// lilv's own tools run the bundle: lv2info lists the plug-in whole, lv2apply and lv2file process a
// file with it (connecting only the ports they know). Skipped where a tool is not installed.

#include "formats/lv2/Lv2TestHost.h"
#include "support/TempDataHome.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

namespace {

namespace fs = std::filesystem;

// Runs the installed LV2 command-line tools against the built bundle and checks what they print or
// write. Before each test, the fixture links the bundle into a temporary directory and points
// LV2_PATH at it and at /usr/lib/lv2; it clears LV2_PATH afterwards. RunTool starts each tool
// through popen and hands back its exit status and standard output. For the processing tools, a
// one-second 1 kHz tone is written with libsndfile, run through the tool and read back, and each
// output channel's RMS is compared with the level the chosen band settings should give. A tool is
// looked for only in /usr/bin, /usr/local/bin and /bin, and the test is skipped where it is
// absent.
bool ToolInstalled(const char* tool) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
        if (fs::exists(fs::path(dir) / tool)) return true;
    return false;
}

#ifndef VELQAR_TEST_TOOL_ENV
// An empty prefix by default, so commands run unchanged unless the build defines text to put
// before every command line.
#define VELQAR_TEST_TOOL_ENV ""
#endif

/// Runs a command line; its exit status and what it printed on standard output.
int RunTool(const std::string& command, std::string* output = nullptr) {
    // The prefix is pasted directly before the command, so a non-empty prefix must end in its own
    // space. Standard error is discarded, so only standard output reaches the pipe.
    FILE* pipe = popen((VELQAR_TEST_TOOL_ENV + command + " 2>/dev/null").c_str(), "r");
    // Gives -1 when the shell could not be started, the same value a child killed by a signal
    // gives below.
    if (pipe == nullptr) return -1;
    std::array<char, 4096> buffer{};
    std::string text;
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
    // pclose waits for the child and returns its wait status, which is decoded below.
    const int status = pclose(pipe);
    // The text is handed back even when the tool failed, so an assertion can print it.
    if (output != nullptr) *output = text;
    // Only a normal exit yields the tool's own exit code; a child ended by a signal reports -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads every frame of a sound file as interleaved floats and sets channels. If the file cannot be
// opened, it returns an empty vector and leaves channels as it was, so a caller's channel and size
// assertions fail.
std::vector<float> ReadFrames(const fs::path& path, int& channels) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return {};
    // Interleaved layout: frame i of channel c sits at index i * channels + c.
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    channels = info.channels;
    return samples;
}

/// A second of a 1 kHz tone at 48 kHz in every channel (the side chain, channels 3 and 4, quieter).
void WriteTone(const fs::path& path, int channels) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // At 48 kHz a 1 kHz sine has 48 samples per cycle, so the second holds exactly 1000 whole
    // cycles and its RMS is the amplitude over sqrt(2): 0.25 gives about 0.1768.
    std::vector<float> samples(static_cast<std::size_t>(48000 * channels));
    for (int i = 0; i < 48000; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i * channels + c)] =
                static_cast<float>((c < 2 ? 0.25 : 0.05) * std::sin(2.0 * std::numbers::pi * 1000.0 * i / 48000.0));
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // If the file cannot be created nothing is written, and the tool is then given a path with no
    // file behind it.
    if (file != nullptr) {
        sf_writef_float(file, samples.data(), 48000);
        sf_close(file);
    }
}

// Computes the root mean square of one channel of interleaved samples. frames is the vector size
// divided by channels, so an empty vector gives 0/0, which is NaN and fails any EXPECT_NEAR on it.
double Rms(const std::vector<float>& samples, int channels, int channel) {
    double sum = 0.0;
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double x = samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
        sum += x * x;
    }
    return std::sqrt(sum / static_cast<double>(frames));
}

// Each test gets a fresh temporary data home and directory, and LV2_PATH is set only for the
// test's duration.
class Lv2Tools : public ::testing::Test {
protected:
    void SetUp() override {
        // The bundle alone on the search path, with the system's LV2 vocabularies for its classes.
        fs::create_directories(Root() / "lv2");
        // kBundleDir ends in a separator, since file names are appended to it directly.
        // parent_path therefore drops only the empty last element and yields the bundle directory
        // itself, which is linked in under a fixed bundle name.
        fs::create_directory_symlink(fs::path(lv2_test::kBundleDir).parent_path(), Root() / "lv2" / "Velqar.lv2");
        // The temporary directory is listed first, and /usr/lib/lv2 supplies the system's
        // vocabularies; the value overwrites any LV2_PATH already set.
        setenv("LV2_PATH", ((Root() / "lv2").string() + ":/usr/lib/lv2").c_str(), 1);
    }
    // Cleared so that later tests in the same process do not inherit the temporary search path.
    void TearDown() override { unsetenv("LV2_PATH"); }
    // dir.File("lv2") only names a path inside the temporary directory, so its parent is that
    // directory.
    fs::path Root() const { return fs::path(dir.File("lv2")).parent_path(); }

    velqar_test::TempDataHome home;
    velqar_test::TempDir dir;
};

TEST_F(Lv2Tools, Lv2infoListsThePluginWhole) {
    if (!ToolInstalled("lv2info")) GTEST_SKIP() << "lv2info is not installed";
    std::string output;
    // Any non-zero exit, including the -1 for a signal, fails the test before the output is
    // searched.
    ASSERT_EQ(RunTool("lv2info " + lv2_test::kPluginUri, &output), 0);
    EXPECT_NE(output.find("Name:              Velqar"), std::string::npos) << output.substr(0, 2000);
    // Port 171 is the latency output, and lv2info names it as the port reporting latency.
    EXPECT_NE(output.find("reported by port 171"), std::string::npos);
    EXPECT_NE(output.find(std::string(velqar::lv2::kUiUri)), std::string::npos);
    // Ports 0 to 181 must each be listed and port 182 must not, so the plug-in has exactly 182
    // ports.
    for (int port = 0; port < 182; ++port)
        EXPECT_NE(output.find("\tPort " + std::to_string(port) + ":"), std::string::npos) << port;
    EXPECT_EQ(output.find("\tPort 182:"), std::string::npos);
    EXPECT_NE(output.find("Symbol:      threshold_1"), std::string::npos);
    EXPECT_NE(output.find("Symbol:      gain_reduction_8"), std::string::npos);
}

// The validator of the LV2 development files checks the bundle against every LV2 vocabulary.
TEST_F(Lv2Tools, Lv2validateFindsNoError) {
    if (!ToolInstalled("lv2_validate") || !ToolInstalled("sord_validate"))
        GTEST_SKIP() << "lv2_validate (lv2-dev) or sord_validate (sordi) is not installed";
    const fs::path bundle = fs::path(lv2_test::kBundleDir).parent_path();
    std::string files;
    // The bundle's three Turtle files, each with a leading space so they follow the command name.
    for (const char* name : {"manifest.ttl", "Velqar.ttl", "presets.ttl"})
        files += " " + (bundle / name).string();
    std::string output;
    EXPECT_EQ(RunTool("lv2_validate" + files + " 2>&1", &output), 0) << output;
    // The zero-error summary and the absence of any "error:" line are checked separately.
    EXPECT_NE(output.find("Found 0 errors"), std::string::npos) << output;
    EXPECT_EQ(output.find("error:"), std::string::npos) << output;
}

TEST_F(Lv2Tools, Lv2applyProcessesAFile) {
    if (!ToolInstalled("lv2apply")) GTEST_SKIP() << "lv2apply is not installed";
    // lv2apply feeds the file's channels to the audio inputs in order: main input, then side chain.
    const fs::path in = Root() / "in.wav";
    // Four channels: 1 and 2 at amplitude 0.25 for the main input, 3 and 4 at 0.05 for the side
    // chain.
    WriteTone(in, 4);
    struct Case {
        const char* name;
        const char* controls;
        double expectedRms; // of each output channel
        double tolerance;
    };
    // The RMS of the 0.25 sine, about 0.1768.
    const double inputRms = 0.25 / std::sqrt(2.0);
    // +12 dB is a factor of 10^(12/20), about 3.981, so the peak case expects about 0.7037 within
    // 2 %, that is about ±0.014. The band sits at the tone's 1000 Hz, so the whole tone gets the
    // gain. With enable 0 and the same band, the output must stay within 0.1 % of the input.
    const Case cases[] = {
        {"defaults: every band off", "", inputRms, 1e-4},
        {"a static +12 dB peak at the tone", "-c active_1 1 -c type_1 1 -c freq_1 1000 -c gain_1 12",
         inputRms * std::pow(10.0, 12.0 / 20.0), 0.02},
        {"bypassed through the enable port", "-c active_1 1 -c type_1 1 -c freq_1 1000 -c gain_1 12 -c enable 0",
         inputRms, 1e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = Root() / "out.wav";
        // The previous case's output is removed, so a run that writes nothing cannot pass on a
        // stale file.
        fs::remove(out);
        ASSERT_EQ(RunTool("lv2apply -i " + in.string() + " -o " + out.string() + " " + c.controls + " " +
                          lv2_test::kPluginUri),
                  0);
        int channels = 0;
        const std::vector<float> result = ReadFrames(out, channels);
        // Two channels come out whatever the input count, one for each audio output.
        ASSERT_EQ(channels, 2);
        // One second at 48 kHz on two channels: 96000 samples.
        ASSERT_EQ(result.size(), 2u * 48000u);
        // Any NaN or infinity stops the case before the RMS is taken.
        for (float x : result) ASSERT_TRUE(std::isfinite(x));
        // The tolerance is relative: the expected RMS times the case's fraction.
        for (int ch = 0; ch < 2; ++ch) EXPECT_NEAR(Rms(result, 2, ch), c.expectedRms, c.expectedRms * c.tolerance);
    }
}

TEST_F(Lv2Tools, Lv2fileProcessesAFileWithTheSideChainLeftOpen) {
    if (!ToolInstalled("lv2file")) GTEST_SKIP() << "lv2file is not installed";
    const fs::path in = Root() / "in.wav";
    WriteTone(in, 2);
    const fs::path out = Root() / "out.wav";
    // -c maps file channels 1 and 2 to in_l and in_r, and no channel goes to the side chain ports;
    // -p sets controls by symbol.
    ASSERT_EQ(RunTool("lv2file -i " + in.string() + " -o " + out.string() +
                      " -c 1:in_l -c 2:in_r -p active_1:1 -p type_1:1 -p freq_1:1000 -p gain_1:-12 " +
                      lv2_test::kPluginUri),
              0);
    int channels = 0;
    const std::vector<float> result = ReadFrames(out, channels);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(result.size(), 2u * 48000u);
    // -12 dB is a factor of about 0.2512, so 0.1768 × 0.2512 ≈ 0.0444 is expected, within 2 %
    // (about ±0.0009).
    const double expected = 0.25 / std::sqrt(2.0) * std::pow(10.0, -12.0 / 20.0);
    for (int ch = 0; ch < 2; ++ch) EXPECT_NEAR(Rms(result, 2, ch), expected, expected * 0.02);
}

} // namespace
