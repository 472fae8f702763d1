#include "formats/vst3/VelqarVst3Info.h"

#include "platform/vst3/Vst3Factory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velqar::vst3 {

using namespace iplug::vst3;

PFactoryInfo BuildVST3FactoryInfo() {
    return MakeFactoryInfo(kVendor, kVendorUrl, kVendorEmail, PFactoryInfo::kUnicode);
}

PClassInfo2 BuildVST3ClassInfo(const std::array<char, 16>& classId) {
    PClassInfo2 info{};
    std::copy(classId.begin(), classId.end(), info.cid);
    info.cardinality = PClassInfo::kManyInstances;
    CopyField(info.category, kCategory);
    CopyField(info.name, kClassName);
    info.classFlags = kSimpleModeSupported;
    CopyField(info.subCategories, kSubCategories);
    CopyField(info.vendor, ""); // hosts take the factory's vendor
    CopyField(info.version, kVersion);
    CopyField(info.sdkVersion, kSdkVersion);
    return info;
}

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
    return hostCode == 28 || hostCode == 50;
}

double GainReductionAnswerDb(bool bypassed, double linearGain) {
    constexpr double kFloorDb = -144.0;
    if (bypassed || std::isnan(linearGain)) return 0.0;
    const double magnitude = std::fabs(linearGain);
    if (magnitude >= 1.0) return 0.0;
    if (magnitude <= 0.0) return kFloorDb;
    return std::max(kFloorDb, std::log(magnitude) * 8.685889638065037);
}

} // namespace velqar::vst3
