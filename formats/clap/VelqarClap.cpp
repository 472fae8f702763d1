/*
 * Builds the CLAP descriptor from the VelqarClapInfo constants and makes instances for the host.
 * CreateClapInstance creates a Velqar for the CLAP format, installs its editor callbacks and
 * passes it to WrapForClap. That function adds the port names and returns an IPlugCLAP, whose
 * clap_plugin is what the host receives.
 */
#include "formats/clap/VelqarClap.h"

#include "core/Velqar.h"
#include "core/VelqarConfig.h"
#include "formats/clap/VelqarClapInfo.h"

#include <string>

namespace velqar::clap {

namespace {

// The descriptor's texts, terminated.
const std::string kIdText(kPluginId), kNameText(kName), kVendorText(kVendor), kVersionText(kVersion),
    kDescriptionText(kDescription), kUrlText(kMakerWebAddress);
// The array has one slot more than kFeatures and starts value-initialised, so its last entry stays
// null and ends the list.
const std::array<const char*, kFeatures.size() + 1> kFeatureList = [] {
    std::array<const char*, kFeatures.size() + 1> list{};
    for (std::size_t i = 0; i < kFeatures.size(); ++i) list[i] = kFeatures[i];
    return list;
}();

} // namespace

const iplug::clap::clap_plugin_descriptor& Descriptor() {
    // Built once, on the first call. The two empty fields are the manual and support URLs.
    static const iplug::clap::clap_plugin_descriptor descriptor{
        iplug::clap::kClapVersion, kIdText.c_str(),  kNameText.c_str(),    kVendorText.c_str(),
        kUrlText.c_str(),          "",               "",                   kVersionText.c_str(),
        kDescriptionText.c_str(),  kFeatureList.data()};
    return descriptor;
}

// A null instance gives null, and no wrapper is made.
iplug::IPlugCLAP* WrapForClap(std::unique_ptr<Velqar> plug, const iplug::clap::clap_host* host) {
    if (!plug) return nullptr;
    iplug::ClapProductHooks hooks;
    hooks.inputName = kInputPortName;
    hooks.sideChainName = kSideChainPortName;
    hooks.outputName = kOutputPortName;
    // The host owns the wrapper from here on and ends it with destroy.
    return new iplug::IPlugCLAP(std::move(plug), &Descriptor(), host, std::move(hooks));
}

const iplug::clap::clap_plugin* CreateClapInstance(const iplug::clap::clap_host* host) {
    auto plug = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::CLAP, nullptr});
    if (!plug) return nullptr;
    plug->InstallEditorCallbacks();
    iplug::IPlugCLAP* wrapper = WrapForClap(std::move(plug), host);
    // Plugin() is the clap_plugin struct the host works with.
    return wrapper != nullptr ? wrapper->Plugin() : nullptr;
}

} // namespace velqar::clap
