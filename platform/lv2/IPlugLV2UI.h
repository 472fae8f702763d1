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
// the host offers it. Writes that arise while the host is calling the UI wait for the next idle call.
//
// The host's ports own every value: the UI never sets a parameter itself. A port event tells the UI
// what the host holds; the instance plays it from its next block, and the editor shows what the
// instance plays at its next idle tick. So an event that only sends back an older write of the UI's
// moves nothing, and a control the user holds follows the user's hand until the gesture ends.

#include "platform/lv2/IPlugLV2.h"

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

    /// A port's value from the host (format 0: one float): the editor shows it once the instance
    /// plays it; other formats and ports are ignored.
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
    /// Writes made while the host calls the UI, by port (NaN: none).
    std::vector<float> mDeferred;
    bool mAnyDeferred = false;
    bool mInHostCall = false;
    int mToldWidth = 0;
    int mToldHeight = 0;
};

} // namespace iplug
