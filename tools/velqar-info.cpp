// velqar-info: creates Velqar in-process and prints its configuration for each plug-in format,
// then its parameter list (index, display name, default value as displayed).
//
//   velqar-info [--format aax|vst3|vst2] [--params-only | --config-only]

#include "core/Velqar.h"
#include "platform/plug/IPlugConstants.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Spells a 32-bit code as four characters, the most significant byte first, so 0x61626364 gives
// "abcd". Each byte is copied as it is, including bytes that do not print.
std::string FourCC(int code) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[static_cast<size_t>(i)] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    return text;
}

void PrintConfig(const Velqar& plug) {
    // The API name is printed with an explicit length taken from its size(), so it does not need
    // to end in a null character.
    std::printf("== %s (%.*s)\n", plug.GetPluginName().c_str(), static_cast<int>(plug.GetAPIName().size()),
                plug.GetAPIName().data());
    std::printf("  product           %s\n", plug.GetProductName().c_str());
    std::printf("  maker             %s\n", plug.GetMfrName().c_str());
    std::printf("  version           %s (0x%X)\n", plug.GetPluginVersionStr().c_str(),
                plug.GetPluginVersion());
    std::printf("  unique ID         %s\n", FourCC(plug.GetUniqueID()).c_str());
    std::printf("  maker ID          %s\n", FourCC(plug.GetMfrID()).c_str());
    std::printf("  channel configs   %s\n", plug.GetChannelIOStr().c_str());
    std::printf("  max channels      %d in, %d out\n", plug.MaxNChannels(iplug::kInput),
                plug.MaxNChannels(iplug::kOutput));
    std::printf("  parameters        %d\n", plug.NParams());
    std::printf("  preset slots      %d\n", plug.NPresets());
    std::printf("  latency           %d\n", plug.GetLatency());
    std::printf("  state as chunk    %s\n", plug.DoesStateChunks() ? "yes" : "no");
    // Prints the current editor size, then the allowed width range and height range.
    std::printf("  editor            %s, %d x %d (%d..%d x %d..%d)\n", plug.HasUI() ? "yes" : "no",
                plug.GetEditorWidth(), plug.GetEditorHeight(), plug.GetMinWidth(), plug.GetMaxWidth(),
                plug.GetMinHeight(), plug.GetMaxHeight());
    std::printf("  data folder       %s\n", plug.DataFolder().c_str());
    std::printf("  format folder     %s\n", plug.FormatFolder().c_str());
}

// Prints the default of each host parameter as its display text with label. It then prints the
// editor-only parameters, which are numbered from kUiParam_FixedGuiScale.
void PrintParams(Velqar& plug) {
    std::printf("== Parameters\n");
    for (int i = 0; i < plug.NParams(); ++i) {
        const iplug::IParam* param = plug.ParamAt(i);
        std::printf("%4d  %-32s %s\n", i, param->GetName().c_str(),
                    param->GetDisplayWithLabel(param->GetDefault()).c_str());
    }
    // This loop has no upper bound. It stops at the first index for which UiParamAt gives null, so
    // the editor-only indices must run without gaps from kUiParam_FixedGuiScale.
    for (int i = kUiParam_FixedGuiScale;; ++i) {
        const iplug::IParam* param = plug.UiParamAt(i);
        if (!param) break;
        std::printf("%4d  %-32s %s  (editor only)\n", i, param->GetName().c_str(),
                    param->GetDisplayWithLabel(param->GetDefault()).c_str());
    }
}

// Matches only AAX, VST3 and VST2 by their format names, ignoring case. On no match it returns
// false and leaves the format untouched.
bool ParseFormat(const char* text, iplug::PluginFormat& format) {
    for (auto f : {iplug::PluginFormat::AAX, iplug::PluginFormat::VST3, iplug::PluginFormat::VST2}) {
        if (strcasecmp(text, std::string(iplug::PluginFormatName(f)).c_str()) == 0) {
            format = f;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<iplug::PluginFormat> formats = {iplug::PluginFormat::AAX, iplug::PluginFormat::VST3,
                                                iplug::PluginFormat::VST2};
    bool config = true;
    bool params = true;
    for (int i = 1; i < argc; ++i) {
        iplug::PluginFormat format{};
        // A --format with a missing or unknown value falls through to the usage branch. A later
        // --format replaces an earlier one.
        if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc && ParseFormat(argv[i + 1], format)) {
            formats = {format};
            ++i;
        } else if (std::strcmp(argv[i], "--params-only") == 0) {
            // Giving both --params-only and --config-only clears both flags. The instances are
            // still created, nothing is printed and the exit code is 0.
            config = false;
        } else if (std::strcmp(argv[i], "--config-only") == 0) {
            params = false;
        } else {
            std::fprintf(stderr, "usage: %s [--format aax|vst3|vst2] [--params-only | --config-only]\n",
                         argv[0]);
            return 2;
        }
    }

    // Each format gets a fresh instance. Moving the next one into last destroys the previous one,
    // so only the instance of the last format survives.
    std::unique_ptr<Velqar> last;
    for (auto format : formats) {
        auto plug = CreateVelqarInstance(iplug::InstanceInfo{format, nullptr});
        if (!plug) {
            std::fprintf(stderr, "velqar-info: the plug-in could not be created\n");
            return 1;
        }
        if (config) PrintConfig(*plug);
        last = std::move(plug);
    }
    // The parameter list is printed once, from the last-created instance.
    if (params && last) PrintParams(*last);
    return 0;
}
