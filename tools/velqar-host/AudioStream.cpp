#include "tools/velqar-host/AudioStream.h"

#include "tools/velqar-host/OutputFile.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace vhost {

namespace {

// A missing path, a folder or an unreadable file gets its own message before sf_open is tried; an
// error_code from exists makes the path count as missing.
bool CheckReadable(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error = "no such file: '" + path + "'";
        return false;
    }
    if (std::filesystem::is_directory(path, ec)) {
        error = "'" + path + "' is a folder, not a file";
        return false;
    }
    if (access(path.c_str(), R_OK) != 0) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

// The top byte is widened to uint32 first so shifting it by 24 cannot reach an int's sign bit;
// bytes 01 00 00 80 give 0x80000001.
std::uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

constexpr std::uint16_t kWaveMsAdpcm = 0x0002;
constexpr std::uint16_t kWaveImaAdpcm = 0x0011;

struct HeaderFacts {
    /// The frames the header promises when its data chunk runs past the end of the file; nothing
    /// when the data is all there (or the sizes are the "unknown" markers a streaming writer leaves).
    std::optional<long long> promisedFramesOfCutData;
    /// The block size of a WAVE file in IMA or MS ADPCM, else 0.
    int adpcmBlockAlign = 0;
};

// What the header of a RIFF WAVE or AIFF file tells beyond what libsndfile reports.
HeaderFacts ReadHeaderFacts(const std::string& path) {
    HeaderFacts facts;
    struct stat st {};
    // Only regular files are parsed; for anything else the empty HeaderFacts means no size check
    // and no block size.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return facts;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12] = {};
    if (!in.read(reinterpret_cast<char*>(head), 12)) return facts;
    const bool wav = std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool aiff = std::memcmp(head, "FORM", 4) == 0 &&
                      (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0);
    if (!wav && !aiff) return facts;

    std::uint16_t blockAlign = 0, samplesPerBlock = 0, formatTag = 0;
    std::optional<long long> commFrames;
    std::uint64_t pos = 12;
    // Walks the chunk list from just after the 12-byte form header; each step needs a whole 8-byte
    // chunk header inside the file.
    while (pos + 8 <= size) {
        unsigned char chunk[8];
        in.seekg(static_cast<std::streamoff>(pos));
        if (!in.read(reinterpret_cast<char*>(chunk), 8)) break;
        const std::uint32_t chunkSize = wav ? Le32(chunk + 4) : Be32(chunk + 4);
        const std::uint64_t available = size - (pos + 8);
        // Up to 22 body bytes cover the fmt fields through samplesPerBlock at offset 18 and the
        // COMM frame count at offset 2; the zero fill makes a cut-off body read as 0.
        std::array<unsigned char, 22> body{};
        in.read(reinterpret_cast<char*>(body.data()),
                static_cast<std::streamsize>(std::min<std::uint64_t>(body.size(), available)));
        // A body cut by the end of the file sets failbit; clearing it lets the next seekg and read
        // work.
        in.clear();
        if (wav && std::memcmp(chunk, "fmt ", 4) == 0) {
            formatTag = Le16(body.data());
            blockAlign = Le16(body.data() + 12);
            // samplesPerBlock exists only in an extended fmt chunk of at least 20 bytes; otherwise
            // it stays 0.
            if (chunkSize >= 20) samplesPerBlock = Le16(body.data() + 18);
            if (formatTag == kWaveMsAdpcm || formatTag == kWaveImaAdpcm) facts.adpcmBlockAlign = blockAlign;
        } else if (aiff && std::memcmp(chunk, "COMM", 4) == 0) {
            commFrames = Be32(body.data() + 2);
        } else if (std::memcmp(chunk, wav ? "data" : "SSND", 4) == 0) {
            // The walk stops at the first data chunk either way, so later chunks are never read
            // and a fmt or COMM placed after it is ignored.
            if (chunkSize == 0 || chunkSize == 0xFFFFFFFFu || chunkSize <= available) return facts;
            if (aiff) {
                // If no COMM chunk came before SSND, commFrames is empty and nothing is promised.
                facts.promisedFramesOfCutData = commFrames;
            } else if (blockAlign > 0) {
                // ADPCM stores whole blocks of several frames; the others a frame per block.
                const bool blocks = facts.adpcmBlockAlign > 0 && samplesPerBlock > 0;
                // Example: 16-bit stereo PCM has blockAlign 4, so a chunkSize of 40000 promises
                // 10000 frames; IMA ADPCM with blockAlign 256, 505 samples per block and chunkSize
                // 2560 promises 10 × 505 = 5050.
                facts.promisedFramesOfCutData =
                    static_cast<long long>(chunkSize / blockAlign) * (blocks ? samplesPerBlock : 1);
            }
            return facts;
        }
        // Chunks are padded to even length, so a 9-byte chunk advances pos by 8 + 9 + 1 = 18.
        pos += 8 + std::uint64_t(chunkSize) + (chunkSize & 1u);
    }
    return facts;
}

std::string FramesText(long long done, long long frames) {
    return "its data ends after " + std::to_string(done) + " of " + std::to_string(frames) + " frames";
}

// Formats counted as floating point here get no clipping from the writer.
bool IsFloatFormat(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
        return true;
    default:
        return false;
    }
}

