// Pointer handling of the spectrum display: axis maths, the scale strips, the gesture record it hands
// the plug-in, the band hit test and the band menu. The owner here is a stand-in with the plug-in's
// parameters that copies the gesture record at every notification.
#include "core/VelqarParamTable.h"
#include "core/VelqarParams.h"
#include "platform/graphics/IGraphicsRecorder.h"
#include "spectrum/IVSpectrumControlExt.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace iplug::igraphics;

namespace {

// Parameter index the display notifies on for band gestures. It must equal link.notifyMessage set
// in the fixture, because OnParamChange tells gesture notifications apart from parameter changes
// only by this number.
constexpr int kGestureMessage = 181;

// The plug-in's parameters and a log of what the display sends.
class FakeOwner : public iplug::IEditorDelegate {
public:
    // Sizes the delegate for every parameter and declares each one from its spec with the spec's
    // default. GetDefault, Value and the display's initial slot values therefore all come from the
    // same table.
    FakeOwner() : iplug::IEditorDelegate(kNumParams) {
        for (const ParamSpec& spec : VelqarParamSpecs())
            DeclareParam(*GetParam(spec.index), spec, spec.defaultValue);
    }
    // A notification on kGestureMessage copies the display's gesture record and pending menu
    // command as they are at that moment. The display clears some fields afterwards (a release
    // later reads 0), so these copies are what the tests inspect. Every other index is appended to
    // paramOrder, which lets tests check both which parameters changed and in which order.
    void OnParamChange(int paramIdx, iplug::ParamChangeSource source, int) override {
        // A gesture notification that arrives while display is still null falls into the else
        // branch and is logged as a parameter index.
        if (paramIdx == kGestureMessage && display != nullptr) {
            gestures.push_back(display->Gesture());
            menuCommands.push_back(display->PendingMenuCommand());
        } else {
            paramOrder.push_back(paramIdx);
        }
    }
    IVSpectrumControlExt* display = nullptr;
    std::vector<SpectrumGesture> gestures;
    std::vector<int> menuCommands;
    std::vector<int> paramOrder;
};

// Per-band storage the display reads through the SpectrumBandLink pointers, eight entries each to
// match link.bandCount. Everything starts at zero and each test sets only the fields it needs.
struct BandArrays {
    std::array<SharedValue<int>, 8> active{}, type{}, channel{}, solo{};
    std::array<SharedValue<double>, 8> gain{}, freq{}, q{};
    // Each band's handle rectangle as four floats (left, top, right, bottom), filled by Handle.
    std::array<std::array<float, 4>, 8> rects{};
};

struct SpectrumInteraction : ::testing::Test {
    FakeOwner owner;
    // Recording back end of 1364 by 734 at scale 1, bound to owner so that parameter changes reach
    // OnParamChange.
    IGraphicsRecorder g{owner, 1364, 734, 1.f};
    IUIScript script;
    BandArrays bands;
    IVSpectrumControlExt* d = nullptr;

    SpectrumInteraction() {
        // The script must be installed before any press, so that band menus are recorded and
        // answered by it rather than shown.
        g.SetScript(&script);
        // Each pointer refers to a fixture member, so it stays valid for the display's whole life
        // in a test.
        SpectrumBandLink link;
        link.notifyMessage = kGestureMessage;
        link.modeParam = 13;
        link.typeParam = 14;
        link.channelParam = 15;
        link.currentBand = 0;
        link.bandCount = 8;
        link.active = {bands.active.data()};
        link.type = {bands.type.data()};
        link.channel = {bands.channel.data()};
        link.solo = {bands.solo.data()};
        link.gain = {bands.gain.data()};
        link.freq = {bands.freq.data()};
        link.q = {bands.q.data()};
        link.handleRects = bands.rects.data();
        // The control rect is kPlot grown by 4 px on each side. The parameter list gives the five
        // axis slots in the order FOffset, FScale, GOffset, GScale, EQScale.
        auto c = std::make_unique<IVSpectrumControlExt>(
            1, IRECT(92, 84, 1266, 428), std::vector<int>{kFOffset, kFScale, kGOffset, kGScale, kEQScale},
            nullptr, nullptr, nullptr, &link, nullptr, "IVSpectrumControlQV1", IVStyle{}, true, false,
            48000.f, 4096);
        // The graphics object takes ownership; the cast gives access to the extension's methods.
        d = static_cast<IVSpectrumControlExt*>(g.AttachControl(std::move(c), 6));
        owner.display = d;
        // Pushes each slot's normalized parameter value into the control, then derives the three
        // axis views from them. Without this step the views would not match the parameter defaults
        // that the first test checks.
        for (int slot = 0; slot < 5; ++slot)
            d->SetValue(owner.GetParam(d->GetParamIdx(slot))->GetNormalized(), slot);
        d->SyncAxesFromParams();
    }
    // Sets an 18 by 18 px handle centred on (x, y). For example, Handle(1, 400, 200) gives 391,191
    // to 409,209, so any point within 9 px hits it.
    void Handle(int band, float x, float y) {
        bands.rects[static_cast<size_t>(band)] = {x - 9, y - 9, x + 9, y + 9};
    }
    // Hover first, as a real pointer does, so that the strip flags are those of the pointer's place.
    void Hover(float x, float y) { d->OnMouseOver(x, y, IMouseMod()); }
    // Real (not normalized) value of parameter i, for comparison with defaults and computed
    // values.
    float Param(int i) { return static_cast<float>(owner.GetParam(i)->Value()); }
};

// Inner plot area used to place pointers in the strips and to map pixels to axis values.
const IRECT kPlot(96, 88, 1262, 424);

} // namespace

