#include "tools/velqar-host/WindowSize.h"

#include <algorithm>

namespace vhost {

namespace {
// Requests kept at most; a window manager that answers none of them leaves no more than these.
constexpr std::size_t kMaxWaiting = 16;
} // namespace

void WindowSize::Ask(int width, int height) {
    // Only a change comes back as a configure event.
    if (width != mWidth || height != mHeight) mAsked.emplace_back(width, height);
    if (mAsked.size() > kMaxWaiting) mAsked.pop_front();
    mWidth = width;
    mHeight = height;
}

bool WindowSize::Configured(int width, int height) {
    const std::pair<int, int> size{width, height};
    const auto echo = std::find(mAsked.begin(), mAsked.end(), size);
    if (echo != mAsked.end()) {
        mAsked.erase(mAsked.begin(), echo + 1);
        return false;
    }
    // No echo: the requests still waiting were answered otherwise, or overtaken by the user.
    mAsked.clear();
    if (width == mWidth && height == mHeight) return false;
    mWidth = width;
    mHeight = height;
    return true;
}

} // namespace vhost
