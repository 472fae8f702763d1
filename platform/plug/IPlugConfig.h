#pragma once

#include "platform/plug/IPlugConstants.h"

#include <string>

namespace iplug {

/// What a plug-in tells the framework about itself at construction.
struct Config {
    int nParams = 0;
    int nPresets = 0;
    std::string channelIOStr;
    std::string pluginName;
    std::string productName;
    std::string mfrName;
    int vendorVersion = 0; ///< major in bits 16 and up, minor in bits 8..15, patch in bits 0..7
    int uniqueID = 0;
    int mfrID = 0;
    int latency = 0;
    bool plugDoesMidiIn = false;
    bool plugDoesMidiOut = false;
    bool plugDoesMPE = false;
    bool plugDoesChunks = false;
    int plugType = 0; ///< 0 effect
    bool plugHasUI = false;
    int plugWidth = 0;
    int plugHeight = 0;
    int plugMinWidth = 0;
    int plugMaxWidth = 0;
    int plugMinHeight = 0;
    int plugMaxHeight = 0;
    std::string bundleID;
    PluginFormat format = PluginFormat::VST3;
};

/// What the format layer knows at creation time and hands to the plug-in's factory.
struct InstanceInfo {
    PluginFormat format = PluginFormat::VST3;
    /// The host's own callback for formats that pass one at creation (VST2); opaque here.
    void* hostCallback = nullptr;
};

} // namespace iplug