// The frequency view runs from 10 Hz up to 24 kHz, which is half the 48 kHz rate passed to the
// control. The magnitude and EQ ranges come from the parameter defaults.
TEST_F(SpectrumInteraction, DefaultViewsFollowTheParameterDefaults) {
    EXPECT_NEAR(d->FrequencyAxisView().viewLow, 10.f, 1e-3);
    EXPECT_NEAR(d->FrequencyAxisView().viewHigh, 24000.f, 0.5);
    EXPECT_NEAR(d->MagnitudeAxisView().viewLow, -105.12f, 1e-3);
    EXPECT_NEAR(d->MagnitudeAxisView().viewHigh, 12.f, 1e-3);
    EXPECT_NEAR(d->EqAxisView().viewLow, -23.625f, 1e-3);
    EXPECT_NEAR(d->EqAxisView().viewHigh, 16.875f, 1e-3);
}

TEST_F(SpectrumInteraction, ZoomAroundAPointKeepsThatPointAndGivesTheOffset) {
    // Frequency zoom 100 -> 50 around 1 kHz with the offset at 30.
    const float fo = d->ZoomFrequencyOffset(1000.f, 100.f, 50.f);
    // Trace: 1 kHz sits at log10(100)/log10(2400) = 0.5917 of the full view. The 50 % view from
    // 84.04 to 5523.6 Hz spans 1.818 decades and puts 1 kHz at the same fraction. Its low end lies
    // (1.9245 − 1) / (3.380 − 1.818) = 59.17 % of the way along the free travel.
    EXPECT_NEAR(fo, 59.168f, 2e-3);
    d->SetSlotRealValue(50.f, IVSpectrumControlExt::kSlotFScale);
    d->SetSlotRealValue(fo, IVSpectrumControlExt::kSlotFOffset);
    // The axis views change only on this resync, not when the slot values are set.
    d->SyncAxesFromParams();
    EXPECT_NEAR(d->FrequencyAxisView().viewLow, 84.04f, 0.02);
    EXPECT_NEAR(d->FrequencyAxisView().viewHigh, 5523.6f, 1.0);

    // Magnitude zoom 73 -> 50 around -48 dB.
    const float go = d->ZoomMagnitudeOffset(-48.f, 73.f, 50.f);
    EXPECT_NEAR(go, 23.566f, 2e-3);
    d->SetSlotRealValue(50.f, IVSpectrumControlExt::kSlotGScale);
    d->SetSlotRealValue(go, IVSpectrumControlExt::kSlotGOffset);
    d->SyncAxesFromParams();
    // The -48 dB point is 57.12/117.12 = 0.488 of the way up the old view and 40.97/84 = 0.488 up
    // the new one.
    EXPECT_NEAR(d->MagnitudeAxisView().viewLow, -88.97f, 0.01);
    EXPECT_NEAR(d->MagnitudeAxisView().viewHigh, -4.97f, 0.01);

    // The inverse: the percentages of the views just made.
    float offset = 0.f, zoom = 0.f;
    // Round trip: converting the views back must return the offsets and zooms that produced them.
    d->FrequencyViewToPercent(d->FrequencyAxisView().viewLow, d->FrequencyAxisView().viewHigh, offset, zoom);
    EXPECT_NEAR(offset, fo, 1e-3);
    EXPECT_NEAR(zoom, 50.f, 1e-3);
    d->MagnitudeViewToPercent(d->MagnitudeAxisView().viewLow, d->MagnitudeAxisView().viewHigh, offset, zoom);
    EXPECT_NEAR(offset, go, 1e-3);
    EXPECT_NEAR(zoom, 50.f, 1e-3);
}

