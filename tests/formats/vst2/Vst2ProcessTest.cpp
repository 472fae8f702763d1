// Float, double and accumulating processing through the record against the
// plug-in class's own output; the gain-reduction vendor call.

#include "Vst2TestHost.h"

#include "core/GainReduction.h"
#include "core/Velqar.h"
#ifdef VELQAR_TEST_WITH_VST3
#include "formats/vst3/VelqarVst3Info.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace vst2_test;

namespace {

// Frames per processing call in every test here; ThroughRecord and Reference both cut the signal
// into blocks of this size, so 40 blocks are 10240 frames.
constexpr int kBlock = 256;
// Index of the output gain parameter, which Configure sets to -6 in plain units; the peak check of
// the double test counts on it lowering the output.
constexpr int kOutputGain = 10;

// Four channels of one sine each at 48 kHz, with amplitudes 0.5, 0.3, 0.2 and 0.1 at 1000, 220,
// 5000 and 90 Hz; rebuilt on every call, so the record and the reference start from the same
// samples.
std::vector<std::vector<double>> Signal(int frames) {
    std::vector<std::vector<double>> s(4, std::vector<double>(static_cast<std::size_t>(frames)));
    for (int i = 0; i < frames; ++i) {
        const double t = i / 48000.0;
        s[0][i] = 0.5 * std::sin(2.0 * M_PI * 1000.0 * t);
        s[1][i] = 0.3 * std::sin(2.0 * M_PI * 220.0 * t);
        s[2][i] = 0.2 * std::sin(2.0 * M_PI * 5000.0 * t);
        s[3][i] = 0.1 * std::sin(2.0 * M_PI * 90.0 * t);
    }
    return s;
}

// The same settings on the record's instance and on a plug-in driven directly.
void Configure(Velqar& plug) {
    plug.SetSampleRate(48000.0);
    plug.SetBlockSize(kBlock);
    plug.ResetProcessor();
    iplug::IParam& gain = *plug.GetParam(kOutputGain);
    plug.SetParameterValueFromHost(kOutputGain, gain.ToNormalized(-6.0));
    // Base index of the band set here: 13 + 26 = 39, so the offsets below reach parameters 42, 45,
    // 46, 49 and 39, each plain value normalized by its own parameter as a host would send it.
    const int band = 13 + 13 * 2;
    for (auto [offset, value] : {std::pair{3, 1000.0}, {6, -30.0}, {7, 4.0}, {10, -12.0}, {0, 2.0}}) {
        iplug::IParam& p = *plug.GetParam(band + offset);
        plug.SetParameterValueFromHost(band + offset, p.ToNormalized(value));
    }
}

// Feeds the signal through the record's entry points; for double, processDoubleReplacing is used
// whatever accumulate says.
template <typename T>
std::vector<std::vector<T>> ThroughRecord(const Effect& e, bool accumulate, int blocks) {
    const auto in = Signal(kBlock * blocks);
    // Outputs start at 0.25 so accumulation shows: the replacing calls overwrite it, while process
    // leaves 0.25 plus the plug-in's output.
    std::vector<std::vector<T>> out(2, std::vector<T>(static_cast<std::size_t>(kBlock * blocks), T(0.25)));
    std::vector<std::vector<T>> inBlock(4, std::vector<T>(kBlock));
    for (int b = 0; b < blocks; ++b) {
        std::vector<T*> ins, outs;
        for (int c = 0; c < 4; ++c) {
            // Inputs are narrowed to T into a reused block buffer, while the output pointers point
            // straight into the whole-length output at frame b * kBlock.
            for (int i = 0; i < kBlock; ++i) inBlock[c][i] = static_cast<T>(in[c][b * kBlock + i]);
            ins.push_back(inBlock[c].data());
        }
        for (auto& ch : out) outs.push_back(ch.data() + b * kBlock);
        if constexpr (std::is_same_v<T, double>) {
            e->processDoubleReplacing(e.Record(), ins.data(), outs.data(), kBlock);
        } else if (accumulate) {
            e->process(e.Record(), ins.data(), outs.data(), kBlock);
        } else {
            e->processReplacing(e.Record(), ins.data(), outs.data(), kBlock);
        }
    }
    return out;
}

// The plug-in class itself, with inputs rounded as the host's samples are.
template <typename T> std::vector<std::vector<double>> Reference(int blocks) {
    // A separate instance outside the record, with the same channel counts and Configure settings,
    // processing double inputs through ProcessBuffers.
    auto plug = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST2, nullptr});
    plug->SetHostInfo("Test Host", 66051);
    plug->OnParamReset(iplug::kReset);
    plug->SetChannelConnections(iplug::kInput, 4);
    plug->SetChannelConnections(iplug::kOutput, 2);
    Configure(*plug);
    auto in = Signal(kBlock * blocks);
    for (auto& ch : in)
        for (double& v : ch) v = static_cast<double>(static_cast<T>(v));
    std::vector<std::vector<double>> out(2, std::vector<double>(static_cast<std::size_t>(kBlock * blocks)));
    for (int b = 0; b < blocks; ++b) {
        std::vector<double*> ins, outs;
        for (auto& ch : in) ins.push_back(ch.data() + b * kBlock);
        for (auto& ch : out) outs.push_back(ch.data() + b * kBlock);
        plug->ProcessBuffers(ins.data(), outs.data(), kBlock);
    }
    return out;
}

