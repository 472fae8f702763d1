/*
 * Measures and copies texts that cross the plug-in interface, so that a cut made to fit a buffer
 * never splits a UTF-8 character or a UTF-16 surrogate pair. Utf8CutLength and Utf16CutLength find
 * the cut. CopyToHost pairs that cut with a terminated copy into the other side's buffer.
 * TextFromHost reads a passed-in buffer only up to its terminator or its size, whichever comes
 * first.
 */
#include "platform/plug/HostText.h"

#include <algorithm>

namespace iplug {

namespace {

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

template <typename Char> std::size_t TerminatedLength(const Char* text, std::size_t size) {
    // Returns size when no zero unit occurs within the first size units, so the read never passes
    // the buffer.
    return static_cast<std::size_t>(std::find(text, text + size, Char{0}) - text);
}

template <typename Char>
void CopyCut(Char* dst, std::basic_string_view<Char> text, std::size_t size, std::size_t length) {
    // The caller's length is at most size - 1, so the terminator at dst[length] stays inside the
    // buffer.
    if (dst == nullptr || size == 0) return;
    std::copy_n(text.begin(), length, dst);
    dst[length] = Char{0};
}

} // namespace

std::size_t Utf8CutLength(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    // The byte after the cut tells whether the cut splits a character; a character has at most three
    // bytes after its first.
    std::size_t cut = maxBytes;
    // The loop starts at text[maxBytes], which exists because text is longer than maxBytes. For
    // example, with 61 C3 A9 and maxBytes 2, text[2] is a continuation byte, cut moves to 1, and
    // the result is 1.
    for (int back = 0; back < 3 && cut > 0 && IsUtf8Continuation(text[cut]); ++back) --cut;
    // If cut is still on a continuation byte after three steps, or at index 0, the bytes form no
    // valid character there and are cut at maxBytes as plain bytes.
    return IsUtf8Continuation(text[cut]) ? maxBytes : cut;
}

std::size_t Utf16CutLength(std::u16string_view text, std::size_t maxUnits) {
    if (text.size() <= maxUnits) return text.size();
    const std::size_t cut = maxUnits;
    // With a pair at units 2 and 3 and maxUnits 3, text[3] is low and text[2] is high, so the
    // result is 2.
    return cut > 0 && IsLowSurrogate(text[cut]) && IsHighSurrogate(text[cut - 1]) ? cut - 1 : cut;
}

void CopyToHost(char* dst, std::string_view text, std::size_t size) {
    // size - 1 leaves room for the terminator.
    if (size > 0) CopyCut(dst, text, size, Utf8CutLength(text, size - 1));
}

void CopyToHost(char16_t* dst, std::u16string_view text, std::size_t size) {
    if (size > 0) CopyCut(dst, text, size, Utf16CutLength(text, size - 1));
}

std::string_view TextFromHost(const char* text, std::size_t size) {
    if (text == nullptr || size == 0) return {};
    const std::string_view read(text, TerminatedLength(text, size));
    // A text terminated inside the buffer is already at most size - 1 bytes long and is kept
    // whole. An unterminated buffer is cut. For example, with size 4 and bytes 'a' 'b' C3 A9, the
    // result is "ab".
    return read.substr(0, Utf8CutLength(read, size - 1));
}

std::u16string_view TextFromHost(const char16_t* text, std::size_t size) {
    if (text == nullptr || size == 0) return {};
    const std::u16string_view read(text, TerminatedLength(text, size));
    return read.substr(0, Utf16CutLength(read, size - 1));
}

} // namespace iplug
