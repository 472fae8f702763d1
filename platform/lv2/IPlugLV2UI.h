#pragma once
// The LV2 UI: the plug-in's editor as an X11 UI (ui:X11UI) inside the window the host gives
// (ui:parent), in the same binary as the plug-in, which it reaches through instance-access (a host
// without it gets no UI). Everything runs on the host's user-interface thread.
//
// The host drives the editor through the idle interface (window events, the editor's idle tick,
// repaints) and learns its size through ui:resize; it may resize it through the UI's own resize
// interface.
//
// Changes that start in the plug-in (editor, menus, undo, presets) come here as the plug-in's
// Lv2HostSink and go to the host through the write function, with gestures through ui:touch when
// the host offers it. A write of the value the host already holds is left out. Writes that arise
// while the host is calling the UI wait for the next idle call.
//
// The host's port events reach the plug-in at once, as a controller-side change does in the other
// formats, and the editor at its next idle tick. An event that only sends back a value the UI wrote
// is left alone (Lv2EchoFilter). While the user holds a control, the host's own events for its port
// wait: the user's value is written again when the gesture ends.

#include "platform/lv2/IPlugLV2.h"
#include "platform/lv2/Lv2EchoFilter.h"

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <memory>
#include <vector>

namespace iplug {

class IPlugLV2UI final : private Lv2HostSink {
public:
    /// The descriptor of an X11 UI with this URI (the product names it; the string outlives the
    /// descriptor).
    static LV2UI_Descriptor MakeDescriptor(const char* uri);
    /// The descriptor's extension data: the idle interface and the UI's resize interface.
    static const void* ExtensionData(const char* uri);

    /// Opens the editor of the instance-access plug-in in the host's parent window; null (and nothing
    /// changed) when a required feature is missing, the plug-in has no editor or one is open already,
    /// or the window cannot be opened. *widget becomes the editor's X11 window.
    static std::unique_ptr<IPlugLV2UI> Create(LV2UI_Write_Function write, LV2UI_Controller controller,
                                              LV2UI_Widget* widget, const LV2_Feature* const* features);
    ~IPlugLV2UI() override;
    IPlugLV2UI(const IPlugLV2UI&) = delete;
    IPlugLV2UI& operator=(const IPlugLV2UI&) = delete;

    /// A port's value from the host (format 0: one float); other formats and ports are ignored.
    void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
    /// The host's idle call: pending edits, window events, idle tick, repaint, size. Returns 0.
    int Idle();
    /// The host resizes the UI's window (pixels); the editor takes the nearest size it can.
    int HostResize(int width, int height);

private:
    struct HostFeatures {
        void* parent = nullptr;
        IPlugLV2* plugin = nullptr;
        const LV2UI_Resize* resize = nullptr;
        const LV2UI_Touch* touch = nullptr;
        float scale = 0.f; // the host's ui:scaleFactor, 0 when it gives none
    };
    static HostFeatures ReadFeatures(const LV2_Feature* const* features);

    IPlugLV2UI(IPlugLV2& plugin, LV2UI_Write_Function write, LV2UI_Controller controller,
               const HostFeatures& features);

    // Lv2HostSink
    void WriteParam(int paramIdx, float plainValue) override;
    void TouchParam(int paramIdx, bool grabbed) override;

    void Write(int port, float value);
    /// Writes what waited for the end of a host call.
    void WriteDeferred();
    /// Tells the host the editor's window size when it changed.
    void FollowEditorSize();

    IPlugLV2& mPlugin;
    IPlugAPIBase& mPlug;
    LV2UI_Write_Function mWrite;
    LV2UI_Controller mController;
    const LV2UI_Resize* mResize;
    const LV2UI_Touch* mTouch;
    Lv2EchoFilter mEchoes;
    /// What the host holds on each parameter port as far as the UI knows (NaN: not known yet).
    std::vector<float> mHostValues;
    /// Writes made while the host calls the UI, by port (NaN: none).
    std::vector<float> mDeferred;
    bool mAnyDeferred = false;
    /// Ports whose host event a gesture held back: written again when it ends.
    std::vector<bool> mRewrite;
    bool mInHostCall = false;
    int mToldWidth = 0;
    int mToldHeight = 0;
};

} // namespace iplug
