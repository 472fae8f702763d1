#include "tools/velqar-host/AudioFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace vhost {

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

/// Bits of a PCM encoding, 0 for the others.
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

std::string TempNameFor(const std::string& path) {
    return path + ".part-" + std::to_string(static_cast<long>(getpid()));
}

} // namespace

bool ReadAudioFile(const std::string& path, AudioData& data, std::string& error) {
    if (!CheckReadable(path, error)) return false;
    SF_INFO info{};
    SndfilePtr file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        error = "'" + path + "' is not an audio file (" + sf_strerror(nullptr) + ")";
        return false;
    }
    if (info.channels <= 0 || info.samplerate <= 0) {
        error = "'" + path + "' is not an audio file (no channels or no rate)";
        return false;
    }
    data.sampleRate = info.samplerate;
    data.format = info.format;
    const auto nCh = static_cast<std::size_t>(info.channels);
    const auto frames = static_cast<std::size_t>(std::max<sf_count_t>(0, info.frames));
    data.channels.assign(nCh, std::vector<double>(frames));

    const int bits = PcmBits(info.format);
    constexpr std::size_t kChunk = 4096;
    std::vector<double> interleaved(kChunk * nCh);
    std::vector<int> ints(bits ? kChunk * nCh : 0);
    std::size_t done = 0;
    while (done < frames) {
        const auto want = static_cast<sf_count_t>(std::min(kChunk, frames - done));
        sf_count_t got = 0;
        if (bits) {
            // Integer samples arrive left-aligned in 32 bits: exact as doubles.
            got = sf_readf_int(file.get(), ints.data(), want);
            for (sf_count_t i = 0; i < got * info.channels; ++i)
                interleaved[static_cast<std::size_t>(i)] = ints[static_cast<std::size_t>(i)] / 2147483648.0;
        } else {
            got = sf_readf_double(file.get(), interleaved.data(), want);
        }
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i)
            for (std::size_t c = 0; c < nCh; ++c)
                data.channels[c][done + static_cast<std::size_t>(i)] =
                    interleaved[static_cast<std::size_t>(i) * nCh + c];
        done += static_cast<std::size_t>(got);
    }
    if (done < frames) {
        error = "'" + path + "' is damaged: it ends after " + std::to_string(done) + " of " +
                std::to_string(frames) + " frames";
        return false;
    }
    return true;
}

bool WriteAudioFile(const std::string& path, const AudioData& data, std::string& error) {
    SF_INFO info{};
    info.samplerate = data.sampleRate;
    info.channels = data.NChannels();
    info.format = data.format;
    if (!sf_format_check(&info)) {
        error = "cannot write '" + path + "' in the input's format";
        return false;
    }
    const std::string temp = TempNameFor(path);
    bool ok = false;
    {
        SndfilePtr file(sf_open(temp.c_str(), SFM_WRITE, &info));
        if (!file) {
            error = "cannot write '" + path + "': " + sf_strerror(nullptr);
            return false;
        }
        sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
        const int bits = PcmBits(data.format);
        const auto nCh = static_cast<std::size_t>(data.NChannels());
        const auto frames = static_cast<std::size_t>(data.NFrames());
        constexpr std::size_t kChunk = 4096;
        std::vector<double> interleaved(kChunk * nCh);
        std::vector<int> ints(bits ? kChunk * nCh : 0);
        const double full = bits ? std::ldexp(1.0, bits - 1) : 0.0;
        ok = true;
        for (std::size_t done = 0; done < frames && ok;) {
            const std::size_t n = std::min(kChunk, frames - done);
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t c = 0; c < nCh; ++c) interleaved[i * nCh + c] = data.channels[c][done + i];
            sf_count_t put = 0;
            if (bits) {
                // Round to the file's resolution ourselves, clipped, then left-align.
                for (std::size_t i = 0; i < n * nCh; ++i) {
                    const double q = std::clamp(std::nearbyint(interleaved[i] * full), -full, full - 1.0);
                    ints[i] = static_cast<int>(static_cast<long long>(q) * (1LL << (32 - bits)));
                }
                put = sf_writef_int(file.get(), ints.data(), static_cast<sf_count_t>(n));
            } else {
                put = sf_writef_double(file.get(), interleaved.data(), static_cast<sf_count_t>(n));
            }
            ok = put == static_cast<sf_count_t>(n);
            done += n;
        }
        if (!ok) error = "cannot write '" + path + "': " + sf_strerror(file.get());
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        ok = false;
    }
    if (!ok) std::remove(temp.c_str());
    return ok;
}

bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                         std::string& error) {
    const std::string temp = TempNameFor(path);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            error = "cannot write '" + path + "'";
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
    if (!CheckReadable(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read '" + path + "'";
        return false;
    }
    return true;
}

} // namespace vhost