TEST_F(SpectrumInteraction, StripResetsRestoreTheirParametersZoomFirst) {
    struct Case {
        float x, y;
        bool doubleClick;
        std::vector<int> order;
    };
    // A point 10 px inside the bottom, left or right edge of the plot lies in that edge's scale
    // strip.
    const float stripY = kPlot.B - 10, midX = 600;
    const Case cases[] = {
        {midX, stripY, false, {kFScale, kFOffset}},         // bottom strip, Ctrl-press
        {midX, stripY, true, {kFScale, kFOffset}},          // bottom strip, double click
        {kPlot.L + 10, 200, false, {kGScale, kGOffset}},    // left strip
        {kPlot.R - 10, 200, true, {kEQScale}},              // right strip
        {kPlot.L + 10, stripY, false, {kFScale, kFOffset}}, // a bottom corner belongs to the frequency strip
    };
    for (const Case& c : cases) {
        // Moves every slot to 5 first, so each reset has a value to restore.
        for (int slot = 0; slot < 5; ++slot) d->SetSlotRealValue(5.f, slot);
        owner.paramOrder.clear();
        owner.gestures.clear();
        // The strip flags are set on mouse-over, so without hovering first the press would not
        // know which strip it is in.
        Hover(c.x, c.y);
        if (c.doubleClick)
            d->OnMouseDblClick(c.x, c.y, IMouseMod(true));
        else
            d->OnMouseDown(c.x, c.y, IMouseMod(true, false, false, true));
        // The zoom parameter is restored before the offset in every frequency and magnitude case.
        EXPECT_EQ(owner.paramOrder, c.order) << c.x << "," << c.y;
        // Exact equality: a reset writes the declared default, not an approximation of it.
        for (int index : c.order) EXPECT_EQ(Param(index), owner.GetParam(index)->GetDefault()) << index;
        EXPECT_TRUE(owner.gestures.empty()) << "a strip gesture is no band gesture";
    }
}

TEST_F(SpectrumInteraction, PanningTheFrequencyStripKeepsTheFrequencyUnderThePointer) {
    d->SetSlotRealValue(40.f, IVSpectrumControlExt::kSlotFScale);
    d->SyncAxesFromParams();
    const float y = kPlot.B - 10, x0 = 500, x1 = 540;
    // Maps a pixel x to a frequency through the current logarithmic view: 10^(viewLowLog +
    // fraction of width × viewSpan).
    auto freqAt = [this](float x) {
        const auto& a = d->FrequencyAxisView();
        return std::pow(10.f, a.viewLowLog + (x - kPlot.L) / kPlot.W() * a.viewSpan);
    };
    const float before = freqAt(x0);
    Hover(x0, y);
    // A 40 px drag to the right with the left button held; only the offset may move.
    d->OnMouseDrag(x1, y, x1 - x0, 0, IMouseMod(true));
    d->SyncAxesFromParams();
    // Within 0.1 %, the frequency that was under x0 before the drag is now under x1.
    EXPECT_NEAR(freqAt(x1) / before, 1.f, 1e-3);
    EXPECT_NEAR(d->GetSlotRealValue(IVSpectrumControlExt::kSlotFScale), 40.f, 1e-4) << "a pan keeps the zoom";
    EXPECT_EQ(owner.paramOrder, std::vector<int>{kFOffset});
}

TEST_F(SpectrumInteraction, AWheelTurnThatWouldLeaveTheRangeDoesNothing) {
    Hover(600, kPlot.B - 10);
    d->SetSlotRealValue(1.5f, IVSpectrumControlExt::kSlotFScale);
    owner.paramOrder.clear();
    // An out-of-range step is rejected as a whole, so not even the offset is sent.
    d->OnMouseWheel(600, kPlot.B - 10, IMouseMod(), 1.f); // 1.5 - 1 is below the minimum of 1
    EXPECT_TRUE(owner.paramOrder.empty());
    d->OnMouseWheel(600, kPlot.B - 10, IMouseMod(), -1.f);
    // The offset is sent before the zoom on a wheel zoom.
    EXPECT_EQ(owner.paramOrder, (std::vector<int>{kFOffset, kFScale}));
    // 1.5 + 4 × 1 = 5.5.
    EXPECT_NEAR(Param(kFScale), 5.5f, 1e-4) << "four times the delta";
}

