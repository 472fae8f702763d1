#pragma once
// A CLAP module: the exported clap_entry, its plugin factory, and the one plug-in class the product
// describes (DescribeModule, defined by the deliverable's own sources).

#include "platform/clap/ClapAbi.h"

#include <functional>

namespace iplug::clap {

struct ModuleDescription {
    /// The plug-in's descriptor (lives as long as the module).
    const clap_plugin_descriptor* descriptor = nullptr;
    /// Makes an instance for a host: its clap_plugin, or null when none could be made.
    std::function<const clap_plugin*(const clap_host* host)> create;
};

/// The deliverable's plug-in class.
ModuleDescription DescribeModule();

/// The module's plugin factory (clap_entry.get_factory of "clap.plugin-factory").
const clap_plugin_factory& ModuleFactory();

} // namespace iplug::clap
