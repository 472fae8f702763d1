// The VST3 wrapper with the audio thread processing while the host's other
// threads automate, read values, save state and ask for the gain reduction.

#include "../Vst3TestObjects.h"
#include "platform/vst3/IPlugVST3.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vst3_test;
using iplug::IPlugVST3;

namespace {

iplug::Config Config() {
    iplug::Config c;
    c.nParams = 1;
    c.nPresets = 1;
    c.channelIOStr = "1.1-1 1.2-1 2.2-2";
    return c;
}

class Plug final : public iplug::IPlugAPIBase {
public:
    Plug() : IPlugAPIBase(Config()) { GetParam(0)->InitDouble("Gain", 1.0, 0.0, 1.0, 0.001); }
    void ProcessBlock(double** in, double** out, int n) override {
        const double g = GetParam(0)->Value();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) out[c][i] = in[c][i] * g;
        if (++mBlocks % 50 == 0) SetLatency(mBlocks % 100 == 0 ? 0 : 64);
    }
    int mBlocks = 0;
};

TEST(Vst3WrapperThreads, ProcessRunsBesideTheHostsOtherCalls) {
    iplug::Vst3ProductHooks hooks;
    std::atomic<int> grCalls{0};
    hooks.gainReductionDb = [&grCalls] {
        ++grCalls;
        return 0.0;
    };
    std::unique_ptr<IPlugVST3, void (*)(IPlugVST3*)> w(
        std::make_unique<IPlugVST3>(std::make_unique<Plug>(), std::move(hooks)).release(),
        [](IPlugVST3* p) { p->release(); });
    HostApp app("Threads");
    Handler handler;
    ASSERT_EQ(w->initialize(&app), kResultOk);
    w->setComponentHandler(&handler);
    ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
    ASSERT_EQ(w->setupProcessing(setup), kResultOk);
    ASSERT_EQ(w->setActive(1), kResultOk);

    // Each side runs its own number of rounds and goes on until the other has run its own too,
    // so both overlap for as long as the slower one needs, whatever the scheduling.
    constexpr int kBlocks = 2000;
    constexpr int kRounds = 50;
    std::atomic<bool> audioDone{false};
    std::atomic<bool> hostDone{false};
    int blocks = 0;
    std::thread audio([&] {
        Buffers<float> b({2, 2}, 2, 64);
        Changes changes;
        for (int i = 0; i < kBlocks || !hostDone; ++i) {
            changes.queues.clear();
            changes.Add(0, i % 64, (i % 10) / 10.0);
            changes.Add(IPlugVST3::kBypassParamId, 0, (i / 100) % 2);
            ProcessData d = b.Data(64, &changes);
            w->process(d);
            if (++blocks == kBlocks) audioDone = true;
        }
    });
    int rounds = 0;
    while (rounds < kRounds || !audioDone) {
        w->setParamNormalized(0, (rounds % 7) / 7.0);
        (void)w->getParamNormalized(0);
        (void)w->getLatencySamples();
        IGainReductionInfo& gr = *w;
        (void)gr.getGainReductionValueInDb();
        Stream s;
        static_cast<IComponent&>(*w).getState(&s);
        if (++rounds == kRounds) hostDone = true;
    }
    audio.join();
    EXPECT_GE(rounds, kRounds);
    EXPECT_GE(blocks, kBlocks);
    EXPECT_GE(grCalls.load(), kRounds);
    w->setActive(0);
    w->terminate();
}

} // namespace
