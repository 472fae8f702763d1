#pragma once
// A plug-in's editor in velqar-host's window, driven as a DAW drives it on
// Linux: the VST3 view with velqar-host's frame and run loop, or the VST2
// editor opcodes with an idle call per frame.

#include <memory>
#include <string>

namespace vhost {

class HostWindow;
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
    /// Waits up to maxWaitMs for the editor's and the window's events and timers and runs what is due.
    virtual void RunOnce(int maxWaitMs) = 0;
    /// The user resized the window to width x height pixels.
    virtual void WindowResized(int width, int height) = 0;
    /// How often the plug-in asked the host to resize its window.
    int ResizeRequests() const { return mResizeRequests; }

protected:
    int mResizeRequests = 0;
};

std::unique_ptr<EditorHost> MakeEditorHost(PluginInstance& instance);
std::unique_ptr<EditorHost> MakeEditorHost(Vst2Instance& instance);

} // namespace vhost
