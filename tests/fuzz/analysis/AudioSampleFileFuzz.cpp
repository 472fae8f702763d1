// Reads arbitrary bytes as a WAV/AIFF file and as a raw file, and appends to
// them as a WAV file. The bytes live in an anonymous in-memory file.

#include "analysis/AudioSampleFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Copies the input into an anonymous memory file so that path-based readers can open it through
// /proc/self/fd. The path stays empty when memfd_create fails, and the caller treats that as a
// skip.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, std::size_t size) : fd_(memfd_create("velqar-fuzz", 0)) {
        if (fd_ < 0) return;
        std::size_t done = 0;
        // `write` may write less than asked, so this loops until all bytes are written. A zero or
        // failed write stops early and leaves a shorter file.
        while (done < size) {
            const ssize_t n = write(fd_, data + done, size - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() {
        if (fd_ >= 0) close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

// Reads the peak and the first and last sample of each channel, so every channel buffer is touched
// at both ends. Each ChannelData(c, true) is paired with ChannelData(c, false), and the volatile
// sink keeps the reads.
void Touch(CAudioSampleFile& file) {
    volatile float sink = file.Peak();
    for (uint32_t c = 0; c < file.Channels(); ++c) {
        if (const float* p = file.ChannelData(c, true); p != nullptr && file.Frames() > 0) {
            sink = p[0] + p[file.Frames() - 1];
        }
        file.ChannelData(c, false);
    }
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    MemoryFile memory(data, size);
    if (memory.Path().empty()) return 0;
    const std::string& path = memory.Path();
    // The last byte picks the variations, and an empty input uses 0. For example, 165 gives Read
    // arguments 5 and 5, and ImportRaw offset 1, 2 channels, 16 bits, flags false and true.
    const uint8_t selector = size > 0 ? data[size - 1] : 0;

    CAudioSampleFile file;
    file.Read(path, 0, 0, true);
    file.Read(path, selector & 7u, selector >> 5, false);
    // A plain reread after the odd-argument read; the buffers are touched only if it succeeds.
    if (file.Read(path, 0, 0, false) == 0) Touch(file);

    CAudioSampleFile raw;
    if (raw.ImportRaw(path, selector & 3u, 64, static_cast<uint16_t>(1 + (selector & 3u)),
                      static_cast<uint16_t>(8 * (1 + ((selector >> 2) & 3u))), 44100, 0,
                      (selector & 16u) != 0, (selector & 32u) != 0) == 0) {
        Touch(raw);
    }

    // Append an object of the file's own format (when it has one) and a plain 16-bit stereo one.
    if (file.Channels() > 0 && file.Channels() <= 8 && file.SampleRate() > 0) {
        // Runs only when the read left a plausible format: 1 to 8 channels and a nonzero rate.
        CAudioSampleFile same;
        if (same.Allocate(3, file.Channels(), file.Bits(), file.SampleRate(), 0) == 0) same.AppendToWav(path);
    }
    CAudioSampleFile stereo;
    // One sample is set to 1.5, outside ±1, to see how a full-scale overshoot is written.
    if (stereo.Allocate(5, 2, 16, 44100, 0) == 0) {
        if (float* p = stereo.ChannelData(0, true)) p[0] = 1.5f;
        stereo.ChannelData(0, false);
        stereo.AppendToWav(path);
    }
    // Reads the file again after both appends.
    if (file.Read(path, 0, 0, false) == 0) Touch(file);
    return 0;
}
