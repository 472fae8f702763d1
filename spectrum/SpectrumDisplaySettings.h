#pragma once

#include "spectrum/IVSpectrumControlExt.h"

struct VelqarSettings;

// The control tag of the spectrum display.
inline constexpr int kSpectrumDisplayTag = 6;

// Copies the display and analyser parameters into the display (user-interface thread): channel colours,
// shown channels, curve switches, read-out, speed, slope, max-hold, curve style, spectrum fill colouring,
// spectrogram, colour set, grid, range strip, current band, resolution and the frozen flag (set while
// "Filter Bypass" is on or the host bypasses the plug-in).
void ApplySpectrumSettingsToDisplay(const VelqarSettings& settings, bool hostBypassed,
                                    iplug::igraphics::IVSpectrumControlExt& display);

// The plug-in's display settings applied on the user-interface thread: nothing unless the layout is complete,
// the editor holds at least one control and the control with the spectrum tag is the display. Returns
// whether the settings were applied.
bool ApplySpectrumSettingsToEditor(Velqar& plugin, iplug::igraphics::IGraphics* ui);