void PutLe32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// libsndfile chooses an ADPCM file's block size from its rate times its channels: 256 bytes
// below 12000, 512 below 23000, 1024 below 44000, else 2048. The rate that gives a wanted block
// size, or 0.
int StandInRateFor(int blockAlign, int channels) {
    const int product = blockAlign == 256    ? 8000
                        : blockAlign == 512  ? 16000
                        : blockAlign == 1024 ? 32000
                        : blockAlign == 2048 ? 64000
                                             : 0;
    return channels > 0 ? product / channels : 0;
}

// Writes the real rate (and the byte rate that follows from it) into a finished WAVE file's
// "fmt " chunk. False with the system's error number in err.
bool PatchWaveRate(int fd, int rate, int& err) {
    // Only the first 1024 bytes are searched, so the fmt chunk's first 28 bytes must lie within
    // them; err stays EIO for every failure but a failed pwrite.
    unsigned char head[1024];
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    err = EIO;
    if (n < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
    for (std::size_t pos = 12; pos + 8 + 20 <= static_cast<std::size_t>(n);) {
        const std::uint32_t size = Le32(head + pos + 4);
        if (std::memcmp(head + pos, "fmt ", 4) == 0) {
            unsigned char* fmt = head + pos + 8;
            const std::uint16_t blockAlign = Le16(fmt + 12);
            const std::uint16_t samplesPerBlock = size >= 20 ? Le16(fmt + 18) : 0;
            // Without samplesPerBlock the byte rate cannot be derived, so the file is left as
            // written.
            if (samplesPerBlock == 0) return false;
            PutLe32(fmt + 4, static_cast<std::uint32_t>(rate));
            // Byte rate is rate × blockAlign / samplesPerBlock, in 64 bits: 8000 Hz with
            // blockAlign 256 and 505 samples per block gives 2048000 / 505 = 4055.
            PutLe32(fmt + 8, static_cast<std::uint32_t>(std::uint64_t(rate) * blockAlign / samplesPerBlock));
            // Rate and byte rate sit next to each other at fmt offsets 4 and 8, so one 8-byte
            // pwrite at file offset pos + 12 replaces both without moving the descriptor's
            // position.
            if (::pwrite(fd, fmt + 4, 8, static_cast<off_t>(pos + 12)) != 8) {
                err = errno;
                return false;
            }
            return true;
        }
        pos += 8 + std::size_t(size) + (size & 1u);
    }
    return false;
}

} // namespace

// Non-zero only for the integer PCM encodings; reader and writer both use it to choose the int
// path over doubles.
int PcmBits(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
        return 32;
    default:
        return 0;
    }
}

