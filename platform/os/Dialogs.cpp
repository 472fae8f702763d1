/*
 * Shows file prompts and message boxes through zenity or kdialog found on PATH. A call flows
 * FindDialogProgram → an argument builder for that program → RunProgram. RunProgram spawns the
 * program with the output pipe as its stdout, collects the output and the exit code, and the
 * caller turns them into a path or an answer. A missing program, a failed spawn or a cancelled
 * prompt gives an empty path or no answer.
 */
#include "platform/os/Dialogs.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to the child so it inherits this process's environment, including the display variables.
extern char** environ;

namespace iplug {

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    // A regular file this process may execute; folders and non-executables are skipped.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program's path in the folders of PATH, or empty.
std::string FindOnPath(const std::string& name) {
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "";
    size_t start = 0;
    // The <= lets the last entry after the final colon be tried, and lets "/usr/bin:" end cleanly
    // on its empty tail.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        // An empty entry means the current folder; it is not searched (a program there is not trusted).
        if (end > start) {
            std::string candidate = path.substr(start, end - start) + "/" + name;
            if (IsExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::vector<std::string> SplitExtensions(const std::string& extensions) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < extensions.size()) {
        const size_t j = extensions.find_first_of(" ;,", i);
        const size_t end = j == std::string::npos ? extensions.size() : j;
        // ".wav; *.aif,flac" gives wav, aif and flac. An empty piece between two separators is
        // dropped.
        std::string ext = extensions.substr(i, end - i);
        while (!ext.empty() && (ext.front() == '.' || ext.front() == '*')) ext.erase(ext.begin());
        if (!ext.empty()) out.push_back(std::move(ext));
        i = end + 1;
    }
    return out;
}

std::string Patterns(const std::vector<std::string>& exts) {
    std::string s;
    // {wav, aif} gives "*.wav *.aif".
    for (const std::string& e : exts) s += (s.empty() ? "*." : " *.") + e;
    return s;
}

} // namespace

std::optional<DialogProgram> FindDialogProgram() {
    // zenity is preferred when both are installed.
    if (std::string p = FindOnPath("zenity"); !p.empty()) return DialogProgram{DialogProgramKind::Zenity, p};
    if (std::string p = FindOnPath("kdialog"); !p.empty())
        return DialogProgram{DialogProgramKind::KDialog, p};
    return std::nullopt;
}

std::vector<std::string> FileDialogArguments(DialogProgramKind kind, bool save, const std::string& folder,
                                             const std::string& extensions, unsigned long parentWindow,
                                             const std::string& fileName) {
    const std::string patterns = Patterns(SplitExtensions(extensions));
    // The name the prompt starts from lies in the folder: a slash in it is not a folder of its own.
    std::string name = fileName;
    for (char& c : name)
        if (c == '/') c = '-';
    std::vector<std::string> a;
    if (kind == DialogProgramKind::Zenity) {
        a = {"--file-selection", save ? "--title=Save file" : "--title=Open file"};
        if (save) a.emplace_back("--save");
        // A trailing slash makes zenity start inside the folder; a name after it fills its name field.
        if (!folder.empty()) a.push_back("--filename=" + folder + (folder.back() == '/' ? "" : "/") + name);
        else if (!name.empty()) a.push_back("--filename=" + name);
        if (!patterns.empty()) a.push_back("--file-filter=" + patterns);
        if (parentWindow != 0) {
            a.emplace_back("--modal");
            a.push_back("--attach=" + std::to_string(parentWindow));
        }
    } else {
        // kdialog needs a start path as a positional argument, so "." stands in when there is no
        // folder.
        const std::string start = folder.empty() ? "." : folder;
        a = {"--title", save ? "Save file" : "Open file", save ? "--getsavefilename" : "--getopenfilename",
             name.empty() ? start : start + (start.back() == '/' ? "" : "/") + name};
        // kdialog takes the whole filter as one argument after the start path.
        if (!patterns.empty()) a.push_back(patterns);
        if (parentWindow != 0) {
            a.emplace_back("--attach");
            a.push_back(std::to_string(parentWindow));
        }
    }
    return a;
}

std::vector<std::string> MessageBoxArguments(DialogProgramKind kind, const std::string& text,
                                             const std::string& caption, DialogButtons buttons,
                                             unsigned long parentWindow) {
    std::vector<std::string> a;
    if (kind == DialogProgramKind::Zenity) {
        // Only a lone OK is an info box; every choice is asked as a question.
        a.emplace_back(buttons == DialogButtons::OK ? "--info" : "--question");
        a.push_back("--title=" + caption);
        a.push_back("--text=" + text);
        // The text is shown as it is, not read as markup.
        a.emplace_back("--no-markup");
        switch (buttons) {
        case DialogButtons::OK:
            break;
        case DialogButtons::OKCancel:
            a.insert(a.end(), {"--ok-label=OK", "--cancel-label=Cancel"});
            break;
        case DialogButtons::YesNo:
            a.insert(a.end(), {"--ok-label=Yes", "--cancel-label=No"});
            break;
        case DialogButtons::YesNoCancel:
            a.insert(a.end(), {"--ok-label=Yes", "--cancel-label=No", "--extra-button=Cancel"});
            break;
        }
        if (parentWindow != 0) {
            a.emplace_back("--modal");
            a.push_back("--attach=" + std::to_string(parentWindow));
        }
    } else {
        a = {"--title", caption};
        switch (buttons) {
        case DialogButtons::OK:
            a.insert(a.end(), {"--msgbox", text});
            break;
        case DialogButtons::OKCancel:
            // kdialog has no OK/Cancel box, so its yes/no box is relabelled.
            a.insert(a.end(), {"--yesno", text, "--yes-label", "OK", "--no-label", "Cancel"});
            break;
        case DialogButtons::YesNo:
            a.insert(a.end(), {"--yesno", text});
            break;
        case DialogButtons::YesNoCancel:
            a.insert(a.end(), {"--yesnocancel", text});
            break;
        }
        if (parentWindow != 0) {
            a.emplace_back("--attach");
            a.push_back(std::to_string(parentWindow));
        }
    }
    return a;
}

std::optional<ProgramResult> RunProgram(const std::string& path, const std::vector<std::string>& arguments) {
    int fds[2];
    // Close-on-exec keeps the read end out of the child; dup2 gives the child a copy of the write
    // end as its stdout without that flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdin and stderr go to /dev/null, so only what it prints on stdout is read.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> args;
    args.reserve(arguments.size() + 1);
    args.push_back(path);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into args, which must stay alive until posix_spawn returns.
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // The path is used as given, with no PATH search.
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end, so read reports end of file once the child closes its
    // stdout.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return std::nullopt;
    }

