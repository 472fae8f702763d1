#include "formats/lv2/VelqarLv2Ui.h"

#include "formats/lv2/VelqarLv2Info.h"
#include "platform/lv2/IPlugLV2UI.h"

namespace velqar::lv2 {

const LV2UI_Descriptor* UiDescriptor(uint32_t index) {
    // The URI's text is a literal: it ends with its terminator.
    static const LV2UI_Descriptor descriptor = iplug::IPlugLV2UI::MakeDescriptor(kUiUri.data());
    return index == 0 ? &descriptor : nullptr;
}

} // namespace velqar::lv2
