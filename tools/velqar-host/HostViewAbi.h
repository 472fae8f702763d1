#pragma once
// The host's view of the VST3 editor interfaces on Linux, as plain C records
// in the manner of HostAbi.h: the plug-in's view (and its content-scale
// extension), and the objects the host hands to it: the frame, the run loop
// and the run loop's callbacks.

#include "tools/velqar-host/HostAbi.h"

namespace vhost {

namespace guid {
inline constexpr Guid PlugView = ParseGuid("5BC32507-D060-49EA-A615-1B522B755B29");
inline constexpr Guid PlugFrame = ParseGuid("367FAF01-AFA9-4693-8D4D-A2A0ED0882A3");
inline constexpr Guid ContentScale = ParseGuid("65ED9690-8AC4-4525-8AAD-EF7A72EA703F");
inline constexpr Guid RunLoop = ParseGuid("18C35366-9776-4F1A-9C5B-83857A871389");
inline constexpr Guid EventHandler = ParseGuid("561E65C9-13A0-496F-813A-2C35654D7983");
inline constexpr Guid TimerHandler = ParseGuid("10BDD94F-4142-4774-821F-AD8FECA72CA9");
} // namespace guid

// The platform type of an X11 parent window.
inline constexpr const char* kX11EmbedWindowID = "X11EmbedWindowID";

struct ViewRectRec {
    std::int32_t left, top, right, bottom;
};
static_assert(sizeof(ViewRectRec) == 16);

#define VHOST_VIEW_UNKNOWN                                                                                   \
    tresult (*queryInterface)(void* self, const char* iid, void** obj);                                      \
    std::uint32_t (*addRef)(void* self);                                                                     \
    std::uint32_t (*release)(void* self);

struct PlugViewVt {
    VHOST_VIEW_UNKNOWN
    tresult (*isPlatformTypeSupported)(void* self, const char* type);
    tresult (*attached)(void* self, void* parent, const char* type);
    tresult (*removed)(void* self);
    tresult (*onWheel)(void* self, float distance);
    tresult (*onKeyDown)(void* self, char16_t key, std::int16_t keyCode, std::int16_t modifiers);
    tresult (*onKeyUp)(void* self, char16_t key, std::int16_t keyCode, std::int16_t modifiers);
    tresult (*getSize)(void* self, ViewRectRec* size);
    tresult (*onSize)(void* self, ViewRectRec* size);
    tresult (*onFocus)(void* self, std::uint8_t state);
    tresult (*setFrame)(void* self, void* frame);
    tresult (*canResize)(void* self);
    tresult (*checkSizeConstraint)(void* self, ViewRectRec* rect);
};

struct ContentScaleVt {
    VHOST_VIEW_UNKNOWN
    tresult (*setContentScaleFactor)(void* self, float factor);
};

struct PlugFrameVt {
    VHOST_VIEW_UNKNOWN
    tresult (*resizeView)(void* self, void* view, ViewRectRec* size);
};

struct EventHandlerVt {
    VHOST_VIEW_UNKNOWN
    void (*onFDIsSet)(void* self, int fd);
};

struct TimerHandlerVt {
    VHOST_VIEW_UNKNOWN
    void (*onTimer)(void* self);
};

struct RunLoopVt {
    VHOST_VIEW_UNKNOWN
    tresult (*registerEventHandler)(void* self, void* handler, int fd);
    tresult (*unregisterEventHandler)(void* self, void* handler);
    tresult (*registerTimer)(void* self, void* handler, std::uint64_t milliseconds);
    tresult (*unregisterTimer)(void* self, void* handler);
};

#undef VHOST_VIEW_UNKNOWN

} // namespace vhost
