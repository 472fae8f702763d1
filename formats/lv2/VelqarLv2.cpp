#include "formats/lv2/VelqarLv2.h"

#include "core/Velqar.h"
#include "formats/lv2/VelqarLv2Info.h"
#include "formats/lv2/VelqarLv2UserPreset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <vector>
#include <string>

namespace velqar::lv2 {

namespace {

const std::string kPluginUriText(kPluginUri);

/// The user's default preset, which the new instance holds until its first block plays the host's
/// ports, goes to the host's preset list (VelqarLv2UserPreset.h). Without one nothing is written.
void ExportUserDefaultPreset(const Velqar& plug) {
    std::error_code ec;
    if (!std::filesystem::exists(IXMLPreset::DefaultPresetPath(plug.FormatFolder()), ec)) return;
    std::vector<std::string> names;
    std::vector<float> values;
    for (int i = 0; i < plug.NParams(); ++i) {
        names.emplace_back(plug.GetParam(i)->GetName());
        values.push_back(static_cast<float>(plug.GetParam(i)->Value()));
    }
    try {
        WriteUserDefaultPreset(UserLv2Folder(), UserDefaultPresetTurtle(ParameterSymbols(names), values));
    } catch (const std::exception&) {
        // A name without a symbol of its own: no preset rather than a wrong one.
    }
}

} // namespace

VelqarLV2::VelqarLV2(std::unique_ptr<Velqar> plug, double sampleRate, const LV2_Feature* const* features)
    : IPlugLV2(std::move(plug), kPluginUriText, kNumMeterPorts, sampleRate, features),
      mVelqar(static_cast<Velqar&>(Plug())), mInlineDisplay(mVelqar, features) {
    ExportUserDefaultPreset(mVelqar);
}

void VelqarLV2::ReadMeters(float* values, int nMeters) {
    for (int m = 0; m < nMeters; ++m) {
        const double db = m < 2 ? mVelqar.MainMeterDb(m) : mVelqar.BandReductionDb(m - 2);
        // A port reads within the range it declares (a silent meter reads its floor, not -144 dB).
        const MeterPort& port = kMeterPorts[static_cast<std::size_t>(m)];
        values[m] =
            std::isnan(db) ? port.minimum : std::clamp(static_cast<float>(db), port.minimum, port.maximum);
    }
}

LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double sampleRate, const char* bundlePath,
                       const LV2_Feature* const* features) {
    if (descriptor == nullptr || descriptor->URI == nullptr || kPluginUriText != descriptor->URI) return nullptr;
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0) return nullptr;
    try {
        std::unique_ptr<Velqar> plug = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::LV2, nullptr});
        if (!plug) return nullptr;
        plug->InstallEditorCallbacks();
        // The host owns the instance from here on and ends it with cleanup. The handle is the
        // wrapper (the UI reaches it through instance-access).
        iplug::IPlugLV2* wrapper = new VelqarLV2(std::move(plug), sampleRate, features);
        return wrapper;
    } catch (...) {
        return nullptr;
    }
}

const LV2_Descriptor& PluginDescriptor() {
    static const LV2_Descriptor descriptor{kPluginUriText.c_str(),
                                           &Instantiate,
                                           &iplug::IPlugLV2::ConnectPort,
                                           &iplug::IPlugLV2::Activate,
                                           &iplug::IPlugLV2::Run,
                                           &iplug::IPlugLV2::Deactivate,
                                           &iplug::IPlugLV2::Cleanup,
                                           &iplug::IPlugLV2::ExtensionData};
    return descriptor;
}

} // namespace velqar::lv2
