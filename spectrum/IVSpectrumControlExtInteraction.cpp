// Pointer handling of the spectrum display: areas, axis zoom and pan, the gesture record, the band hit
// test and the band menu.
#include "spectrum/IVSpectrumControlExt.h"

#include "platform/graphics/IGraphics.h"

namespace iplug::igraphics {

void IVSpectrumControlExt::OnMouseDown(float x, float y, const IMouseMod& mod) {}
void IVSpectrumControlExt::OnMouseUp(float x, float y, const IMouseMod& mod) {}
void IVSpectrumControlExt::OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) {}
void IVSpectrumControlExt::OnMouseDblClick(float x, float y, const IMouseMod& mod) {}
void IVSpectrumControlExt::OnMouseWheel(float x, float y, const IMouseMod& mod, float d) {}
void IVSpectrumControlExt::OnMouseOver(float x, float y, const IMouseMod& mod) {
    IControl::OnMouseOver(x, y, mod);
}
void IVSpectrumControlExt::OnMouseOut() {
    IControl::OnMouseOut();
}
void IVSpectrumControlExt::OnPopupMenuSelection(IPopupMenu* menu, int valIdx) {}

bool IVSpectrumControlExt::HitTestBands(float x, float y) {
    return false;
}
void IVSpectrumControlExt::ShowBandMenu() {}
void IVSpectrumControlExt::FrequencyViewToPercent(float lowHz, float highHz, float& offset, float& zoom) const {
    offset = 0.f;
    zoom = 100.f;
}
void IVSpectrumControlExt::MagnitudeViewToPercent(float lowDb, float highDb, float& offset, float& zoom) const {
    offset = 0.f;
    zoom = 100.f;
}
float IVSpectrumControlExt::ZoomFrequencyOffset(float frequency, float oldZoom, float newZoom) const {
    return 0.f;
}
float IVSpectrumControlExt::ZoomMagnitudeOffset(float level, float oldZoom, float newZoom) const {
    return 0.f;
}
void IVSpectrumControlExt::SetSlotRealValue(float value, int slot) {}
void IVSpectrumControlExt::ResetSlotToDefault(int slot) {}

} // namespace iplug::igraphics
