// The spectrum display's steps that the plug-in asks for (user-interface thread): its settings, the
// analyser reset (the curve switches are with the band commands). Each does nothing until the layout has built the display.

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "platform/graphics/IGraphics.h"
#include "spectrum/IVSpectrumControlExt.h"
#include "spectrum/SpectrumDisplaySettings.h"

void Velqar::ApplySpectrumSettingsNow() {
    ApplySpectrumSettingsToEditor(*this, GetUI());
}


void Velqar::ResetSpectrumNow() {
    iplug::igraphics::IGraphics* g = GetUI();
    if (!g) return;
    if (auto* display = dynamic_cast<iplug::igraphics::IVSpectrumControlExt*>(g->GetControlWithTag(kCtrlTag_Spectrum)))
        display->Analyzer().Clear();
}
