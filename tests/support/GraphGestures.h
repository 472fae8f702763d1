#pragma once
// Gestures on the spectrum display's band handles, and what each must tell the host: every parameter
// a gesture changes is an edit of the host's own. A drag begins the host's gesture on each parameter
// it moves before that parameter's first value and ends them all at the release; a wheel notch or a
// double-click changes each parameter as one edit (begin, the value, end). The same table runs in
// every format against that format's record of the host's calls.

#include "support/EditorGestures.h"

#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "platform/graphics/IControls.h"
#include "platform/graphics/IGraphics.h"
#include "spectrum/IVSpectrumControlExt.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velqar_test {

/// One call of the plug-in to its host about a parameter, whatever the format calls it: a gesture's
/// begin ('b') and end ('e') and a value ('v', as the format carries it).
struct HostEdit {
    char kind;
    int param;
    double value;
};

/// How a case touches the band: a drag of two steps, one wheel notch, a double-click, or a choice in
/// the band's menu (a right press on its handle).
enum class GraphAction { Drag, Wheel, DoubleClick, Menu };

struct GraphGestureCase {
    const char* name;
    int band;
    GraphAction action;
    bool shift, ctrl, alt;
    float dx, dy; // pixels per drag step
    /// What the host hears of each of the band's parameters (by offset): 'b', 'v' and 'e' in order.
    /// Every other parameter of the band hears nothing.
    std::map<int, std::string> heard;
    /// The band's parameters that stand away from their defaults beforehand each hear one edit instead.
    bool resetsBand = false;
    /// The menu's item chosen, as a path through its submenus.
    std::vector<std::string> menuPath = {};
};

/// Band 2: a peak at 1 kHz, 4.5 dB, on; band 5: a low cut ("LC 12") at 200 Hz, on; set by the host
/// (index, plain value).
inline void PrepareGraphGestureBands(const std::function<void(int, double)>& fromHost) {
    fromHost(BandParam(2, kFilter_Type), 1);
    fromHost(BandParam(2, kFilter_Active), 1);
    fromHost(BandParam(2, kFilter_Freq), 1000.0);
    fromHost(BandParam(2, kFilter_Gain), 4.5);
    fromHost(BandParam(5, kFilter_Type), 4);
    fromHost(BandParam(5, kFilter_Active), 1);
    fromHost(BandParam(5, kFilter_Freq), 200.0);
}

inline std::vector<GraphGestureCase> GraphGestureCases() {
    using G = GraphAction;
    return {
        {"node drag moves gain and frequency",
         2,
         G::Drag,
         false,
         false,
         false,
         12.f,
         -9.f,
         {{kFilter_Gain, "bvve"}, {kFilter_Freq, "bvve"}}},
        {"upward node drag moves the gain alone",
         2,
         G::Drag,
         false,
         false,
         false,
         0.f,
         -9.f,
         {{kFilter_Gain, "bvve"}}},
        {"sideways node drag moves the frequency alone",
         2,
         G::Drag,
         false,
         false,
         false,
         12.f,
         0.f,
         {{kFilter_Freq, "bvve"}}},
        {"node drag of a cut band moves its frequency alone",
         5,
         G::Drag,
         false,
         false,
         false,
         12.f,
         -9.f,
         {{kFilter_Freq, "bvve"}}},
        {"Alt drag moves the threshold",
         2,
         G::Drag,
         false,
         false,
         true,
         12.f,
         9.f,
         {{kFilter_Threshold, "bvve"}}},
        {"Ctrl drag moves the range", 2, G::Drag, false, true, false, 12.f, 9.f, {{kFilter_MaxGR, "bvve"}}},
        {"Shift drag, the fine modifier elsewhere, moves nothing",
         2,
         G::Drag,
         true,
         false,
         false,
         12.f,
         -9.f,
         {}},
        {"wheel notch steps Q", 2, G::Wheel, false, false, false, 0.f, 0.f, {{kFilter_Q, "bve"}}},
        {"Shift wheel notch steps Q finely", 2, G::Wheel, true, false, false, 0.f, 0.f, {{kFilter_Q, "bve"}}},
        {"Alt wheel notch steps the range",
         2,
         G::Wheel,
         false,
         false,
         true,
         0.f,
         0.f,
         {{kFilter_MaxGR, "bve"}}},
        {"Ctrl wheel notch steps the channel",
         2,
         G::Wheel,
         false,
         true,
         false,
         0.f,
         0.f,
         {{kFilter_Source, "bve"}}},
        {"double-click cycles the mode",
         2,
         G::DoubleClick,
         false,
         false,
         false,
         0.f,
         0.f,
         {{kFilter_Active, "bve"}}},
        {"Ctrl double-click resets the band", 2, G::DoubleClick, false, true, false, 0.f, 0.f, {}, true},
        {"menu inverts the gain",
         2,
         G::Menu,
         false,
         false,
         false,
         0.f,
         0.f,
         {{kFilter_Gain, "bve"}},
         false,
         {"Invert Gain"}},
        {"menu sets the type",
         2,
         G::Menu,
         false,
         false,
         false,
         0.f,
         0.f,
         {{kFilter_Type, "bve"}},
         false,
         {"Type", "HighShelf"}},
        {"menu sets the mode",
         2,
         G::Menu,
         false,
         false,
         false,
         0.f,
         0.f,
         {{kFilter_Active, "bve"}},
         false,
         {"Mode", "Dynamic"}},
        {"menu resets the band", 2, G::Menu, false, false, false, 0.f, 0.f, {}, true, {"Reset"}},
    };
}

