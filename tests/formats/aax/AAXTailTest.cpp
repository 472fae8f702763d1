// Decaying tails through an instance that the AAX description's procedure makes, its blocks run as
// an AAX render runs them (stereo with a mono side chain): no subnormal number leaves process, and
// the host's floating-point mode is the same after each block as before.

#include "formats/aax/AAXDescription.h"
#include "core/Velqar.h"
#include "platform/aax/IPlugAAX.h"
#include "support/TailCases.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using velqar_test::TailCase;
using velqar_test::TailSignal;

namespace {

// Builds an instance through the description's procedure, wires three inputs and two outputs,
// applies the case's settings, runs the whole signal block by block and returns how many output
// samples are subnormal at float precision. It returns -1 when the object is not the parameters
// type, and a value of -1 fails the test's equality with 0.
int SubnormalSamples(const TailCase& c) {
    velqar_test::TempDataHome home;
    std::unique_ptr<iplug::aax::AAXObject> object(CreateAAXEffectParameters());
    auto* params = dynamic_cast<iplug::AAX_CIPlugParameters*>(object.get());
    if (params == nullptr) {
        ADD_FAILURE() << "no effect-parameters object";
        return -1;
    }
    iplug::IPlugAPIBase& plug = params->Plug();
    plug.SetSampleRate(TailSignal::kRate);
    plug.SetBlockSize(TailSignal::kBlock);
    // Three input channels: main left and right, then the mono side chain at index 2, as the copy
    // loop below fills them.
    plug.SetChannelConnections(iplug::kInput, 3);
    plug.SetChannelConnections(iplug::kOutput, 2);
    plug.ResetProcessor();
    // Settings are given as plain values and sent normalised through each parameter's
    // ToNormalized, as a host sends them.
    for (const auto& [index, plain] : c.settings)
        EXPECT_EQ(params->SetParameterNormalizedValue(index, plug.GetParam(index)->ToNormalized(plain)),
                  iplug::aax::AAX_SUCCESS);

    const TailSignal signal(c.sideChain);
    std::vector<std::vector<double>> in(3, std::vector<double>(TailSignal::kBlock)),
        out(2, std::vector<double>(TailSignal::kBlock));
    std::vector<double*> ins, outs;
    for (auto& ch : in) ins.push_back(ch.data());
    for (auto& ch : out) outs.push_back(ch.data());
    int subnormal = 0;
    for (int pos = 0; pos < TailSignal::kLength; pos += TailSignal::kBlock) {
        // The last block can be short: with a 64-frame block and 40 samples left, n is 40 and only
        // 40 frames are processed and counted.
        const int n = std::min(TailSignal::kBlock, TailSignal::kLength - pos);
        // Bypass switches on at the first block starting at or after the given time and is never
        // switched back off.
        if (c.hostBypass && pos >= static_cast<int>(c.bypassAtSeconds * TailSignal::kRate)) plug.SetBypassed(true);
        for (int i = 0; i < n; ++i) {
            const auto at = static_cast<std::size_t>(pos + i);
            in[0][static_cast<std::size_t>(i)] = signal.main[0][at];
            in[1][static_cast<std::size_t>(i)] = signal.main[1][at];
            in[2][static_cast<std::size_t>(i)] = signal.side[0][at];
        }
        // The mode is read right before the call, so any change comes from process itself.
        const auto mode = velqar_test::HostFloatingPointMode();
        plug.ProcessBuffers(ins.data(), outs.data(), n);
        EXPECT_EQ(velqar_test::HostFloatingPointMode(), mode) << "the host's floating-point mode";
        for (const auto& ch : out)
            for (int i = 0; i < n; ++i) subnormal += velqar_test::SubnormalAsFloat(ch[static_cast<std::size_t>(i)]);
    }
    return subnormal;
}

TEST(AAXTail, NoSubnormalLeavesProcess) {
    for (const TailCase& c : velqar_test::TailCases()) EXPECT_EQ(SubnormalSamples(c), 0) << c.what;
}

} // namespace
