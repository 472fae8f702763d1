/*
 * Moves whole audio files and raw byte files between disk and memory. Reading drains an
 * AudioReader into per-channel vectors sized from the header's frame count, then asks the reader
 * whether every frame arrived. Writing feeds an AudioWriter in slices over an OutputFile and
 * reaches Commit only after the writer has closed without error.
 */
#include "tools/velqar-host/AudioFile.h"

#include "tools/velqar-host/AudioStream.h"
#include "tools/velqar-host/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vhost {

bool ReadAudioFile(const std::string& path, AudioData& data, std::string& error) {
    AudioReader reader;
    if (!reader.Open(path, error)) return false;
    data.sampleRate = reader.SampleRate();
    data.format = reader.Format();
    const auto nCh = static_cast<std::size_t>(reader.Channels());
    const auto frames = static_cast<std::size_t>(reader.Frames());
    // Each channel is sized to the header's frame count up front, so each chunk is copied in place
    // at offset done; frames never read stay 0.0.
    data.channels.assign(nCh, std::vector<double>(frames));
    constexpr int kChunk = 4096;
    PlanarBuffer chunk(nCh, std::vector<double>(kChunk));
    std::size_t done = 0;
    while (int got = reader.Read(chunk, kChunk)) {
        for (std::size_t c = 0; c < nCh; ++c)
            std::copy_n(chunk[c].begin(), got, data.channels[c].begin() + static_cast<std::ptrdiff_t>(done));
        done += static_cast<std::size_t>(got);
    }
    // A short read still leaves data filled; the result comes from ReadAll, which fails and names
    // how many frames arrived.
    return reader.ReadAll(error);
}

bool WriteAudioFile(const std::string& path, const AudioData& data, std::string& error) {
    OutputFile file;
    AudioWriter writer;
    if (!file.Open(path, error) || !writer.Open(file, data.sampleRate, data.NChannels(), data.format, error))
        return false;
    const long long frames = data.NFrames();
    // Slices of 2^20 frames keep each count within int for Write; with no frames the loop never
    // runs and only Close and Commit follow.
    constexpr long long kChunk = 1 << 20;
    for (long long done = 0; done < frames; done += kChunk) {
        const int n = static_cast<int>(std::min(kChunk, frames - done));
        if (!writer.Write(data.channels, static_cast<std::size_t>(done), n, error)) return false;
    }
    // Because of &&, Commit is not called when Close fails, and an earlier failed Write returns
    // before either.
    return writer.Close(error) && file.Commit(error);
}

bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                         std::string& error) {
    return WriteWholeFile(path, bytes, error);
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error = "no such file: '" + path + "'";
        return false;
    }
    if (std::filesystem::is_directory(path, ec)) {
        error = "'" + path + "' is a folder, not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace vhost
