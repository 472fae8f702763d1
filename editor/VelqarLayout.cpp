// The editor layout's frame: the order in which the areas are built, the corner resizer, the hidden
// parameter holders, the background panels and the overlay pictures.
#include "editor/VelqarLayout.h"

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "editor/BitmapControls.h"
#include "editor/ControlPlacement.h"
#include "editor/EditorStyles.h"
#include "platform/graphics/IControls.h"

namespace velqar::editor {

using namespace iplug::igraphics;

namespace {

// The parameters that have a control in the editor but no visible one, in attachment order.
constexpr int kHiddenParams[] = {
    kGuiScale,
    kGuiWidth,
    kGuiHeight,
    kToggleTooltips,
    kOnlineUpdateCheck,
    kPreFilterSpectrum,
    kSidechainSpectrum,
    kPostFilterSpectrum,
    kDeltaSpectrum,
    kShowAnalyzerGrid,
    kShowPreFilterCurves,
    kShowMusicalNote,
    kEQCheatSheet,
    kSpectrumCurveType,
    kShowOnlySelectedCurve,
    kShowMax,
    kHiResAnalyzer,
    kAnalyzerResolution,
    kFrequencyTracking,
    kSpectrogramModeInplace,
    kPredictivePostSpectrum,
    kDeltaPostRefSpectrum,
    kShowEQInfo,
    kShowSpectrogram,
    kSpectrogramColorSet,
    kSpectrogramColorInverted,
    kSpectrogramOrientation,
    kSpectrogramFrequencyScale,
    kSpectrogramLegend,
    kVarnelLiteGain,
    kGOffset,
    kShowFilterResponse,
    kCurrentFilterNr,
    kDBOffset,
    kLinkEQ,
    kAnalyzerSpeed,
};
// Fails the build whenever an entry is added to or removed from the list without this count being
// changed to match.
static_assert(std::size(kHiddenParams) == 36);

// One background panel. Its rectangle is in design pixels, and AddPanels turns the row into one
// attached control with one stretch entry.
struct PanelRow {
    IRECT rect;
    IColor color;
    // Passed to AddStretchPlacement as the top, right and bottom flags. AddPanels always passes
    // false for the left edge, so no row can set it.
    bool anchorTop, anchorRight, anchorBottom;
    bool framed;  // the product's rounded panel, which takes the pointer
    int recordAs; // EditorPanel, or -1
};

// The background panels, back to front.
const PanelRow kPanels[] = {
    {{0, 453, 1364, 734}, {255, 48, 56, 61}, true, true, true, false, kPanel_Bottom},
    {{0, 452, 1364, 453}, {255, 15, 23, 24}, false, true, false, false, kPanel_Separator},
    {{0, 36, 1364, 452}, {255, 69, 80, 86}, false, true, true, false, kPanel_Middle},
    // The large-view panel reaches below the design height.
    {{0, 36, 1364, 770}, {255, 69, 80, 86}, false, true, true, false, kPanel_LargeView},
    {{0, 35, 1364, 36}, {255, 15, 23, 24}, false, true, false, false, -1},
    {{0, 0, 1364, 35}, {255, 36, 38, 45}, false, true, false, false, -1},
    {{88, 80, 1270, 434}, {255, 25, 26, 29}, false, true, true, true, kPanel_SpectrumFrameCompact},
    {{88, 80, 1271, 716}, {255, 25, 26, 29}, false, true, true, true, kPanel_SpectrumFrameLarge},
};

// Says which field of the control index record keeps an overlay's index. None keeps nothing.
enum class OverlayRecord { None, CompactCurves, LargeCurves, BandArea };

// The picture is loaded with Bitmap's defaults: one vertical frame. x and y are its top-left
// corner, and anchor is handed to Move.
struct OverlayRow {
    const char* picture;
    int x, y;
    Anchor anchor;
    OverlayRecord recordAs;
};

// Attached in row order after the panels, so each picture is drawn above the panels and above the
// rows before it. The curve picture appears twice, at y 436 and y 718, one copy for each view.
// Each copy's index is kept separately.
const OverlayRow kOverlays[] = {
    {"ovl_main1.png", 0, 0, Anchor::None, OverlayRecord::None},
    {"ovl_main2.png", 393, 0, Anchor::None, OverlayRecord::None},
    {"kelmora_logo.png", 1181, 5, Anchor::Right, OverlayRecord::None},
    {"ovl_top.png", 88, 36, Anchor::None, OverlayRecord::None},
    {"ovl_left.png", 0, 36, Anchor::None, OverlayRecord::None},
    {"ovl_right.png", 1280, 36, Anchor::Right, OverlayRecord::None},
    {"ovl_filtercurve.png", 1108, 436, Anchor::RightBottom, OverlayRecord::CompactCurves},
    {"ovl_filtercurve.png", 1108, 718, Anchor::RightBottom, OverlayRecord::LargeCurves},
    {"ovl_bottom.png", 0, 452, Anchor::Bottom, OverlayRecord::BandArea},
};

} // namespace

// Holds only references. The plugin, graphics, placement list and index record must outlive the
// builder, which owns none of them.
LayoutBuilder::LayoutBuilder(Velqar& plugin, IGraphics& graphics, std::vector<ControlPlacement>& placements,
                             EditorControlIndices& indices)
    : mPlugin(plugin), mGraphics(graphics), mPlacements(placements), mIndices(indices) {}

// Relies on AttachControl appending. The last index right after attaching is therefore the new
// control's position. For example, with 40 controls already attached, the new one gets 40.
int LayoutBuilder::Attach(std::unique_ptr<IControl> control, int tag) {
    mGraphics.AttachControl(std::move(control), tag, "");
    return mGraphics.NControls() - 1;
}

// Reads the rectangle as attached, so it must run before anything moves the control. Right sets
// only the right flag, Bottom only the bottom flag, RightBottom both and None neither. A missing
// control adds no entry.
void LayoutBuilder::Move(int index, Anchor anchor) {
    const IControl* c = mGraphics.GetControl(index);
    if (!c) return;
    const bool right = anchor == Anchor::Right || anchor == Anchor::RightBottom;
    const bool bottom = anchor == Anchor::Bottom || anchor == Anchor::RightBottom;
    AddMovePlacement(mPlacements, index, c->GetRECT(), right, bottom);
}

// Like Move, it records the rectangle as attached and adds nothing for a missing control.
void LayoutBuilder::Stretch(int index, bool left, bool top, bool right, bool bottom) {
    const IControl* c = mGraphics.GetControl(index);
    if (!c) return;
    AddStretchPlacement(mPlacements, index, c->GetRECT(), left, top, right, bottom);
}

// Unlike Move and Stretch, it hands on the control without checking it for null.
void LayoutBuilder::Tooltip(int index, const std::string& text) {
    SetControlTooltip(mGraphics.GetControl(index), text);
}

// Defaults to one frame stacked vertically.
IBitmap LayoutBuilder::Bitmap(const char* name, int frames, bool horizontal) {
    return mGraphics.LoadBitmap(name, frames, horizontal);
}

// Attach order fixes every control's index and drawing order. The panels and overlays are attached
// before the interactive controls, so they are drawn beneath them. The index record and the
// placement entries depend on this sequence.
void LayoutBuilder::BuildControls() {
    AddCornerResizer();
    // The scale parameter is dereferenced without a check. Taking the min and max keeps the
    // constraints ordered even if the parameter's range were reversed: a range from 2 down to 0.5
    // still gives 0.5 to 2.
    const iplug::IParam* scale = mPlugin.GetParam(kGuiScale);
    const auto lo = static_cast<float>(scale->GetMin()), hi = static_cast<float>(scale->GetMax());
    mGraphics.SetScaleConstraints(std::min(lo, hi), std::max(lo, hi));

    AddHiddenParameterControls();
    AddPanels();
    AddOverlays();

    AddPresetSelector();
    AddPluginMenuButton();
    AddUpdateButton();
    AddTopSelectors();
    AddOutputAndLoudnessMatch();
    AddUndoRedoButtons();
    AddMixKnob();
    AddSpectrumDisplay();
    // One strip for each band from 0 to kNumBands - 1, each 152 design pixels to the right of the
    // one before.
    for (int band = 0; band < kNumBands; ++band) AddBandStrip(band);
    AddToolButtons();
    AddScaleBars();
    AddAnalyzerSpeedSelector();
    AddLargeButtons();
    AddLoudnessMatchModeSelector();
    AddCurveSwitches();
    AddAnalyzerOptionsButton();
    AddViewSwitch();
    AddMainMeters();
    AddMainMeterSelectors();
}

// The handle sits one pixel inside the bottom-right corner. For a 1364 by 734 editor the rectangle
// is 1349,719 to 1363,733.
void LayoutBuilder::AddCornerResizer() {
    constexpr float s = 16.f; // the frame width of the resizer's picture
    const auto w = static_cast<float>(mGraphics.Width()), h = static_cast<float>(mGraphics.Height());
    auto resizer = std::make_unique<IBCornerResizerControlQV>(
        IRECT(w - s + 1.f, h - s + 1.f, w - 1.f, h - 1.f), s, IRECT(0.f, 0.f, w, h), IColor(10, 0, 0, 0),
        IColor(255, 0, 0, 0), IColor(255, 0, 0, 0), Bitmap("button_resize.png", 2),
        IBCornerResizerControlQV::kCtrlDecides, kMsg_StoreWindowSize, kMsg_ResetGuiSize,
        kMsg_StoreWindowScale, kMsg_ResetGuiScale);
    // Scale mode makes dragging the corner scale the UI. The final true asks for the layout to run
    // again after a resize.
    mGraphics.AttachCornerResizer(std::move(resizer), EUIResizerMode::Scale, true);
}

// Attached straight after the resizer, untagged and in list order, so these take the lowest
// control indices. None gets a placement entry.
void LayoutBuilder::AddHiddenParameterControls() {
    for (int param : kHiddenParams) Attach(std::make_unique<IVParameterControlHiddenQV>(param));
}

// Back-to-front order means each row is drawn over the rows before it. A framed row gets the
// rounded control with a 6-pixel corner and a light 1-pixel frame; any other row is a flat fill.
void LayoutBuilder::AddPanels() {
    for (const PanelRow& row : kPanels) {
        std::unique_ptr<IControl> panel;
        if (row.framed)
            panel = std::make_unique<IVPanelControlQV>(row.rect, IPattern(row.color), false, 6.f,
                                                       IColor(255, 240, 240, 240), 1.f);
        else
            panel = std::make_unique<IPanelControl>(row.rect, row.color);
        const int index = Attach(std::move(panel));
        // recordAs indexes the panel array directly, so it must be a valid position there. Rows
        // with -1 keep no index.
        if (row.recordAs >= 0) mIndices.panels[static_cast<size_t>(row.recordAs)] = index;
        Stretch(index, false, row.anchorTop, row.anchorRight, row.anchorBottom);
    }
}

// Each overlay's index is recorded before Move reads its rectangle.
void LayoutBuilder::AddOverlays() {
    for (const OverlayRow& row : kOverlays) {
        const int index = Attach(std::make_unique<IBBitmapControlQV>(row.x, row.y, Bitmap(row.picture)));
        switch (row.recordAs) {
        case OverlayRecord::CompactCurves:
            mIndices.compactCurveOverlay = index;
            break;
        case OverlayRecord::LargeCurves:
            mIndices.largeCurveOverlay = index;
            break;
        case OverlayRecord::BandArea:
            mIndices.bandAreaOverlay = index;
            break;
        case OverlayRecord::None:
            break;
        }
        Move(index, row.anchor);
    }
}

} // namespace velqar::editor

