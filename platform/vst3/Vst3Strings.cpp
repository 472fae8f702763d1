/*
 * Converts text by hand between UTF-8 and the UTF-16 of the interface's fields. Utf8ToUtf16 feeds
 * CopyFieldUtf16, which zero-fills the field before CopyToHost writes into it, and Utf16ToUtf8
 * reads what the host wrote through TextFromHost.
 */
#include "platform/vst3/Vst3Strings.h"

namespace iplug::vst3 {

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // A UTF-16 result never has more units than the input has bytes.
    out.reserve(text.size());
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = byte(i);
        char32_t cp = c;
        std::size_t len = 1;
        // The lead byte picks a sequence length only when enough bytes follow; otherwise, like any
        // byte from 0x80 to 0xBF, it stands for itself. For example C3 A9 gives 0xE9.
        if (c >= 0xF0 && i + 3 < text.size()) {
            cp = ((c & 0x07u) << 18) | ((byte(i + 1) & 0x3Fu) << 12) | ((byte(i + 2) & 0x3Fu) << 6) |
                 (byte(i + 3) & 0x3Fu);
            len = 4;
        } else if (c >= 0xE0 && i + 2 < text.size()) {
            cp = ((c & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
            len = 3;
        } else if (c >= 0xC0 && i + 1 < text.size()) {
            cp = ((c & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu);
            len = 2;
        }
        i += len;
        // Values past 0xFFFF split into a surrogate pair: 0x1F600 becomes D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16>(0xD800 + (cp >> 10));
            out += static_cast<char16>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16>(cp);
        }
    }
    return out;
}

void CopyFieldUtf16(char16* field, std::size_t capacity, std::string_view text) {
    if (field == nullptr) return;
    // Zero-filling first leaves the tail of the field zeros whatever CopyToHost writes.
    std::fill(field, field + capacity, u'\0');
    CopyToHost(field, Utf8ToUtf16(text), capacity);
}

std::string Utf16ToUtf8(const char16* field, std::size_t capacity) {
    std::string out;
    const std::u16string_view text = TextFromHost(field, capacity);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Only a high surrogate followed by a low one is joined, so D83D DE00 gives 0x1F600 again;
        // a lone surrogate is written in its own three-byte form.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

} // namespace iplug::vst3
