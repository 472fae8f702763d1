// Decaying tails through the VST3 wrapper, in 32- and 64-bit processing: no subnormal number
// leaves process, and the host's floating-point mode is the same after each call as before.

#include "Vst3TestObjects.h"
#include "core/Velqar.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#include "support/TailCases.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

using namespace vst3_test;
using iplug::IPlugVST3;
using velqar_test::TailCase;
using velqar_test::TailSignal;

namespace {

// Subnormal output samples of one case, the host's floating-point mode checked around every call.
template <typename T> int SubnormalSamples(const TailCase& c) {
    velqar_test::TempDataHome dataHome;
    auto instance = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
    Velqar* plug = instance.get();
    // `plug` is taken before the move so that parameters can still be converted once the wrapper
    // owns the instance.
    auto w = velqar::vst3::WrapForVst3(std::move(instance));
    HostApp app{"Test Host"};
    Handler handler;
    EXPECT_EQ(w->initialize(&app), kResultOk);
    w->setComponentHandler(&handler);
    // When T is 8 bytes (double), the 64-bit path is set up; for float, the 32-bit path.
    ProcessSetup setup{kOffline, sizeof(T) == 8 ? kSample64 : kSample32, TailSignal::kBlock,
                       TailSignal::kRate};
    EXPECT_EQ(w->setupProcessing(setup), kResultOk);
    // The side-chain bus is switched on only for cases that use it; otherwise its channels are
    // filled but the bus stays off.
    EXPECT_EQ(w->activateBus(kAudio, kBusInput, 1, c.sideChain ? 1 : 0), kResultOk);
    EXPECT_EQ(w->setActive(1), kResultOk);
    for (const auto& [index, plain] : c.settings)
        w->setParamNormalized(static_cast<ParamID>(index), plug->GetParam(index)->ToNormalized(plain));

    const TailSignal signal(c.sideChain);
    // Channels 2 and 3 of `in` carry the side-chain, following the {2, 2} input layout.
    Buffers<T> b({2, 2}, 2, TailSignal::kBlock);
    int subnormal = 0;
    // Each block is copied from the case's signal, processed, and then its outputs are counted for
    // subnormal samples.
    for (int pos = 0; pos < TailSignal::kLength; pos += TailSignal::kBlock) {
        // The last block can be short: with a length of 1000 and blocks of 256, it holds 1000 -
        // 768 = 232 samples.
        const int n = std::min(TailSignal::kBlock, TailSignal::kLength - pos);
        // bypassAtSeconds times the rate gives the sample where bypass starts; it is set again at
        // each block from there on.
        if (c.hostBypass && pos >= static_cast<int>(c.bypassAtSeconds * TailSignal::kRate))
            w->setParamNormalized(IPlugVST3::kBypassParamId, 1.0);
        for (int ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < n; ++i) {
                b.in[static_cast<size_t>(ch)][static_cast<size_t>(i)] =
                    static_cast<T>(signal.main[ch][static_cast<size_t>(pos + i)]);
                b.in[static_cast<size_t>(2 + ch)][static_cast<size_t>(i)] =
                    static_cast<T>(signal.side[ch][static_cast<size_t>(pos + i)]);
            }
        }
        ProcessData d = b.Data(n);
        // The mode is read just before the call, so any change made by process shows up in the
        // check after it.
        const auto mode = velqar_test::HostFloatingPointMode();
        EXPECT_EQ(w->process(d), kResultOk);
        EXPECT_EQ(velqar_test::HostFloatingPointMode(), mode) << "the host's floating-point mode";
        // Only the n samples written in this block are counted, on every output channel.
        for (const auto& ch : b.out)
            for (int i = 0; i < n; ++i)
                subnormal += velqar_test::SubnormalAsFloat(ch[static_cast<size_t>(i)]);
    }
    w->setActive(0);
    w->terminate();
    return subnormal;
}

TEST(VelqarTail, NoSubnormalLeavesProcess) {
    for (const TailCase& c : velqar_test::TailCases()) {
        // Each precision gets a fresh instance, so the 64-bit run starts from the same state as
        // the 32-bit one.
        EXPECT_EQ(SubnormalSamples<float>(c), 0) << c.what << ", 32-bit";
        EXPECT_EQ(SubnormalSamples<double>(c), 0) << c.what << ", 64-bit";
    }
}

} // namespace
