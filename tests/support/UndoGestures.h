#pragma once
// Gestures on the production editor that each record one undo entry, with the parameters that entry
// moves: for the tests that an undo or redo reaches the host, in every format.

#include "support/EditorGestures.h"

#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "spectrum/IVSpectrumControlExt.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace velqar_test {

struct UndoGesture {
    const char* name;
    std::function<void()> act;
    std::vector<int> params; // the parameters its one entry moves
};

/// The bands the gestures use, set by the host beforehand (fromHost: index, plain value): switched on
/// with a peak each, so that no gesture switches its band on as well.
inline void PrepareUndoGestureBands(const std::function<void(int, double)>& fromHost) {
    for (int b : {2, 3}) {
        fromHost(BandParam(b, kFilter_Type), 1);
        fromHost(BandParam(b, kFilter_Active), 1);
    }
    fromHost(BandParam(3, kFilter_Gain), 4.5);
    fromHost(BandParam(3, kFilter_Freq), 1200.0);
}

/// A knob drag, a wheel run, a band mode click and a band handle dragged on the graph (gain and
/// frequency in one entry).
inline std::vector<UndoGesture> UndoGestures(Velqar& plug, EditorGestures& user) {
    using iplug::igraphics::IMouseMod;
    return {
        {"knob drag", [&] { user.Drag(BandParam(2, kFilter_Gain), {-10.f, -10.f, -10.f}); },
         {BandParam(2, kFilter_Gain)}},
        {"wheel run", [&] { user.Wheel(BandParam(2, kFilter_Q), 3); }, {BandParam(2, kFilter_Q)}},
        {"band mode click", [&] { user.Click(BandParam(2, kFilter_Active)); }, {BandParam(2, kFilter_Active)}},
        {"band handle drag",
         [&] {
             iplug::igraphics::IVSpectrumControlExt* d = plug.SpectrumControl();
             ASSERT_NE(d, nullptr);
             const float x = 600, y = 250;
             plug.BandHandleRects()[3] = {x - 9, y - 9, x + 9, y + 9};
             const float dx = 0.1f * d->PlotRect().W() / d->FrequencyAxisView().viewSpan; // 0.1 decade
             const float dy = -3.f / d->EqAxisView().viewSpan * d->PlotRect().H();       // 3 dB up
             const IMouseMod left = EditorGestures::Left();
             user.Act([&] { d->OnMouseOver(x, y, IMouseMod()); });
             user.Act([&] { d->OnMouseDown(x, y, left); });
             user.Act([&] { d->OnMouseDrag(x + dx, y + dy, dx, dy, left); });
             user.Act([&] { d->OnMouseUp(x + dx, y + dy, IMouseMod()); });
         },
         {BandParam(3, kFilter_Gain), BandParam(3, kFilter_Freq)}},
    };
}

/// A format's side of the check: the plug-in's plain value of a parameter, the host's record
/// emptied, undo and redo as the editor's buttons make them, and the check that a parameter reached
/// the host as one edit with its value (index, "undo" or "redo").
struct UndoHostSide {
    std::function<double(int)> value;
    std::function<void()> clearHost;
    std::function<void()> undo;
    std::function<void()> redo;
    std::function<void(int, const char*)> expectOneEdit;
};

/// Each gesture makes one entry that moves its parameters; its undo puts them back and its redo
/// forward again, and each of them reaches the host as one edit every time.
inline void CheckEveryGestureUndoneAndRedoneThroughTheHost(Velqar& plug, EditorGestures& user,
                                                           const UndoHostSide& host) {
    for (const UndoGesture& gesture : UndoGestures(plug, user)) {
        SCOPED_TRACE(gesture.name);
        plug.ClearHistory();
        std::vector<double> before;
        for (int idx : gesture.params) before.push_back(host.value(idx));
        gesture.act();
        std::vector<double> after;
        for (int idx : gesture.params) after.push_back(host.value(idx));
        ASSERT_EQ(plug.NumEntries(), 1);
        for (std::size_t k = 0; k < before.size(); ++k) ASSERT_NE(after[k], before[k]) << "the gesture moved nothing";

        host.clearHost();
        host.undo();
        for (std::size_t k = 0; k < before.size(); ++k) {
            EXPECT_EQ(host.value(gesture.params[k]), before[k]);
            host.expectOneEdit(gesture.params[k], "undo");
        }
        host.clearHost();
        host.redo();
        for (std::size_t k = 0; k < after.size(); ++k) {
            EXPECT_EQ(host.value(gesture.params[k]), after[k]);
            host.expectOneEdit(gesture.params[k], "redo");
        }
    }
}

} // namespace velqar_test
