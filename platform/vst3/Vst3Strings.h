#pragma once
// Text conversions between the product's UTF-8 and the fixed fields of the
// binary interface. What does not fit a field is cut where a character starts
// (see HostText), in 8-bit and in UTF-16 fields alike.

#include "platform/plug/HostText.h"
#include "platform/vst3/Vst3Types.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace iplug::vst3 {

/// Copies text into a fixed 8-bit field; the rest of the field is zeros and the
/// last byte always stays 0.
template <std::size_t N> void CopyField(char8 (&field)[N], std::string_view text) {
    std::fill(std::begin(field), std::end(field), '\0');
    CopyToHost(field, text, N);
}

/// 8-bit text (ASCII or UTF-8) as UTF-16; a byte that starts no complete UTF-8
/// sequence stands for itself.
std::u16string Utf8ToUtf16(std::string_view text);

/// Copies 8-bit text (ASCII or UTF-8) into a fixed UTF-16 field, zero-filled and
/// zero-terminated.
void CopyFieldUtf16(char16* field, std::size_t capacity, std::string_view text);
template <std::size_t N> void CopyField(char16 (&field)[N], std::string_view text) {
    CopyFieldUtf16(field, N, text);
}

/// UTF-16 text the host passed in a field of capacity code units, to UTF-8.
std::string Utf16ToUtf8(const char16* text, std::size_t capacity);

} // namespace iplug::vst3
