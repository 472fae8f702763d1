#pragma once
// The size of velqar-host's window as the host knows it, apart from X: the size the window has or was
// last asked to take, and which configure events are resizes of the user's.
//
// When the plug-in asks for a size, the window takes it at once and the request goes to the X server;
// the configure event that comes back for it echoes it and is no resize of the user's (after two quick
// requests the first one's echo would otherwise undo the second). The server reports a window's
// configure events in the order it made them, so an event answers every request before it: an echo
// ends the wait for its request and for those asked earlier, and an event that echoes none (a window
// manager that gave the window another size, or the user's own resize) ends the wait for all of them.
// A request is thus never remembered past the next event, and a later resize of the user's to a size
// asked for before is taken as one.

#include <cstddef>
#include <deque>
#include <utility>

namespace vhost {

class WindowSize {
public:
    WindowSize() = default;
    WindowSize(int width, int height) : mWidth(width), mHeight(height) {}

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    /// The plug-in asked for this size: the window's from now on.
    void Ask(int width, int height);
    /// A configure event of the window reports this size. True when it is a resize of the user's to a
    /// size other than the window's, which then becomes the window's size.
    bool Configured(int width, int height);
    /// Requests whose configure events have not come back yet.
    std::size_t Waiting() const { return mAsked.size(); }

private:
    int mWidth = 0, mHeight = 0;
    /// Sizes asked of the server whose configure events have not come back yet, oldest first.
    std::deque<std::pair<int, int>> mAsked;
};

} // namespace vhost
