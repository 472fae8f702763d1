#pragma once
// A plug-in's editor in velqar-host's window, driven as a DAW drives it on
// Linux: the VST3 view with velqar-host's frame and run loop, the VST2 editor
// opcodes with an idle call per frame, an LV2 plug-in's X11 UI with its idle
// interface, or a CLAP plug-in's gui with velqar-host's timers and descriptors.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace vhost {

class ClapInstance;
class HostWindow;
class Lv2Instance;
class PluginInstance;
class Vst2Instance;

class EditorHost {
public:
    virtual ~EditorHost() = default;
    /// Sizes the window to the editor and opens the editor in it; false with a message in error.
    virtual bool Open(HostWindow& window, std::string& error) = 0;
    /// Closes the editor (nothing when it is not open).
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    /// Sleeps until the editor's or the window's connection has events, the editor's next timer (its
    /// idle call for VST2) is due or maxWait has passed, and runs what is due. Returns whether the
    /// window's connection is readable.
    virtual bool RunOnce(std::chrono::nanoseconds maxWait) = 0;
    /// The user resized the window to width x height pixels.
    virtual void WindowResized(int width, int height) = 0;
    /// The host's content scale (its desktop's pixels per logical pixel), given to the editor now and at
    /// every opening; false when the format has no such call (VST2).
    virtual bool SetContentScale(float scale) = 0;
    /// Why SetContentScale() said no.
    virtual std::string ContentScaleRefusal() const { return "the editor takes no content scale"; }
    /// How often the plug-in asked the host to resize its window.
    int ResizeRequests() const { return mResizeRequests; }
    /// The timers the editor keeps in velqar-host's run loop (VST3; -1 for VST2, which has none).
    virtual int RunLoopTimers() const { return -1; }
    /// How many times the editor has had its turn: its timer calls (VST3) or idle calls (VST2, LV2).
    virtual long EditorSteps() const = 0;
    /// The longest of those turns so far.
    virtual std::chrono::nanoseconds LongestEditorStep() const = 0;

protected:
    int mResizeRequests = 0;
};

/// An editor's idle calls at a steady 60 a second, as from a DAW's user-interface timer, between
/// waits on the window's connection: the run-loop step of the editors that are driven by idle calls.
class IdleTimer {
public:
    /// The first idle call comes with the next step.
    void Start() { mNext = Clock::now(); }
    /// Sleeps until fd (-1: none) is readable, the next idle call is due or maxWait has passed, and
    /// calls idle when it is due. Returns whether fd is readable.
    bool Step(std::chrono::nanoseconds maxWait, int fd, const std::function<void()>& idle);
    /// How many idle calls Step has made.
    long Calls() const { return mCalls; }
    /// The longest idle call so far.
    std::chrono::nanoseconds LongestCall() const { return mLongestCall; }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds kInterval{16667};
    Clock::time_point mNext{};
    long mCalls = 0;
    std::chrono::nanoseconds mLongestCall{0};
};

std::unique_ptr<EditorHost> MakeEditorHost(PluginInstance& instance);
std::unique_ptr<EditorHost> MakeEditorHost(Vst2Instance& instance);
std::unique_ptr<EditorHost> MakeEditorHost(Lv2Instance& instance);
std::unique_ptr<EditorHost> MakeEditorHost(ClapInstance& instance);

} // namespace vhost
