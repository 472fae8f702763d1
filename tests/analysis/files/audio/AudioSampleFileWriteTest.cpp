/*
 * Checks CAudioSampleFile::WriteWav and AppendToWav by filling objects through Allocate and
 * ChannelData, then reading the files back with libsndfile and comparing samples, format codes and
 * its log, and in several cases the exact bytes. The tests pin integer rounding and saturation,
 * scaling by the peak of the written copy only, the 8-bit to 16-bit mapping, and when the
 * extensible header with a "fact" chunk is used. AppendToWav must only extend a WAV whose rate,
 * channels and width match, whose "data" chunk is last, and it must update the RIFF, fact and data
 * sizes and move the pad byte.
 */
#include "analysis/AudioSampleFile.h"

#include "AudioTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace audiotest;

namespace {

// An object holding the given planar samples (channel after channel).
void Fill(CAudioSampleFile& file, uint16_t channels, uint16_t bits, uint32_t rate,
          const std::vector<float>& planar, uint32_t mask = 0) {
    // Samples are laid out channel after channel, so frames = size / channels. ASSERTs here return
    // from this helper only.
    const auto frames = static_cast<uint32_t>(planar.size() / channels);
    ASSERT_EQ(file.Allocate(frames, channels, bits, rate, mask), 0);
    for (uint16_t c = 0; c < channels; ++c) {
        float* dst = file.ChannelData(c, true);
        ASSERT_NE(dst, nullptr);
        for (uint32_t f = 0; f < frames; ++f) dst[f] = planar[c * frames + f];
        file.ChannelData(c, false);
    }
}

// libsndfile's log without remarks. Its note on odd "data" sizes is left aside:
// RIFF pads odd chunks, and it makes the same note on files that sox writes.
bool NoComplaints(const SndFile& snd) {
    // Only the first odd-data note is removed. "hould" matches both "should" and "Should".
    std::string log = snd.log;
    const std::string oddData = "*** 'data' chunk should be an even number of bytes in length.";
    if (const auto at = log.find(oddData); at != std::string::npos) log.erase(at, oddData.size());
    return log.find("***") == std::string::npos && log.find("hould") == std::string::npos;
}

// One least significant step at 16 and 24 bits.
constexpr float kStep16 = 1.0f / 32768.0f;
constexpr float kStep24 = 1.0f / 8388608.0f;

TEST(AudioSampleFileWrite, SixteenBitRoundingAndSaturation) {
    struct Case {
        float sample;
        short expected;
    };
    // Conversion rounds half upward: +0.5 step → 1 but -0.5 step → 0. 1.0 × 32768 and 0.99999 ×
    // 32768 ≈ 32767.7 both saturate to 32767, and NaN is written as 0. The peak stays at 1.0, so
    // no scaling applies.
    const Case cases[] = {
        {1.0f, 32767},
        {-1.0f, -32768},
        {0.5f, 16384},
        {-0.5f, -16384},
        {kStep16, 1},
        {-kStep16, -1},
        {0.5f * kStep16, 1},
        {-0.5f * kStep16, 0},
        {0.75f * kStep16, 1},
        {0.25f * kStep16, 0},
        {-0.75f * kStep16, -1},
        {0.0f, 0},
        {32767 * kStep16, 32767},
        {0.99999f, 32767},
        {NAN, 0},
    };
    std::vector<float> samples;
    for (const Case& c : cases) samples.push_back(c.sample);
    CAudioSampleFile file;
    Fill(file, 1, 16, 44100, samples);
    TempDir dir;
    const std::string path = dir.File("s16.wav");
    ASSERT_EQ(file.WriteWav(path), 0);
    const auto snd = SndRead(path);
    ASSERT_TRUE(snd.has_value());
    // Mono 16-bit without a mask gives the plain WAV header.
    EXPECT_EQ(snd->info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(snd->info.samplerate, 44100);
    EXPECT_TRUE(NoComplaints(*snd)) << snd->log;
    ASSERT_EQ(snd->shorts.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(snd->shorts[i], cases[i].expected) << "sample " << cases[i].sample;
    }
}

TEST(AudioSampleFileWrite, TwentyFourBitRoundingSaturationAndPadByte) {
    struct Case {
        float sample;
        int expected;
    };
    const Case cases[] = {
        {1.0f, 8388607},     {-1.0f, -8388608},    {kStep24, 1},       {-kStep24, -1}, {0.5f, 4194304},
        {0.5f * kStep24, 1}, {-0.5f * kStep24, 0}, {-0.25f, -2097152}, {0.0f, 0},
    };
    std::vector<float> samples;
    for (const Case& c : cases) samples.push_back(c.sample);
    CAudioSampleFile file;
    Fill(file, 1, 24, 48000, samples, 4);
    TempDir dir;
    const std::string path = dir.File("s24.wav");
    ASSERT_EQ(file.WriteWav(path), 0);
    const auto snd = SndRead(path);
    ASSERT_TRUE(snd.has_value());
    EXPECT_EQ(snd->info.format, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24);
    EXPECT_TRUE(NoComplaints(*snd)) << snd->log;
    ASSERT_EQ(snd->ints.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // libsndfile returns 24-bit samples in the top bits of an int, hence × 256.
        EXPECT_EQ(snd->ints[i], cases[i].expected * 256) << "sample " << cases[i].sample;
    }
    // 9 frames of 3 bytes: an odd data size followed by one zero pad byte.
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    // The header is 80 bytes: 12 RIFF + 48 fmt (8 + 40) + 12 fact + 8 data header. The RIFF size
    // is 108 - 8 = 100. The data size at offset 76 counts 27 bytes, not the pad.
    ASSERT_EQ(bytes.size(), 80u + 27u + 1u);
    EXPECT_EQ(LE32At(bytes, 4), 27u + 1u + 72u);
    EXPECT_EQ(LE32At(bytes, 76), 27u);
    EXPECT_EQ(bytes.back(), 0);
}

TEST(AudioSampleFileWrite, NormalisesTheWrittenCopyOnly) {
    // Left is {2, -1, 0.5} and right is {-2, 1, 0.25}. A peak of 2 halves the written copy, giving
    // interleaved (1,-1), (-0.5,0.5), (0.25,0.125). Full scale ±1 then saturates to 32767 and
    // -32768.
    const std::vector<float> samples = {2.0f, -1.0f, 0.5f, -2.0f, 1.0f, 0.25f};
    CAudioSampleFile file;
    Fill(file, 2, 16, 32000, samples);
    EXPECT_EQ(file.Peak(), 2.0f);
    TempDir dir;
    const std::string path = dir.File("norm.wav");
    ASSERT_EQ(file.WriteWav(path), 0);
    const auto snd = SndRead(path);
    ASSERT_TRUE(snd.has_value());
    // Interleaved (L, R): halved, full scale saturating.
    const std::vector<short> expected = {32767, -32768, -16384, 16384, 8192, 4096};
    EXPECT_EQ(snd->shorts, expected);
    // The object's own samples are untouched.
    const float* left = file.ChannelData(0, true);
    for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(left[i], samples[i]);
    file.ChannelData(0, false);
    EXPECT_EQ(file.Peak(), 2.0f);
}

TEST(AudioSampleFileWrite, FloatFilesKeepTheValuesAndScaleAboveFullScale) {
    const std::vector<float> samples = {0.1234567f, -0.9f, 1e-30f, 1.0f, -0.5f, 0.0f};
    CAudioSampleFile file;
    // Two channels with mask 3 at 32 bits give an extensible float file. The peak is 1.0, so
    // values are written unchanged.
    Fill(file, 2, 32, 96000, samples, 3);
    TempDir dir;
    const std::string path = dir.File("f32.wav");
    ASSERT_EQ(file.WriteWav(path), 0);
    auto snd = SndRead(path);
    ASSERT_TRUE(snd.has_value());
    EXPECT_EQ(snd->info.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
    EXPECT_TRUE(NoComplaints(*snd)) << snd->log;
    const std::vector<float> interleaved = {0.1234567f, 1.0f, -0.9f, -0.5f, 1e-30f, 0.0f};
    EXPECT_EQ(snd->floats, interleaved);

    // A peak of 4 scales by 1/4: 4 → 1, -1 → -0.25.
    Fill(file, 1, 32, 96000, {4.0f, -1.0f, 0.3f});
    ASSERT_EQ(file.WriteWav(path), 0);
    snd = SndRead(path);
    ASSERT_TRUE(snd.has_value());
    EXPECT_EQ(snd->floats, (std::vector<float>{1.0f, -0.25f, 0.3f * 0.25f}));
}

TEST(AudioSampleFileWrite, EightBitObjectsBecomePlainSixteenBitFiles) {
    CAudioSampleFile file;
    Fill(file, 2, 8, 22050, {0.5f, -0.5f});
    TempDir dir;
    const std::string path = dir.File("u8.wav");
    ASSERT_EQ(file.WriteWav(path), 0);
    // A plain 16-bit file: RIFF size 40 = 4 + 24 (fmt) + 8 (data header) + 4, with 0.5 → 0x4000
    // and -0.5 → 0xC000.
    const std::vector<unsigned char> expected = Bytes()
                                                    .Id("RIFF")
                                                    .LE32(40)
                                                    .Id("WAVE")
                                                    .Raw(FmtChunk(1, 2, 22050, 16, 4))
                                                    .Id("data")
                                                    .LE32(4)
                                                    .LE16(0x4000)
                                                    .LE16(0xC000)
                                                    .Data();
    EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST(AudioSampleFileWrite, ThreeChannelsUseTheExtensibleFormWithFact) {
    CAudioSampleFile file;
    Fill(file, 3, 16, 48000, {0.5f, 0.25f, -0.5f}, 7);
    TempDir dir;
    const std::string path = dir.File("ext.wav");
    ASSERT_EQ(file.WriteWav(path), 0);
    // Three channels force the extensible header. Byte rate is 48000 × 6 = 288000 and align is 6,
    // followed by mask 7, sub-format 1, a fact count of 1 frame and 6 data bytes.
    const std::vector<unsigned char> expected =
        Bytes()
            .Id("RIFF")
            .LE32(6 + 72)
            .Id("WAVE")
            .Id("fmt ")
            .LE32(40)
            .LE16(0xFFFE)
            .LE16(3)
            .LE32(48000)
            .LE32(288000)
            .LE16(6)
            .LE16(16)
            .LE16(22)
            .LE16(16)
            .LE32(7)
            .LE16(1)
            .Raw({0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
            .Id("fact")
            .LE32(4)
            .LE32(1)
            .Id("data")
            .LE32(6)
            .LE16(0x4000)
            .LE16(0x2000)
            .LE16(0xC000)
            .Data();
    EXPECT_EQ(ReadFileBytes(path), expected);
    const auto snd = SndRead(path);
    ASSERT_TRUE(snd.has_value());
    EXPECT_EQ(snd->info.format, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16);
    EXPECT_TRUE(NoComplaints(*snd)) << snd->log;
    EXPECT_EQ(snd->shorts, (std::vector<short>{16384, 8192, -16384}));
}

TEST(AudioSampleFileWrite, RefusalsAndEmptyFiles) {
    TempDir dir;
    const std::string path = dir.File("w.wav");
    CAudioSampleFile file;
    // A fresh object with no channels is refused, while zero frames is allowed and gives a 44-byte
    // file (12 + 24 + 8). Allocate accepts rate 0 but WriteWav refuses it. Bad paths give -1, and
    // after Free both writers give -9.
    EXPECT_EQ(file.WriteWav(path), -7); // no channels
    ASSERT_EQ(file.Allocate(0, 2, 16, 44100, 0), 0);
    ASSERT_EQ(file.WriteWav(path), 0);
    EXPECT_EQ(ReadFileBytes(path).size(), 44u);
    const auto snd = SndRead(path);
    ASSERT_TRUE(snd.has_value());
    EXPECT_EQ(snd->info.frames, 0);

    ASSERT_EQ(file.Allocate(10, 2, 16, 0, 0), 0);
    EXPECT_EQ(file.WriteWav(path), -7); // no rate
    ASSERT_EQ(file.Allocate(10, 2, 16, 44100, 0), 0);
    EXPECT_EQ(file.WriteWav(""), -1);
    EXPECT_EQ(file.WriteWav(dir.File("no/such/folder.wav")), -1);
    file.Free();
    EXPECT_EQ(file.WriteWav(path), -9);
    EXPECT_EQ(file.AppendToWav(path), -9);
    EXPECT_EQ(file.Allocate(10, 0, 16, 44100, 0), -7);
}

class AudioSampleFileAppend : public ::testing::Test {
protected:
    void SetUp() override {
        sox_ = FindSox();
        // Skipping in SetUp also skips the test body.
        if (sox_.empty()) GTEST_SKIP() << "sox is not installed";
    }
    // White noise at the given rate; "441s" gives 441 samples.
    std::string Make(const std::string& name, const std::string& options, int rate, const char* length) {
        const std::string path = dir_.File(name);
        const std::string r = "-r " + std::to_string(rate) + " ";
        EXPECT_TRUE(RunSox(sox_, "-D " + r + "-n " + r + options + " " + Quote(path) + " synth " + length +
                                     " whitenoise gain -1"));
        return path;
    }
    std::string sox_;
    TempDir dir_;
};

// 441 sox frames plus 100 appended make 541. The appended peak is 0.099, so no scaling applies.
// Left i × 0.001 becomes round(i × 0.001 × 32768), and right -i steps becomes -i.
TEST_F(AudioSampleFileAppend, SixteenBitStereoAddsUp) {
    const std::string path = Make("a.wav", "-c 2 -b 16", 44100, "441s");
    const auto before = SndRead(path);
    ASSERT_TRUE(before.has_value());
    CAudioSampleFile file;
    std::vector<float> planar;
    for (int i = 0; i < 100; ++i) planar.push_back(static_cast<float>(i) * 0.001f);
    for (int i = 0; i < 100; ++i) planar.push_back(-static_cast<float>(i) * kStep16);
    Fill(file, 2, 16, 44100, planar);
    ASSERT_EQ(file.AppendToWav(path), 0);

    const auto after = SndRead(path);
    ASSERT_TRUE(after.has_value());
    ASSERT_EQ(after->info.frames, 541);
    EXPECT_TRUE(NoComplaints(*after)) << after->log;
    EXPECT_TRUE(std::equal(before->shorts.begin(), before->shorts.end(), after->shorts.begin()));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(after->shorts[(441 + i) * 2], std::lround(i * 0.001 * 32768.0)) << i;
        EXPECT_EQ(after->shorts[(441 + i) * 2 + 1], -i) << i;
    }
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    // The RIFF size is rewritten to cover the whole grown file.
    EXPECT_EQ(LE32At(bytes, 4), bytes.size() - 8);

    // Our own reader agrees.
    CAudioSampleFile check;
    // Start 441 returns exactly the 100 appended frames.
    ASSERT_EQ(check.Read(path, 441, 0, false), 0);
    EXPECT_EQ(check.Frames(), 100u);
    EXPECT_EQ(check.ChannelData(1, false)[99], -99 * kStep16);
}

TEST_F(AudioSampleFileAppend, OddTwentyFourBitDataMovesThePadAndUpdatesFact) {
    const std::string path = Make("a24.wav", "-c 1 -b 24", 48000, "3s");
    const std::vector<unsigned char> original = ReadFileBytes(path);
    // Three 24-bit frames are 9 bytes, so sox adds a pad byte.
    ASSERT_EQ(original.size() % 2, 0u); // 9 data bytes and a pad byte
    CAudioSampleFile file;
    Fill(file, 1, 24, 48000, {0.5f, -kStep24}, 4);
    ASSERT_EQ(file.AppendToWav(path), 0);
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    // Two more frames add 6 bytes. The old pad is overwritten by data and a new pad follows 15
    // data bytes, so the file grows by exactly 6.
    EXPECT_EQ(bytes.size(), original.size() + 6); // 9 + 6 = 15 data bytes, pad again
    EXPECT_EQ(LE32At(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.back(), 0);

    const auto snd = SndRead(path);
    ASSERT_TRUE(snd.has_value());
    ASSERT_EQ(snd->info.frames, 5);
    EXPECT_TRUE(NoComplaints(*snd)) << snd->log;
    // 0.5 → 4194304 and -1 step → -1, each × 256 in libsndfile's ints.
    EXPECT_EQ(snd->ints[3], 4194304 * 256);
    EXPECT_EQ(snd->ints[4], -256);
    CAudioSampleFile check;
    ASSERT_EQ(check.Read(path, 0, 0, true), 0);
    EXPECT_EQ(check.Frames(), 5u);
    // sox's "fact" chunk follows "fmt " and now counts five frames.
    ASSERT_EQ(std::string(bytes.begin() + 60, bytes.begin() + 64), "fact");
    EXPECT_EQ(LE32At(bytes, 68), 5u);
}

TEST_F(AudioSampleFileAppend, OtherFormatsAndChunksAfterDataLeaveTheFileUnchanged) {
    // Each mismatch must be refused before anything is written: rate 44100 against 48000, one
    // channel against two, and 24 or 32 bits against 16.
    const std::string path = Make("b.wav", "-c 2 -b 16", 48000, "100s");
    const std::vector<unsigned char> original = ReadFileBytes(path);
    CAudioSampleFile file;
    Fill(file, 2, 16, 44100, std::vector<float>(20, 0.25f));
    EXPECT_EQ(file.AppendToWav(path), -8);
    EXPECT_EQ(ReadFileBytes(path), original);

    Fill(file, 1, 16, 48000, std::vector<float>(20, 0.25f));
    EXPECT_EQ(file.AppendToWav(path), -8);
    Fill(file, 2, 24, 48000, std::vector<float>(20, 0.25f));
    EXPECT_EQ(file.AppendToWav(path), -8);
    Fill(file, 2, 32, 48000, std::vector<float>(20, 0.25f));
    EXPECT_EQ(file.AppendToWav(path), -8);
    EXPECT_EQ(ReadFileBytes(path), original);

    // A chunk after "data" would be overwritten: refused.
    std::vector<unsigned char> withList = original;
    const std::vector<unsigned char> list = Chunk("LIST", {'I', 'N', 'F', 'O', 'x'}, false);
    withList.insert(withList.end(), list.begin(), list.end());
    const uint32_t riff = static_cast<uint32_t>(withList.size() - 8);
    // The RIFF size is patched little-endian so the only oddity left is the chunk after "data".
    for (int i = 0; i < 4; ++i) withList[4 + i] = static_cast<unsigned char>(riff >> (8 * i));
    WriteFileBytes(path, withList);
    Fill(file, 2, 16, 48000, std::vector<float>(20, 0.25f));
    EXPECT_EQ(file.AppendToWav(path), -2);
    EXPECT_EQ(ReadFileBytes(path), withList);

    // Not a WAV file at all.
    const std::string aiff = Make("c.aiff", "-c 2 -b 16", 48000, "10s");
    const std::vector<unsigned char> aiffBytes = ReadFileBytes(aiff);
    EXPECT_EQ(file.AppendToWav(aiff), -6);
    EXPECT_EQ(ReadFileBytes(aiff), aiffBytes);
    EXPECT_EQ(file.AppendToWav(dir_.File("missing.wav")), -1);
}

// Planar {0.5, 0.25 | -0.5, 0.125 | 1, -1} interleaves to frames (0.5, -0.5, 1) and (0.25, 0.125,
// -1). The peak is 1, so appending the same object doubles the frames unchanged. The data size
// becomes 4 frames × 3 channels × 4 bytes = 48.
TEST_F(AudioSampleFileAppend, ToOurOwnExtensibleFile) {
    CAudioSampleFile file;
    Fill(file, 3, 32, 44100, {0.5f, 0.25f, -0.5f, 0.125f, 1.0f, -1.0f}, 7);
    const std::string path = dir_.File("own.wav");
    ASSERT_EQ(file.WriteWav(path), 0);
    ASSERT_EQ(file.AppendToWav(path), 0);
    const auto snd = SndRead(path);
    ASSERT_TRUE(snd.has_value());
    ASSERT_EQ(snd->info.frames, 4);
    EXPECT_TRUE(NoComplaints(*snd)) << snd->log;
    const std::vector<float> frame = {0.5f, -0.5f, 1.0f, 0.25f, 0.125f, -1.0f};
    std::vector<float> twice = frame;
    twice.insert(twice.end(), frame.begin(), frame.end());
    EXPECT_EQ(snd->floats, twice);
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    EXPECT_EQ(LE32At(bytes, 68), 4u);  // "fact"
    EXPECT_EQ(LE32At(bytes, 76), 48u); // "data" size
}

} // namespace
