// A recording editor with the embedded pictures and fonts, a plug-in side that records, and a script
// that answers menus and text entries.
#pragma once

#include "editor/EditorStyles.h"
#include "platform/graphics/GraphicsTestSupport.h"
#include "platform/graphics/IGraphicsRecorder.h"

#include <gtest/gtest.h>

#include <memory>

namespace velqar::test {

using namespace iplug::igraphics;

struct EditorFixture : ::testing::Test {
    RecordingDelegate plug;
    IGraphicsRecorder g{plug, 1364, 734, 1.f};
    IUIScript script;

    EditorFixture() {
        velqar::editor::UseEmbeddedResources(g);
        velqar::editor::LoadEditorFonts(g);
        g.SetScript(&script);
    }
    IBitmap Bmp(const std::string& name, int frames = 1, bool horizontal = false) {
        IBitmap b = g.LoadBitmap(name, frames, horizontal);
        EXPECT_TRUE(b.IsValid()) << name;
        return b;
    }
    template <class T> T* Add(std::unique_ptr<T> c, int tag = kNoTag) { return g.Attach(std::move(c), tag); }

    // The frame (counted from 1) of the first bitmap the control draws, 0 when it draws none.
    int Frame(IControl* c) {
        for (const DrawOp& d : g.DrawControl(*c))
            if (d.op == "Bitmap") return d.frame;
        return 0;
    }
    std::vector<DrawOp> Ops(IControl* c, const std::string& op) {
        std::vector<DrawOp> out;
        for (const DrawOp& d : g.DrawControl(*c))
            if (d.op == op) out.push_back(d);
        return out;
    }
    void Click(float x, float y, const IMouseMod& mod = IMouseMod(true)) {
        g.OnMouseDown(x, y, mod);
        g.OnMouseUp(x, y, IMouseMod());
    }
    double Param(int i) { return plug.GetParam(i)->Value(); }
};

inline IMouseMod Mod(const char* keys) {
    IMouseMod m(true);
    for (const char* k = keys; *k; ++k) {
        if (*k == 'S') m.S = true;
        if (*k == 'C') m.C = true;
        if (*k == 'A') m.A = true;
        if (*k == 'R') m.L = false, m.R = true;
    }
    return m;
}

} // namespace velqar::test
