// Decaying tails through the VST2 record, with processReplacing and processDoubleReplacing: no
// subnormal number leaves process, and the host's floating-point mode is the same after each call
// as before.

#include "Vst2TestHost.h"

#include "core/Velqar.h"
#include "support/TailCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <vector>

using namespace vst2_test;
using velqar_test::TailCase;
using velqar_test::TailSignal;

namespace {

// Counts the output samples the helper flags as subnormal over one tail case's whole signal, fed
// in blocks through the record with sample type T.
template <typename T> int SubnormalSamples(const TailCase& c) {
    velqar_test::TempDataHome home;
    FakeHost host;
    Effect e;
    // EXPECT rather than ASSERT, since ASSERT_* can only return from a function returning void.
    EXPECT_NE(e.Record(), nullptr);
    e.Call(effOpen);
    e.Call(effSetSampleRate, 0, 0, nullptr, static_cast<float>(TailSignal::kRate));
    e.Call(effSetBlockSize, 0, TailSignal::kBlock);
    e.Call(effMainsChanged, 0, 1);
    // The case's settings in plain units, each normalized by its own parameter and sent with
    // setParameter after mains on.
    for (const auto& [index, plain] : c.settings)
        e->setParameter(e.Record(), index, static_cast<float>(e.Plug().GetParam(index)->ToNormalized(plain)));

    const TailSignal signal(c.sideChain);
    std::vector<std::vector<T>> in(4, std::vector<T>(TailSignal::kBlock)),
        out(2, std::vector<T>(TailSignal::kBlock));
    std::vector<T*> ins, outs;
    for (auto& ch : in) ins.push_back(ch.data());
    for (auto& ch : out) outs.push_back(ch.data());
    int subnormal = 0;
    for (int pos = 0; pos < TailSignal::kLength; pos += TailSignal::kBlock) {
        // The last block may be shorter; only the first n samples of each buffer are filled,
        // processed and checked.
        const int n = std::min(TailSignal::kBlock, TailSignal::kLength - pos);
        // Once the position reaches bypassAtSeconds times the rate, bypass is sent again on every
        // block that follows.
        if (c.hostBypass && pos >= static_cast<int>(c.bypassAtSeconds * TailSignal::kRate))
            e.Call(effSetBypass, 0, 1);
        for (int ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < n; ++i) {
                // The main signal goes to inputs 0 and 1, the side signal to inputs 2 and 3.
                in[static_cast<size_t>(ch)][static_cast<size_t>(i)] =
                    static_cast<T>(signal.main[ch][static_cast<size_t>(pos + i)]);
                in[static_cast<size_t>(2 + ch)][static_cast<size_t>(i)] =
                    static_cast<T>(signal.side[ch][static_cast<size_t>(pos + i)]);
            }
        }
        // Read right before and compared right after each process call, so any mode the plug-in
        // sets must be restored before it returns.
        const auto mode = velqar_test::HostFloatingPointMode();
        if constexpr (std::is_same_v<T, double>)
            e->processDoubleReplacing(e.Record(), ins.data(), outs.data(), n);
        else
            e->processReplacing(e.Record(), ins.data(), outs.data(), n);
        EXPECT_EQ(velqar_test::HostFloatingPointMode(), mode) << "the host's floating-point mode";
        for (const auto& ch : out)
            for (int i = 0; i < n; ++i)
                subnormal += velqar_test::SubnormalAsFloat(ch[static_cast<size_t>(i)]);
    }
    return subnormal;
}

TEST(Vst2Tail, NoSubnormalLeavesProcess) {
    for (const TailCase& c : velqar_test::TailCases()) {
        // Each case runs twice with separate effects, once per sample type, and both counts must
        // be zero.
        EXPECT_EQ(SubnormalSamples<float>(c), 0) << c.what << ", processReplacing";
        EXPECT_EQ(SubnormalSamples<double>(c), 0) << c.what << ", processDoubleReplacing";
    }
}

} // namespace
