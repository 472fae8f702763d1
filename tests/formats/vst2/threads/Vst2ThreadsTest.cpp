// The VST2 record under concurrent use: the host's audio thread processes while
// its other threads automate, query texts, the gain reduction and chunks, set
// bypass and restore state.

#include "formats/vst2/Vst2TestHost.h"

#include "core/Velqar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace vst2_test;

namespace {

// One thread processes 150 blocks while this thread repeats host calls until that thread sets
// done. The number of rounds depends on scheduling.
TEST(Vst2Threads, ProcessingBesideHostCalls) {
    velqar_test::TempDataHome home;
    FakeHost host;
    Effect e;
    ASSERT_NE(e.Record(), nullptr);
    e.Start(48000.0f, 128);
    // This chunk is taken before any thread starts and is reapplied every fifth round.
    const std::vector<std::uint8_t> saved = e.ProgramChunk();
    ASSERT_FALSE(saved.empty());

    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<std::vector<double>> in(4, std::vector<double>(128)), out(2, std::vector<double>(128));
        std::vector<double*> ins, outs;
        for (auto& ch : in) ins.push_back(ch.data());
        for (auto& ch : out) outs.push_back(ch.data());
        // t is never reset, so the sine runs on across block edges.
        long long t = 0;
        for (int block = 0; block < 150; ++block) {
            for (auto& ch : in)
                for (double& v : ch) v = 0.5 * std::sin(0.05 * static_cast<double>(t++));
            e->processDoubleReplacing(e.Record(), ins.data(), outs.data(), 128);
        }
        done = true;
    });

    const int band = 13 + 13 * 2;
    int round = 0;
    while (!done) {
        ++round;
        // Parameter 10 steps through 0.0 to 0.9 in tenths.
        e->setParameter(e.Record(), 10, static_cast<float>((round % 10) / 10.0));
        e->setParameter(e.Record(), band, (round % 2) ? 1.0f : 0.0f); // band 3 dynamic / off
        // "OS Mode" cycles through 0, 0.5 and 1.0.
        e->setParameter(e.Record(), 4, (round % 3) / 2.0f);           // "OS Mode"
        (void)e->getParameter(e.Record(), 10);
        char text[64];
        e.Call(effGetParamDisplay, 10, 0, text);
        float db = 0.0f;
        e.Call(effVendorSpecific, FourCC('P', 'r', 'e', 'S'), FourCC('G', 'R', 'd', 'B'), &db);
        EXPECT_TRUE(std::isfinite(db));
        // Bypass flips every round.
        e.Call(effSetBypass, 0, round % 2);
        void* chunk = nullptr;
        e.Call(effGetChunk, 1, 0, &chunk);
        if (round % 5 == 0) e.Call(effSetChunk, 1, static_cast<std::intptr_t>(saved.size()), const_cast<std::uint8_t*>(saved.data()));
        // The delay must stay non-negative while "OS Mode" keeps changing it.
        EXPECT_GE(e->initialDelay, 0);
    }
    audio.join();
    // The plug-in is switched off only after join, so no process call overlaps it.
    e.Call(effMainsChanged, 0, 0);
}

} // namespace
