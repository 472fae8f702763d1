// The about box and the maker's version-check page.
#pragma once

#include <string>
#include <string_view>

class Velqar;

namespace velqar::editor {

// The about text: maker, product, version, build date and time, format, host, channels, latency,
// sample rate, block size and the trademark notes, one line each. buildDate and buildTime are the
// compiler's ("Jan 12 2025", "11:17:44").
std::string BuildAboutText(const Velqar& plug, std::string_view buildDate, std::string_view buildTime);

// Shows the about text in the editor's message box ("About", one OK button); nothing without an editor.
void ShowAboutBox(Velqar& plug);

// The version-check address: the pattern's two %s filled with the product name (a trailing "nogpu"
// cut off) and the version, both percent-encoded.
std::string UpdatePageAddress(std::string_view productName, std::string_view version,
                              std::string_view pattern);

// Opens the version-check page in the browser and releases the editor's mouse capture.
void OpenUpdatePage(Velqar& plug, std::string_view productName, std::string_view version,
                    std::string_view pattern);

} // namespace velqar::editor
