// Velqar in the VST3 wrapper with the audio thread processing while the
// host's user-interface thread automates, restores programs, saves state and
// asks for the gain reduction.

#include "../Vst3TestObjects.h"
#include "core/Velqar.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace vst3_test;
using iplug::IPlugVST3;

namespace {

TEST(VelqarVst3Threads, GainReductionAndAutomationBesideTheAudioThread) {
    velqar_test::TempDataHome dataHome;
    auto instance = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
    ASSERT_TRUE(instance);
    Velqar& plug = *instance;
    auto w = velqar::vst3::WrapForVst3(std::move(instance));
    HostApp app("Threads");
    Handler handler;
    ASSERT_EQ(w->initialize(&app), kResultOk);
    w->setComponentHandler(&handler);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ(w->setupProcessing(setup), kResultOk);
    ASSERT_EQ(w->setActive(1), kResultOk);
    const int band = 13 + 13 * 5;
    auto setPlain = [&](int index, double plain) {
        w->setParamNormalized(static_cast<ParamID>(index), plug.GetParam(index)->ToNormalized(plain));
    };
    setPlain(band + 6, -40.0); // Threshold 6
    setPlain(band + 0, 2.0);   // Active 6: Dynamic

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        Buffers<float> b({2, 2}, 2, 256);
        long long t = 0;
        for (int block = 0; block < 150; ++block) {
            for (int i = 0; i < 256; ++i, ++t)
                b.in[0][i] = b.in[1][i] = 0.5f * static_cast<float>(std::sin(0.39 * static_cast<double>(t)));
            ProcessData d = b.Data(256);
            w->process(d);
        }
        stop = true;
    });
    double deepest = 0.0;
    int round = 0;
    while (!stop) {
        IGainReductionInfo& gr = *w;
        deepest = std::min(deepest, gr.getGainReductionValueInDb());
        setPlain(band + 3, round % 2 ? 3000.0 : 3500.0); // Freq 6
        setPlain(10, -(round % 4));                       // Output Gain
        Stream s;
        static_cast<IComponent&>(*w).getState(&s);
        ++round;
    }
    audio.join();
    // The tone was loud to its end: the band still reduces.
    IGainReductionInfo& gr = *w;
    deepest = std::min(deepest, gr.getGainReductionValueInDb());
    EXPECT_LT(deepest, 0.0);
    w->setActive(0);
    w->terminate();
}

} // namespace