TEST_F(SpectrumInteraction, DraggingOutOfTheRightStripChangesTheEqScaleOnly) {
    const float x = kPlot.R - 10, y = 200;
    Hover(x, y);
    // While the pointer stays inside the strip, dragging changes nothing.
    d->OnMouseDrag(x - 2, y, -2, 0, IMouseMod(true)); // still inside: nothing
    EXPECT_TRUE(owner.paramOrder.empty());
    d->OnMouseDrag(x - 60, y, 10, 0, IMouseMod(true)); // outside, moving right
    EXPECT_EQ(owner.paramOrder, (std::vector<int>{kEQScale}));
    // Moving right outside the strip multiplies the EQ scale from 25 to 27.5.
    EXPECT_NEAR(Param(kEQScale), 25.f * 1.1f, 1e-3);
}

TEST_F(SpectrumInteraction, PlotGesturesFillTheRecordAndTheHigherBandWinsWhereHandlesOverlap) {
    // Band 1's handle covers 391..409 × 191..209 and band 2's covers 396..414 × 196..214, so (402,
    // 202) lies inside both.
    Handle(1, 400, 200);
    Handle(2, 405, 205);
    Hover(402, 202);
    // Hovering notifies only because the hovered band changed. The record carries a hover flag of
    // 1 and the band found, 2.
    ASSERT_EQ(owner.gestures.size(), 1u) << "the hovered band changed";
    EXPECT_EQ(owner.gestures[0].hover, 1);
    EXPECT_EQ(owner.gestures[0].bandUnderPointer, 2);

    owner.gestures.clear();
    // Press, drag and release each send one notification, giving three copies in order.
    d->OnMouseDown(402, 202, IMouseMod(true));
    d->OnMouseDrag(412, 192, 10, -10, IMouseMod(true));
    d->OnMouseUp(412, 192, IMouseMod());
    ASSERT_EQ(owner.gestures.size(), 3u);
    const SpectrumGesture& press = owner.gestures[0];
    EXPECT_EQ(press.press, 1);
    EXPECT_EQ(press.bandUnderPointer, 2);
    EXPECT_EQ(press.emptySpace, 0);
    const SpectrumGesture& drag = owner.gestures[1];
    EXPECT_EQ(drag.drag, 1);
    EXPECT_EQ(drag.press, 0);
    EXPECT_EQ(drag.bandUnderPointer, 2) << "a drag keeps the band of the press";
    // The vertical delta uses the EQ view, not the magnitude view: its span per plot pixel times
    // −10 px.
    EXPECT_NEAR(drag.magnitudeDelta, d->EqAxisView().viewSpan / kPlot.H() * -10.f, 1e-4);
    // In decades: the frequency view span per pixel times 10 px.
    EXPECT_NEAR(drag.frequencyDelta, d->FrequencyAxisView().viewSpan / kPlot.W() * 10.f, 1e-5);
    // The EQ level at y = 192, measured up from the plot bottom. With the default EQ view this is
    // −23.625 + 232/336 × 40.5 ≈ 4.34 dB.
    const float level = d->EqAxisView().viewLow + (kPlot.B - 192) / kPlot.H() * d->EqAxisView().viewSpan;
    EXPECT_NEAR(drag.pointerLevel, level, 1e-3);
    const SpectrumGesture& release = owner.gestures[2];
    EXPECT_EQ(release.release, 1);
    EXPECT_EQ(release.press, 0);
    // The modifier state is read after the button went up, so the left button reads false.
    EXPECT_FALSE(release.mod.L) << "the release carries the buttons after it";
    // The display clears the release flag once it has notified, so only the owner's copy shows it.
    EXPECT_EQ(d->Gesture().release, 0);

    // Empty space.
    owner.gestures.clear();
    // Far from both handles; the other bands' rectangles are still all zero.
    d->OnMouseDown(900, 300, IMouseMod(true));
    ASSERT_EQ(owner.gestures.size(), 1u);
    EXPECT_EQ(owner.gestures[0].bandUnderPointer, -1);
    EXPECT_EQ(owner.gestures[0].emptySpace, 1);
}