// --- the layout entry point ------------------------------------------------------------------------

void Velqar::LayoutEditor(iplug::igraphics::IGraphics& g) {
    using namespace velqar::editor;
    // Without ready graphics nothing is attached, and the plugin is marked as having no UI.
    if (!g.IsReady()) {
        SetHasUI(false);
        return;
    }
    // The size comes from the stored settings, not from the graphics object.
    const int width = mSettings.guiWidth.Get(), height = mSettings.guiHeight.Get();
    // Controls already exist, so this call only repositions them and never builds a second set.
    if (g.NControls() > 0) {
        // A later call after a resize: the display takes its rectangle, the table places the rest.
        if (IControl* display = g.GetControlWithTag(kCtrlTag_Spectrum)) {
            // Compact view (largeScope 0) leaves 390 pixels below, large view 110. For a 1364 by
            // 734 compact editor: bottom = 344, giving the rectangle 92,84 to 1266,428. This is
            // the rectangle AddSpectrumDisplay builds with. In large view the bottom edge is at 84
            // + 624 = 708.
            const int bottom = height - (mSettings.largeScope.Get() == 0 ? 390 : 110);
            display->SetTargetAndDrawRECTs(IRECT(92.f, 84.f, 92.f + static_cast<float>(width - 190),
                                                 84.f + static_cast<float>(bottom)));
        }
        // The spectrum display has no entry in the placement table; every other recorded control
        // is placed here.
        ApplyPlacements(mPlacements, g, width, height);
        return;
    }

    LoadEditorFonts(g);
    g.AttachTextEntryControl();
    g.AttachPopupMenuControl(iplug::igraphics::DEFAULT_TEXT, IRECT());
    g.EnableMouseOver(true);
    // Clearing the index record and the placement list keeps entries from an earlier editor from
    // pointing at this one's controls.
    ControlIndices().Clear();
    mPlacements.clear();

    LayoutBuilder builder(*this, g, mPlacements, ControlIndices());
    builder.BuildControls();

    // Controls are built at design coordinates, so they are placed once for the stored size before
    // the states are refreshed.
    ApplyPlacements(mPlacements, g, width, height);
    mControlsBuilt = true;
    RefreshControlStates();
    SyncCurveSwitches(-1);
    ApplySpectrumSettings();
}
