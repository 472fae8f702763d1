// Host automation, state loads and processing run on their own threads while the user-interface
// thread ticks and paints the whole editor: only the idle tick touches controls.

#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "platform/graphics/IGraphics.h"
#include "platform/plug/IByteChunk.h"
#include "support/TempDataHome.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Three worker threads drive the plug while this thread acts as the user-interface thread. The
// test passes if nothing crashes or hangs and the editor is still open at the end.
TEST(EditorThreads, AutomationStateAndProcessingBesideTheEditor) {
    velqar_test::TempDataHome home;
    velqar_test::TestHost host;
    ASSERT_TRUE(host.Create());
    host.Setup(48000.0, 256);
    Velqar& plug = host.Plug();
    plug.InstallEditorCallbacks();
    plug.OpenEditor(nullptr);
    auto* g = dynamic_cast<iplug::igraphics::IGraphics*>(plug.GetEditor());
    ASSERT_NE(g, nullptr);

    iplug::IByteChunk state;
    // The state saved before the threads start is reloaded over and over by the state thread.
    ASSERT_TRUE(plug.SaveState(state));

    constexpr int kRounds = 40;
    // Counts the workers still running; each one decrements it once, when its loop ends.
    std::atomic<int> running{3};
    std::thread automation([&] {
        for (int i = 0; i < kRounds; ++i) {
            // Odd rounds switch the settings on and even rounds switch them off, so each toggle
            // flips every round; all values passed are normalized.
            const double on = i % 2;
            host.Automate(kLargeScope, on);
            host.Automate(BandParam(i % 8, kFilter_Type), on ? 0.9 : 0.1);
            host.Automate(BandParam(i % 8, kFilter_Freq), 0.3 + 0.01 * i);
            host.Automate(kToggleTooltips, on);
            host.Automate(kMainMeterChannelMode, on);
        }
        --running;
    });
    std::thread stateLoads([&] {
        for (int i = 0; i < kRounds / 4; ++i) plug.SetStateChunk(state, 0);
        --running;
    });
    std::thread processing([&] {
        std::vector<std::vector<double>> in(2, std::vector<double>(256)), out;
        for (int i = 0; i < kRounds * 4; ++i) {
            for (int n = 0; n < 256; ++n) in[0][n] = in[1][n] = 0.5 * std::sin(0.05 * (i * 256 + n));
            host.Process(in, out, 256);
            // A reset every sixteenth block runs between process calls on the processing thread.
            if (i % 16 == 0) host.Reset();
        }
        --running;
    });

    // The user-interface thread: ticks and paints until the others are done, then once more.
    int ticks = 0;
    // At least two ticks run even if every worker finishes first; the joins come after the loop,
    // so the final tick and draw see all threads done.
    while (running.load() > 0 || ticks < 2) {
        plug.OnIdleTick();
        g->Draw();
        ++ticks;
    }
    automation.join();
    stateLoads.join();
    processing.join();
    plug.OnIdleTick();
    g->Draw();
    EXPECT_TRUE(plug.IsEditorOpen());
    plug.CloseEditor();
}
