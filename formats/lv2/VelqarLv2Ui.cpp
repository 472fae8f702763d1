// The Velqar LV2 module's UI entry point: the editor as an X11 UI, in the same binary as the plug-in.

#include "platform/lv2/IPlugLV2UI.h"

#include <lv2/ui/ui.h>

namespace {

constexpr const char* kUiUri = "https://kelmora.com/plugins/velqar#ui";

const LV2UI_Descriptor kUiDescriptor = iplug::IPlugLV2UI::MakeDescriptor(kUiUri);

} // namespace

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &kUiDescriptor : nullptr;
}
