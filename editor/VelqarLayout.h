// The editor layout's builder: creates the controls of a new editor in their fixed order, records their
// indices and adds their placement entries. One file per area of the editor: the frame (fonts, resizer,
// hidden parameter holders, panels, overlays and the order of the areas), the top bar, the band strips,
// the spectrum area with the tool buttons, and the right-hand master section.
#pragma once

#include "core/IExtGuiRePosHelper.h"
#include "editor/EditorControlIndices.h"
#include "platform/graphics/IControl.h"
#include "platform/graphics/IGraphics.h"

#include <memory>
#include <string>
#include <vector>

class Velqar;

namespace velqar::editor {

using iplug::igraphics::IBitmap;
using iplug::igraphics::IControl;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IRECT;

/// The product's name in the maker's web addresses.
inline constexpr const char* kProductWebName = "velqar";

/// Move anchors of a placement entry.
enum class Anchor { None, Right, Bottom, RightBottom };

class LayoutBuilder {
public:
    LayoutBuilder(Velqar& plugin, IGraphics& graphics, std::vector<ControlPlacement>& placements,
                  EditorControlIndices& indices);

    /// Creates every control of a new editor, in attachment order.
    void BuildControls();

    // --- the frame (VelqarLayout.cpp) ------------------------------------------------------------
    void AddCornerResizer();
    void AddHiddenParameterControls();
    void AddPanels();
    void AddOverlays();

    // --- the top bar and the analyser controls (VelqarLayoutTopBar.cpp) ----------------------------
    void AddPresetSelector();
    void AddPluginMenuButton();
    void AddUpdateButton();
    void AddTopSelectors();
    void AddUndoRedoButtons();
    void AddAnalyzerSpeedSelector();
    void AddLargeButtons();
    void AddAnalyzerOptionsButton();

    // --- the band strips (VelqarLayoutBandStrips.cpp) ----------------------------------------------
    void AddBandStrip(int band);

    // --- the spectrum area and the tool buttons (VelqarLayoutSpectrum.cpp) --------------------------
    void AddSpectrumDisplay();
    void AddToolButtons();
    void AddScaleBars();
    void AddCurveSwitches();
    void AddViewSwitch();

    // --- the master section (VelqarLayoutMaster.cpp) -------------------------------------------------
    void AddOutputAndLoudnessMatch();
    void AddMixKnob();
    void AddLoudnessMatchModeSelector();
    void AddMainMeters();
    void AddMainMeterSelectors();

private:
    /// Attaches the control with its tag and returns its index.
    int Attach(std::unique_ptr<IControl> control, int tag = iplug::igraphics::kNoTag);
    /// Adds a move entry for the control at its rectangle as attached.
    void Move(int index, Anchor anchor);
    void Stretch(int index, bool left, bool top, bool right, bool bottom);
    void Tooltip(int index, const std::string& text);
    IBitmap Bitmap(const char* name, int frames = 1, bool horizontal = false);

    Velqar& mPlugin;
    IGraphics& mGraphics;
    std::vector<ControlPlacement>& mPlacements;
    EditorControlIndices& mIndices;
};

} // namespace velqar::editor
