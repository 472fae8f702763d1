/*
 * Open follows symbolic links to the real target. It then makes either a named temporary file
 * beside a regular or new target, or a nameless one when the target is a device or FIFO. Write
 * appends to that descriptor. Commit either syncs and renames the named file over the target, or
 * copies the nameless file's bytes into the existing target. Discard closes the descriptor and
 * unlinks a named temporary file, so a failure or an object that is never committed leaves the
 * target as it was.
 */
#include "tools/velqar-host/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vhost {

namespace {

namespace fs = std::filesystem;

// Follows symbolic links (also dangling ones) to the path that is actually written.
bool FollowLinks(const std::string& path, std::string& target, int& err) {
    fs::path p = path;
    // Each hop replaces p by the link's contents; after 40 hops the chain counts as a loop and
    // fails with ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0) {
            // A missing path ends the walk with success: a dangling link yields the absent file it
            // names, which Open then creates.
            if (errno != ENOENT) {
                err = errno;
                return false;
            }
            target = p.string();
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = p.string();
            return true;
        }
        std::error_code ec;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) {
            err = ec.value();
            return false;
        }
        // A relative link is resolved against the folder holding the link, e.g. /a/out -> ../b/x
        // becomes /a/../b/x.
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    err = ELOOP;
    return false;
}

mode_t CurrentUmask() {
    // umask can only be read by setting it, so it is set to 0 and put straight back.
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

bool WriteAll(int fd, const void* bytes, std::size_t size, int& err) {
    const auto* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        // A write that accepts no bytes would loop forever, so it ends as EIO.
        if (n == 0) {
            err = EIO;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::Discard() {
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
    if (!mTemp.empty()) ::unlink(mTemp.c_str());
    mTemp.clear();
}

std::string OutputFile::WriteError(int errnoValue) const {
    return "cannot write '" + mPath + "': " + std::strerror(errnoValue);
}

bool OutputFile::Open(const std::string& path, std::string& error) {
    // Drops a temporary file left by an earlier Open on this object.
    Discard();
    mPath = path;
    int err = 0;
    if (!FollowLinks(path, mTarget, err)) {
        error = WriteError(err);
        return false;
    }
    struct stat st {};
    const bool exists = ::stat(mTarget.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        error = "cannot write '" + path + "': it is a folder";
        return false;
    }
    // Anything that exists and is not a regular file is written in place instead of being
    // replaced.
    mInPlace = exists && !S_ISREG(st.st_mode);
    if (mInPlace) {
        // The target is checked for writing now, so that a run that cannot deliver fails before it starts.
        if (::access(mTarget.c_str(), W_OK) != 0) {
            error = WriteError(errno);
            return false;
        }
        const std::string dir = fs::temp_directory_path().string();
        // O_TMPFILE gives a file with no name; where it is refused, a named file is made and
        // unlinked at once, so mTemp stays empty and Discard has nothing to remove.
        mFd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (mFd < 0) {
            std::string pattern = (fs::path(dir) / "velqar-host-XXXXXX").string();
            mFd = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (mFd >= 0) ::unlink(pattern.c_str());
        }
        if (mFd < 0) {
            error =
                "cannot write '" + path + "': no temporary file in '" + dir + "': " + std::strerror(errno);
            return false;
        }
        return true;
    }
    // The temporary file sits beside the target so the later rename stays on one filesystem.
    std::string pattern = mTarget + ".part-XXXXXX";
    mFd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (mFd < 0) {
        error = WriteError(errno);
        return false;
    }
    mTemp = pattern;
    // The new file gets the old one's permissions, or those a newly created file gets.
    const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (::fchmod(mFd, mode) != 0) {
        error = WriteError(errno);
        Discard();
        return false;
    }
    return true;
}

bool OutputFile::Write(const void* bytes, std::size_t size, std::string& error) {
    int err = 0;
    if (WriteAll(mFd, bytes, size, err)) return true;
    error = WriteError(err);
    return false;
}

bool OutputFile::Commit(std::string& error) {
    if (mFd < 0) {
        error = "cannot write '" + mPath + "': nothing to write";
        return false;
    }
    if (!mInPlace) {
        // Synced before the rename so the replaced file never appears with missing contents; mFd
        // is cleared first so Discard does not close it again.
        if (::fsync(mFd) != 0 || ::close(mFd) != 0) {
            mFd = -1;
            error = WriteError(errno);
            Discard();
            return false;
        }
        mFd = -1;
        if (::rename(mTemp.c_str(), mTarget.c_str()) != 0) {
            error = WriteError(errno);
            Discard();
            return false;
        }
        mTemp.clear();
        return true;
    }
    // A device or FIFO: the finished bytes are copied into it as they are.
    const int target = ::open(mTarget.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (target < 0) {
        error = WriteError(errno);
        Discard();
        return false;
    }
    int err = 0;
    // Write left the position at the end, so it is rewound before the copy.
    bool ok = ::lseek(mFd, 0, SEEK_SET) == 0;
    if (!ok) err = errno;
    char buffer[1 << 16];
    while (ok) {
        const ssize_t n = ::read(mFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            ok = false;
        }
        if (n <= 0) break;
        ok = WriteAll(target, buffer, static_cast<std::size_t>(n), err);
    }
    // A close failure is reported only when the copy succeeded, so the first error is the one
    // kept.
    if (::close(target) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (!ok) error = WriteError(err);
    Discard();
    return ok;
}

bool WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error) {
    OutputFile file;
    // Each step runs only after the previous one succeeded; on failure the destructor discards the
    // temporary file.
    return file.Open(path, error) && file.Write(bytes.data(), bytes.size(), error) && file.Commit(error);
}

} // namespace vhost
