// Reads arbitrary bytes as a preset file: checked, applied, stored as the current preset, read into
// a record. A file that fails the check changes no parameter; every record restores whole.

#include "FuzzPlugin.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

/// The bytes as a file, in memory.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size) : mFd(memfd_create("velqar-preset-fuzz", 0)) {
        if (mFd < 0) return;
        size_t done = 0;
        while (done < size) {
            const ssize_t n = write(mFd, data + done, size - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        mPath = "/proc/self/fd/" + std::to_string(mFd);
    }
    ~MemoryFile() {
        if (mFd >= 0) close(mFd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    const std::string& Path() const { return mPath; }

private:
    int mFd;
    std::string mPath;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Velqar& plug = fuzz_state::Plugin();
    const MemoryFile file(data, size);
    if (file.Path().empty()) return 0;

    const std::vector<double> before = IXMLParameters::CurrentValues(plug);
    std::string name;
    const bool accepted = plug._LoadPresetXML(plug, file.Path(), &name, false, true, false, false, nullptr);
    if (IXMLParameters::CurrentValues(plug) != before) __builtin_trap();

    const bool storeAsCurrent = (size % 2) == 1;
    const bool loaded =
        plug._LoadPresetXML(plug, file.Path(), &name, storeAsCurrent, false, false, true, &name);
    if (loaded != accepted) __builtin_trap();
    if (!loaded && IXMLParameters::CurrentValues(plug) != before) __builtin_trap();

    PresetRecord record;
    plug.LoadPresetFileToRecord(record, file.Path(), false);
    if (plug.LoadState(record.chunk, 0) != record.chunk.Size()) __builtin_trap();
    return 0;
}
