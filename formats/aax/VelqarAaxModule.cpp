// The Velqar.aaxplugin module: its effect description.

#include "formats/aax/AAXDescription.h"
#include "platform/aax/AAXModule.h"

namespace iplug::aax {

AAX_Result GetEffectDescriptions(IAAXCollection* collection) {
    return DescribeAAXEffect(collection);
}

} // namespace iplug::aax
