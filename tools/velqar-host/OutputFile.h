#pragma once
// An output that reaches its target only once it is complete. A regular file
// (or a new one) is written as a temporary file beside the target, synced and
// renamed over it; a device or FIFO is written in place from an anonymous
// temporary file, never replaced; a symbolic link's target is written and the
// link kept. Until Commit the target is untouched, and an output that is never
// committed leaves nothing behind.

#include <string>
#include <vector>

namespace vhost {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Prepares the temporary file for path. False with a one-line reason in error.
    bool Open(const std::string& path, std::string& error);
    /// The temporary file's descriptor (readable, writable, seekable).
    int Descriptor() const { return mFd; }
    const std::string& Path() const { return mPath; }

    /// Writes all of bytes at the current position. False with the system's reason.
    bool Write(const void* bytes, std::size_t size, std::string& error);
    /// Moves or copies the finished temporary file to the target. False with the system's reason.
    bool Commit(std::string& error);

    /// "cannot write 'PATH': REASON".
    std::string WriteError(int errnoValue) const;

private:
    void Discard();

    std::string mPath;     ///< as the user gave it
    std::string mTarget;   ///< the file written: mPath with symbolic links followed
    std::string mTemp;     ///< the temporary file's name beside a regular target, empty when anonymous
    bool mInPlace = false; ///< the target is a device or FIFO
    int mFd = -1;
};

/// Writes bytes to path as an OutputFile does. False with a one-line reason in error.
bool WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error);

} // namespace vhost
