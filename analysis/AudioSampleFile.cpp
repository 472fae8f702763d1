/*
 * Loads WAV, AIFF and AIFF-C files and raw interleaved sample files into one planar float block
 * owned by CAudioSampleFile, and writes that block to a new WAV file or appends it to an existing
 * one. Reading goes from Read to ReadWav or ReadAiff, which walk the chunks with FindChunk and
 * pass the sample region to LoadInterleaved; ImportRaw does the same for headerless files. Both
 * read the bytes whole, convert them through SampleDecoder and Deinterleave, and then call
 * SetFormat. Writing builds the header in HeaderBytes and streams the samples through WriteFrames
 * and EncodeFrames, scaled down by Peak when needed. Every file operation opens file_ through
 * FileScope, and every replacement of samples_ first goes through ReleaseSamples, which
 * coordinates with ChannelData borrowers through valid_ and busy_.
 */
#include "analysis/AudioSampleFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <thread>
#include <vector>

namespace {

// Field readers for the two byte orders; p must point at 2 or 4 readable bytes.
uint16_t LoadLE16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t LoadLE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t LoadBE16(const unsigned char* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
uint32_t LoadBE32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// The header of a written WAV file (at most 80 bytes).
class HeaderBytes {
public:
    void LE16(uint32_t v) {
        Byte(v);
        Byte(v >> 8);
    }
    void LE32(uint32_t v) {
        LE16(v & 0xFFFFu);
        LE16(v >> 16);
    }
    void Id(const char* id) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<unsigned char>(id[i]));
    }
    // Appends one byte at size_. WriteWav writes either 44 bytes (12 RIFF, 24 fmt, 8 data) or 80
    // bytes (12 RIFF, 48 fmt, 12 fact, 8 data).
    void Byte(uint32_t v) { bytes_[size_++] = static_cast<unsigned char>(v); }
    const unsigned char* Data() const { return bytes_; }
    std::size_t Size() const { return size_; }

private:
    unsigned char bytes_[80] = {};
    std::size_t size_ = 0;
};

void PutLE32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

bool ReadBytes(std::FILE* f, void* dst, std::size_t n) {
    return std::fread(dst, 1, n, f) == n;
}
bool WriteBytes(std::FILE* f, const void* src, std::size_t n) {
    return std::fwrite(src, 1, n, f) == n;
}
bool SeekTo(std::FILE* f, int64_t offset, int whence) {
    return fseeko(f, static_cast<off_t>(offset), whence) == 0;
}

