#pragma once
// Whole audio files through libsndfile: read into planar doubles and
// written back in a given format, PCM samples exact in both directions.

#include <string>
#include <vector>

namespace vhost {

struct AudioData {
    int sampleRate = 0;
    int format = 0; ///< libsndfile's major format and sample encoding
    std::vector<std::vector<double>> channels;

    int NChannels() const { return static_cast<int>(channels.size()); }
    long long NFrames() const { return channels.empty() ? 0 : static_cast<long long>(channels[0].size()); }
};

/// Reads a whole file. False with a one-line reason in error when the file is
/// missing, unreadable, not audio or damaged.
bool ReadAudioFile(const std::string& path, AudioData& data, std::string& error);

/// Writes a file in data.format at data.sampleRate as an OutputFile does: the
/// target is replaced (or, for a device or FIFO, written) only once it is complete.
bool WriteAudioFile(const std::string& path, const AudioData& data, std::string& error);

/// Writes bytes to a file the same way.
bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                         std::string& error);

/// Reads a whole file's bytes.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error);

} // namespace vhost
