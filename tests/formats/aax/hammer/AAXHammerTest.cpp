// An AAX instance's blocks, run as its render runs them, never wait for another thread and never
// allocate, while another thread hammers the plug-in (editor edits, "OS Mode" switches, preset
// recalls, SetChunk, parameter changes from the host, resets). Pro Tools has the block report the
// latency, so this also covers a latency change reaching the host from the block.

#include "formats/aax/AAXDescription.h"
#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "platform/aax/IPlugAAX.h"
#include "support/AudioThreadWaits.h"
#include "support/Hammer.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

class AAXHammer : public ::testing::TestWithParam<velqar_test::FactorCase> {};

TEST_P(AAXHammer, RenderNeverWaitsNorAllocates) {
    velqar_test::TempDataHome home;
    std::unique_ptr<iplug::aax::AAXObject> object(CreateAAXEffectParameters());
    auto* params = dynamic_cast<iplug::AAX_CIPlugParameters*>(object.get());
    ASSERT_NE(params, nullptr);
    auto* plug = dynamic_cast<Velqar*>(&params->Plug());
    ASSERT_NE(plug, nullptr);
    constexpr int kBlock = 64;
    plug->SetHostInfo("ProTools", 0);
    plug->SetSampleRate(48000.0);
    plug->SetBlockSize(1024);
    plug->SetChannelConnections(iplug::kInput, 3);
    plug->SetChannelConnections(iplug::kOutput, 2);
    plug->ResetProcessor();
    ASSERT_EQ(params->SetParameterNormalizedValue(kos_mode, GetParam().Normalised()), iplug::aax::AAX_SUCCESS);
    iplug::IByteChunk chunk;
    ASSERT_EQ(params->GetChunk(chunk), iplug::aax::AAX_SUCCESS);

    std::vector<std::vector<double>> in(3, std::vector<double>(kBlock)), out(2, std::vector<double>(kBlock));
    std::vector<double*> ins, outs;
    for (auto& ch : in) ins.push_back(ch.data());
    for (auto& ch : out) outs.push_back(ch.data());
    velqar_test::ResetAudioCounts();
    bool finite = true;
    const auto counts = velqar_test::RunHammered(
        [&](long i) {
            for (auto& ch : in) velqar_test::FillTone(ch, i);
            {
                velqar_test::AudioCall call;
                plug->ProcessBuffers(ins.data(), outs.data(), kBlock);
            }
            for (const auto& ch : out) finite = finite && velqar_test::AllFinite(ch);
        },
        [&](long i) {
            velqar_test::HammerStep(*plug, i, [&] { params->SetChunk(chunk); });
            params->SetParameterNormalizedValue(BandParam(static_cast<int>(i % kNumBands), kFilter_Gain),
                                                (i % 10) / 10.0);
        },
        400, 48);
    EXPECT_GE(counts.steps, 48);
    EXPECT_TRUE(velqar_test::AudioThreadNeitherWaitedNorAllocated());
    EXPECT_TRUE(finite);
}

INSTANTIATE_TEST_SUITE_P(EveryFactor, AAXHammer, ::testing::ValuesIn(velqar_test::kEveryFactor),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
