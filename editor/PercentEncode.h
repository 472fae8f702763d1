// Percent-encoding for the addresses the editor opens (the version-check page, files in the browser).
#pragma once

#include <string>
#include <string_view>

namespace velqar::editor {

// The text with every byte outside the unreserved set (letters, digits, "-", ".", "_", "~") and the
// bytes of alsoKept written as "%" and two upper-case hex digits.
inline std::string PercentEncode(std::string_view text, std::string_view alsoKept = {}) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~' ||
                          alsoKept.find(ch) != std::string_view::npos;
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace velqar::editor
