#pragma once
// Velqar in the LV2 format: the wrapper with Velqar's meter outputs, and the plug-in descriptor.

#include "formats/lv2/VelqarInlineDisplay.h"
#include "platform/lv2/IPlugLV2.h"

#include <lv2/core/lv2.h>

#include <memory>

class Velqar;

namespace velqar::lv2 {

class VelqarLV2 final : public iplug::IPlugLV2 {
public:
    VelqarLV2(std::unique_ptr<Velqar> plug, double sampleRate, const LV2_Feature* const* features);

    Velqar& Product() { return mVelqar; }
    /// The EQ curve for the host's own window.
    iplug::Lv2InlineDisplay* InlineDisplay() override { return &mInlineDisplay; }

protected:
    /// Both main meters, then every band's gain reduction, in dB (kMeterPorts).
    void ReadMeters(float* values, int nMeters) override;

private:
    Velqar& mVelqar;
    VelqarInlineDisplay mInlineDisplay;
};

/// The descriptor's instantiate: a new instance of the LV2 build with the host's features, or null
/// when none could be made (another URI, an unusable rate). The handle is the iplug::IPlugLV2*.
LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double sampleRate, const char* bundlePath,
                       const LV2_Feature* const* features);

/// The plug-in's descriptor (index 0 of lv2_descriptor).
const LV2_Descriptor& PluginDescriptor();

} // namespace velqar::lv2
