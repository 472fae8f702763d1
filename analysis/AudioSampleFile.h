#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// A block of multichannel audio held in memory as 32-bit floats, read from WAV
// (PCM and IEEE float, plain and extensible), AIFF, AIFF-C and headerless raw
// files, written to WAV files and appended to existing WAV files.
//
// The samples are planar: channel c occupies Frames() floats starting at
// ChannelData(c). Integer sources are scaled to -1..1 (8-bit by 2^-7, 16-bit by
// 2^-15, 24-bit by 2^-23, 32-bit by 2^-31); float sources are copied as they are.
//
// Every operation answers one of the codes below.
//
// Threads: one thread loads or writes; another may borrow a channel pointer with
// ChannelData(channel, true) and give it back with ChannelData(channel, false).
// Anything that replaces the sample memory first stops handing out pointers and
// then waits (yielding) until the borrowed pointer is given back.
class CAudioSampleFile {
public:
    enum Result : int {
        kOk = 0,
        kErrOpen = -1,           // empty path, or the file cannot be opened
        kErrRead = -2,           // missing chunk, failed seek, short read, header without channels or bits
        kErrRawEmpty = -3,       // a raw import read nothing
        kErrTooLarge = -4,       // too large for a WAV file, or a short write while writing
        kErrAppendWrite = -5,    // a short write while appending
        kErrNotAudioFile = -6,   // neither "RIFF"/"WAVE" nor "FORM"/"AIFF" or "AIFC"
        kErrUnsupported = -7,    // sample format, compression, width, zero channels/rate/bits
        kErrFormatMismatch = -8, // appending to a WAV file of another format
        kErrNoSamples = -9,      // writing or appending without valid sample memory
        kErrBuffer = -10,        // the temporary conversion buffer cannot be allocated
        kErrAllocate = -11,      // the sample memory cannot be allocated
    };

    CAudioSampleFile() = default;
    ~CAudioSampleFile();
    CAudioSampleFile(const CAudioSampleFile&) = delete;
    CAudioSampleFile& operator=(const CAudioSampleFile&) = delete;

    // Every member back to zero (the sample memory is released).
    void Init();
    // Releases the sample memory (waits for a borrowed pointer to come back).
    void Free();
    // New zeroed sample memory of frames x channels floats.
    int Allocate(uint32_t frames, uint16_t channels, uint16_t bits, uint32_t sampleRate,
                 uint32_t channelMask);

    // take = true borrows the channel's samples (null when there are none or the
    // channel does not exist); take = false gives the borrowed pointer back.
    float* ChannelData(uint32_t channel, bool take);

    uint32_t Frames() const { return frames_; }
    uint32_t SampleRate() const { return sampleRate_; }
    uint32_t ChannelMask() const { return channelMask_; }
    uint16_t Bits() const { return bits_; }
    uint16_t Channels() const { return channels_; }
    bool IsValid() const { return valid_.load(); }

    // Reads a WAV or AIFF file, from startFrame on, at most maxFrames frames
    // (0: all). headerOnly reads the format and frame count only.
    int Read(const std::string& path, uint32_t startFrame, uint32_t maxFrames, bool headerOnly);

    // Reads a headerless file of interleaved samples. start is a frame index.
    // floatOrUnsigned: 8-bit samples are unsigned, 32-bit samples are floats.
    int ImportRaw(const std::string& path, uint32_t start, uint32_t maxFrames, uint16_t channels,
                  uint16_t bits, uint32_t sampleRate, uint32_t channelMask, bool floatOrUnsigned,
                  bool bigEndian);

    // Writes a new WAV file; samples beyond full scale are normalised in the file.
    int WriteWav(const std::string& path);
    // Appends the samples to a WAV file of the same format whose "data" chunk is its last chunk.
    int AppendToWav(const std::string& path);

    // The largest absolute sample value (0 or more).
    float Peak() const;

    // From the current position of the open file, skips chunks until one with
    // the given id; the file is then positioned after the id.
    bool FindChunk(const char id[4], bool bigEndian);

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

    // The file of the running operation, closed again when the operation ends.
    class FileScope;

    int ReadWav(uint32_t startFrame, uint32_t maxFrames, bool headerOnly);
    int ReadAiff(uint32_t startFrame, uint32_t maxFrames, bool headerOnly);
    int LoadInterleaved(uint64_t count, uint16_t channels, uint32_t bytesPerSample, bool bigEndian,
                        bool unsigned8, bool isFloat, uint64_t startFrame);
    void ReleaseSamples();
    // Takes on the format of the samples now held (or of none); valid with frames and samples.
    void SetFormat(uint32_t frames, uint16_t channels, uint16_t bits, uint32_t sampleRate,
                   uint32_t channelMask);
    int64_t RemainingBytes();

    FilePtr file_;
    std::unique_ptr<float[]> samples_;
    std::atomic<bool> valid_{false};
    std::atomic<bool> busy_{false};
    uint32_t frames_ = 0;
    uint32_t sampleRate_ = 0;
    uint32_t channelMask_ = 0;
    uint16_t bits_ = 0;
    uint16_t channels_ = 0;
};

// Reads the 10-byte big-endian extended float at the file position (NaN on a short read).
double ReadExtended80(std::FILE* file);
// The value of a 10-byte big-endian extended float.
double DecodeExtended80(const unsigned char bytes[10]);

// Reverse the byte order of a 16- or 32-bit value in place.
void SwapBytes16(void* value);
void SwapBytes32(void* value);
