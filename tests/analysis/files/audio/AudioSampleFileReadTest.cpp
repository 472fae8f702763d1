/*
 * Checks CAudioSampleFile::Read and ImportRaw against files built byte by byte with the
 * AudioTestFiles helpers or generated by sox, using libsndfile's decoding as the reference. Read
 * fills planar float channels reached through ChannelData and reports metadata through Frames,
 * Channels, Bits, SampleRate and ChannelMask. Its integer result is 0 on success and a negative
 * code per failure class. The tests cover start and maximum windows, header-only reads, odd chunk
 * layouts, AIFF/AIFC specifics, 80-bit extended rates, malformed files, and raw imports of every
 * width and byte order.
 */
#include "analysis/AudioSampleFile.h"

#include "AudioTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace audiotest;

namespace {

// Our planar samples against libsndfile's interleaved floats, bit for bit.
void ExpectSameSamples(CAudioSampleFile& file, const SndFile& ref, uint32_t firstFrame, uint32_t frames) {
    // ASSERTs here abort only this helper, not the calling test. Frame f of channel c sits at
    // (firstFrame + f) * channels + c in libsndfile's interleaved floats; e.g. firstFrame 120,
    // stereo, f = 0, c = 1 → 241. Comparison is exact, so our scaling must match libsndfile's bit
    // for bit.
    ASSERT_EQ(file.Frames(), frames);
    ASSERT_EQ(file.Channels(), ref.info.channels);
    for (uint32_t c = 0; c < file.Channels(); ++c) {
        const float* ours = file.ChannelData(c, true);
        ASSERT_NE(ours, nullptr);
        for (uint32_t f = 0; f < frames; ++f) {
            const float theirs = ref.floats[(firstFrame + f) * ref.info.channels + c];
            ASSERT_EQ(ours[f], theirs) << "channel " << c << " frame " << f;
        }
        // Each ChannelData(c, true) is paired with a ChannelData(c, false) for the same channel.
        file.ChannelData(c, false);
    }
}

struct SoxCase {
    const char* name;
    int rate;
    const char* options; // sox output options besides the rate
    const char* extension;
    int bits;
    // Whether sox writes this case with the extensible format tag, and so whether a non-zero
    // channel mask is expected.
    bool extensible;
};

class AudioSampleFileSoxRead : public ::testing::TestWithParam<SoxCase> {};

// sox synthesises 300 frames of white noise from a null input at the case's rate, with dithering
// turned off by -D.
TEST_P(AudioSampleFileSoxRead, GivesTheSamplesLibsndfileReads) {
    const std::string sox = FindSox();
    if (sox.empty()) GTEST_SKIP() << "sox is not installed";
    const SoxCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File(std::string("in.") + c.extension);
    const std::string rate = "-r " + std::to_string(c.rate) + " ";
    ASSERT_TRUE(RunSox(sox, "-D " + rate + "-n " + rate + c.options + " " + Quote(path) +
                                " synth 300s whitenoise gain -0.5"));
    const auto ref = SndRead(path);
    ASSERT_TRUE(ref.has_value());
    ASSERT_EQ(ref->info.frames, 300);

    CAudioSampleFile file;
    // Start 0 and maximum 0 read the whole file; the last argument requests samples as well as the
    // header.
    ASSERT_EQ(file.Read(path, 0, 0, false), 0);
    EXPECT_TRUE(file.IsValid());
    EXPECT_EQ(file.SampleRate(), static_cast<uint32_t>(ref->info.samplerate));
    EXPECT_EQ(file.Bits(), c.bits);
    // sox writes "fmt " first: the tag at byte 20, an extensible channel mask at byte 40.
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    // Byte 20 is the format tag: 12 bytes of RIFF header plus the 8-byte "fmt " chunk header. AIFF
    // files have no such field.
    if (c.extension == std::string("wav")) {
        ASSERT_EQ(bytes[20] == 0xFE && bytes[21] == 0xFF, c.extensible);
    }
    // Byte 40 is fmt body offset 20, after tag, channels, rate, byte rate, align, bits, extension
    // size and valid bits. Non-extensible files, AIFF included, report mask 0.
    EXPECT_EQ(file.ChannelMask(), c.extensible ? LE32At(bytes, 40) : 0u);
    ExpectSameSamples(file, *ref, 0, 300);

    // A window of the file: start frame and maximum count.
    ASSERT_EQ(file.Read(path, 120, 50, false), 0);
    ExpectSameSamples(file, *ref, 120, 50);
    ASSERT_EQ(file.Read(path, 290, 50, false), 0);
    ExpectSameSamples(file, *ref, 290, 10);
}

// The param name becomes the test name. "-t wavpcm" forces the plain header for 24-bit data, which
// sox otherwise writes as extensible.
INSTANTIATE_TEST_SUITE_P(
    Formats, AudioSampleFileSoxRead,
    ::testing::Values(SoxCase{"wav_u8_3ch", 8000, "-c 3 -b 8 -e unsigned-integer", "wav", 8, true},
                      SoxCase{"wav_s16_stereo", 44100, "-c 2 -b 16", "wav", 16, false},
                      SoxCase{"wav_s16_4ch_ext", 32000, "-c 4 -b 16", "wav", 16, true},
                      SoxCase{"wav_s24_mono_ext", 48000, "-c 1 -b 24", "wav", 24, true},
                      SoxCase{"wav_s24_plain", 48000, "-t wavpcm -c 2 -b 24", "wav", 24, false},
                      SoxCase{"wav_s32_stereo", 96000, "-c 2 -b 32 -e signed-integer", "wav", 32, true},
                      SoxCase{"wav_f32_stereo", 44100, "-c 2 -b 32 -e floating-point", "wav", 32, false},
                      SoxCase{"aiff_s8_mono", 22050, "-c 1 -b 8", "aiff", 8, false},
                      SoxCase{"aiff_s16_stereo", 44100, "-c 2 -b 16", "aiff", 16, false},
                      SoxCase{"aiff_s24_stereo", 88200, "-c 2 -b 24", "aiff", 24, false},
                      SoxCase{"aiff_s32_3ch", 11025, "-c 3 -b 32", "aiff", 32, false},
                      SoxCase{"aifc_none_stereo", 44100, "-c 2 -b 16", "aifc", 16, false},
                      SoxCase{"aifc_fl32_stereo", 192000, "-c 2 -b 32 -e floating-point", "aifc", 32, false}),
    [](const ::testing::TestParamInfo<SoxCase>& info) { return std::string(info.param.name); });

TEST(AudioSampleFileRead, StereoLayoutHeaderOnlyAndStartBeyondTheEnd) {
    // 1000 frames of 16-bit stereo, left = frame, right = -frame.
    Bytes data;
    // Negative values are stored as their 16-bit two's complement, e.g. -1 → 0xFFFF.
    for (int f = 0; f < 1000; ++f) data.LE16(static_cast<uint16_t>(f)).LE16(static_cast<uint16_t>(-f));
    TempDir dir;
    const std::string path = dir.File("layout.wav");
    WriteFileBytes(
        path,
        RiffWave(Bytes().Raw(FmtChunk(1, 2, 44100, 16, 4)).Raw(Chunk("data", data.Data(), false)).Data()));
    CAudioSampleFile file;
    ASSERT_EQ(file.Read(path, 0, 0, false), 0);
    EXPECT_EQ(file.Frames(), 1000u);
    EXPECT_EQ(file.Channels(), 2);
    EXPECT_EQ(file.Bits(), 16);
    EXPECT_TRUE(file.IsValid());
    float* left = file.ChannelData(0, true);
    float* right = file.ChannelData(1, true);
    // Planar storage in one block: channel 1 begins exactly Frames() floats after channel 0.
    EXPECT_EQ(right, left + 1000);
    // 16-bit samples scale by 1/32768, so 999 → 999/32768.
    EXPECT_EQ(left[999], 999.0f / 32768.0f);
    EXPECT_EQ(right[999], -999.0f / 32768.0f);
    // A channel index at or beyond Channels() gives nullptr.
    EXPECT_EQ(file.ChannelData(2, true), nullptr);
    file.ChannelData(0, false);

    // Header-only read: counts and rate are filled, but no samples are kept, IsValid is false and
    // Peak is 0.
    ASSERT_EQ(file.Read(path, 0, 0, true), 0);
    EXPECT_EQ(file.Frames(), 1000u);
    EXPECT_EQ(file.Channels(), 2);
    EXPECT_EQ(file.SampleRate(), 44100u);
    EXPECT_FALSE(file.IsValid());
    EXPECT_EQ(file.ChannelData(0, true), nullptr);
    EXPECT_EQ(file.Peak(), 0.0f);

    // Starting exactly at the end is not an error; it yields 0 frames and an invalid object.
    ASSERT_EQ(file.Read(path, 1000, 0, false), 0);
    EXPECT_EQ(file.Frames(), 0u);
    EXPECT_FALSE(file.IsValid());
}

TEST(AudioSampleFileRead, OddChunksBeforeFmtAndDataAreSkipped) {
    Bytes data;
    // The values include both 16-bit extremes; index 4 is -32768, which must come out as exactly
    // -1.0.
    for (int v : {0, 1, -1, 32767, -32768, 12345}) data.LE16(static_cast<uint16_t>(v));
    TempDir dir;
    const std::string path = dir.File("odd.wav");
    // Odd-sized "junk" (3 bytes) and "LIST" (5 bytes) chunks sit before and between fmt and data,
    // so the reader has to walk chunk boundaries correctly.
    WriteFileBytes(path, RiffWave(Bytes()
                                      .Raw(Chunk("junk", {1, 2, 3}, false))
                                      .Raw(FmtChunk(1, 1, 8000, 16, 2))
                                      .Raw(Chunk("LIST", {'a', 'b', 'c', 'd', 'e'}, false))
                                      .Raw(Chunk("data", data.Data(), false))
                                      .Data()));
    const auto ref = SndRead(path);
    ASSERT_TRUE(ref.has_value());
    CAudioSampleFile file;
    ASSERT_EQ(file.Read(path, 0, 0, false), 0);
    ExpectSameSamples(file, *ref, 0, 6);
    EXPECT_EQ(file.ChannelData(0, false)[4], -1.0f);
}

TEST(AudioSampleFileRead, ExtensibleFloatSubFormat) {
    Bytes fmt;
    // Extensible fmt for mono 32-bit at 48000 Hz: byte rate 48000 × 4 = 192000, align 4. The
    // extension of 22 bytes carries valid bits 32, mask 4 and sub-format 3, which the float data
    // marks as float here.
    fmt.Id("fmt ").LE32(40).LE16(0xFFFE).LE16(1).LE32(48000).LE32(192000).LE16(4).LE16(32);
    fmt.LE16(22).LE16(32).LE32(4).LE16(3).Raw({0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71});
    Bytes data;
    for (float v : {0.25f, -3.5f, 1e-20f}) {
        uint32_t u;
        // Each float is written as its own bit pattern, little-endian.
        std::memcpy(&u, &v, 4);
        data.LE32(u);
    }
    TempDir dir;
    const std::string path = dir.File("extfloat.wav");
    WriteFileBytes(path, RiffWave(Bytes().Raw(fmt.Data()).Raw(Chunk("data", data.Data(), false)).Data()));
    CAudioSampleFile file;
    ASSERT_EQ(file.Read(path, 0, 0, false), 0);
    EXPECT_EQ(file.ChannelMask(), 4u);
    const float* s = file.ChannelData(0, false);
    EXPECT_EQ(s[0], 0.25f);
    EXPECT_EQ(s[1], -3.5f);
    EXPECT_EQ(s[2], 1e-20f);
    // Peak is the largest magnitude: |-3.5|.
    EXPECT_EQ(file.Peak(), 3.5f);
}

// A FORM file of the type ("AIFF" or "AIFC") with a COMM and an SSND chunk of the given bodies.
std::vector<unsigned char> AiffFile(const char* type, const Bytes& comm, const Bytes& ssnd) {
    // Chunks are big-endian, and the FORM size counts the type id plus all chunks.
    Bytes body;
    body.Id(type).Raw(Chunk("COMM", comm.Data(), true)).Raw(Chunk("SSND", ssnd.Data(), true));
    Bytes file;
    file.Id("FORM").BE32(static_cast<uint32_t>(body.Size())).Raw(body.Data());
    return file.Data();
}

// AIFF with a sample offset inside "SSND", and COMM frame counts above and below what SSND holds.
std::vector<unsigned char> AiffWithOffset(uint32_t commFrames, int offset) {
    // COMM: 2 channels, the given frame count, 16 bits, 44100 Hz. SSND starts with the offset and
    // a zero block size, then offset filler bytes of 0xEE. Failing to skip the filler would shift
    // every sample visibly. Frame f holds left f*1000 and right -f-1, so frame 3 right is -4.
    Bytes comm;
    comm.BE16(2).BE32(commFrames).BE16(16).Extended80(44100);
    Bytes ssnd;
    ssnd.BE32(static_cast<uint32_t>(offset)).BE32(0);
    for (int i = 0; i < offset; ++i) ssnd.U8(0xEE);
    for (int f = 0; f < 4; ++f)
        ssnd.BE16(static_cast<uint16_t>(f * 1000)).BE16(static_cast<uint16_t>(-f - 1));
    return AiffFile("AIFF", comm, ssnd);
}

TEST(AudioSampleFileRead, AiffSsndOffsetIsSkipped) {
    TempDir dir;
    const std::string path = dir.File("offset.aiff");
    WriteFileBytes(path, AiffWithOffset(4, 6));
    const auto ref = SndRead(path);
    ASSERT_TRUE(ref.has_value());
    ASSERT_EQ(ref->info.frames, 4);
    CAudioSampleFile file;
    ASSERT_EQ(file.Read(path, 0, 0, false), 0);
    EXPECT_EQ(file.SampleRate(), 44100u);
    ExpectSameSamples(file, *ref, 0, 4);
    EXPECT_EQ(file.ChannelData(1, false)[3], -4.0f / 32768.0f);
}

TEST(AudioSampleFileRead, AiffFrameCountIsCommCappedBySsnd) {
    TempDir dir;
    const std::string path = dir.File("count.aiff");
    CAudioSampleFile file;
    // The smaller count wins. COMM claims 3 of the 4 frames SSND holds → 3 frames; COMM claims
    // 1000000 → capped at the 4 present, whose frame 3 left is 3000.
    WriteFileBytes(path, AiffWithOffset(3, 2));
    ASSERT_EQ(file.Read(path, 0, 0, false), 0);
    EXPECT_EQ(file.Frames(), 3u);
    WriteFileBytes(path, AiffWithOffset(1000000, 2));
    ASSERT_EQ(file.Read(path, 0, 0, false), 0);
    EXPECT_EQ(file.Frames(), 4u);
    EXPECT_EQ(file.ChannelData(0, false)[3], 3000.0f / 32768.0f);
}

std::vector<unsigned char> Aifc(const char* compression, uint16_t bits,
                                const std::vector<unsigned char>& rate,
                                const std::vector<unsigned char>& samples) {
    Bytes comm;
    // Mono, so the frame count is bytes / bytes per sample: for 32 bits (32+7)/8 = 4, and 8 float
    // bytes → 2 frames.
    comm.BE16(1).BE32(static_cast<uint32_t>(samples.size() / ((bits + 7) / 8))).BE16(bits).Raw(rate);
    // The compression id is followed by an empty name: a zero length byte plus one pad byte to
    // keep the chunk even.
    comm.Id(compression).U8(0).U8(0);
    Bytes ssnd;
    ssnd.BE32(0).BE32(0).Raw(samples);
    return AiffFile("AIFC", comm, ssnd);
}

TEST(AudioSampleFileRead, AifcCompressionCodes) {
    const std::vector<unsigned char> rate = Bytes().Extended80(48000).Data();
    const std::vector<unsigned char> floats = Bytes().BE32(0x3E800000u).BE32(0xC0000000u).Data(); // 0.25, -2
    TempDir dir;
    const std::string path = dir.File("c.aifc");
    CAudioSampleFile file;
    // Both cases of the float code are accepted. "NONE" reads the same bits as a 32-bit integer
    // scaled by 1/2^31, while lowercase "none" is refused along with the other codes.
    for (const char* code : {"fl32", "FL32"}) {
        WriteFileBytes(path, Aifc(code, 32, rate, floats));
        ASSERT_EQ(file.Read(path, 0, 0, false), 0) << code;
        EXPECT_EQ(file.ChannelData(0, false)[0], 0.25f);
        EXPECT_EQ(file.ChannelData(0, false)[1], -2.0f);
    }
    WriteFileBytes(path, Aifc("NONE", 32, rate, floats));
    ASSERT_EQ(file.Read(path, 0, 0, false), 0);
    EXPECT_EQ(file.ChannelData(0, false)[0], static_cast<float>(0x3E800000) / 2147483648.0f);
    for (const char* code : {"sowt", "ulaw", "fl64", "none"}) {
        WriteFileBytes(path, Aifc(code, 32, rate, floats));
        EXPECT_EQ(file.Read(path, 0, 0, false), -7) << code;
    }
}

TEST(AudioSampleFileRead, AiffSampleRatesOutOfRangeAreRefused) {
    const std::vector<unsigned char> samples = Bytes().BE16(1).BE16(2).Data();
    TempDir dir;
    const std::string path = dir.File("rate.aifc");
    CAudioSampleFile file;
    struct RateCase {
        std::vector<unsigned char> bytes;
        int expected;
        uint32_t rate;
    };
    // Extended values with exponent bias 0x3FFF and an explicit integer bit. 0x400E with mantissa
    // 0xBB80… is 0xBB80 × 2^0 = 48000, and 0x401E with 0xFFFFFFFE… is exactly 4294967294, the
    // largest accepted. 0x401F is 2^32, one past the 32-bit range.
    const RateCase cases[] = {
        {Bytes().Extended80(44100).Data(), 0, 44100},
        {Bytes().BE16(0x400E).BE32(0xBB800000u).BE32(0).Data(), 0, 48000},
        {Bytes().BE16(0x3FFE).BE32(0xC0000000u).BE32(0).Data(), 0, 1},           // 0.75 Hz rounds to 1
        {Bytes().Zeros(10).Data(), -7, 0},                                       // 0 Hz
        {Bytes().BE16(0xC00E).BE32(0xAC440000u).BE32(0).Data(), -7, 0},          // -44100 Hz
        {Bytes().BE16(0x7FFF).BE32(0xC0000000u).BE32(0).Data(), -7, 0},          // infinity
        {Bytes().BE16(0x401F).BE32(0x80000000u).BE32(0).Data(), -7, 0},          // 2^32 Hz
        {Bytes().BE16(0x43FF).BE32(0x80000000u).BE32(0).Data(), -7, 0},          // 2^1024: beyond double
        {Bytes().BE16(0x401E).BE32(0xFFFFFFFEu).BE32(0).Data(), 0, 4294967294u}, // largest whole rates
    };
    // Each case reuses the same object; on success the decoded rate must be stored.
    for (const RateCase& c : cases) {
        WriteFileBytes(path, Aifc("NONE", 16, c.bytes, samples));
        ASSERT_EQ(file.Read(path, 0, 0, false), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(file.SampleRate(), c.rate);
        }
    }
}

TEST(AudioSampleFileRead, Extended80Values) {
    // Exponent 0x400E is 2^15 and mantissa 0xAC44 followed by zeros gives 0xAC44 = 44100.
    const unsigned char r44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    const unsigned char half[10] = {0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0};
    // Exponent 0x403E (2^63) with mantissa 2^63 + 1 needs 64 significant bits. A double keeps 53,
    // so the value rounds to 2^63.
    const unsigned char low[10] = {0x40, 0x3E, 0x80, 0, 0, 0, 0, 0, 0, 1}; // 2^63 + 1 → nearest double
    // Sign set, exponent all ones and a zero mantissa decode as negative infinity.
    const unsigned char negInf[10] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(DecodeExtended80(r44100), 44100.0);
    EXPECT_EQ(DecodeExtended80(half), 0.5);
    EXPECT_EQ(DecodeExtended80(low), 9223372036854775808.0);
    EXPECT_EQ(DecodeExtended80(negInf), -INFINITY);

    uint16_t v16 = 0x1234;
    uint32_t v32 = 0x12345678;
    // Both reverse the byte order in place.
    SwapBytes16(&v16);
    SwapBytes32(&v32);
    EXPECT_EQ(v16, 0x3412);
    EXPECT_EQ(v32, 0x78563412u);
}

struct BadFileCase {
    const char* name;
    std::vector<unsigned char> bytes;
    int expected;
};

// A little-endian "data" chunk holding samples 0 .. frames-1.
std::vector<unsigned char> Pcm16Data(int frames) {
    Bytes b;
    for (int i = 0; i < frames; ++i) b.LE16(static_cast<uint16_t>(i));
    return Chunk("data", b.Data(), false);
}

// Mono 8000 Hz with mask 4. The block align is the byte width rounded up: 16 → 2. The 14 bytes
// after the sub-format code are zero-filled.
std::vector<unsigned char> ExtensibleFmt(unsigned subFormat, unsigned bits) {
    Bytes fmt;
    const unsigned align = (bits + 7) / 8;
    fmt.Id("fmt ").LE32(40).LE16(0xFFFE).LE16(1).LE32(8000).LE32(8000 * align).LE16(align).LE16(bits);
    fmt.LE16(22).LE16(bits).LE32(4).LE16(subFormat).Zeros(14);
    return fmt.Data();
}

TEST(AudioSampleFileRead, BadFilesGiveTheirCodes) {
    Bytes cut;
    // The data chunk declares 1000 bytes but only 4 follow.
    cut.Id("data").LE32(1000).LE16(1).LE16(2);
    // Structural faults give -2, encodings or parameters the reader refuses give -7, and
    // unrecognised containers or empty files give -6. In "short fmt" the RIFF size is 20 and fmt
    // declares 16 bytes, but one byte follows. The AIFF FORM size 30 = 4 (type) + 8 (COMM header)
    // + 18 (COMM body).
    const std::vector<BadFileCase> cases = {
        {"no data", RiffWave(FmtChunk(1, 1, 8000, 16, 2)), -2},
        {"no fmt", RiffWave(Pcm16Data(4)), -2},
        {"cut data", RiffWave(Bytes().Raw(FmtChunk(1, 1, 8000, 16, 2)).Raw(cut.Data()).Data()), -2},
        {"zero channels", RiffWave(Bytes().Raw(FmtChunk(1, 0, 8000, 16, 0)).Raw(Pcm16Data(4)).Data()), -2},
        {"zero bits", RiffWave(Bytes().Raw(FmtChunk(1, 1, 8000, 0, 0)).Raw(Pcm16Data(4)).Data()), -2},
        {"adpcm", RiffWave(Bytes().Raw(FmtChunk(2, 1, 8000, 16, 2)).Raw(Pcm16Data(4)).Data()), -7},
        {"block align", RiffWave(Bytes().Raw(FmtChunk(1, 1, 8000, 16, 4)).Raw(Pcm16Data(4)).Data()), -7},
        {"64-bit float", RiffWave(Bytes().Raw(FmtChunk(3, 1, 8000, 64, 8)).Raw(Pcm16Data(4)).Data()), -7},
        {"ext mp3 sub-format", RiffWave(Bytes().Raw(ExtensibleFmt(0x55, 16)).Raw(Pcm16Data(4)).Data()), -7},
        {"short fmt",
         {'R', 'I', 'F', 'F', 20, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1},
         -2},
        {"avi", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, -6},
        {"8svx", {'F', 'O', 'R', 'M', 4, 0, 0, 0, '8', 'S', 'V', 'X'}, -6},
        {"ogg", {'O', 'g', 'g', 'S', 0, 2, 0, 0}, -6},
        {"empty", {}, -6},
        {"aiff no ssnd",
         Bytes()
             .Id("FORM")
             .BE32(30)
             .Id("AIFF")
             .Raw(Chunk("COMM", Bytes().BE16(1).BE32(1).BE16(16).Extended80(8000).Data(), true))
             .Data(),
         -2},
        {"aiff zero channels",
         Bytes()
             .Id("FORM")
             .BE32(30)
             .Id("AIFF")
             .Raw(Chunk("COMM", Bytes().BE16(0).BE32(1).BE16(16).Extended80(8000).Data(), true))
             .Data(),
         -2},
    };
    TempDir dir;
    for (const BadFileCase& c : cases) {
        const std::string path = dir.File("bad");
        WriteFileBytes(path, c.bytes);
        // A fresh object per case, so IsValid reflects only this failed read.
        CAudioSampleFile file;
        EXPECT_EQ(file.Read(path, 0, 0, false), c.expected) << c.name;
        EXPECT_FALSE(file.IsValid()) << c.name;
    }
}

// A read that fails after parsing leaves the previously loaded samples in place. An empty or
// missing path gives -1.
TEST(AudioSampleFileRead, FailedReadKeepsTheSamplesAndMissingFilesGiveMinusOne) {
    TempDir dir;
    const std::string good = dir.File("good.wav");
    WriteFileBytes(good, RiffWave(Bytes().Raw(FmtChunk(1, 1, 8000, 16, 2)).Raw(Pcm16Data(8)).Data()));
    const std::string cut = dir.File("cut.wav");
    Bytes cutData;
    // Declares 100 data bytes but holds a single sample.
    cutData.Id("data").LE32(100).LE16(5);
    WriteFileBytes(cut, RiffWave(Bytes().Raw(FmtChunk(1, 1, 8000, 16, 2)).Raw(cutData.Data()).Data()));

    CAudioSampleFile file;
    ASSERT_EQ(file.Read(good, 0, 0, false), 0);
    EXPECT_EQ(file.Read(cut, 0, 0, false), -2);
    EXPECT_TRUE(file.IsValid());
    EXPECT_EQ(file.Frames(), 8u);
    EXPECT_EQ(file.Read("", 0, 0, false), -1);
    EXPECT_EQ(file.Read(dir.File("missing.wav"), 0, 0, false), -1);
}

// The flag selects unsigned for 8-bit data and float for 32-bit data. Samples occupy (bits+7)/8
// bytes and scale by that full width, so 20 bits reads 3 bytes and 0x400000 → 0.5. Bits above 32
// are treated as 32-bit floats and reported as 32. With "start is a frame index", start 1 skips
// one stereo frame, giving frames (3,4) and (5,6), planar {3,5,4,6}. In the last case five samples
// after frame 1 leave 3, 4, 5: one whole frame (3,4), with the partial one dropped.
TEST(AudioSampleFileImportRaw, WidthsOrdersAndFrameStart) {
    struct RawCase {
        const char* name;
        std::vector<unsigned char> bytes;
        uint16_t channels, bits;
        bool flag, bigEndian;
        uint32_t start, max;
        std::vector<float> expected; // channel 0 then channel 1
    };
    const std::vector<RawCase> cases = {
        {"u8", {0x80, 0xFF, 0x00, 0x40}, 1, 8, true, false, 0, 0, {0.0f, 127 / 128.0f, -1.0f, -0.5f}},
        {"s8", {0x80, 0x7F, 0x00, 0xC0}, 1, 8, false, false, 0, 0, {-1.0f, 127 / 128.0f, 0.0f, -0.5f}},
        {"s16le stereo",
         Bytes().LE16(1).LE16(0x8000).LE16(0x4000).LE16(0xFFFF).Data(),
         2,
         16,
         false,
         false,
         0,
         0,
         {1 / 32768.0f, 0.5f, -1.0f, -1 / 32768.0f}},
        {"s16be", Bytes().BE16(0x4000).BE16(0xC000).Data(), 1, 16, false, true, 0, 0, {0.5f, -0.5f}},
        {"s24le",
         Bytes().LE24(0x7FFFFF).LE24(0x800000).LE24(1).Data(),
         1,
         24,
         false,
         false,
         0,
         0,
         {8388607 / 8388608.0f, -1.0f, 1 / 8388608.0f}},
        {"s24be",
         Bytes().BE24(0x400000).BE24(0xFFFFFF).Data(),
         1,
         20,
         false,
         true,
         0,
         0,
         {0.5f, -1 / 8388608.0f}},
        {"s32le",
         Bytes().LE32(0x40000000).LE32(0x80000000u).Data(),
         1,
         32,
         false,
         false,
         0,
         0,
         {0.5f, -1.0f}},
        {"f32be",
         Bytes().BE32(0x3E800000u).BE32(0xBF800000u).Data(),
         1,
         32,
         true,
         true,
         0,
         0,
         {0.25f, -1.0f}},
        {"f32le, bits above 32", Bytes().LE32(0x3E800000u).Data(), 1, 64, true, false, 0, 0, {0.25f}},
        {"start is a frame index",
         Bytes().LE16(1).LE16(2).LE16(3).LE16(4).LE16(5).LE16(6).Data(),
         2,
         16,
         false,
         false,
         1,
         0,
         {3 / 32768.0f, 5 / 32768.0f, 4 / 32768.0f, 6 / 32768.0f}},
        {"maximum and a cut last frame",
         Bytes().LE16(1).LE16(2).LE16(3).LE16(4).LE16(5).Data(),
         2,
         16,
         false,
         false,
         1,
         5,
         {3 / 32768.0f, 4 / 32768.0f}},
    };
    TempDir dir;
    const std::string path = dir.File("raw");
    for (const RawCase& c : cases) {
        WriteFileBytes(path, c.bytes);
        CAudioSampleFile file;
        // Rate 1234 and mask 3 are passed straight through to the object.
        ASSERT_EQ(file.ImportRaw(path, c.start, c.max, c.channels, c.bits, 1234, 3, c.flag, c.bigEndian), 0)
            << c.name;
        ASSERT_EQ(file.Frames() * file.Channels(), c.expected.size()) << c.name;
        EXPECT_EQ(file.Bits(), std::min<uint16_t>(c.bits, 32));
        EXPECT_EQ(file.SampleRate(), 1234u);
        EXPECT_EQ(file.ChannelMask(), 3u);
        EXPECT_TRUE(file.IsValid());
        const float* s = file.ChannelData(0, false);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(s[i], c.expected[i]) << c.name << " " << i;
    }
}

// Zero channels or bits give -7 and an empty or missing path gives -1. The 4-byte file holds two
// mono 16-bit frames, so start 2 leaves nothing; a 3-channel frame needs 6 bytes; and an empty
// file holds no frame. All three give -3.
TEST(AudioSampleFileImportRaw, RefusalsAndEmptyReads) {
    TempDir dir;
    const std::string path = dir.File("raw");
    WriteFileBytes(path, {1, 2, 3, 4});
    CAudioSampleFile file;
    EXPECT_EQ(file.ImportRaw(path, 0, 0, 0, 16, 8000, 0, false, false), -7);
    EXPECT_EQ(file.ImportRaw(path, 0, 0, 1, 0, 8000, 0, false, false), -7);
    EXPECT_EQ(file.ImportRaw("", 0, 0, 1, 16, 8000, 0, false, false), -1);
    EXPECT_EQ(file.ImportRaw(dir.File("none"), 0, 0, 1, 16, 8000, 0, false, false), -1);
    EXPECT_EQ(file.ImportRaw(path, 2, 0, 1, 16, 8000, 0, false, false), -3);
    EXPECT_EQ(file.ImportRaw(path, 0, 0, 3, 16, 8000, 0, false, false), -3);
    WriteFileBytes(path, {});
    EXPECT_EQ(file.ImportRaw(path, 0, 0, 1, 8, 8000, 0, false, false), -3);
    EXPECT_FALSE(file.IsValid());
}

} // namespace