    ProgramResult result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // If waiting fails for any reason other than interruption, the output is returned without
        // setting exitCode.
        if (errno != EINTR) return result;
    }
    // A child killed by a signal leaves exitCode unset.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

std::string PromptForFileWithDialog(bool save, const std::string& folder, const std::string& extensions,
                                    unsigned long parentWindow, const std::string& fileName) {
    const auto program = FindDialogProgram();
    if (!program) return {};
    const auto result =
        RunProgram(program->path, FileDialogArguments(program->kind, save, folder, extensions, parentWindow, fileName));
    // A non-zero exit, as from Cancel, gives no path.
    if (!result || result->exitCode != 0) return {};
    std::string chosen = result->output;
    // The program prints the path and a line feed.
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
    // Output of more than one line is not taken as a path.
    if (chosen.find('\n') != std::string::npos) return {};
    if (save && !chosen.empty()) {
        // A name typed without an extension gets the first one of the filter.
        const auto exts = SplitExtensions(extensions);
        const size_t slash = chosen.rfind('/');
        const std::string name = chosen.substr(slash == std::string::npos ? 0 : slash + 1);
        // "/tmp/take" with "wav;aif" becomes "/tmp/take.wav". "take.v2" stays as it is, and a dot
        // in a folder name doesn't count because only the last component is checked.
        if (!exts.empty() && !name.empty() && name.find('.') == std::string::npos)
            chosen += "." + exts.front();
    }
    return chosen;
}

std::optional<DialogAnswer> ShowMessageBoxWithDialog(const std::string& text, const std::string& caption,
                                                     DialogButtons buttons, unsigned long parentWindow) {
    const auto program = FindDialogProgram();
    if (!program) return std::nullopt;
    const auto result =
        RunProgram(program->path, MessageBoxArguments(program->kind, text, caption, buttons, parentWindow));
    if (!result) return std::nullopt;
    const int code = result->exitCode;
    switch (buttons) {
    case DialogButtons::OK:
        // A lone OK box is answered OK however it was closed.
        return DialogAnswer::OK;
    case DialogButtons::OKCancel:
        return code == 0 ? DialogAnswer::OK : DialogAnswer::Cancel;
    case DialogButtons::YesNo:
        return code == 0 ? DialogAnswer::Yes : DialogAnswer::No;
    case DialogButtons::YesNoCancel:
        if (code == 0) return DialogAnswer::Yes;
        if (program->kind == DialogProgramKind::KDialog)
            return code == 1 ? DialogAnswer::No : DialogAnswer::Cancel;
        // zenity prints the extra button's label; closing the window ends it with 1 or 5 and no text.
        if (result->output.rfind("Cancel", 0) == 0) return DialogAnswer::Cancel;
        return code == 1 ? DialogAnswer::No : DialogAnswer::Cancel;
    }
    return std::nullopt;
}

} // namespace iplug