class Vst2Process : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(e.Record(), nullptr);
        e.Call(effOpen);
        e.Call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        e.Call(effSetBlockSize, 0, kBlock);
        e.Call(effMainsChanged, 0, 1);
        Configure(e.Plug());
    }
    // Members are built in this order and destroyed in reverse, so the host is current before the
    // effect exists and still current when Effect's destructor sends effClose.
    velqar_test::TempDataHome home;
    FakeHost host;
    Effect e;
};

constexpr int kBlocks = 40;

TEST_F(Vst2Process, DoubleMatchesThePluginClass) {
    const auto got = ThroughRecord<double>(e, false, kBlocks);
    const auto want = Reference<double>(kBlocks);
    // Exact equality: the double path must give bit for bit what the plug-in class gives.
    for (int c = 0; c < 2; ++c) ASSERT_EQ(got[c], want[c]) << "channel " << c;
    double peak = 0.0;
    for (double v : got[0]) peak = std::max(peak, std::fabs(v));
    // The first input tone peaks at 0.5, so a peak above 0.05 shows sound gets through and one
    // below 0.45 shows the settings lowered it.
    EXPECT_GT(peak, 0.05);
    EXPECT_LT(peak, 0.45) << "the output gain and the band act";
}

TEST_F(Vst2Process, FloatMatchesThePluginClass) {
    const auto got = ThroughRecord<float>(e, false, kBlocks);
    const auto want = Reference<float>(kBlocks);
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < got[c].size(); ++i)
            ASSERT_EQ(got[c][i], static_cast<float>(want[c][i])) << "channel " << c << " frame " << i;
}

TEST_F(Vst2Process, AccumulatingProcessAddsToTheOutputs) {
    const auto got = ThroughRecord<float>(e, true, 4);
    const auto want = Reference<float>(4);
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < got[c].size(); ++i)
            ASSERT_EQ(got[c][i], 0.25f + static_cast<float>(want[c][i])) << "channel " << c << " frame " << i;
}

TEST_F(Vst2Process, OfflineRenderingFollowsTheHostsProcessLevel) {
    // FakeHost answers audioMasterGetCurrentProcessLevel with this value, and one block after each
    // change the offline flag must follow it both ways.
    host.processLevel = kVstProcessLevelOffline;
    ThroughRecord<double>(e, false, 1);
    EXPECT_TRUE(e.Plug().GetRenderingOffline());
    host.processLevel = kVstProcessLevelRealtime;
    ThroughRecord<double>(e, false, 1);
    EXPECT_FALSE(e.Plug().GetRenderingOffline());
}

