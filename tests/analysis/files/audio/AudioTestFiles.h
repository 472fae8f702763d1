#pragma once

// Helpers of the audio sample file tests: a temporary folder, sox as an
// independent writer, libsndfile as an independent reader, and a byte builder
// for hand-made files.

#include "support/TempDir.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace audiotest {

namespace fs = std::filesystem;

using velqar_test::TempDir;

// The sox program on PATH, or empty.
inline std::string FindSox() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / "sox";
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// Runs sox with the given arguments (already quoted where needed); true on success.
inline bool RunSox(const std::string& sox, const std::string& args) {
    const std::string command = "'" + sox + "' -V1 " + args + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

inline std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

struct SndFile {
    SF_INFO info{};
    std::vector<float> floats; // interleaved, normalised
    std::vector<int> ints;     // interleaved, full 32-bit scale
    std::vector<short> shorts; // interleaved
    std::string log;
};

// Reads a whole file with libsndfile in every form the tests compare.
inline std::optional<SndFile> SndRead(const std::string& path) {
    SndFile out;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &out.info);
    if (f == nullptr) return std::nullopt;
    char log[8192] = {};
    sf_command(f, SFC_GET_LOG_INFO, log, sizeof log);
    out.log = log;
    const auto n = static_cast<std::size_t>(out.info.frames * out.info.channels);
    out.floats.resize(n);
    out.ints.resize(n);
    out.shorts.resize(n);
    sf_count_t got = sf_readf_float(f, out.floats.data(), out.info.frames);
    sf_seek(f, 0, SEEK_SET);
    got = std::min(got, sf_readf_int(f, out.ints.data(), out.info.frames));
    sf_seek(f, 0, SEEK_SET);
    got = std::min(got, sf_readf_short(f, out.shorts.data(), out.info.frames));
    sf_close(f);
    if (got != out.info.frames) return std::nullopt;
    return out;
}

inline std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little- and big-endian byte building for hand-made files.
class Bytes {
public:
    Bytes& Id(const char* id) {
        data_.insert(data_.end(), id, id + 4);
        return *this;
    }
    Bytes& U8(unsigned v) {
        data_.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Bytes& LE16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    Bytes& LE24(uint32_t v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF).U8((v >> 16) & 0xFF); }
    Bytes& LE32(uint32_t v) { return LE16(v & 0xFFFF).LE16(v >> 16); }
    Bytes& BE16(unsigned v) { return U8((v >> 8) & 0xFF).U8(v & 0xFF); }
    Bytes& BE24(uint32_t v) { return U8((v >> 16) & 0xFF).U8((v >> 8) & 0xFF).U8(v & 0xFF); }
    Bytes& BE32(uint32_t v) { return BE16(v >> 16).BE16(v & 0xFFFF); }
    Bytes& Raw(const std::vector<unsigned char>& b) {
        data_.insert(data_.end(), b.begin(), b.end());
        return *this;
    }
    Bytes& Zeros(std::size_t n) {
        data_.insert(data_.end(), n, 0);
        return *this;
    }
    // The 80-bit extended float of a positive whole number below 2^32.
    Bytes& Extended80(uint32_t value) {
        if (value == 0) return Zeros(10);
        int shift = 0;
        while ((value << shift & 0x80000000u) == 0) ++shift;
        return BE16(16383 + 31 - shift).BE32(value << shift).BE32(0);
    }
    const std::vector<unsigned char>& Data() const { return data_; }
    std::size_t Size() const { return data_.size(); }

private:
    std::vector<unsigned char> data_;
};

// A RIFF/WAVE file of the given chunks (each already with id and size).
inline std::vector<unsigned char> RiffWave(const std::vector<unsigned char>& chunks) {
    Bytes b;
    b.Id("RIFF").LE32(static_cast<uint32_t>(chunks.size() + 4)).Id("WAVE").Raw(chunks);
    return b.Data();
}

// A plain "fmt " chunk.
inline std::vector<unsigned char> FmtChunk(unsigned tag, unsigned channels, uint32_t rate, unsigned bits,
                                           unsigned blockAlign) {
    Bytes b;
    b.Id("fmt ")
        .LE32(16)
        .LE16(tag)
        .LE16(channels)
        .LE32(rate)
        .LE32(rate * blockAlign)
        .LE16(blockAlign)
        .LE16(bits);
    return b.Data();
}

inline std::vector<unsigned char> Chunk(const char* id, const std::vector<unsigned char>& body,
                                        bool bigEndian) {
    Bytes b;
    b.Id(id);
    if (bigEndian)
        b.BE32(static_cast<uint32_t>(body.size()));
    else
        b.LE32(static_cast<uint32_t>(body.size()));
    b.Raw(body);
    if (body.size() % 2 != 0) b.U8(0);
    return b.Data();
}

inline uint32_t LE32At(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

} // namespace audiotest
