/*
 * Turns the ParamChangeSource and PluginFormat enumerations into display names, with a fallback
 * for values the switches do not name.
 */
#include "platform/plug/IPlugConstants.h"

namespace iplug {

std::string_view ParamChangeSourceName(ParamChangeSource source) {
    switch (source) {
    case kReset:
        return "Reset";
    case kHost:
        return "Host";
    case kPresetRecall:
        return "Preset";
    case kUI:
        return "UI";
    case kDelegate:
        return "Editor Delegate";
    case kRecompile:
        return "Recompile";
    // kUnknown falls through to the same text as any other value cast into the enumeration.
    case kUnknown:
        break;
    }
    return "Unknown";
}

std::string_view PluginFormatName(PluginFormat format) {
    switch (format) {
    case PluginFormat::AAX:
        return "AAX";
    case PluginFormat::VST3:
        return "VST3";
    case PluginFormat::VST2:
        return "VST2";
    case PluginFormat::LV2:
        return "LV2";
    case PluginFormat::CLAP:
        return "CLAP";
    }
    // Reached only for a value outside the named formats.
    return "";
}

} // namespace iplug
