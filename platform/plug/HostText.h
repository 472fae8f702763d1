#pragma once
// Texts that cross a plug-in interface, either way: written into the fixed fields and buffers the
// other side offers, and read from those it passes in. Every format wrapper copies them through
// these functions, which cut a text that does not fit where a character starts, never inside one:
// UTF-8 for 8-bit texts, UTF-16 (a surrogate pair whole) for 16-bit ones.

#include <cstddef>
#include <string_view>

namespace iplug {

/// Whether a byte continues a UTF-8 character rather than starting one.
constexpr bool IsUtf8Continuation(char c) noexcept {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/// How many bytes of text remain when it is cut to at most maxBytes: a cut that would split a UTF-8
/// character goes back to where the character starts. Bytes that are no UTF-8 there (a run of more
/// continuation bytes than a character has) are cut as bytes.
std::size_t Utf8CutLength(std::string_view text, std::size_t maxBytes);
/// How many code units of text remain when it is cut to at most maxUnits: a cut that would split a
/// surrogate pair goes back before it.
std::size_t Utf16CutLength(std::u16string_view text, std::size_t maxUnits);

/// Copies text into the other side's buffer of size bytes, terminated: at most size - 1 bytes of it,
/// cut where a character starts. Nothing beyond the terminator is written, nothing at all into a null
/// buffer or one of size 0.
void CopyToHost(char* dst, std::string_view text, std::size_t size);
/// The same for a field of size UTF-16 code units.
void CopyToHost(char16_t* dst, std::u16string_view text, std::size_t size);

/// A text the other side passed in a buffer of size bytes: up to its terminator, read no further than
/// the buffer. A buffer that holds no terminator is cut to size - 1 bytes where a character starts, as
/// the text would have been cut to fit the buffer with its terminator. Empty for a null text.
std::string_view TextFromHost(const char* text, std::size_t size);
/// The same for a field of size UTF-16 code units.
std::u16string_view TextFromHost(const char16_t* text, std::size_t size);

} // namespace iplug
