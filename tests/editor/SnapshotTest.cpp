// A panel of sample controls drawn by the cairo back end, compared with the reference picture kept in
// the tree (support/ReferencePicture.h says how to write a new one).
#include "support/TestPaths.h"
#include "platform/graphics/GraphicsTestSupport.h"
#include "support/ReferencePicture.h"

#include "editor/BitmapControls.h"
#include "editor/EditorStyles.h"
#include "editor/MenuControls.h"
#include "editor/ParameterControls.h"
#include "platform/graphics/IGraphicsCairo.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>

using namespace iplug::igraphics;
using namespace velqar::editor;
using velqar::test::RecordingDelegate;

namespace {

// A preset link with one factory preset whose slot and host calls do nothing; the only thing it
// reports is the fixed name "Warm Bass", so the selector draws the same text on every run.
class NamedPreset : public IPresetSelectorLink {
public:
    int NumFactoryPresets() const override { return 1; }
    void SetPresetRestrict(bool) override {}
    void CopyFactoryPresetToSlot(int) override {}
    void RestorePresetSlot(int) override {}
    void PushAllParamsToHost() override {}
    // The selector draws this name, so changing it changes the picture and calls for a new
    // reference.
    std::string CurrentPresetName() const override { return "Warm Bass"; }
};

// Controls are attached in drawing order, so later ones lie over earlier ones: the two background
// panels come first. Values are set right after each control is attached and become part of the
// picture. Any change here means the reference picture has to be written again.
void BuildPanel(IGraphics& g, IPresetSelectorLink& presets) {
    // Loads a bitmap from g's embedded resources; n and h go to LoadBitmap as its second and third
    // arguments, defaulting to 1 and false.
    auto bmp = [&](const char* name, int n = 1, bool h = false) { return g.LoadBitmap(name, n, h); };
    // Covers the whole 480 by 300 surface the test creates, so no pixel is left unpainted.
    g.AttachControl(std::make_unique<IPanelControl>(IRECT(0, 0, 480, 300), IColor(255, 48, 56, 61)));
    g.AttachControl(std::make_unique<IPanelControl>(IRECT(0, 0, 480, 36), IColor(255, 36, 38, 45)));
    g.AttachControl(std::make_unique<IBBitmapControlQV>(0, 0, bmp("ovl_main1.png")));
    g.AttachControl(
        std::make_unique<IBClickButtonControlQV>(3, 7, -1, bmp("pluginmenu.png", 2), false, false));
    // Undo is set to 1.0 while redo keeps its initial value, so these two alike buttons are drawn
    // with different values.
    auto* undo = g.AttachControl(
        std::make_unique<IBClickButtonControlQV>(250, 6, 206, bmp("button_undo.png", 2), false, false));
    undo->SetValue(1.0);
    g.AttachControl(
        std::make_unique<IBClickButtonControlQV>(278, 6, 207, bmp("button_redo.png", 2), false, false));
    // No message ids are filled in; the test only draws, and no menu is opened.
    PresetMenuMessages msgs;
    // The data folder is empty, which is enough here because the test never opens the menu to load
    // or save.
    g.AttachControl(std::make_unique<IBPresetMenuQV>(
        presets, IRECT(306, 6, 476, 30), IRECT(306, 6, 420, 30), IRECT(306, 6, 420, 30), kPresetNameText, 424,
        6, bmp("button_previous.png", 2), 450, 6, bmp("button_next.png", 2), msgs, "", "zrs", "zrs", 20, true,
        false));

    g.AttachControl(std::make_unique<IVPanelControlQV>(IRECT(250, 44, 470, 160),
                                                       IPattern(IColor(255, 25, 26, 29)), true, 6.f,
                                                       IColor(255, 240, 240, 240), 1.f));
    // Bound to kToggle, which the test sets to 1.0; SetValue(1.0) gives the control the same
    // value.
    auto* hold = g.AttachControl(std::make_unique<IBSwitchControlQV>(260, 170, RecordingDelegate::kToggle,
                                                                     bmp("Freeze.png", 2), true, false));
    hold->SetValue(1.0);
    g.AttachControl(std::make_unique<IBSwitchControlQV>(306, 170, -1, bmp("bypass.png", 2), true, false));
    g.AttachControl(std::make_unique<IBPushControlQV>(352, 170, -1, bmp("Reset.png", 2)));
    g.AttachControl(std::make_unique<IBSwitchControlQV>(398, 170, -1, bmp("monitor.png", 2), true, false));
    // Five switches 18 pixels apart from x 340, at 340, 358, 376, 394 and 412. Only the first is
    // set to 1.
    const char* curves[] = {"showcurveall.png", "showcurveleft.png", "showcurveright.png", "showcurvemid.png",
                            "showcurveside.png"};
    for (int i = 0; i < 5; ++i) {
        auto* c = g.AttachControl(
            std::make_unique<IBSwitchControlQV>(340 + 18 * i, 220, -1, bmp(curves[i], 2), true, false));
        c->SetValue(i == 0 ? 1.0 : 0.0);
    }
    g.AttachControl(std::make_unique<IBBitmapControlQV>(260, 220, bmp("ovl_filtercurve.png")));
    // A value inside the range rather than at an end; the reference records whatever this draws.
    auto* os = g.AttachControl(std::make_unique<IBPopupMenuQV>(260, 250, -1, bmp("selector_os.png", 3), false,
                                                               nullptr, false, false));
    os->SetValue(0.5);
    auto* speed = g.AttachControl(std::make_unique<IBPopupMenuQV>(
        330, 250, -1, bmp("selector_analyzerspeed.png", 6), false, nullptr, false, false));
    speed->SetValue(0.4);
    auto* led =
        g.AttachControl(std::make_unique<IBBitmapControlQV>(400, 256, bmp("led_varnelgainactive.png", 2)));
    led->SetValue(1.0);

    // One band strip.
    const int x = -56, y = -420; // the strip's design origin (66, 458) lands at (10, 38)
    // With x = -56 and y = -420 this lands at (66 - 56, 458 - 420) = (10, 38).
    auto* frame =
        g.AttachControl(std::make_unique<IBBitmapControlQV>(66 + x, 458 + y, bmp("bandframe.png", 2)));
    frame->SetValue(1.0);
    // Bound to kMode, which the test sets to 1.0. Its rectangle works out to (12, 36, 44, 68).
    auto* mode = g.AttachControl(std::make_unique<IBSwitchControlTextOVQV>(
        IRECT(68 + x, 456 + y, 100 + x, 488 + y), bmp("simple_knob.png", 3), RecordingDelegate::kMode, "1",
        IColor(255, 0, 0, 0), IColor(255, 127, 127, 127), kBandNumberText));
    mode->SetValue(1.0);
    g.AttachControl(
        std::make_unique<IBSwitchControlQV>(99 + x, 462 + y, -1, bmp("solo_knob.png", 2), true, false));
    g.AttachControl(
        std::make_unique<IBSwitchControlQV>(115 + x, 462 + y, -1, bmp("ext_knob.png", 4), true, false));
    auto* type = g.AttachControl(std::make_unique<IBPopupMenuQV>(
        67 + x, 480 + y, -1, bmp("filter_selector.png", 11), true, nullptr, false, false));
    type->SetValue(0.1);
    g.AttachControl(std::make_unique<IBPopupMenuQV>(70 + x, 509 + y, -1, bmp("filter_source1.png", 5), true,
                                                    nullptr, false, false));
    // Eight rows, one per entry; kThreshold appears twice and kMix three times, so several rows
    // show the same value.
    const int params[] = {RecordingDelegate::kFreq,      RecordingDelegate::kSteps,
                          RecordingDelegate::kThreshold, RecordingDelegate::kThreshold,
                          RecordingDelegate::kMix,       RecordingDelegate::kMix,
                          RecordingDelegate::kMix,       RecordingDelegate::kRange};
    for (int i = 0; i < 8; ++i) {
        // Rows are 22 high on a 24-pixel pitch: row 0 spans y 112 to 134, row 1 spans 136 to 158,
        // and all of them span x 14 to 74.
        const IRECT r(70.f + x, 532.f + 24 * i + y, 130.f + x, 554.f + 24 * i + y);
        // The first three rows get a green bar and the other five a brown one.
        const IColor bar = i < 3 ? IColor(255, 75, 101, 62) : IColor(255, 117, 86, 65);
        // Only the frequency row uses the Hz variant. kFreq is set to 1234.5.
        if (i == 0)
            g.AttachControl(std::make_unique<IVParameterControlColorBarHzQV>(
                bar, r, params[i], kKnobValueText, 0, 16.0, false, false));
        else
            g.AttachControl(std::make_unique<IVParameterControlColorBarQV>(bar, r, params[i], kKnobValueText,
                                                                           0, 16.0, false, false));
    }
    // The background, the level meter and the peak line share the origin (85, 69), so this order
    // stacks them from the bottom up.
    g.AttachControl(std::make_unique<IBBitmapControlQV>(141 + x, 489 + y, bmp("meter_bg_full_left.png")));
    auto* level = g.AttachControl(
        std::make_unique<IBMeterControlQV>(141 + x, 489 + y, bmp("meter_full_led.png"), false));
    level->SetValue(0.62);
    auto* peak = g.AttachControl(
        std::make_unique<IBMeterControlLineQV>(141 + x, 489 + y, bmp("meter_bg_full_left.png"), COLOR_GRAY));
    peak->SetValue(0.7);
    // Bound to kThreshold, which the test sets to -24 before the panel is built.
    g.AttachControl(std::make_unique<IBSliderControlQV>(
        141.f + x, 524.f + y, RecordingDelegate::kThreshold, bmp("meter_thres_handle.png"),
        bmp("meter_thres_track.png"), DEFAULT_TEXT, IColor(255, 127, 127, 127), 8, 0, 4.0, false, false, 2,
        false, 1, true, false, true, true, -60.0, 0.0));
    // The readout text is a fixed string, not a parameter value, so it cannot vary between runs.
    g.AttachControl(std::make_unique<IVTextControlQV>(IRECT(137 + x, 708 + y, 171 + x, 720 + y),
                                                      kBandMeterReadoutText, "-12.3", true));
    auto* grScale = g.AttachControl(std::make_unique<IBSwitchControlQV>(
        179 + x, 489 + y, -1, bmp("meter_bg_right.png", 3, true), true, false));
    grScale->SetValue(0.5);
    // Same kind of meter as the level meter, but with true as its last argument where the level
    // meter has false.
    auto* gr =
        g.AttachControl(std::make_unique<IBMeterControlQV>(179 + x, 524 + y, bmp("meter_gr_led.png"), true));
    gr->SetValue(0.8);
    g.AttachControl(std::make_unique<IVTextControlQV>(IRECT(175 + x, 708 + y, 209 + x, 720 + y),
                                                      kBandMeterReadoutText, "-1.5", true));
}

} // namespace

