// How often the editor's window may paint. The window paints on the host's user-interface thread,
// which also runs the host's own work (its layout, its drawing, its timers of lower priority): a paint
// that took longer than the host's timer interval, repeated at every tick, would leave the host no
// time at all. So after a paint the next one waits at least as long as that paint took; the editor
// uses at most half of the thread, and a paint that fits in half the interval is never held back.
#pragma once

#include <chrono>

namespace iplug::igraphics {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // Whether a paint may start now.
    bool MayPaint(Clock::time_point now) const { return now >= mNextPaint; }
    // A paint ran from start to end.
    void Painted(Clock::time_point start, Clock::time_point end) {
        mNextPaint = end + (end > start ? end - start : Clock::duration::zero());
    }

private:
    Clock::time_point mNextPaint{};
};

} // namespace iplug::igraphics