// ---- reading ---------------------------------------------------------------------------------

void AudioReader::Closer::operator()(sf_private_tag* f) const {
    sf_close(f);
}

AudioReader::AudioReader() = default;
AudioReader::~AudioReader() = default;

bool AudioReader::Open(const std::string& path, std::string& error) {
    mPath = path;
    if (!CheckReadable(path, error)) return false;
    SF_INFO info{};
    mFile.reset(sf_open(path.c_str(), SFM_READ, &info));
    if (!mFile) {
        error = "'" + path + "' is not an audio file (" + sf_strerror(nullptr) + ")";
        return false;
    }
    // A file libsndfile opens but reports with no channels or no rate is refused like a non-audio
    // file.
    if (info.channels <= 0 || info.samplerate <= 0) {
        error = "'" + path + "' is not an audio file (no channels or no rate)";
        return false;
    }
    mRate = info.samplerate;
    mFormat = info.format;
    mChannels = info.channels;
    mBits = PcmBits(info.format);
    // A negative frame count is taken as 0, so Read returns 0 at once.
    mFrames = std::max<sf_count_t>(0, info.frames);
    mDone = 0;
    const HeaderFacts facts = ReadHeaderFacts(path);
    // Only a promise larger than what libsndfile reports is refused; one at or below it passes.
    if (facts.promisedFramesOfCutData && *facts.promisedFramesOfCutData > mFrames) {
        error = "'" + path + "' is damaged: " + FramesText(mFrames, *facts.promisedFramesOfCutData);
        return false;
    }
    mAdpcmBlockAlign = facts.adpcmBlockAlign;
    return true;
}

int AudioReader::Read(PlanarBuffer& channels, int frames) {
    // Requests are capped at the frames still expected, so reading never goes past mFrames, and
    // frames ≤ 0 returns 0.
    const auto want = static_cast<sf_count_t>(std::min<long long>(frames, mFrames - mDone));
    if (want <= 0) return 0;
    const auto nCh = static_cast<std::size_t>(mChannels);
    const auto total = static_cast<std::size_t>(want) * nCh;
    // Scratch buffers only grow, so a steady block size allocates once.
    if (mInterleaved.size() < total) mInterleaved.resize(total);
    sf_count_t got = 0;
    if (mBits) {
        // Integer samples arrive left-aligned in 32 bits: exact as doubles.
        if (mInts.size() < total) mInts.resize(total);
        got = sf_readf_int(mFile.get(), mInts.data(), want);
        for (std::size_t i = 0; i < static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) * nCh; ++i)
            mInterleaved[i] = mInts[i] / 2147483648.0;
    } else {
        got = sf_readf_double(mFile.get(), mInterleaved.data(), want);
    }
    // An error or early end returns 0 without advancing mDone, so ReadAll then reports the
    // shortfall.
    if (got <= 0) return 0;
    for (std::size_t c = 0; c < nCh; ++c) {
        double* dst = channels[c].data();
        // Frame i of channel c sits at i × channels + c; each channels[c] must hold at least got
        // values.
        for (sf_count_t i = 0; i < got; ++i) dst[i] = mInterleaved[static_cast<std::size_t>(i) * nCh + c];
    }
    mDone += got;
    return static_cast<int>(got);
}

bool AudioReader::ReadAll(std::string& error) const {
    if (mDone >= mFrames) return true;
    error = "'" + mPath + "' is damaged: " + FramesText(mDone, mFrames);
    return false;
}

// ---- writing ---------------------------------------------------------------------------------

// libsndfile writes through this descriptor, so that a failure keeps the system's reason.
struct AudioWriter::Io {
    // fd is the OutputFile's descriptor, set in Open; error keeps only the first errno WriteBytes
    // sees, 0 meaning none.
    int fd = -1;
    int error = 0;

