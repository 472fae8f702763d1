/*
 * Looks up an embedded resource by name over All(), ignoring ASCII case; the first match wins and
 * an unknown name gives an empty span.
 */
#include "resources/Resources.h"

#include <cctype>

namespace velqar::resources {

namespace {
bool SameName(std::string_view a, std::string_view b) {
    // Different lengths never match; "logo.PNG" matches "LOGO.png".
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
} // namespace

std::span<const unsigned char> Find(std::string_view name) {
    for (const Resource& r : All())
        if (SameName(r.name, name)) return r.data;
    return {};
}

} // namespace velqar::resources
