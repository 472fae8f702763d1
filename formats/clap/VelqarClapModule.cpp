// The Velqar.clap module: its one plug-in class.

#include "formats/clap/VelqarClap.h"
#include "platform/clap/ClapModule.h"

namespace iplug::clap {

ModuleDescription DescribeModule() {
    ModuleDescription d;
    d.descriptor = &velqar::clap::Descriptor();
    d.create = velqar::clap::CreateClapInstance;
    return d;
}

} // namespace iplug::clap