TEST_F(Vst2Process, LongerBlocksThanAnnouncedAreProcessedWhole) {
    // Announces 64 frames, then passes 768 in one call; prefilling the outputs with 9 makes any
    // sample left unwritten, or any non-finite one, fail.
    e.Call(effSetBlockSize, 0, 64);
    const int frames = 3 * kBlock;
    std::vector<std::vector<float>> in(4, std::vector<float>(frames, 0.1f)),
        out(2, std::vector<float>(frames, 9.f));
    std::vector<float*> ins, outs;
    for (auto& ch : in) ins.push_back(ch.data());
    for (auto& ch : out) outs.push_back(ch.data());
    e->processReplacing(e.Record(), ins.data(), outs.data(), frames);
    for (const auto& ch : out)
        for (float v : ch) ASSERT_TRUE(std::isfinite(v) && v != 9.f);
    // Null arrays and channels are tolerated.
    e->processReplacing(e.Record(), nullptr, outs.data(), 16);
    // Only the second output channel is null here; these three calls carry no assertions and pass
    // as long as each returns.
    outs[1] = nullptr;
    e->processReplacing(e.Record(), ins.data(), outs.data(), 16);
    e->processReplacing(e.Record(), ins.data(), nullptr, 16);
}

// db starts at 99 so a call that writes nothing shows, and the dispatcher's return must equal
// answerWanted.
float GainReduction(const Effect& e, std::intptr_t answerWanted = 1) {
    float db = 99.0f;
    EXPECT_EQ(e.Call(effVendorSpecific, FourCC('P', 'r', 'e', 'S'), FourCC('G', 'R', 'd', 'B'), &db),
              answerWanted);
    return db;
}

TEST_F(Vst2Process, GainReductionCall) {
    EXPECT_EQ(GainReduction(e), 0.0f) << "nothing reduces yet";
    // 100 blocks are 25600 frames, over half a second, for the reduction to build up.
    ThroughRecord<double>(e, false, 100);
    const float db = GainReduction(e);
    EXPECT_LT(db, -1.0f) << "the dynamic band reduces the loud tone";
    EXPECT_GE(db, -144.0f);
#ifdef VELQAR_TEST_WITH_VST3
    const double vst3 = e.Plug().GainReductionDb();
    EXPECT_EQ(db, static_cast<float>(vst3)) << "the same value as the VST3 deliverable";
#endif
    // With bypass on, the answer is 0 dB at once, without any further processing.
    e.Call(effSetBypass, 0, 1);
    EXPECT_EQ(GainReduction(e), 0.0f);

    float untouched = 99.0f;
    // An unknown second selector returns 0 and leaves the buffer at 99; a null pointer with the
    // right selectors also returns 0.
    EXPECT_EQ(e.Call(effVendorSpecific, FourCC('P', 'r', 'e', 'S'), FourCC('X', 'X', 'X', 'X'), &untouched),
              0);
    EXPECT_EQ(untouched, 99.0f);
    EXPECT_EQ(e.Call(effVendorSpecific, FourCC('P', 'r', 'e', 'S'), FourCC('G', 'R', 'd', 'B'), nullptr), 0);
}

TEST(Vst2GainReduction, AnswersInDb) {
    // With true first the answer is 0 even for a gain of 0.5; otherwise it is 20·log10 of the
    // gain's magnitude, so 0.5 gives -6.0206 and -0.25 gives -12.0412.
    EXPECT_EQ(GainReductionAnswerDb(true, 0.5), 0.0);
    EXPECT_NEAR(GainReductionAnswerDb(false, 0.5), -6.0206, 1e-4);
    EXPECT_EQ(GainReductionAnswerDb(false, 1.0), 0.0);
    // A gain of 0 would be minus infinity and 1e-30 would be -600 dB; both come out at the -144
    // floor.
    EXPECT_EQ(GainReductionAnswerDb(false, 0.0), -144.0) << "never minus infinity";
    EXPECT_EQ(GainReductionAnswerDb(false, 1e-30), -144.0);
    EXPECT_NEAR(GainReductionAnswerDb(false, -0.25), -12.0412, 1e-4);
}

} // namespace
