#pragma once
// Velqar's editor in the LV2 format: the X11 UI that Velqar.ttl describes, in the plug-in's binary.

#include <lv2/ui/ui.h>

#include <cstdint>

namespace velqar::lv2 {

/// The UI descriptor with this index (lv2ui_descriptor): the editor at 0, null beyond.
const LV2UI_Descriptor* UiDescriptor(uint32_t index);

} // namespace velqar::lv2