    static sf_count_t Length(void* self) {
        struct stat st {};
        return fstat(static_cast<Io*>(self)->fd, &st) == 0 ? st.st_size : -1;
    }
    static sf_count_t Seek(sf_count_t offset, int whence, void* self) {
        return lseek(static_cast<Io*>(self)->fd, offset, whence);
    }
    static sf_count_t ReadBytes(void* ptr, sf_count_t count, void* self) {
        const ssize_t n = ::read(static_cast<Io*>(self)->fd, ptr, static_cast<std::size_t>(count));
        // A read error reaches libsndfile as 0 bytes.
        return n < 0 ? 0 : n;
    }
    static sf_count_t WriteBytes(const void* ptr, sf_count_t count, void* self) {
        auto* io = static_cast<Io*>(self);
        const auto* p = static_cast<const char*>(ptr);
        sf_count_t done = 0;
        while (done < count) {
            const ssize_t n = ::write(io->fd, p + done, static_cast<std::size_t>(count - done));
            // An interrupted write is retried; a zero-byte write is recorded as EIO and ends the
            // loop instead of spinning.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (io->error == 0) io->error = n < 0 ? errno : EIO;
                break;
            }
            done += n;
        }
        // A short count tells libsndfile the write failed while the reason stays in error.
        return done;
    }
    static sf_count_t Tell(void* self) { return lseek(static_cast<Io*>(self)->fd, 0, SEEK_CUR); }
};

void AudioWriter::Closer::operator()(sf_private_tag* f) const {
    sf_close(f);
}

AudioWriter::AudioWriter() = default;
AudioWriter::~AudioWriter() {
    mFile.reset(); // before the descriptor record it writes through
}

std::string AudioWriter::FailureText() const {
    // A recorded errno goes through the OutputFile's wording; otherwise libsndfile's message for
    // this handle is used.
    if (mIo && mIo->error != 0) return mOutput->WriteError(mIo->error);
    return "cannot write '" + mOutput->Path() + "': " + sf_strerror(mFile.get());
}

bool AudioWriter::Open(OutputFile& file, int sampleRate, int channels, int format, std::string& error,
                       int adpcmBlockAlign) {
    mOutput = &file;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    // A rate, channel count and format combination libsndfile cannot write is refused before any
    // byte reaches the file.
    if (!sf_format_check(&info)) {
        error = "cannot write '" + file.Path() + "' in the input's format";
        return false;
    }
    mRate = sampleRate;
    mStandInRate = 0;
    const int codec = format & SF_FORMAT_SUBMASK;
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && adpcmBlockAlign > 0 &&
        (codec == SF_FORMAT_IMA_ADPCM || codec == SF_FORMAT_MS_ADPCM)) {
        // The block size follows the rate: the file is written at a stand-in rate that gives the
        // input's block size, and gets its real rate when it is finished.
        const int standIn = StandInRateFor(adpcmBlockAlign, channels);
        if (standIn > 0 && standIn != sampleRate) {
            info.samplerate = standIn;
            mStandInRate = standIn;
        }
    }
    // A fresh Io each Open; libsndfile holds its pointer as user data, so it must outlive mFile.
    mIo = std::make_unique<Io>();
    mIo->fd = file.Descriptor();
    SF_VIRTUAL_IO vio{&Io::Length, &Io::Seek, &Io::ReadBytes, &Io::WriteBytes, &Io::Tell};
    mFile.reset(sf_open_virtual(&vio, SFM_WRITE, &info, mIo.get()));
    if (!mFile) {
        error = mIo->error != 0 ? file.WriteError(mIo->error)
                                : "cannot write '" + file.Path() + "': " + sf_strerror(nullptr);
        return false;
    }
    sf_command(mFile.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    mChannels = channels;
    mBits = PcmBits(format);
    // Every non-float format, ADPCM included, clips here.
    mClips = !IsFloatFormat(format);
    mClipped = 0;
    mPeak = 0.0;
    return true;
}