int64_t FileSize(std::FILE* f) {
    struct stat st {};
    if (fstat(fileno(f), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

// Full scale of each integer width, so an 8-bit value of -128 maps to -1.0 and 127 maps to
// 127/128.
constexpr float kScale8 = 1.0f / 128.0f;
constexpr float kScale16 = 1.0f / 32768.0f;
constexpr float kScale24 = 1.0f / 8388608.0f;
constexpr float kScale32 = 1.0f / 2147483648.0f;

// One interleaved sample of the given width to a float.
struct SampleDecoder {
    uint32_t bytesPerSample;
    bool bigEndian;
    bool unsigned8;
    bool isFloat;

    // p must hold bytesPerSample bytes. Any width other than 1, 2 or 3 is read as 4 bytes, so
    // callers check the width first.
    float operator()(const unsigned char* p) const {
        switch (bytesPerSample) {
        case 1:
            // Unsigned 8-bit samples are centred on 128: 0 gives -1.0, 128 gives 0.0 and 255 gives
            // 127/128.
            return unsigned8 ? static_cast<float>(static_cast<int>(p[0]) - 128) * kScale8
                             : static_cast<float>(static_cast<int8_t>(p[0])) * kScale8;
        case 2: {
            const uint16_t u = bigEndian ? LoadBE16(p) : LoadLE16(p);
            return static_cast<float>(static_cast<int16_t>(u)) * kScale16;
        }
        case 3: {
            const uint32_t u =
                bigEndian ? (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2]
                          : (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
            // Sign-extends 24 bits by shifting the value into the top of the word and back:
            // 0xFFFFFF becomes -1 and 0x800000 becomes -8388608.
            const int32_t v = static_cast<int32_t>(u << 8) >> 8;
            return static_cast<float>(v) * kScale24;
        }
        default: {
            const uint32_t u = bigEndian ? LoadBE32(p) : LoadLE32(p);
            // IEEE float samples keep their bit pattern and are not scaled, so values beyond ±1
            // pass through unchanged.
            if (isFloat) {
                float f;
                std::memcpy(&f, &u, sizeof f);
                return f;
            }
            return static_cast<float>(static_cast<int32_t>(u)) * kScale32;
        }
        }
    }
};

// The interleaved frames as one channel after the other, or null when the memory is not there.
std::unique_ptr<float[]> Deinterleave(const unsigned char* src, uint64_t frames, uint16_t channels,
                                      const SampleDecoder& decode) {
    // Output index is c * frames + frame. For 2 channels and 3 frames, input L0 R0 L1 R1 L2 R2
    // becomes L0 L1 L2 R0 R1 R2. src must hold frames * channels * bytesPerSample bytes.
    std::unique_ptr<float[]> samples(new (std::nothrow) float[static_cast<std::size_t>(frames * channels)]);
    if (!samples) return nullptr;
    for (uint64_t frame = 0; frame < frames; ++frame) {
        for (uint16_t c = 0; c < channels; ++c) {
            samples[static_cast<std::size_t>(c * frames + frame)] = decode(src);
            src += decode.bytesPerSample;
        }
    }
    return samples;
}

// The fields of a WAV file's fmt chunk; for an extensible file the tag is the sub-format's.
struct WavFormat {
    uint16_t tag = 0;
    bool extensible = false;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
    uint32_t mask = 0;
};

// Reads the fmt chunk at the file position (behind its id); false on a short read.
bool ReadWavFormat(std::FILE* f, WavFormat& format) {
    // size, tag, channels, rate, byte rate, block align, bits
    unsigned char fmt[20];
    // The first 4 bytes are the chunk size and are not used. Only the base fields are read, and
    // callers seek back to offset 12 before searching for the next chunk.
    if (!ReadBytes(f, fmt, sizeof fmt)) return false;
    format.tag = LoadLE16(fmt + 4);
    format.channels = LoadLE16(fmt + 6);
    format.rate = LoadLE32(fmt + 8);
    format.byteRate = LoadLE32(fmt + 12);
    format.blockAlign = LoadLE16(fmt + 16);
    format.bits = LoadLE16(fmt + 18);
    format.extensible = format.tag == 0xFFFE;
    if (format.extensible) {
        // extension size, valid bits, channel mask, first two bytes of the sub-format
        unsigned char ext[10];
        // The extension directly follows the base fields: 2 bytes of size, 2 bytes of valid bits,
        // then the mask at 4 and the sub-format tag at 8.
        if (!ReadBytes(f, ext, sizeof ext)) return false;
        format.mask = LoadLE32(ext + 4);
        format.tag = LoadLE16(ext + 8);
    }
    return true;
}

// Bytes per sample of a file that this object writes.
uint32_t WriteBytesPerSample(uint16_t bits) {
    // 8-bit and narrower samples are written as 16-bit, and other widths round up to whole bytes:
    // 12 bits gives 2, 20 bits gives 3 and 32 bits gives 4. Widths above 32 also give 4, which
    // means 32-bit floats.
    if (bits <= 8) return 2;
    if (bits <= 32) return (bits + 7u) / 8u;
    return 4;
}

// s × 2^30, truncated, plus half a step, shifted down to the output width and
// saturated. NaN writes as 0.
int32_t Quantize(float s, int shift, int32_t lo, int32_t hi) {
    // Example with shift 15: s = 0.5 gives 536870912; adding 16384 and shifting right by 15 gives
    // 16384. s = 1.0 gives 32768, which saturates to 32767.
    double x = std::trunc(static_cast<double>(s) * 1073741824.0);
    if (std::isnan(x)) x = 0.0;
    x = std::clamp(x, -2147483648.0, 2147483647.0);
    const int64_t v = (static_cast<int64_t>(x) + (int64_t{1} << (shift - 1))) >> shift;
    return static_cast<int32_t>(std::clamp<int64_t>(v, lo, hi));
}

// Interleaves frames [first, first + count) of planar samples into the file
// layout (2 or 3 byte integers, 4 byte floats, little-endian), scaled by scale.
void EncodeFrames(const float* samples, uint32_t totalFrames, uint16_t channels, uint32_t bytesPerSample,
                  float scale, uint64_t first, uint64_t count, unsigned char* out) {
    for (uint64_t f = 0; f < count; ++f) {
        for (uint16_t c = 0; c < channels; ++c) {
            // samples is planar, with totalFrames floats per channel, while out is interleaved
            // frame by frame.
            const float s = samples[static_cast<uint64_t>(c) * totalFrames + first + f] * scale;
            switch (bytesPerSample) {
            case 2: {
                const auto v = static_cast<uint32_t>(Quantize(s, 15, -32768, 32767));
                out[0] = static_cast<unsigned char>(v);
                out[1] = static_cast<unsigned char>(v >> 8);
                break;
            }
            case 3: {
                const auto v = static_cast<uint32_t>(Quantize(s, 7, -8388608, 8388607));
                out[0] = static_cast<unsigned char>(v);
                out[1] = static_cast<unsigned char>(v >> 8);
                out[2] = static_cast<unsigned char>(v >> 16);
                break;
            }
            default: {
                uint32_t u;
                // Copying the bits and storing them with PutLE32 writes the float little-endian
                // whatever the host byte order.
                std::memcpy(&u, &s, sizeof u);
                PutLE32(out, u);
                break;
            }
            }
            out += bytesPerSample;
        }
    }
}

// Frames encoded per write call.
constexpr uint64_t kWriteBlockFrames = 4096;

// Writes every frame of the samples to the file in blocks, scaled down to full scale when the peak
// lies above it; answers the number of whole frames written (frames when nothing was short), or -1
// when no block buffer could be had.
int64_t WriteFrames(std::FILE* f, const float* samples, uint32_t frames, uint16_t channels,
                    uint32_t bytesPerSample, float peak) {
    // A peak of 2.0 gives a scale of 0.5, so the loudest sample is written at full scale; peaks up
    // to 1.0 are written unscaled.
    const float scale = peak > 1.0f ? 1.0f / peak : 1.0f;
    const uint64_t blockAlign = static_cast<uint64_t>(channels) * bytesPerSample;
    std::vector<unsigned char> block;
    try {
        // The buffer holds at most 4096 frames. With zero frames it is empty and the loop below
        // never runs, so 0 is returned.
        block.resize(std::min<uint64_t>(frames, kWriteBlockFrames) * blockAlign);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    uint64_t done = 0;
    while (done < frames) {
        const uint64_t n = std::min<uint64_t>(frames - done, kWriteBlockFrames);
        EncodeFrames(samples, frames, channels, bytesPerSample, scale, done, n, block.data());
        const std::size_t bytes = static_cast<std::size_t>(n * blockAlign);
        const std::size_t written = std::fwrite(block.data(), 1, bytes, f);
        // Only whole frames are counted, so a partial frame from a short write is left out of
        // done.
        done += written / blockAlign;
        if (written != bytes) break;
    }
    return static_cast<int64_t>(done);
}

} // namespace

// Reverses the order of the bytes at value in place; value must point at 2 (or, for SwapBytes32,
// 4) writable bytes.
void SwapBytes16(void* value) {
    auto* p = static_cast<unsigned char*>(value);
    std::swap(p[0], p[1]);
}

void SwapBytes32(void* value) {
    auto* p = static_cast<unsigned char*>(value);
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

double DecodeExtended80(const unsigned char bytes[10]) {
    const bool negative = (bytes[0] & 0x80) != 0;
    // A 15-bit biased exponent follows the sign bit, and the 64-bit mantissa has an explicit
    // leading bit. The top exponent value (32767) is returned as a signed infinity.
    const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
    if (exponent > 32766) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    const uint32_t high = LoadBE32(bytes + 2);
    const uint32_t low = LoadBE32(bytes + 6);
    // high carries mantissa bits 63..32 and low carries bits 31..0. Example: 44100 is stored as
    // exponent 16398 with high = 44100 × 2^16, which gives 44100 × 2^(16 + 16398 − 16414) = 44100.
    const double value = std::ldexp(static_cast<double>(high), exponent - 16414) +
                         std::ldexp(static_cast<double>(low), exponent - 16446);
    return negative ? -value : value;
}

double ReadExtended80(std::FILE* file) {
    unsigned char bytes[10];
    // A null file and a short read both give NaN.
    if (file == nullptr || !ReadBytes(file, bytes, sizeof bytes))
        return std::numeric_limits<double>::quiet_NaN();
    return DecodeExtended80(bytes);
}

// Opens the file of an operation into the object's file member and closes it
// when the operation ends.
class CAudioSampleFile::FileScope {
public:
    FileScope(FilePtr& file, const std::string& path, const char* mode) : file_(file) {
        // Resetting closes any file the member still held. An empty path leaves the member null,
        // so IsOpen fails and the operation returns kErrOpen.
        file_.reset(path.empty() ? nullptr : std::fopen(path.c_str(), mode));
    }
    ~FileScope() { file_.reset(); }
    FileScope(const FileScope&) = delete;
    FileScope& operator=(const FileScope&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    // Closes now; false when buffered data could not be written.
    bool Close() {
        // Releasing first keeps the destructor's reset from closing the file a second time. fclose
        // is where buffered writes reach the file, so its result matters to writers.
        std::FILE* f = file_.release();
        return f == nullptr || std::fclose(f) == 0;
    }

private:
    FilePtr& file_;
};

CAudioSampleFile::~CAudioSampleFile() {
    ReleaseSamples();
}

void CAudioSampleFile::ReleaseSamples() {
    // Clearing valid_ first stops new borrows. Each side stores its own flag before reading the
    // other's, so either a borrower sees valid_ false or this loop sees busy_ true and waits until
    // the pointer is given back.
    valid_.store(false);
    while (busy_.load()) std::this_thread::yield();
    // Only after the wait is the memory freed, so no borrowed pointer outlives it.
    samples_.reset();
}

void CAudioSampleFile::Init() {
    // valid_ is already false after ReleaseSamples; resetting file_ closes any file left open.
    ReleaseSamples();
    file_.reset();
    frames_ = 0;
    sampleRate_ = 0;
    channelMask_ = 0;
    bits_ = 0;
    channels_ = 0;
}

void CAudioSampleFile::Free() {
    ReleaseSamples();
}

int CAudioSampleFile::Allocate(uint32_t frames, uint16_t channels, uint16_t bits, uint32_t sampleRate,
                               uint32_t channelMask) {
    // Zero channels is rejected before the current samples are released.
    if (channels == 0) return kErrUnsupported;
    ReleaseSamples();
    if (frames != 0) {
        // The trailing () zero-fills the memory. Zero frames allocates nothing and leaves the
        // object invalid.
        samples_.reset(new (std::nothrow) float[static_cast<std::size_t>(frames) * channels]());
        if (!samples_) {
            frames_ = 0;
            return kErrAllocate;
        }
    }
    SetFormat(frames, channels, bits, sampleRate, channelMask);
    return kOk;
}

void CAudioSampleFile::SetFormat(uint32_t frames, uint16_t channels, uint16_t bits, uint32_t sampleRate,
                                 uint32_t channelMask) {
    frames_ = frames;
    sampleRate_ = sampleRate;
    channelMask_ = channelMask;
    bits_ = bits;
    channels_ = channels;
    // Valid needs both frames and memory, so a header-only read reports Frames() while IsValid()
    // stays false.
    valid_.store(frames > 0 && samples_ != nullptr);
}

float* CAudioSampleFile::ChannelData(uint32_t channel, bool take) {
    if (take) {
        // busy_ is raised before valid_ is checked so that a concurrent ReleaseSamples either
        // waits for this borrow or makes it fail.
        busy_.store(true);
        if (!valid_.load() || channel >= channels_) {
            busy_.store(false);
            return nullptr;
        }
        // On success busy_ stays set until the same caller calls again with take = false. Example:
        // channel 1 of 1000 frames starts at samples_ + 1000.
        return samples_.get() + static_cast<std::size_t>(channel) * frames_;
    }
    // Giving back: the answer is worked out while the memory is still held.
    float* data = nullptr;
    // The pointer is worked out before busy_ is cleared, because ReleaseSamples may free the
    // memory right after that.
    if (valid_.load() && channel < channels_)
        data = samples_.get() + static_cast<std::size_t>(channel) * frames_;
    busy_.store(false);
    return data;
}

float CAudioSampleFile::Peak() const {
    if (!samples_) return 0.0f;
    const std::size_t n = static_cast<std::size_t>(frames_) * channels_;
    float peak = 0.0f;
    // std::max keeps peak when fabs gives NaN, so NaN samples do not raise the peak. Samples -0.9
    // and 0.5 give 0.9.
    for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(samples_[i]));
    return peak;
}

bool CAudioSampleFile::FindChunk(const char id[4], bool bigEndian) {
    std::FILE* f = file_.get();
    if (f == nullptr) return false;
    for (;;) {
        unsigned char header[4];
        // Running out of file before a match returns false.
        if (!ReadBytes(f, header, 4)) return false;
        if (std::memcmp(header, id, 4) == 0) return true;
        unsigned char sizeBytes[4];
        if (!ReadBytes(f, sizeBytes, 4)) return false;
        const uint32_t size = bigEndian ? LoadBE32(sizeBytes) : LoadLE32(sizeBytes);
        // Chunk bodies are padded to an even length, so a size of 17 skips 18 bytes.
        const int64_t skip = static_cast<int64_t>(size) + (size & 1u);
        if (!SeekTo(f, skip, SEEK_CUR)) return false;
    }
}

int64_t CAudioSampleFile::RemainingBytes() {
    std::FILE* f = file_.get();
    const int64_t size = FileSize(f);
    const int64_t pos = static_cast<int64_t>(ftello(f));
    // Returns 0 when the size or the position cannot be had, so callers that compare against it
    // reject any read.
    if (size < 0 || pos < 0) return 0;
    return std::max<int64_t>(size - pos, 0);
}

int CAudioSampleFile::Read(const std::string& path, uint32_t startFrame, uint32_t maxFrames,
                           bool headerOnly) {
    // The scope closes the file on every return path, including each error.
    FileScope scope(file_, path, "rb");
    if (!scope.IsOpen()) return kErrOpen;
    char magic[4];
    if (!ReadBytes(file_.get(), magic, 4)) return kErrNotAudioFile;
    // The sub-readers continue from offset 4, right after the magic.
    if (std::memcmp(magic, "RIFF", 4) == 0) return ReadWav(startFrame, maxFrames, headerOnly);
    if (std::memcmp(magic, "FORM", 4) == 0) return ReadAiff(startFrame, maxFrames, headerOnly);
    return kErrNotAudioFile;
}

namespace {
// The frames kept of a file holding framesInFile frames.
uint64_t FramesToKeep(uint64_t framesInFile, uint32_t startFrame, uint32_t maxFrames) {
    // Example: 1000 frames in the file, start 200 and max 500 keep 500. Max 0 keeps 800, and start
    // 1200 keeps none.
    uint64_t count = startFrame < framesInFile ? framesInFile - startFrame : 0;
    if (maxFrames != 0) count = std::min<uint64_t>(count, maxFrames);
    return count;
}
} // namespace

int CAudioSampleFile::ReadWav(uint32_t startFrame, uint32_t maxFrames, bool headerOnly) {
    std::FILE* f = file_.get();
    unsigned char head[8];
    // head holds the RIFF size and the form type, so the chunk search starts at offset 12.
    if (!ReadBytes(f, head, 8) || std::memcmp(head + 4, "WAVE", 4) != 0) return kErrNotAudioFile;
    WavFormat format;
    if (!FindChunk("fmt ", false) || !ReadWavFormat(f, format)) return kErrRead;
    const uint16_t channels = format.channels;
    // After ReadWavFormat only integer PCM (1) and IEEE float (3) pass, whether or not the file is
    // extensible.
    if (format.tag != 1 && format.tag != 3) return kErrUnsupported;
    if (channels == 0 || format.bits == 0) return kErrRead;
    // Rounds bits up to whole bytes: 12 bits gives 2 and 24 bits gives 3. Files whose block align
    // differs, such as 24 bits in 4-byte containers, are rejected.
    const uint32_t bytesPerSample = (format.bits - 1u) / 8u + 1u;
    if (format.blockAlign != bytesPerSample * channels) return kErrUnsupported;

    // The search restarts at offset 12, so the data chunk is found whether it comes before or
    // after fmt.
    if (!SeekTo(f, 12, SEEK_SET) || !FindChunk("data", false)) return kErrRead;
    unsigned char sizeBytes[4];
    if (!ReadBytes(f, sizeBytes, 4)) return kErrRead;
    // Example: 4000 data bytes of 16-bit stereo give 1000 frames.
    const uint64_t framesInFile = LoadLE32(sizeBytes) / bytesPerSample / channels;
    const uint64_t count = FramesToKeep(framesInFile, startFrame, maxFrames);

    if (count > 0 && !headerOnly) {
        const int rc = LoadInterleaved(count, channels, bytesPerSample, false, true,
                                       format.tag == 3 && bytesPerSample == 4, startFrame);
        if (rc != kOk) return rc;
    } else {
        // No samples are kept here, yet the format and count are still recorded below.
        ReleaseSamples();
    }
    SetFormat(static_cast<uint32_t>(count), channels, format.bits, format.rate, format.mask);
    return kOk;
}

int CAudioSampleFile::ReadAiff(uint32_t startFrame, uint32_t maxFrames, bool headerOnly) {
    std::FILE* f = file_.get();
    unsigned char head[8];
    if (!ReadBytes(f, head, 8)) return kErrNotAudioFile;
    // AIFC carries a compression code after the COMM fields; plain AIFF does not.
    const bool compressed = std::memcmp(head + 4, "AIFC", 4) == 0;
    if (!compressed && std::memcmp(head + 4, "AIFF", 4) != 0) return kErrNotAudioFile;
    if (!FindChunk("COMM", true)) return kErrRead;

    // size, channels, frames, bits, rate (80-bit extended)
    unsigned char comm[22];
    if (!ReadBytes(f, comm, sizeof comm)) return kErrRead;
    const uint16_t channels = LoadBE16(comm + 4);
    const uint32_t commFrames = LoadBE32(comm + 6);
    const uint16_t bits = LoadBE16(comm + 10);
    const double rate = DecodeExtended80(comm + 12);
    bool isFloat = false;
    if (compressed) {
        char code[4];
        if (!ReadBytes(f, code, 4)) return kErrRead;
        // Both spellings of the 32-bit float code are taken; NONE means big-endian integers, and
        // any other code is unsupported.
        if (std::memcmp(code, "FL32", 4) == 0 || std::memcmp(code, "fl32", 4) == 0) {
            isFloat = true;
        } else if (std::memcmp(code, "NONE", 4) != 0) {
            return kErrUnsupported;
        }
    }
    if (channels == 0 || bits == 0) return kErrRead;
    // Sample rates that do not round into 1 .. 2^32 - 1 Hz (NaN fails both tests).
    if (!(rate > 0.0) || !(rate + 0.5 < 4294967296.0)) return kErrUnsupported;
    const uint32_t bytesPerSample = (bits - 1u) / 8u + 1u;

    if (!SeekTo(f, 12, SEEK_SET) || !FindChunk("SSND", true)) return kErrRead;
    // size, offset, block size
    unsigned char ssnd[12];
    if (!ReadBytes(f, ssnd, sizeof ssnd)) return kErrRead;
    // The SSND size counts its own offset and block-size fields (8 bytes) and the offset gap, all
    // of which come before the samples.
    const uint64_t ssndSize = LoadBE32(ssnd);
    const uint64_t offset = LoadBE32(ssnd + 4);
    const uint64_t sampleBytes = ssndSize >= 8 + offset ? ssndSize - 8 - offset : 0;
    // Example: an SSND size of 4008 with offset 0 and 16-bit stereo holds 1000 frames. The COMM
    // count caps this when the chunk is larger.
    const uint64_t framesInFile = std::min<uint64_t>(commFrames, sampleBytes / bytesPerSample / channels);
    const uint64_t count = FramesToKeep(framesInFile, startFrame, maxFrames);

    if (count > 0 && !headerOnly) {
        // After the 12 bytes just read, the position is at the offset gap, which is skipped to
        // reach the first frame.
        if (!SeekTo(f, static_cast<int64_t>(offset), SEEK_CUR)) return kErrRead;
        const int rc = LoadInterleaved(count, channels, bytesPerSample, true, false,
                                       isFloat && bytesPerSample == 4, startFrame);
        if (rc != kOk) return rc;
    } else {
        ReleaseSamples();
    }
    // The rate is rounded to the nearest hertz (44100.4 becomes 44100); AIFF carries no channel
    // mask.
    SetFormat(static_cast<uint32_t>(count), channels, bits, static_cast<uint32_t>(rate + 0.5), 0);
    return kOk;
}

int CAudioSampleFile::LoadInterleaved(uint64_t count, uint16_t channels, uint32_t bytesPerSample,
                                      bool bigEndian, bool unsigned8, bool isFloat, uint64_t startFrame) {
    std::FILE* f = file_.get();
    const SampleDecoder decode{bytesPerSample, bigEndian, unsigned8, isFloat};
    // The decoder handles widths of 1 to 4 bytes only.
    if (bytesPerSample < 1 || bytesPerSample > 4) return kErrUnsupported;
    const uint64_t frameBytes = static_cast<uint64_t>(bytesPerSample) * channels;
    // The file must be at the first frame of the sample data; startFrame frames are skipped from
    // there.
    if (!SeekTo(f, static_cast<int64_t>(startFrame * frameBytes), SEEK_CUR)) return kErrRead;
    // A file that cannot hold the samples would come back short anyway.
    const uint64_t bytes = count * frameBytes;
    // The size is checked against the file before any buffer is allocated.
    if (bytes > static_cast<uint64_t>(RemainingBytes())) return kErrRead;

    std::vector<unsigned char> buffer;
    try {
        buffer.resize(static_cast<std::size_t>(bytes));
    } catch (const std::bad_alloc&) {
        return kErrBuffer;
    }
    // The read happens before ReleaseSamples, so any failure up to this point keeps the previously
    // held samples.
    if (!ReadBytes(f, buffer.data(), buffer.size())) return kErrRead;
    ReleaseSamples();
    samples_ = Deinterleave(buffer.data(), count, channels, decode);
    // valid_ is already false here; the caller sets the format only on success.
    if (!samples_) {
        frames_ = 0;
        return kErrAllocate;
    }
    return kOk;
}

int CAudioSampleFile::ImportRaw(const std::string& path, uint32_t start, uint32_t maxFrames,
                                uint16_t channels, uint16_t bits, uint32_t sampleRate, uint32_t channelMask,
                                bool floatOrUnsigned, bool bigEndian) {
    if (channels == 0 || bits == 0) return kErrUnsupported;
    FileScope scope(file_, path, "rb");
    if (!scope.IsOpen()) return kErrOpen;
    std::FILE* f = file_.get();
    // Widths above 32 are read as 32 bits, and that clamped width is what gets recorded.
    bits = std::min<uint16_t>(bits, 32);
    const uint32_t bytesPerSample = (bits - 1u) / 8u + 1u;
    const uint64_t frameBytes = static_cast<uint64_t>(bytesPerSample) * channels;
    const int64_t fileSize = FileSize(f);
    // Example: a 10-byte file of 16-bit stereo holds 2 frames; the 2 bytes left over are ignored.
    const uint64_t framesInFile = fileSize > 0 ? static_cast<uint64_t>(fileSize) / frameBytes : 0;
    const uint64_t count = FramesToKeep(framesInFile, start, maxFrames);
    if (count == 0) return kErrRawEmpty;
    if (!SeekTo(f, static_cast<int64_t>(start * frameBytes), SEEK_SET)) return kErrRead;

    std::vector<unsigned char> buffer;
    try {
        buffer.resize(static_cast<std::size_t>(count * frameBytes));
    } catch (const std::bad_alloc&) {
        return kErrBuffer;
    }
    // A short read keeps only the whole frames that came back.
    const uint64_t got = std::fread(buffer.data(), 1, buffer.size(), f) / frameBytes;
    if (got == 0) return kErrRawEmpty;

    ReleaseSamples();
    // One flag serves two widths: the decoder uses unsigned only for 1-byte samples and float only
    // for 4-byte samples.
    const SampleDecoder decode{bytesPerSample, bigEndian, floatOrUnsigned, floatOrUnsigned};
    samples_ = Deinterleave(buffer.data(), got, channels, decode);
    if (!samples_) {
        frames_ = 0;
        return kErrAllocate;
    }
    SetFormat(static_cast<uint32_t>(got), channels, bits, sampleRate, channelMask);
    return kOk;
}

int CAudioSampleFile::WriteWav(const std::string& path) {
    // A zero-frame object may write a file with an empty data chunk without holding samples.
    if (frames_ != 0 && (!valid_.load() || !samples_)) return kErrNoSamples;
    if (channels_ == 0 || sampleRate_ == 0) return kErrUnsupported;
    const uint32_t bytesPerSample = WriteBytesPerSample(bits_);
    const uint32_t blockAlign = channels_ * bytesPerSample;
    // Keeps the data and the header sizes within 32 bits before any file is created; 16-bit stereo
    // allows up to 1073741805 frames.
    if (frames_ > (4294967296u - 74u) / blockAlign) return kErrTooLarge;

    FileScope scope(file_, path, "wb");
    if (!scope.IsOpen()) return kErrOpen;
    std::FILE* f = file_.get();

    // Samples wider than 16 bits or more than two channels get the extensible fmt chunk and a fact
    // chunk.
    const bool extensible = bytesPerSample > 2 || channels_ > 2;
    const uint32_t dataSize = frames_ * blockAlign;
    const uint32_t pad = dataSize & 1u;
    HeaderBytes header;
    header.Id("RIFF");
    // The RIFF size counts "WAVE" and every chunk after it: 36 or 72 bytes of header beyond the
    // 8-byte RIFF header, plus the data and its pad byte.
    header.LE32(dataSize + pad + (extensible ? 72u : 36u));
    header.Id("WAVE");
    header.Id("fmt ");
    header.LE32(extensible ? 40u : 16u);
    header.LE16(extensible ? 0xFFFEu : 1u);
    header.LE16(channels_);
    header.LE32(sampleRate_);
    header.LE32(sampleRate_ * blockAlign);
    header.LE16(blockAlign);
    // The stored width is the written one, so a 12-bit source is recorded as 16 bits.
    header.LE16(bytesPerSample * 8);
    if (extensible) {
        static constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        header.LE16(22);
        header.LE16(bytesPerSample * 8);
        header.LE32(channelMask_);
        // The sub-format tag is float for 4-byte samples and integer PCM otherwise.
        header.LE16(bytesPerSample == 4 ? 3u : 1u);
        for (unsigned char b : kGuidTail) header.Byte(b);
        header.Id("fact");
        header.LE32(4);
        header.LE32(frames_);
    }
    header.Id("data");
    header.LE32(dataSize);

    bool complete = WriteBytes(f, header.Data(), header.Size());
    if (complete && dataSize != 0) {
        // Peak is passed so that samples beyond full scale are scaled down into range in the file.
        const int64_t written = WriteFrames(f, samples_.get(), frames_, channels_, bytesPerSample, Peak());
        if (written < 0) {
            scope.Close();
            // A failed write leaves no partial file behind.
            std::remove(path.c_str());
            return kErrBuffer;
        }
        complete = written == frames_;
        // Odd data sizes get a zero pad byte: 3 frames of 24-bit mono make 9 bytes plus 1.
        if (complete && pad != 0) {
            const unsigned char zero = 0;
            complete = WriteBytes(f, &zero, 1);
        }
    }
    // Close is checked because buffered data is flushed there.
    if (!scope.Close() || !complete) {
        std::remove(path.c_str());
        return kErrTooLarge;
    }
    return kOk;
}

int CAudioSampleFile::AppendToWav(const std::string& path) {
    if (!valid_.load() || !samples_) return kErrNoSamples;
    if (channels_ == 0 || sampleRate_ == 0) return kErrUnsupported;
    FileScope scope(file_, path, "r+b");
    if (!scope.IsOpen()) return kErrOpen;
    std::FILE* f = file_.get();

    unsigned char head[12];
    if (!ReadBytes(f, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        return kErrNotAudioFile;
    }
    int64_t riffSize = LoadLE32(head + 4);
    WavFormat format;
    if (!FindChunk("fmt ", false) || !ReadWavFormat(f, format)) return kErrRead;
    // The object's written width is compared, not its stored bits, because that is what
    // WriteFrames will produce.
    const uint32_t bytesPerSample = WriteBytesPerSample(bits_);
    const uint32_t fileBytesPerSample = format.bits == 0 ? 0 : (format.bits - 1u) / 8u + 1u;
    const uint32_t blockAlign = bytesPerSample * channels_;
    const bool sameFormat =
        format.channels == channels_ && format.rate == sampleRate_ &&
        format.byteRate == static_cast<uint64_t>(channels_) * sampleRate_ * bytesPerSample &&
        format.blockAlign == blockAlign && fileBytesPerSample == bytesPerSample &&
        ((format.tag == 1 && (bytesPerSample == 2 || bytesPerSample == 3)) || format.tag == 3);
    if (!sameFormat) return kErrFormatMismatch;

    if (!SeekTo(f, 12, SEEK_SET) || !FindChunk("data", false)) return kErrRead;
    // Position of the data size field, which is rewritten at the end.
    const int64_t dataSizePos = static_cast<int64_t>(ftello(f));
    unsigned char sizeBytes[4];
    if (dataSizePos < 0 || !ReadBytes(f, sizeBytes, 4)) return kErrRead;
    const uint32_t dataSize = LoadLE32(sizeBytes);
    const int64_t dataEnd = dataSizePos + 4 + dataSize;
    // The new frames go where the data ends: nothing but the pad byte may follow it.
    const int64_t fileSize = FileSize(f);
    // Only the optional pad byte may follow the sample data; a file with any other chunk after it
    // is refused.
    if (fileSize != dataEnd && !((dataSize & 1u) != 0 && fileSize == dataEnd + 1)) return kErrRead;
    if ((dataSize & 1u) != 0) riffSize -= 1; // the pad byte is overwritten
    const uint64_t existingFrames = dataSize / bytesPerSample / channels_;
    if (!SeekTo(f, dataEnd, SEEK_SET)) return kErrRead;

    // Keeps the RIFF size below 2^32 with room for a pad byte. Example: a RIFF size of 4294967000
    // leaves 294 bytes, which is 73 frames of 16-bit stereo.
    const int64_t room = std::max<int64_t>(int64_t{4294967294} - riffSize, 0);
    if (frames_ > static_cast<uint64_t>(room) / bytesPerSample / channels_) return kErrTooLarge;

    // A failure to get the block buffer returns before anything is written, so the file is left
    // unchanged.
    const int64_t written = WriteFrames(f, samples_.get(), frames_, channels_, bytesPerSample, Peak());
    if (written < 0) return kErrBuffer;
    bool complete = written == frames_;
    const int64_t writtenBytes = written * blockAlign;

    uint32_t newRiffSize = static_cast<uint32_t>(riffSize + writtenBytes);
    // An odd total gets a zero byte after the new data, which is counted in the RIFF size.
    if ((newRiffSize & 1u) != 0) {
        const unsigned char zero = 0;
        newRiffSize += 1;
        // complete is tested last so that each header update is still tried after an earlier short
        // write and matches the frames actually written.
        complete = SeekTo(f, dataEnd + writtenBytes, SEEK_SET) && WriteBytes(f, &zero, 1) && complete;
    }
    const uint64_t totalFrames = existingFrames + static_cast<uint64_t>(written);
    unsigned char word[4];
    PutLE32(word, newRiffSize);
    complete = SeekTo(f, 4, SEEK_SET) && WriteBytes(f, word, 4) && complete;
    // FindChunk leaves the position after the fact id, so its 4-byte size is skipped before the
    // frame count.
    if (format.extensible && SeekTo(f, 12, SEEK_SET) && FindChunk("fact", false)) {
        PutLE32(word, static_cast<uint32_t>(totalFrames));
        complete = SeekTo(f, 4, SEEK_CUR) && WriteBytes(f, word, 4) && complete;
    }
    // The new data size is counted in whole frames, the old ones plus those just written.
    PutLE32(word, static_cast<uint32_t>(totalFrames * channels_ * bytesPerSample));
    complete = SeekTo(f, dataSizePos, SEEK_SET) && WriteBytes(f, word, 4) && complete;
    if (!scope.Close()) complete = false;
    return complete ? kOk : kErrAppendWrite;
}