TEST_F(SpectrumInteraction, HiddenHandlesAreNeverHit) {
    Handle(3, 400, 200);
    // Hiding the filter response hides the handles, and the hit test then ignores them.
    d->Settings().showFilterResponse = false;
    d->OnMouseDown(400, 200, IMouseMod(true));
    ASSERT_EQ(owner.gestures.size(), 1u);
    EXPECT_EQ(owner.gestures[0].bandUnderPointer, -1);
    EXPECT_EQ(owner.gestures[0].emptySpace, 1);
    owner.gestures.clear();
    d->OnMouseDblClick(400, 200, IMouseMod(true));
    d->OnMouseWheel(400, 200, IMouseMod(), 1.f);
    // A right-button press, which opens the band menu when a band is under the pointer.
    d->OnMouseDown(400, 200, IMouseMod(false, true));
    EXPECT_TRUE(owner.gestures.empty());
    EXPECT_TRUE(script.menusShown.empty()) << "no band menu for a hidden band";
}

TEST_F(SpectrumInteraction, BandMenuTextsAndChoices) {
    Handle(0, 400, 200);
    bands.active[0] = 2;
    bands.type[0] = 1;
    bands.gain[0] = -3.5;
    bands.q[0] = 0.7;
    struct Case {
        double freq;
        const char* text;
    };
    // The four cases pin the frequency text for these values: 1000.0, 99.50, 99.000 and 12000.
    for (const Case& c : {Case{1000.0, "Freq. : 1000.0 Hz"}, Case{99.5, "Freq. : 99.50 Hz"},
                          Case{99.0, "Freq. : 99.000 Hz"}, Case{12000.0, "Freq. : 12000 Hz"}}) {
        bands.freq[0] = c.freq;
        script.menusShown.clear();
        // Primes the script to dismiss the next menu, so the press shows the menu and no choice
        // comes back.
        script.DismissMenu();
        d->OnMouseDown(400, 200, IMouseMod(false, true));
        ASSERT_EQ(script.menusShown.size(), 1u);
        EXPECT_NE(script.menusShown[0].find(c.text), std::string::npos) << script.menusShown[0];
    }
    // Menu entries are separated by '|' and an empty entry gives '||'. The checks below match runs
    // of consecutive entries.
    EXPECT_NE(script.menusShown[0].find("|Filter 1|"), std::string::npos);
    EXPECT_NE(script.menusShown[0].find("|Type : Dynamic|Type : Peak EQ|Channel : All|"), std::string::npos)
        << script.menusShown[0];
    EXPECT_NE(script.menusShown[0].find("|Gain : -3.50 dB|Q : 0.700|"), std::string::npos);
    EXPECT_NE(
        script.menusShown[0].find("|Mode|Type|Channel||Solo|Reset||Invert Gain|Invert Gain All||Move Out"),
        std::string::npos)
        << script.menusShown[0];
    EXPECT_TRUE(owner.gestures.empty()) << "a dismissed menu notifies nothing";

    struct Choice {
        std::vector<std::string> path;
        int command, value;
    };
    // Each choice is a menu path, the command it must produce through PendingMenuCommand, and for
    // submenu picks the expected PendingMenuValue (-1 means not checked).
    const Choice choices[] = {
        {{"Filter 1"}, 0, -1},        {{"Solo"}, 8, -1},
        {{"Reset"}, 4, -1},           {{"Invert Gain"}, 5, -1},
        {{"Invert Gain All"}, 6, -1}, {{"Move Out"}, 7, -1},
        {{"Type", "LC 12"}, 1, 4},    {{"Channel", "Side"}, 2, 4},
        {{"Mode", "Static"}, 9, 1},
    };
    for (const Choice& c : choices) {
        owner.gestures.clear();
        owner.menuCommands.clear();
        // Primes the script to pick this path from the next menu. The choice then arrives as
        // exactly one notification.
        script.ChooseMenuItem(c.path);
        d->OnMouseDown(400, 200, IMouseMod(false, true));
        ASSERT_EQ(owner.gestures.size(), 1u) << c.path.back();
        EXPECT_EQ(owner.menuCommands[0], c.command) << c.path.back();
        if (c.value >= 0) {
            EXPECT_EQ(d->PendingMenuValue(), c.value) << c.path.back();
        }
        EXPECT_EQ(owner.gestures[0].press, 1);
        EXPECT_TRUE(owner.gestures[0].mod.R) << "the choice arrives in the state of the press";
        EXPECT_EQ(owner.gestures[0].bandUnderPointer, 0);
        // After the choice the display is no longer marked as having a menu open.
        EXPECT_EQ(d->Gesture().menuOpen, 0);
    }
}
