#pragma once
// Text conversions between the product's UTF-8 and the fixed fields of the
// binary interface.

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
    std::copy_n(text.begin(), std::min(text.size(), N - 1), field);
}

/// Copies 8-bit text (ASCII or UTF-8) into a fixed UTF-16 field, zero-terminated.
void CopyFieldUtf16(char16* field, std::size_t capacity, std::string_view text);
template <std::size_t N> void CopyField(char16 (&field)[N], std::string_view text) {
    CopyFieldUtf16(field, N, text);
}

/// UTF-16 text (zero-terminated within capacity) to UTF-8.
std::string Utf16ToUtf8(const char16* text, std::size_t capacity);

} // namespace iplug::vst3
