// velqar-host's audio files and demo signal.

#include "tools/velqar-host/AudioFile.h"
#include "tools/velqar-host/DemoSignal.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// mkdtemp replaces XXXXXX with a unique suffix and creates the folder. The destructor deletes the
// folder and everything in it. It uses the error_code overload, so a failed removal is ignored
// instead of throwing.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "velqar-host-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

TEST(AudioFile, PcmSamplesRoundTripExactly) {
    TempDir dir;
    // Each format reuses the name a.wav, so each pass overwrites the previous file. That is why
    // exactly one entry is expected in the folder.
    for (int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_PCM_24,
                       SF_FORMAT_WAV | SF_FORMAT_FLOAT}) {
        vhost::AudioData data;
        data.sampleRate = 44100;
        data.format = format;
        data.channels.assign(2, std::vector<double>(1000));
        for (int i = 0; i < 1000; ++i) {
            data.channels[0][i] = std::round(std::sin(0.01 * i) * 30000.0) / 32768.0; // on the 16-bit grid
            // Channel 1 holds the two ends of the 16-bit range, -1.0 and 32767/32768, followed by
            // zeros. Every listed format must return these exactly.
            data.channels[1][i] = i == 0 ? -1.0 : i == 1 ? 32767.0 / 32768.0 : 0.0;
        }
        const std::string path = (dir.path / "a.wav").string();
        std::string error;
        ASSERT_TRUE(vhost::WriteAudioFile(path, data, error)) << error;
        vhost::AudioData back;
        ASSERT_TRUE(vhost::ReadAudioFile(path, back, error)) << error;
        EXPECT_EQ(back.format, format);
        EXPECT_EQ(back.sampleRate, 44100);
        // Uses exact double equality: a PCM round trip of values already on the 16-bit grid must
        // return the very same numbers.
        EXPECT_EQ(back.channels, data.channels);
        // No temporary file is left beside the target.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
    }
}

// 1.5 and -1.5 fall outside the 16-bit range and come back as its two ends, 32767/32768 and -1.0.
// 0.5 equals 16384/32768, so it is on the grid and returns unchanged.
TEST(AudioFile, OutOfRangeSamplesClipInPcmFiles) {
    TempDir dir;
    vhost::AudioData data;
    data.sampleRate = 48000;
    data.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    data.channels = {{1.5, -1.5, 0.5}};
    std::string error;
    const std::string path = (dir.path / "c.wav").string();
    ASSERT_TRUE(vhost::WriteAudioFile(path, data, error));
    vhost::AudioData back;
    ASSERT_TRUE(vhost::ReadAudioFile(path, back, error));
    EXPECT_EQ(back.channels[0], (std::vector<double>{32767.0 / 32768.0, -1.0, 0.5}));
}

// Each message is only searched for a phrase, so other text around the phrase may vary without
// failing the test.
TEST(AudioFile, ReportsMissingAndNonAudioFiles) {
    TempDir dir;
    vhost::AudioData data;
    std::string error;
    EXPECT_FALSE(vhost::ReadAudioFile((dir.path / "none.wav").string(), data, error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
    const fs::path text = dir.path / "text.wav";
    std::FILE* f = std::fopen(text.c_str(), "w");
    std::fputs("this is not audio\n", f);
    std::fclose(f);
    EXPECT_FALSE(vhost::ReadAudioFile(text.string(), data, error));
    EXPECT_NE(error.find("not an audio file"), std::string::npos) << error;
}

// Two calls must give equal channels, which shows the signal is fixed. 288000 frames at 48000 Hz
// is 6 seconds. A -1 dB peak means 20·log10(peak) = -1, so the largest magnitude is about 0.891.
TEST(DemoSignal, IsAFixedStereoMixPeakingAtMinusOneDb) {
    const vhost::AudioData a = vhost::MakeDemoSignal();
    const vhost::AudioData b = vhost::MakeDemoSignal();
    EXPECT_EQ(a.channels, b.channels);
    ASSERT_EQ(a.NChannels(), 2);
    EXPECT_EQ(a.sampleRate, 48000);
    EXPECT_EQ(a.NFrames(), 288000);
    double peak = 0.0;
    for (const auto& ch : a.channels)
        for (double v : ch) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(20.0 * std::log10(peak), -1.0, 1e-9);

    // Sibilance: the "s" bursts carry far more energy above 4 kHz than the rest of the mix.
    auto highEnergy = [&](double from, double to) {
        // prev starts at 0, so the window's first difference is its first sample itself. The
        // result is the mean squared first difference of channel 0 over the window.
        double e = 0.0, prev = 0.0;
        // Seconds are turned into sample indices at 48000 Hz. For example, 2.80 to 2.90 s covers
        // samples 134400 to 139199.
        for (auto i = static_cast<size_t>(from * 48000); i < static_cast<size_t>(to * 48000); ++i) {
            const double d = a.channels[0][i] - prev; // first difference: a rising high-frequency weight
            prev = a.channels[0][i];
            e += d * d;
        }
        return e / ((to - from) * 48000);
    };
    // The window at 2.80 s must carry more than five times the difference energy of the window at
    // 2.30 s.
    EXPECT_GT(highEnergy(2.80, 2.90), 5.0 * highEnergy(2.30, 2.40));
}

} // namespace
