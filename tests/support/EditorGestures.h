#pragma once
// A user's pointer gestures on an open editor's controls, one event a user action: between two
// events the test's host does what it does between two of the user's actions (its run loop, its next
// call into the plug-in, the editor's idle tick), given as `between`.

#include "platform/graphics/IControl.h"
#include "platform/graphics/IGraphics.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace velqar_test {

class EditorGestures {
public:
    using IControl = iplug::igraphics::IControl;
    using IMouseMod = iplug::igraphics::IMouseMod;

    EditorGestures(iplug::igraphics::IGraphics*& graphics, std::function<void()> between)
        : g(graphics), mBetween(std::move(between)) {}

    static IMouseMod Left(bool shift = false) {
        IMouseMod m(true);
        m.S = shift;
        return m;
    }
    /// The visible control bound to the parameter.
    IControl& ControlOf(int idx) {
        for (int i = 0; i < g->NControls(); ++i) {
            IControl* c = g->GetControl(i);
            if (c->GetParamIdx() == idx && !c->IsHidden() && c->GetRECT().W() > 0) return *c;
        }
        ADD_FAILURE() << "no control for parameter " << idx;
        return *g->GetControl(0);
    }
    /// One user action, then what the host does before the next.
    template <typename F> void Act(F&& event) {
        event();
        mBetween();
    }
    /// Press on the control's middle, move by each step in turn, release.
    void Drag(int idx, std::initializer_list<float> steps) {
        const IControl& c = ControlOf(idx);
        const float x = c.GetRECT().MW();
        float y = c.GetRECT().MH();
        Act([&] { g->OnMouseDown(x, y, Left()); });
        for (float dy : steps) {
            y += dy;
            Act([&] { g->OnMouseDrag(x, y, 0.f, dy, Left()); });
        }
        Act([&] { g->OnMouseUp(x, y, IMouseMod()); });
    }
    void Wheel(int idx, int notches) {
        const IControl& c = ControlOf(idx);
        for (int i = 0; i < notches; ++i)
            Act([&] { g->OnMouseWheel(c.GetRECT().MW(), c.GetRECT().MH(), IMouseMod(), 1.f); });
    }
    void Click(int idx) {
        const IControl& c = ControlOf(idx);
        Act([&] {
            g->OnMouseDown(c.GetRECT().MW(), c.GetRECT().MH(), Left());
            g->OnMouseUp(c.GetRECT().MW(), c.GetRECT().MH(), IMouseMod());
        });
    }

private:
    iplug::igraphics::IGraphics*& g;
    std::function<void()> mBetween;
};

} // namespace velqar_test
