#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Preset names: the plug-in keeps them as UTF-8 and writes them to preset files as UTF-8. Files from
// systems that wrote names in the Windows-1252 code page are recognised by a name that is not valid
// UTF-8.

/// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

/// Each byte read as a Windows-1252 character, written as UTF-8. The five bytes that code page leaves
/// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number.
std::string Windows1252ToUtf8(std::string_view text);

/// A preset name as read from a file, as UTF-8: kept when it is valid UTF-8, else read as Windows-1252.
std::string PresetNameFromFile(std::string_view text);

/// At most maxBytes bytes of the text, cut before the first byte of a character so that no UTF-8
/// sequence is split.
std::string_view CutAtCharacterBoundary(std::string_view text, size_t maxBytes);
