#pragma once
// The module-wide state of a VST3 bundle: the one factory, built on first use
// from the description the deliverable supplies.

#include "platform/vst3/Vst3Factory.h"

#include <vector>

namespace iplug::vst3 {

struct ModuleDescription {
    PFactoryInfo factoryInfo{};
    std::vector<FactoryClass> classes;
};

/// Supplied by the deliverable (defined once in its own sources).
ModuleDescription DescribeModule();

/// The module's factory. Built once, on the first call, from DescribeModule;
/// it stays in place until the module is unloaded.
PluginFactory& ModuleFactory();

/// The shared-library handle the host passed to ModuleEntry (null before).
void* ModuleHandle();

} // namespace iplug::vst3
