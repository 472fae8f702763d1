#pragma once
// Runs the built velqar-host as a child process with an argument vector, its
// output and errors captured, and reports its exit status and peak resident size.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace velqar_test {

struct HostResult {
    int status = -1; ///< the exit status, -1 when the process did not exit normally
    std::string out, err;
    long peakResidentKb = 0;
};

inline std::string ReadFileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Runs program with args; stdout and stderr go through files in scratch.
inline HostResult RunHost(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& scratch) {
    const std::string outPath = (scratch / "host.stdout").string();
    const std::string errPath = (scratch / "host.stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    HostResult r;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return r;
    int raw = 0;
    rusage usage{};
    while (wait4(pid, &raw, 0, &usage) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.peakResidentKb = usage.ru_maxrss;
    r.out = ReadFileText(outPath);
    r.err = ReadFileText(errPath);
    return r;
}

} // namespace velqar_test
