/*
 * Builds the about text from the plugin's latency, sample rate, channel counts, host and build
 * stamps, and shows it in the editor's message box. It also builds and opens the version-check
 * address. Both UI actions go through EditorGraphics, which yields null when there is no editor or
 * the editor is not an IGraphics; in that case they do nothing. UpdatePageAddress is string work
 * only and needs no editor.
 */
#include "editor/AboutBox.h"

#include "core/HostIdentification.h"
#include "core/Velqar.h"
#include "core/VelqarConfig.h"
#include "editor/PercentEncode.h"
#include "platform/graphics/IGraphics.h"

#include <cmath>
#include <cstdio>

namespace velqar::editor {

namespace {

#if defined(__x86_64__) || defined(_M_X64)
constexpr std::string_view kArchitecture = "x64";
#elif defined(__aarch64__)
constexpr std::string_view kArchitecture = "arm64";
#else
constexpr std::string_view kArchitecture = "x86";
#endif

// snprintf truncates output longer than 127 characters, and the returned string ends at the
// terminating zero.
template <typename... Args> std::string Format(const char* format, Args... args) {
    char scratch[128];
    std::snprintf(scratch, sizeof scratch, format, args...);
    return scratch;
}

iplug::igraphics::IGraphics* EditorGraphics(Velqar& plug) {
    // dynamic_cast gives null when the editor is not an IGraphics, so callers treat that the same
    // as having no editor.
    return plug.EditorExists() ? dynamic_cast<iplug::igraphics::IGraphics*>(plug.GetEditor()) : nullptr;
}

} // namespace

std::string BuildAboutText(const Velqar& plug, std::string_view buildDate, std::string_view buildTime) {
    const int latency = plug.GetLatency();
    const double rate = plug.GetSampleRate();
    // Before the host has prepared processing the rate is 0: the delay reads 0.0 ms, not NaN.
    const double latencyMs = rate > 0.0 && std::isfinite(rate) ? latency * 1000.0 / rate : 0.0;

    std::string t;
    const auto line = [&t](std::string_view label, std::string_view value) {
        t.append(label).append(value).append("\n");
    };
    line("Manufacturer: ", kMakerName);
    line("Plugin name: ", kProductName);
    line("Version: ", kVersionText);
    line("Build date: ", buildDate);
    line("Build time: ", buildTime);
    t += "\n";
    line("Format: ",
         std::string(plug.GetAPIName()) + " " + std::string(kArchitecture) + " (INTEL, NANOVG, OPENGL)");
    line("Host: ", HostDisplayName(plug.GetHostCode()));
    line("Channels: ", Format("%d-%d (%d-%d)", plug.NInChansConnected(), plug.NOutChansConnected(),
                              plug.MaxNChannels(iplug::kInput), plug.MaxNChannels(iplug::kOutput)));
    // Worked number: 64 samples at 48000 Hz gives 64 × 1000 / 48000 = 1.333, shown as "64 smp (1.3
    // ms)".
    line("Plugin delay: ", Format("%d smp (%.1lf ms)", latency, latencyMs));
    line("Sample Rate: ", Format("%.2lf Hz", rate));
    line("Block Size: ", Format("%d smp", plug.GetBlockSize()));
    t += "\n";
    t += "Trademarks:\n\n";
    t += "VST/VST3: Steinberg Media Technologies GmbH\n\n";
    t += "AAX: Avid Technology Inc.\n\n";
    t += "AU: Apple Inc.\n\n";
    return t;
}

void ShowAboutBox(Velqar& plug) {
    if (auto* g = EditorGraphics(plug))
        g->ShowMessageBox(BuildAboutText(plug, __DATE__, __TIME__), "About",
                          iplug::igraphics::EMsgBoxType::kOK);
}

std::string UpdatePageAddress(std::string_view productName, std::string_view version,
                              std::string_view pattern) {
    // The name is capped at 255 characters before the suffix check, so the check looks at the end
    // of the capped name.
    std::string name(productName.substr(0, 255));
    // The size check keeps compare's start offset valid for names shorter than five characters;
    // for example, "Namenogpu" becomes "Name".
    if (name.size() >= 5 && name.compare(name.size() - 5, 5, "nogpu") == 0) name.resize(name.size() - 5);
    const std::string values[] = {PercentEncode(name), PercentEncode(version)};
    // The two %s of the pattern are filled in order; the result is kept within 1024 bytes.
    std::string address;
    size_t used = 0, pos = 0;
    // Only the first two %s are filled. With pattern "a%sb%sc%s" the result is "a", name, "b",
    // version and then "c%s" literally, through the final append. With fewer than two %s, the
    // unused values are dropped.
    for (size_t at; used < 2 && (at = pattern.find("%s", pos)) != std::string_view::npos; pos = at + 2)
        address.append(pattern.substr(pos, at - pos)).append(values[used++]);
    address.append(pattern.substr(pos));
    if (address.size() > 1023) address.resize(1023);
    return address;
}

void OpenUpdatePage(Velqar& plug, std::string_view productName, std::string_view version,
                    std::string_view pattern) {
    auto* g = EditorGraphics(plug);
    if (!g) return;
    g->OpenURL(UpdatePageAddress(productName, version, pattern));
    // Mouse capture is released only after OpenURL has returned.
    g->ReleaseMouseCapture();
}

} // namespace velqar::editor
