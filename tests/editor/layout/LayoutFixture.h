// An in-process host with the editor opened through the production factory and layout, at a chosen
// size; the idle tick is run by hand.
#pragma once

#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "platform/graphics/IGraphics.h"
#include "support/TempDataHome.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

namespace velqar_test {

using iplug::igraphics::IGraphics;

struct LayoutFixture : ::testing::Test {
    velqar_test::TempDataHome home;
    velqar_test::TestHost host;

    void SetUp() override {
        ASSERT_TRUE(host.Create());
        host.Setup(48000.0, 512);
        Plug().InstallEditorCallbacks();
    }
    void TearDown() override { Plug().CloseEditor(); }
    Velqar& Plug() { return host.Plug(); }

    // Opens the editor at the "GUI Width" and "GUI Height" settings.
    IGraphics& Open(int width = 1364, int height = 734) {
        SetSize(width, height);
        Plug().OpenEditor(nullptr);
        auto* g = dynamic_cast<IGraphics*>(Plug().GetEditor());
        EXPECT_NE(g, nullptr);
        return *g;
    }
    void SetSize(int width, int height) {
        Plug().GetParam(kGuiWidth)->Set(width);
        Plug().GetParam(kGuiHeight)->Set(height);
        Plug().Settings().guiWidth = width;
        Plug().Settings().guiHeight = height;
    }
    // Resizes the open editor as the idle task does after the size settings changed.
    void ResizeTo(IGraphics& g, int width, int height) {
        SetSize(width, height);
        g.Resize(width, height, g.GetDrawScale());
    }
    // Sets a parameter from the host and lets the idle tick carry out what it queued for the editor.
    void Automate(int param, double plain) {
        host.Automate(param, Plug().GetParam(param)->ToNormalized(plain));
        Plug().OnIdleTick();
    }
};

} // namespace velqar_test
