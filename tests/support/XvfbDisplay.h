// A private X server for the tests of the editor's window: Xvfb started on a display number it
// chooses itself (-displayfd), DISPLAY pointed at it, and the server ended with the test program.
// xdotool drives the pointer and keys as a user would.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace velqar_test {

class XvfbDisplay {
public:
    /// Starts the server; Ok() says whether it runs.
    XvfbDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fdText = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fdText, "-screen", "0", "2400x1600x24",
                                         "-nolisten", "tcp", "-noreset"};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawnp(&mPid, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            mPid = 0;
            close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts connections.
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        mDisplay = ":" + number;
        setenv("DISPLAY", mDisplay.c_str(), 1);
    }
    ~XvfbDisplay() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            int status = 0;
            while (waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Ok() const { return !mDisplay.empty(); }
    const std::string& Name() const { return mDisplay; }

private:
    pid_t mPid = 0;
    std::string mDisplay;
};

/// Runs xdotool with the arguments and waits for it; true when it succeeded.
inline bool XDoTool(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid, "xdotool", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace velqar_test
