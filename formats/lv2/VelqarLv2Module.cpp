// The Velqar LV2 binary's entry points: lv2_descriptor for the plug-in and lv2ui_descriptor for its
// editor, both in this one Velqar.so.

#include "formats/lv2/VelqarLv2.h"
#include "formats/lv2/VelqarLv2Ui.h"

#include <lv2/ui/ui.h>

#define VELQAR_LV2_EXPORT extern "C" __attribute__((visibility("default")))

VELQAR_LV2_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &velqar::lv2::PluginDescriptor() : nullptr;
}

// The editor's descriptor (ui:X11UI): index 0 is the UI that Velqar.ttl describes.
VELQAR_LV2_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return velqar::lv2::UiDescriptor(index);
}
