/*
 * Tests the folder helpers and the shared locks. `UserDataFolder` takes `XDG_DATA_HOME` when it is
 * an absolute path and drops its trailing slash; otherwise it appends `/.local/share` to `HOME`.
 * `CreateFolders` makes every missing parent, accepts a folder that already exists, and fails for
 * an empty path or when a file stands in the way. `FactoryLock` hands every thread the same mutex,
 * and that mutex lets one thread in at a time. `RecursiveLock` can be taken again by the thread
 * that holds it but not by any other thread. `ScopedEnv` puts back each variable the tests change,
 * so later tests see the process's own environment.
 */
#include "platform/os/Folders.h"
#include "platform/plug/Locks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sets or clears an environment variable for the scope.
class ScopedEnv {
public:
    // Saves the old value before changing anything. A null value unsets the variable rather than
    // setting it to empty.
    ScopedEnv(const char* name, const char* value) : mName(name) {
        if (const char* old = std::getenv(name)) mOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts the saved value back, or unsets the variable if it had none. Nested `ScopedEnv` objects
    // unwind in reverse order, so the first saved value wins.
    ~ScopedEnv() {
        if (mOld)
            setenv(mName.c_str(), mOld->c_str(), 1);
        else
            unsetenv(mName.c_str());
    }

private:
    std::string mName;
    std::optional<std::string> mOld;
};

// `mkdtemp` fills in the `XXXXXX` in place in the string's buffer, so the returned path names the
// folder it created.
std::filesystem::path TempRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velqar-folders-XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    return pattern;
}

} // namespace

TEST(Folders, UserDataFolderFollowsXdgThenHome) {
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/home/");
        ScopedEnv home("HOME", "/home/u");
        // The trailing slash of `/data/home/` is dropped.
        EXPECT_EQ(iplug::UserDataFolder(), "/data/home");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/u");
        EXPECT_EQ(iplug::UserDataFolder(), "/home/u/.local/share");
    }
    {
        // Empty or relative values do not count.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/path");
        ScopedEnv home("HOME", "/home/v/");
        // The relative `XDG_DATA_HOME` is ignored. `HOME`'s trailing slash is trimmed before
        // `/.local/share` is appended.
        EXPECT_EQ(iplug::UserDataFolder(), "/home/v/.local/share");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "");
        ScopedEnv home("HOME", "");
        const std::string folder = iplug::UserDataFolder(); // the account's home folder
        // Either result is accepted, since what the lookup finds here depends on the machine.
        EXPECT_TRUE(folder.empty() || folder.ends_with("/.local/share")) << folder;
    }
}

TEST(Folders, CreateFoldersMakesParents) {
    const auto root = TempRoot();
    const auto deep = root / "a" / "b" / "Velqar" / "VST3";
    EXPECT_FALSE(iplug::FolderExists(deep.string()));
    EXPECT_TRUE(iplug::CreateFolders(deep.string()));
    EXPECT_TRUE(iplug::FolderExists(deep.string()));
    // A trailing slash on a folder that already exists still counts as success.
    EXPECT_TRUE(iplug::CreateFolders(deep.string() + "/")); // existing: fine
    // A file in the way: failure, nothing else touched.
    std::filesystem::create_directories(root / "f");
    {
        std::FILE* f = std::fopen((root / "file").c_str(), "w");
        std::fclose(f);
    }
    // `file` is a regular file, so no folder can be made beneath it.
    EXPECT_FALSE(iplug::CreateFolders((root / "file" / "x").string()));
    EXPECT_FALSE(iplug::CreateFolders(""));
    std::filesystem::remove_all(root);
}

TEST(Locks, FactoryLockIsOneLockForAllThreads) {
    std::vector<std::mutex*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &iplug::FactoryLock(); });
    for (auto& t : threads) t.join();
    for (auto* m : seen) EXPECT_EQ(m, &iplug::FactoryLock());

    // Serialises: a shared counter is never entered twice at once.
    int inside = 0, maxInside = 0, total = 0;
    threads.clear();
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                std::lock_guard<std::mutex> guard(iplug::FactoryLock());
                // `inside` counts threads in the guarded section. A second thread inside at once
                // would push `maxInside` above 1, or lose increments so that `total` falls short
                // of 4 × 200 = 800.
                maxInside = std::max(maxInside, ++inside);
                ++total;
                --inside;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(maxInside, 1);
    EXPECT_EQ(total, 800);
}

TEST(Locks, MainLockIsRecursive) {
    iplug::RecursiveLock lock;
    std::lock_guard<iplug::RecursiveLock> outer(lock);
    {
        std::lock_guard<iplug::RecursiveLock> inner(lock);
        // A third hold on the owning thread succeeds. The `unlock` keeps locks and unlocks
        // balanced before `inner` releases.
        EXPECT_TRUE(lock.try_lock());
        lock.unlock();
    }
    // Starts true so that a false result can only come from `try_lock`.
    bool otherGotIt = true;
    std::thread other([&] {
        // Unlocks only what it got, so the lock's count stays as `outer` left it.
        otherGotIt = lock.try_lock();
        if (otherGotIt) lock.unlock();
    });
    other.join();
    EXPECT_FALSE(otherGotIt);
}
