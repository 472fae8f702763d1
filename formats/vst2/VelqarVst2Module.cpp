// The Velqar VST2 module's entry points: VSTPluginMain and, for older hosts,
// main (exported under that name; the C++ name main is the program's own).

#include "formats/vst2/VelqarVst2.h"

#define VELQAR_VST2_EXPORT extern "C" __attribute__((visibility("default")))

VELQAR_VST2_EXPORT iplug::vst2::VST2EffectRecord* VSTPluginMain(iplug::vst2::HostCallback hostCallback) {
    return velqar::vst2::CreateVst2Effect(hostCallback);
}

VELQAR_VST2_EXPORT iplug::vst2::VST2EffectRecord*
VelqarVst2LegacyMain(iplug::vst2::HostCallback hostCallback) __asm__("main");

iplug::vst2::VST2EffectRecord* VelqarVst2LegacyMain(iplug::vst2::HostCallback hostCallback) {
    return VSTPluginMain(hostCallback);
}
