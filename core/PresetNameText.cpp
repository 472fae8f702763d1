/*
 * Turns preset names read from files into UTF-8 and cuts names to a byte limit. A name that passes
 * the strict UTF-8 check is kept byte for byte. Any other name is read as Windows-1252, and each
 * byte is re-encoded as one UTF-8 character, using the table for 0x80..0x9F.
 */
#include "core/PresetNameText.h"

#include "platform/plug/HostText.h"

#include <array>
#include <cstdint>

namespace {

/// Windows-1252 bytes 0x80..0x9F as Unicode code points.
constexpr std::array<uint16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Encodes code points up to U+FFFF only, which covers every byte value and every 16-bit table
// entry. For example, 0xE9 becomes 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t cp = 0;
        // 0xC0 and 0xC1 are refused because they could only start overlong two-byte forms. Lead
        // bytes from 0xF5 up are refused because they would go past U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid.
        if (n - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            if (!iplug::IsUtf8Continuation(text[i + k])) return false;
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        // Refuses overlong forms and anything past U+10FFFF or in the surrogate range. For
        // example, E0 80 80 decodes to 0, which is below 0x800, and F4 90 80 80 decodes to
        // 0x110000.
        if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Every byte outside 0x80..0x9F is taken as the code point of the same number.
        if (c >= 0x80 && c < 0xA0)
            AppendUtf8(out, kHighControls[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::string PresetNameFromFile(std::string_view text) {
    // Plain ASCII is valid UTF-8, so it comes back unchanged.
    return IsValidUtf8(text) ? std::string(text) : Windows1252ToUtf8(text);
}

std::string_view CutAtCharacterBoundary(std::string_view text, size_t maxBytes) {
    // The names go to hosts and files: cut as every text that crosses an interface is.
    return text.substr(0, iplug::Utf8CutLength(text, maxBytes));
}
