/*
 * Builds the VST3 factory and class information from the constants in VelqarVst3Info.h. It also
 * provides the bus-naming function and the host check that VelqarVst3Plugin installs as the
 * wrapper's hooks.
 */
#include "formats/vst3/VelqarVst3Info.h"

#include "core/HostIdentification.h"
#include "platform/vst3/Vst3Factory.h"

#include <cstdio>

namespace velqar::vst3 {

using namespace iplug::vst3;

PFactoryInfo BuildVST3FactoryInfo() {
    return MakeFactoryInfo(kVendor, kVendorUrl, kVendorEmail, PFactoryInfo::kUnicode);
}

PClassInfo2 BuildVST3ClassInfo(const std::array<char, 16>& classId) {
    PClassInfo2 info{};
    // The 16 ID bytes are copied unchanged into cid.
    std::copy(classId.begin(), classId.end(), info.cid);
    info.cardinality = PClassInfo::kManyInstances;
    CopyField(info.category, kCategory);
    CopyField(info.name, kClassName);
    // Only the simple-mode flag is set.
    info.classFlags = kSimpleModeSupported;
    CopyField(info.subCategories, kSubCategories);
    CopyField(info.vendor, ""); // hosts take the factory's vendor
    CopyField(info.version, kVersion);
    CopyField(info.sdkVersion, kSdkVersion);
    return info;
}

// busIdx is zero-based, and the channel numbers are printed as given. Output bus 0 with channels 1
// and 2 gives "Output 1 (1-2)", and input bus 1 is always "Side-Chain 2". Longer text is cut to
// fit 64 bytes.
std::string BusName(iplug::ERoute direction, int busIdx, int firstChan, int lastChan) {
    char text[64];
    if (direction == iplug::kOutput)
        std::snprintf(text, sizeof text, "Output %d (%d-%d)", busIdx + 1, firstChan, lastChan);
    else if (busIdx == 1)
        std::snprintf(text, sizeof text, "Side-Chain %d (%d-%d)", 2, firstChan, lastChan);
    else
        std::snprintf(text, sizeof text, "Input %d (%d-%d)", busIdx + 1, firstChan, lastChan);
    return text;
}

bool KeepsBusesOnArrangement(int hostCode) {
    // Compares against two host codes; every other code returns false.
    return hostCode == kHostArdour || hostCode == kHostMixbus32C;
}

} // namespace velqar::vst3
