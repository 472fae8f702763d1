/*
 * Builds the framework configuration for one plug-in format: VelqarChannelIOSpec picks the
 * format's channel-configuration string, and MakeVelqarConfig fills the remaining fields from the
 * constants in the config and parameter headers.
 */
#include "core/VelqarConfig.h"

#include "core/VelqarParams.h"
#include "platform/plug/IPlugConstants.h"

std::string_view VelqarChannelIOSpec(iplug::PluginFormat format) {
    switch (format) {
    case iplug::PluginFormat::AAX:
        return "1.1-1 2.1-2";
    case iplug::PluginFormat::VST3:
        return "1.1-1 1.2-1 2.2-2";
    case iplug::PluginFormat::VST2:
        return "1.1-1 2.2-2";
    case iplug::PluginFormat::LV2:
    case iplug::PluginFormat::CLAP:
        return "2-2 2.2-2";
    }
    // Any format without a case above gets an empty spec.
    return "";
}

iplug::Config MakeVelqarConfig(iplug::PluginFormat format) {
    iplug::Config c;
    c.nParams = kNumParams;
    c.nPresets = kVelqarNumPresets;
    c.channelIOStr = VelqarChannelIOSpec(format);
    c.pluginName = "Velqar";
    c.productName = "Velqar";
    c.mfrName = "Kelmora";
    c.vendorVersion = kVelqarVersion;
    c.uniqueID = iplug::MakeFourCC("QV64");
    c.mfrID = iplug::MakeFourCC("QVKM");
    c.latency = 0;
    c.plugDoesMidiIn = false;
    c.plugDoesMidiOut = false;
    c.plugDoesMPE = false;
    c.plugDoesChunks = true;
    c.plugType = 0;
    c.plugHasUI = true;
    c.plugWidth = kEditorWidth;
    c.plugHeight = kEditorHeight;
    // The minimum size equals the default size, so the editor can only grow from its opening size,
    // up to the maximum.
    c.plugMinWidth = kEditorWidth;
    c.plugMaxWidth = kEditorMaxWidth;
    c.plugMinHeight = kEditorHeight;
    c.plugMaxHeight = kEditorMaxHeight;
    c.bundleID = "";
    c.format = format;
    return c;
}