bool AudioWriter::Write(const PlanarBuffer& channels, std::size_t offset, int frames, std::string& error) {
    if (frames <= 0) return true;
    const auto nCh = static_cast<std::size_t>(mChannels);
    const auto total = static_cast<std::size_t>(frames) * nCh;
    if (mInterleaved.size() < total) mInterleaved.resize(total);
    // The peak is taken from raw values before clipping, so a sample of 2.0 sets it to 2.0 though
    // full scale is stored.
    double peak = mPeak;
    long long clipped = 0;
    for (std::size_t c = 0; c < nCh; ++c) {
        const double* src = channels[c].data() + offset;
        for (std::size_t i = 0; i < static_cast<std::size_t>(frames); ++i) {
            const double v = src[i];
            const double magnitude = std::fabs(v);
            if (magnitude > peak) peak = magnitude; // NaN never counts
            mInterleaved[i * nCh + c] = v;
        }
    }
    sf_count_t put = 0;
    if (mBits) {
        // Round to the file's resolution ourselves, clipped, then left-align; NaN is written as 0.
        if (mInts.size() < total) mInts.resize(total);
        // For 16 bits, full is 32768 and shift 16: 0.5 becomes 16384 and is stored as 0x40000000,
        // while 1.0 rounds to 32768, exceeds 32767 and is counted as clipped.
        const double full = std::ldexp(1.0, mBits - 1);
        const int shift = 32 - mBits;
        for (std::size_t i = 0; i < total; ++i) {
            double q = std::nearbyint(mInterleaved[i] * full);
            if (std::isnan(q)) q = 0.0;
            if (q > full - 1.0 || q < -full) {
                ++clipped;
                q = std::clamp(q, -full, full - 1.0);
            }
            // Going through int64 and uint32 makes the shift act on unsigned bits: -1 at 16 bits
            // becomes 0xFFFF0000.
            mInts[i] = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(q)) << shift);
        }
        put = sf_writef_int(mFile.get(), mInts.data(), frames);
    } else {
        if (mClips) {
            // Non-PCM integer codecs get NaN replaced by 0 and values bounded to ±1 here, each
            // bounded value counted.
            for (std::size_t i = 0; i < total; ++i) {
                double& v = mInterleaved[i];
                if (std::isnan(v)) v = 0.0;
                if (std::fabs(v) > 1.0) {
                    ++clipped;
                    v = std::clamp(v, -1.0, 1.0);
                }
            }
        }
        put = sf_writef_double(mFile.get(), mInterleaved.data(), frames);
    }
    // Peak and clip counts are kept even when the write below fails.
    mPeak = peak;
    mClipped += clipped;
    if (put != frames) {
        error = FailureText();
        return false;
    }
    return true;
}

bool AudioWriter::Close(std::string& error) {
    if (!mFile) return true;
    sf_write_sync(mFile.get());
    // release empties mFile, so a second Close returns true at once and the destructor does not
    // close again.
    const int status = sf_close(mFile.release());
    if (mIo->error != 0 || status != 0) {
        error = mIo->error != 0 ? mOutput->WriteError(mIo->error)
                                : "cannot write '" + mOutput->Path() + "': " + sf_error_number(status);
        return false;
    }
    int err = 0;
    if (mStandInRate != 0 && !PatchWaveRate(mIo->fd, mRate, err)) {
        error = mOutput->WriteError(err);
        return false;
    }
    return true;
}

std::string AudioWriter::ClippingNote() const {
    std::ostringstream s;
    s << "clipped " << mClipped << (mClipped == 1 ? " sample" : " samples") << ", peak ";
    if (std::isinf(mPeak)) {
        s << "+inf";
    } else {
        char db[32];
        // 20·log10 of the peak: 0.5 prints -6.0 and 2.0 prints +6.0; a peak of 0 gives log10(0),
        // which snprintf prints as -inf.
        std::snprintf(db, sizeof db, "%+.1f", 20.0 * std::log10(mPeak));
        s << db;
    }
    s << " dBFS";
    return s.str();
}

} // namespace vhost
