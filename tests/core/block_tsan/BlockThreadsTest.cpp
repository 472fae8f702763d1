/*
 * Runs one instance from three threads at once. An audio thread processes blocks of four inputs
 * and two outputs. An automation thread drives random band parameters, the two mode parameters and
 * mix, and re-runs setup. The test's own thread acts as the user interface, taking analyser
 * frames, sending a band gain, undoing, ticking idle and reading the display response. The test
 * passes when every output sample is finite and the audio loop ran at least the planned number of
 * blocks.
 */
#include "support/VelqarTestAccess.h"
#include "core/Velqar.h"
#include "core/dsp/EqResponse.h"
#include "support/SilentEditorView.h"
#include "support/TempDataHome.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace velqar_test;

// One thread processes blocks while another automates parameters, switches the oversampling factor
// and resets, and the user-interface thread takes analyser frames, changes a band and undoes.
TEST(BlockThreads, ProcessWhileAutomatingSwitchingAndResetting) {
    TempDataHome home;
    TestHost host;
    ASSERT_TRUE(host.Create());
    Velqar& plug = host.Plug();
    host.SetHostName("PreSonus Studio One");
    // 48 kHz, 256 frames, four inputs and two outputs.
    host.Setup(48000.0, 256, 4, 2);
    // The editor is built from a SilentEditorView with a layout step that does nothing, and is
    // opened with no parent.
    plug.SetEditorFactory([] { return std::make_unique<SilentEditorView>(); });
    plug.SetEditorLayout([](iplug::IEditorView&) {});
    plug.OpenEditor(nullptr);
    // Bands 0 to 3 are switched on with threshold at normalized 0.7 before any thread starts.
    for (int b = 0; b < 4; ++b) {
        host.Automate(BandParam(b, kFilter_Threshold), 0.7);
        host.Automate(BandParam(b, kFilter_Active), 1.0);
    }

    constexpr int kBlocks = 400;
    constexpr int kFrames = 256;
    constexpr int kSteps = 600;
    std::atomic<bool> done{false};
    std::atomic<bool> automationDone{false};
    std::atomic<int> processed{0};
    // calls is a plain int touched only by the audio thread and read after join; processed is its
    // atomic twin, and the two must agree.
    int calls = 0;
    std::atomic<int> badSamples{0};

    std::thread audio([&] {
        std::vector<std::vector<double>> in(4, std::vector<double>(kFrames)),
            out(2, std::vector<double>(kFrames));
        long t = 0;
        // The loop goes on past kBlocks until automation has finished, so every automation step
        // lands while blocks are still running.
        for (int k = 0; k < kBlocks || !automationDone; ++k) {
            // t runs on across blocks, so each channel is one continuous sine at 0.01 * (c + 1)
            // radians per sample.
            for (int i = 0; i < kFrames; ++i, ++t)
                for (int c = 0; c < 4; ++c)
                    in[c][i] = 0.5 * std::sin(0.01 * (c + 1) * static_cast<double>(t));
            double* ins[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
            double* outs[2] = {out[0].data(), out[1].data()};
            plug.ProcessBuffers(ins, outs, kFrames);
            ++calls;
            for (const auto& ch : out)
                for (double v : ch)
                    if (!std::isfinite(v)) ++badSamples;
            ++processed;
        }
        done = true;
    });

    std::thread automation([&] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int step = 0; step < kSteps; ++step) {
            // band takes 0 to 7 and offset 0 to 12, so BandParam reaches 13 slots of each of eight
            // bands.
            const int band = static_cast<int>(rng() % 8);
            const int offset = static_cast<int>(rng() % 13);
            host.Automate(BandParam(band, offset), unit(rng));
            // The mode parameters get normalized 0, 0.5 or 1.
            if (step % 40 == 0) host.Automate(kos_mode, static_cast<double>(rng() % 3) / 2.0);
            if (step % 60 == 0) host.Automate(kVarnelLiteMode, static_cast<double>(rng() % 3) / 2.0);
            // Steps 0 and 300 set 44100 Hz with 128 frames; steps 150 and 450 set 48000 Hz with
            // 256 frames, all while blocks of 256 keep arriving.
            if (step % 150 == 0)
                host.Setup(step % 300 == 0 ? 44100.0 : 48000.0, step % 300 == 0 ? 128 : 256, 4, 2);
            host.Automate(kMix, unit(rng));
            std::this_thread::yield();
        }
        automationDone = true;
    });

    int frames = 0;
    // The interface loop runs until the audio thread sets done, which it does only after the
    // automation thread has finished.
    while (!done) {
        if (Internals(plug).mSpectrumQueue.TakeFrame()) ++frames;
        plug.SendParameterValueFromUI(BandParam(0, kFilter_Gain), 0.6);
        plug.Undo();
        plug.OnIdleTick();
        // The EQ display reads the curves.
        Velqar::ComputeDisplayResponse(&plug, kResponseBeginRead, 0.0, 0, -1);
        Velqar::ComputeDisplayResponse(&plug, kResponseCurve, -1.0, 0, -1);
        for (double f : {100.0, 1000.0, 10000.0})
            Velqar::ComputeDisplayResponse(&plug, kResponseCurve, f, 0, -1);
        Velqar::ComputeDisplayResponse(&plug, kResponseRangeEnd, 1000.0, 0, 2);
        Velqar::ComputeDisplayResponse(&plug, kResponseEndRead, 0.0, 0, -1);
        std::this_thread::yield();
    }
    // The audio thread ends first, since done is set only after automationDone.
    audio.join();
    automation.join();
    plug.CloseEditor();

    EXPECT_EQ(processed, calls);
    EXPECT_GE(processed, kBlocks);
    EXPECT_EQ(badSamples, 0);
}
