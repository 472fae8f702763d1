#pragma once
// The inline display: a small picture of the plug-in that a host shows in its own window (Ardour's
// mixer strip), without the plug-in's editor.
//
// The binary interface, as the hosts that offer it define it:
// - the plug-in answers extension_data(<...inlinedisplay#interface>) with a struct whose one member,
//   render(instance, width, max_height), paints the picture on the host's user-interface thread
//   (never the audio thread) and returns an image of the given width and a height up to max_height:
//   {data, width, height, stride}, 32-bit premultiplied ARGB in native byte order (cairo's ARGB32).
//   The pixels belong to the plug-in and stay valid until the next render or until cleanup.
// - the host may offer the feature <...inlinedisplay#queue_draw>: {handle, queue_draw(handle)}, a
//   request that the host call render later. The hosts that offer it take the request from run()
//   (Ardour's is meant to be called there: it posts to the GUI's event loop without blocking), and
//   nothing else in the plug-in runs at the audio rate, so the request goes out from run().
//
// The plug-in declares the interface as lv2:extensionData and the feature as lv2:optionalFeature:
// a host that knows neither never asks for them.
//
// Threads. Render (user-interface thread) paints what the audio side has published and notes what
// it painted; AfterRun (audio thread, after each run()) compares that with what the audio side holds
// now and asks for a new picture when they differ. A request waits for the render it asked for: at
// most one is outstanding, and they are at least 1/kRequestsPerSecond of audio apart, so a host's
// GUI never gets more than it paints. A request the host dropped
// without rendering is asked again after a second.

#include <lv2/core/lv2.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace iplug {

inline constexpr const char* kLv2InlineDisplayUri = "http://harrisonconsoles.com/lv2/inlinedisplay";
inline constexpr const char* kLv2InlineDisplayInterfaceUri = "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
inline constexpr const char* kLv2InlineDisplayQueueDrawUri =
    "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";
/// A plug-in feature: the host shows the inline display in its generic window of the plug-in too.
inline constexpr const char* kLv2InlineDisplayInGuiUri = "http://harrisonconsoles.com/lv2/inlinedisplay#in_gui";

/// The picture render returns (the interface's image surface).
struct Lv2InlineDisplayImage {
    unsigned char* data;
    int width;
    int height;
    int stride;
};

/// The host's queue_draw feature.
struct Lv2InlineDisplayQueueDraw {
    void* handle;
    void (*queue_draw)(void* handle);
};

/// The plug-in's interface (extension data).
struct Lv2InlineDisplayInterface {
    Lv2InlineDisplayImage* (*render)(LV2_Handle instance, uint32_t width, uint32_t maxHeight);
};

/// One instance's inline display: the pixels, the host's request function and when to use it. A
/// product derives from it and paints.
class Lv2InlineDisplay {
public:
    /// At most this many requests to draw go out per second of audio.
    static constexpr double kRequestsPerSecond = 25.0;
    /// A request the host has not answered with a render is asked again after this long.
    static constexpr double kRequestRepeatSeconds = 1.0;
    /// The largest picture painted (a width or height beyond is taken as this).
    static constexpr int kLargestSide = 2048;

    /// Reads the host's queue_draw feature, when offered.
    explicit Lv2InlineDisplay(const LV2_Feature* const* features);
    virtual ~Lv2InlineDisplay() = default;
    Lv2InlineDisplay(const Lv2InlineDisplay&) = delete;
    Lv2InlineDisplay& operator=(const Lv2InlineDisplay&) = delete;

    /// The interface extension_data answers with. Its render reaches the display of the instance
    /// through the wrapper (a null picture for an instance without one).
    static const Lv2InlineDisplayInterface& Interface();

    /// Paints a picture width wide and at most maxHeight high (user-interface thread); null for a
    /// width or height of 0. The pixels stay valid until the next call or the end of the display.
    Lv2InlineDisplayImage* Render(uint32_t width, uint32_t maxHeight);

    /// After each run() of frames at sampleRate (audio thread: no allocation, no lock, no waiting):
    /// asks the host for a render when the picture no longer shows what the audio side holds.
    void AfterRun(uint32_t frames, double sampleRate) noexcept;

    /// Whether the host offered queue_draw.
    bool CanRequestDraws() const { return mQueueDraw.queue_draw != nullptr; }

protected:
    /// The height of a picture width wide with at most maxHeight (both at least 1): half the width by
    /// default.
    virtual int PictureHeight(int width, int maxHeight) const;
    /// Paints the picture into pixels (premultiplied ARGB32, stride bytes a row, already cleared to
    /// transparent) and notes what it shows for PictureStale (user-interface thread).
    virtual void Paint(unsigned char* pixels, int width, int height, int stride) = 0;
    /// Whether what the audio side holds now differs from what the last Paint showed (audio thread:
    /// atomics only). Called at most kRequestsPerSecond times a second, and not while a request waits.
    virtual bool PictureStale() const noexcept = 0;

private:
    Lv2InlineDisplayQueueDraw mQueueDraw{nullptr, nullptr};
    std::vector<uint32_t> mPixels;
    Lv2InlineDisplayImage mImage{nullptr, 0, 0, 0};
    /// A request went out and its render has not come yet.
    std::atomic<bool> mRequestWaiting{false};
    // Audio thread only.
    double mFramesSinceCheck = 0.0;
    double mFramesSinceRequest = 0.0;
};

} // namespace iplug
