// The Velqar.vst3 module: its factory description.

#include "formats/vst3/VelqarVst3Info.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#include "platform/vst3/Vst3Module.h"

namespace iplug::vst3 {

// The module has a single class: the factory information plus the Velqar class. Hosts create that
// class through CreateVst3Instance with the fixed class ID.
ModuleDescription DescribeModule() {
    ModuleDescription d;
    d.factoryInfo = velqar::vst3::BuildVST3FactoryInfo();
    FactoryClass effect;
    effect.info = velqar::vst3::BuildVST3ClassInfo(velqar::vst3::kVst3ClassId);
    effect.create = velqar::vst3::CreateVst3Instance;
    d.classes.push_back(effect);
    return d;
}

} // namespace iplug::vst3
