// The pictures and fonts carried by every deliverable, looked up by resource name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velqar::resources {

struct Resource {
    std::string_view name;               // e.g. "OVL_MAIN1@2X.PNG", "VERDANA.TTF"
    std::span<const unsigned char> data; // the file's bytes
};

// Every embedded resource, in a fixed order (the pictures first, then the fonts).
std::span<const Resource> All();

// The bytes of the resource with this name (compared without regard to case); empty when unknown.
std::span<const unsigned char> Find(std::string_view name);

} // namespace velqar::resources