/// A format's side: the host's record emptied, the record since, the value the format carries for a
/// parameter's current value, and what the host does between two of the user's actions.
struct GraphGestureHost {
    std::function<void()> clear;
    std::function<std::vector<HostEdit>()> edits;
    std::function<double(int)> carried;
};

namespace graph_detail {

// Every value inside a gesture of its parameter, every gesture ended.
inline void ExpectWellFormed(const std::vector<HostEdit>& edits, iplug::IEditorDelegate& plug) {
    std::map<int, int> open;
    for (const HostEdit& e : edits) {
        const std::string name = plug.GetParam(e.param) ? plug.GetParam(e.param)->GetName() : "?";
        if (e.kind == 'b') ++open[e.param];
        if (e.kind == 'v') {
            EXPECT_GT(open[e.param], 0) << name << ": a value outside a gesture";
        }
        if (e.kind == 'e') {
            EXPECT_GT(open[e.param], 0) << name << ": an end without its begin";
            --open[e.param];
        }
    }
    for (const auto& [param, n] : open) {
        EXPECT_EQ(n, 0) << plug.GetParam(param)->GetName() << ": left open";
    }
}

} // namespace graph_detail

/// Runs every case on a fresh arrangement of the bands: the handle of the case's band under the
/// pointer, the gesture made through the editor, and the host's record checked.
inline void CheckGraphGesturesReachTheHost(Velqar& plug, iplug::igraphics::IGraphics& g, EditorGestures& user,
                                           const std::function<void(int, double)>& fromHost,
                                           const GraphGestureHost& host) {
    using iplug::igraphics::IMouseMod;
    using iplug::igraphics::IPopupMenu;
    for (const GraphGestureCase& c : GraphGestureCases()) {
        SCOPED_TRACE(c.name);
        user.Act([&] { PrepareGraphGestureBands(fromHost); });
        iplug::igraphics::IVSpectrumControlExt* d = plug.SpectrumControl();
        ASSERT_NE(d, nullptr);
        const float x = 600, y = 250;
        ASSERT_EQ(g.GetMouseControl(x, y), d) << "the display is not under the pointer";
        for (auto& r : plug.BandHandleRects()) r = {0, 0, 0, 0};
        plug.BandHandleRects()[static_cast<std::size_t>(c.band)] = {x - 9, y - 9, x + 9, y + 9};

        std::map<int, double> before;
        for (int o = 0; o < FILTER_PARAM; ++o) before[o] = plug.GetParam(BandParam(c.band, o))->Value();
        IMouseMod held(true);
        held.S = c.shift;
        held.C = c.ctrl;
        held.A = c.alt;
        IMouseMod wheelMod;
        wheelMod.S = c.shift;
        wheelMod.C = c.ctrl;
        wheelMod.A = c.alt;

        user.Act([&] { d->OnMouseOver(x, y, IMouseMod()); });
        host.clear();
        switch (c.action) {
        case GraphAction::Drag:
            user.Act([&] { g.OnMouseDown(x, y, held); });
            user.Act([&] { g.OnMouseDrag(x + c.dx, y + c.dy, c.dx, c.dy, held); });
            user.Act([&] { g.OnMouseDrag(x + 2 * c.dx, y + 2 * c.dy, c.dx, c.dy, held); });
            user.Act([&] { g.OnMouseUp(x + 2 * c.dx, y + 2 * c.dy, IMouseMod()); });
            break;
        case GraphAction::Wheel:
            user.Act([&] { g.OnMouseWheel(x, y, wheelMod, -1.f); });
            break;
        case GraphAction::DoubleClick:
            user.Act([&] {
                g.OnMouseDown(x, y, held);
                g.OnMouseUp(x, y, IMouseMod());
            });
            user.Act([&] { g.OnMouseDblClick(x, y, held); });
            user.Act([&] { g.OnMouseUp(x, y, IMouseMod()); });
            break;
        case GraphAction::Menu: {
            // A right press opens the band's menu; the user clicks the items of the path in the list the
            // editor shows.
            user.Act([&] { g.OnMouseDown(x, y, IMouseMod(false, true)); });
            user.Act([&] { g.OnMouseUp(x, y, IMouseMod()); });
            for (const std::string& text : c.menuPath) {
                const iplug::igraphics::IPopupMenuControl* popup = g.GetPopupMenuControl();
                ASSERT_TRUE(popup != nullptr && popup->GetShownMenu() != nullptr) << "no menu shown";
                IPopupMenu* shown = popup->GetShownMenu();
                int row = -1;
                for (int i = 0; i < shown->NItems(); ++i)
                    if (shown->GetItem(i)->GetText() == text) row = i;
                ASSERT_GE(row, 0) << "the menu holds no item " << text;
                const float rx = popup->GetRECT().MW();
                const float ry = popup->GetRECT().T + (static_cast<float>(row) + 0.5f) * popup->kRowHeight;
                user.Act([&] {
                    g.OnMouseDown(rx, ry, IMouseMod(true));
                    g.OnMouseUp(rx, ry, IMouseMod());
                });
            }
            break;
        }
        }
        ASSERT_EQ(d->Gesture().bandUnderPointer, c.band) << "the gesture missed the band's handle";

        const std::vector<HostEdit> edits = host.edits();
        graph_detail::ExpectWellFormed(edits, plug);

        std::map<int, std::string> expected = c.heard;
        if (c.resetsBand)
            for (int o = 0; o < FILTER_PARAM; ++o)
                if (before[o] != plug.GetParam(BandParam(c.band, o))->GetDefault() && o != kFilter_Active &&
                    o != kFilter_Solo && o != kFilter_ExtSC)
                    expected[o] = "bve";
        ASSERT_FALSE(c.resetsBand && expected.empty()) << "the band stood at its defaults";
        for (int o = 0; o < FILTER_PARAM; ++o) {
            const int idx = BandParam(c.band, o);
            const std::string name = plug.GetParam(idx)->GetName();
            std::string kinds;
            double last = 0.0;
            for (const HostEdit& e : edits)
                if (e.param == idx) {
                    kinds += e.kind;
                    if (e.kind == 'v') last = e.value;
                }
            const auto it = expected.find(o);
            const std::string want = it != expected.end() ? it->second : "";
            EXPECT_EQ(kinds, want) << name;
            // Whatever the host heard last is the value the parameter holds, which the gesture moved.
            if (!want.empty()) {
                EXPECT_EQ(last, host.carried(idx)) << name;
                EXPECT_NE(plug.GetParam(idx)->Value(), before[o]) << name << ": the gesture moved nothing";
            }
        }
        // A drag's gestures all stay open until the release: no end comes before the last value.
        if (c.action == GraphAction::Drag) {
            std::size_t lastValue = 0, firstEnd = edits.size();
            for (std::size_t i = 0; i < edits.size(); ++i) {
                if (edits[i].param < kFirstBandParam || edits[i].param >= kFScale) continue;
                if (edits[i].kind == 'v') lastValue = i;
                if (edits[i].kind == 'e' && firstEnd == edits.size()) firstEnd = i;
            }
            if (!c.heard.empty()) {
                EXPECT_GT(firstEnd, lastValue) << "a gesture ended during the drag";
            }
        }
    }
}

} // namespace velqar_test