// The steps are: set the bound parameters, make the cairo editor, load resources and fonts, build
// the panel, draw once, and compare the surface with the reference file.
TEST(Snapshot, PanelOfSampleControlsMatchesTheReference) {
    RecordingDelegate plug;
    // Set before the panel is built, so the controls bound to these parameters draw these values.
    plug.GetParam(RecordingDelegate::kThreshold)->Set(-24.0);
    plug.GetParam(RecordingDelegate::kFreq)->Set(1234.5);
    plug.GetParam(RecordingDelegate::kMix)->Set(65.0);
    plug.GetParam(RecordingDelegate::kMode)->Set(1.0);
    plug.GetParam(RecordingDelegate::kToggle)->Set(1.0);
    // Scale 1 and 480 by 300, the area BuildPanel's background panel covers.
    IGraphicsCairo g(plug, 480, 300, 1.f);
    UseEmbeddedResources(g);
    // If fonts are missing, the test stops here instead of failing later at the picture
    // comparison.
    ASSERT_TRUE(LoadEditorFonts(g));
    ASSERT_TRUE(g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
    NamedPreset presets;
    BuildPanel(g, presets);
    // A single full Draw paints every attached control onto the surface that is compared next.
    g.Draw();

    // The path is built from the source directory, so the comparison does not depend on the
    // directory the test runs from.
    velqar_test::CompareWithReferencePicture(g.GetSurface(), std::filesystem::path(velqar_test::SourceDir()) /
                                                                 "tests" / "editor" / "reference" /
                                                                 "control_panel.png");
}
