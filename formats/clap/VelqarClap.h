#pragma once
// Velqar as a CLAP plug-in: its descriptor and the wrapper around a new instance.

#include "platform/clap/ClapAbi.h"
#include "platform/clap/IPlugCLAP.h"

#include <memory>

class Velqar;

namespace velqar::clap {

/// The plug-in's descriptor.
const iplug::clap::clap_plugin_descriptor& Descriptor();

/// The factory's create: a new instance of the CLAP build for the host, or null when none could be
/// made. The host owns it until its destroy.
const iplug::clap::clap_plugin* CreateClapInstance(const iplug::clap::clap_host* host);

/// The wrapper around a given instance (for tests and the create function); ends with its destroy.
iplug::IPlugCLAP* WrapForClap(std::unique_ptr<Velqar> plug, const iplug::clap::clap_host* host);

} // namespace velqar::clap
