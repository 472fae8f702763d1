#pragma once
// velqar-host's editor as the tests of its window see it on a private Xvfb: "velqar-host edit" running
// as a child process (its printed edits going to a file, the host's own actions sent on its standard
// input), the X server's view of its top-level window and the editor inside it, a wait for a
// condition with a generous limit (no step relies on a fixed pause), and the values a saved state
// holds.

#include "HostProcess.h"
#include "support/BuiltModules.h"

#include "tools/velqar-host/AudioFile.h"
#include "tools/velqar-host/HostObjects.h"
#include "tools/velqar-host/PluginInstance.h"
#include "tools/velqar-host/PluginModule.h"
#include "tools/velqar-host/Vst2Plugin.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None // Xlib's macros would hide gtest's names
#undef Bool
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velqar_test {

inline constexpr auto kPatience = std::chrono::seconds(60);

/// Polls until done() holds or the patience runs out; the result of the last try.
inline bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

struct Size {
    int w = 0, h = 0;
    bool operator==(const Size&) const = default;
};

// The X server as the test sees it: velqar-host's top-level window and the editor inside it.
class Screen {
public:
    Screen() : mDisplay(XOpenDisplay(nullptr)) {}
    ~Screen() {
        if (mDisplay) XCloseDisplay(mDisplay);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    /// The top-level window with this title, or 0.
    Window TopLevel(const char* title) const {
        Window found = 0;
        ForChildren(DefaultRootWindow(mDisplay), [&](Window w) {
            char* name = nullptr;
            if (XFetchName(mDisplay, w, &name) && name) {
                if (std::string(name) == title) found = w;
                XFree(name);
            }
        });
        return found;
    }
    /// The window's size, and whether it and its one child (the editor) are shown at that size.
    std::optional<Size> EditorShown(Window top) const {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(mDisplay, top, &a) || a.map_state != IsViewable) return std::nullopt;
        int children = 0;
        bool childFits = false;
        ForChildren(top, [&](Window w) {
            XWindowAttributes c{};
            ++children;
            childFits = XGetWindowAttributes(mDisplay, w, &c) && c.map_state == IsViewable &&
                        c.width == a.width && c.height == a.height;
        });
        if (children != 1 || !childFits) return std::nullopt;
        return Size{a.width, a.height};
    }
    /// The pixels (0xRRGGBB) of a rectangle of the window, which must lie on the screen.
    std::vector<unsigned long> Pixels(Window w, int x, int y, int width, int height) const {
        std::vector<unsigned long> pixels;
        XSync(mDisplay, False);
        XImage* image = XGetImage(mDisplay, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        if (!image) return pixels;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) pixels.push_back(XGetPixel(image, i, j) & 0xFFFFFFul);
        XDestroyImage(image);
        return pixels;
    }
    Display* Connection() const { return mDisplay; }
    bool Ok() const { return mDisplay != nullptr; }

private:
    void ForChildren(Window parent, const std::function<void(Window)>& f) const {
        Window root = 0, up = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(mDisplay, parent, &root, &up, &kids, &n)) return;
        for (unsigned i = 0; i < n; ++i) f(kids[i]);
        if (kids) XFree(kids);
    }
    Display* mDisplay;
};

