#pragma once
// The host's features as the plug-in and its UI look them up: by URI in the null-terminated list the
// host hands to instantiate.

#include <lv2/core/lv2.h>

#include <cstring>

namespace iplug {

/// The data of the feature with the URI, as T; null when the host does not offer it (or gives no list).
template <class T = void> T* FindLv2Feature(const LV2_Feature* const* features, const char* uri) {
    if (features == nullptr) return nullptr;
    for (const LV2_Feature* const* f = features; *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp((*f)->URI, uri) == 0) return static_cast<T*>((*f)->data);
    return nullptr;
}

} // namespace iplug