// velqar-host edit running as a child process, its printed edits going to a file. With commands, the
// host's own actions (edit --commands) go to its standard input.
class EditProcess {
public:
    EditProcess(const std::string& module, const std::string& log, const std::string& state, bool commands = false)
        : mLog(log) {
        std::vector<std::string> args = {kHost, "edit", module, "--state-out", state};
        if (commands) args.push_back("--commands");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int pipeFds[2] = {-1, -1};
        if (commands && pipe(pipeFds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (commands) {
            posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
            posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
        }
        if (posix_spawn(&mPid, kHost.c_str(), &actions, nullptr, argv.data(), environ) != 0) mPid = 0;
        posix_spawn_file_actions_destroy(&actions);
        if (commands) {
            close(pipeFds[0]);
            mCommands = pipeFds[1];
            signal(SIGPIPE, SIG_IGN); // a host that ended makes the write fail, not the test
        }
    }
    ~EditProcess() {
        if (mPid > 0) Terminate();
    }
    EditProcess(const EditProcess&) = delete;
    EditProcess& operator=(const EditProcess&) = delete;

    bool Started() const { return mPid > 0; }
    /// The text of the last "NAME = VALUE" line printed for the parameter, if any.
    std::optional<std::string> LastValue(const std::string& name) const { return LastLine(name + " = "); }
    /// Sends one of the host's actions and waits for its answer, which it returns ("done: ACTION" when
    /// it was done).
    std::string Act(const std::string& action) {
        const std::size_t before = Answers().size();
        const std::string line = action + "\n";
        if (mCommands < 0 || write(mCommands, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return "(not sent)";
        std::vector<std::string> answers;
        if (!WaitFor([&] { return (answers = Answers()).size() > before; })) return "(no answer)";
        return answers[before];
    }
    /// Asks the host to end as a session manager does; its exit status.
    int Terminate() {
        if (mCommands >= 0) close(mCommands);
        mCommands = -1;
        kill(mPid, SIGTERM);
        int status = 0;
        while (waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
        }
        mPid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // The complete lines of the log, in order.
    std::vector<std::string> Lines() const {
        const std::string log = ReadFileText(mLog);
        std::vector<std::string> lines;
        for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(log.substr(at, end - at));
        return lines;
    }
    // The rest of the last line of the log that starts with prefix, if any.
    std::optional<std::string> LastLine(const std::string& prefix) const {
        std::optional<std::string> value;
        for (const std::string& l : Lines())
            if (l.compare(0, prefix.size(), prefix) == 0) value = l.substr(prefix.size());
        return value;
    }
    // The answers to the host's actions so far.
    std::vector<std::string> Answers() const {
        std::vector<std::string> answers;
        for (const std::string& l : Lines())
            if (l.rfind("done: ", 0) == 0 || l.rfind("failed: ", 0) == 0) answers.push_back(l);
        return answers;
    }

    std::string mLog;
    pid_t mPid = 0;
    int mCommands = -1;
};

template <class Inst>
inline std::string SavedText(Inst& inst, const std::vector<std::uint8_t>& state, const char* name) {
    if (!inst.SetState(state)) return "(state refused)";
    const vhost::ParamDescription* p = inst.FindParam(name);
    return p ? inst.ValueText(p->id, inst.Normalized(p->id)) : "(no parameter)";
}

// The saved state's value texts of the parameters, read back through a fresh instance of the module
// (a state saved through LV2 through the VST3 bundle: the formats share their state files).
inline std::vector<std::string> SavedTexts(const std::string& module, const std::vector<std::uint8_t>& state,
                                    const std::vector<const char*>& names) {
    std::vector<std::string> texts;
    std::string error;
    if (module == kVst2) {
        std::unique_ptr<vhost::Vst2Instance> inst = vhost::Vst2Instance::Load(kVst2, "velqar-host", error);
        for (const char* n : names) texts.push_back(inst ? SavedText(*inst, state, n) : error);
        return texts;
    }
    std::unique_ptr<vhost::PluginModule> loaded = vhost::PluginModule::Load(kVst3, error);
    vhost::HostApplication host("velqar-host");
    std::unique_ptr<vhost::PluginInstance> inst = loaded ? vhost::PluginInstance::Create(*loaded, host, error) : nullptr;
    for (const char* n : names) texts.push_back(inst ? SavedText(*inst, state, n) : error);
    inst.reset();
    return texts;
}

// The saved state's plain values of the parameters (what an LV2 host's ports hold), read back through
// a fresh instance of the VST3 bundle.
inline std::vector<double> SavedPlainValues(const std::vector<std::uint8_t>& state,
                                            const std::vector<const char*>& names) {
    std::vector<double> values;
    std::string error;
    std::unique_ptr<vhost::PluginModule> loaded = vhost::PluginModule::Load(kVst3, error);
    vhost::HostApplication host("velqar-host");
    std::unique_ptr<vhost::PluginInstance> inst = loaded ? vhost::PluginInstance::Create(*loaded, host, error) : nullptr;
    if (!inst || !inst->SetState(state)) return values;
    for (const char* n : names) {
        const vhost::ParamDescription* p = inst->FindParam(n);
        values.push_back(p ? inst->ToPlain(p->id, inst->Normalized(p->id)) : -1e300);
    }
    inst.reset();
    return values;
}

// The same for a state saved in a file.
inline std::vector<std::string> SavedTexts(const std::string& module, const std::string& stateFile,
                                           const std::vector<const char*>& names) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!vhost::ReadWholeFile(stateFile, bytes, error)) return {error};
    return SavedTexts(module, bytes, names);
}

} // namespace velqar_test
