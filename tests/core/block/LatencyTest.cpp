/*
 * Checks the latency that oversampling adds and how it reaches the host. ComputeLatency gives the
 * converters' latency for each factor. The plug-in's internal delays follow that value, and
 * impulses and steps come out exactly that many samples late. Whether the value is reported from
 * the parameter handler, from the audio block or from the idle tick depends on the host name and
 * the plug-in format. The last tests check resets with the same settings, with changed settings
 * and with an invalid sample rate. TestHost's LatencyReports lists every value reported.
 */
#include "support/VelqarTestAccess.h"
#include "BlockTestSupport.h"

#include "core/HostIdentification.h"

#include <algorithm>
#include <cmath>

using namespace velqar_test;

namespace {

// Adds only a helper for the 2x latency to PlugTest.
class BlockLatency : public PlugTest {
protected:
    int Latency2x() { return Internals(Plug()).mOversampler.LatencyOf(2); }
};

} // namespace

TEST_F(BlockLatency, OversamplingAddsTheMeasuredLatency) {
    // Mode 0 has no oversampling and so no latency.
    EXPECT_EQ(Plug().ComputeLatency(), 0);
    for (int mode : {1, 2}) {
        Automate(kos_mode, mode);
        // Mode 1 oversamples by 2 and mode 2 by 4.
        const int factor = mode == 1 ? 2 : 4;
        EXPECT_EQ(Plug().ComputeLatency(), Internals(Plug()).mOversampler.LatencyOf(factor));
        EXPECT_GT(Plug().ComputeLatency(), 0);
        // The current and pending latency, the delta delay and the input meter delay all equal the
        // computed latency, so the dry signal and the meters stay aligned with the output.
        EXPECT_EQ(Internals(Plug()).mCurrentLatency, Plug().ComputeLatency());
        EXPECT_EQ(Plug().PendingLatency(), Plug().ComputeLatency());
        EXPECT_EQ(Internals(Plug()).mDeltaDelay[0].Length(), Plug().ComputeLatency());
        EXPECT_EQ(Internals(Plug()).mInputMeterDelay[1].Length(), Plug().ComputeLatency());
    }
    Automate(kos_mode, 0);
    EXPECT_EQ(Plug().ComputeLatency(), 0);
}

TEST_F(BlockLatency, AnImpulseComesOutDelayedByExactlyTheLatency) {
    for (int mode : {1, 2}) {
        Automate(kos_mode, mode);
        const int latency = Plug().ComputeLatency();
        const int n = 16 * kBlock;
        const int at = 8 * kBlock + 77; // after the converters have filled
        const Buffers in = Make(2, n, [&](int, int i) { return i == at ? 1.0 : 0.0; });
        const Buffers out = Run(in, n);
        for (const auto& ch : out) {
            // The peak is found by absolute value and must sit exactly latency samples after the
            // impulse.
            const auto peak = std::max_element(
                ch.begin(), ch.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
            EXPECT_EQ(peak - ch.begin(), at + latency) << "OS Mode " << mode;
            EXPECT_GT(*peak, 0.9);
        }
    }
}

TEST_F(BlockLatency, AStepAfterAFactorChangeComesOutAtTheLatency) {
    // The step at sample 0 of the first block after the change comes out between the samples
    // latency - 1 and latency (the pair's response is nearly a unit impulse there), nothing of
    // it is lost.
    Automate(kos_mode, 1);
    const int latency = Plug().ComputeLatency();
    // Both 64-sample margins around the latency must fit inside one block.
    ASSERT_LT(latency + 64, kBlock);
    const Buffers in = Make(2, kBlock, [](int, int) { return 0.5; });
    const Buffers first = Run(in, kBlock);
    EXPECT_LT(std::fabs(first[0][static_cast<std::size_t>(latency - 1)]), 0.05);
    EXPECT_GT(first[0][static_cast<std::size_t>(latency)], 0.45);
    // Up to latency - 64 the output is near silence; from latency + 64 it has settled at 0.5.
    for (int i = 0; i < latency - 64; ++i) EXPECT_LT(std::fabs(first[0][static_cast<std::size_t>(i)]), 0.01) << i;
    for (int i = latency + 64; i < kBlock; ++i) EXPECT_NEAR(first[0][static_cast<std::size_t>(i)], 0.5, 0.01) << i;
}

TEST_F(BlockLatency, ReportsByHost) {
    struct Case {
        const char* host;
        iplug::PluginFormat format;
        bool fromHandler;
        bool fromBlock;
    };
    // Only the AAX case reports from the block instead of from the handler.
    const Case cases[] = {
        {"PreSonus Studio One", iplug::PluginFormat::VST3, true, false},
        {"FL Studio (fruity)", iplug::PluginFormat::VST3, true, false},
        {"Logic Pro", iplug::PluginFormat::VST3, true, false},
        {"Ableton Live", iplug::PluginFormat::VST3, true, false},
        {"Ableton Live", iplug::PluginFormat::VST2, true, false},
        {"ProTools", iplug::PluginFormat::AAX, false, true},
        {"Reaper", iplug::PluginFormat::VST3, true, false},
        {"Ardour", iplug::PluginFormat::VST3, true, false},
        {"Ardour", iplug::PluginFormat::VST2, true, false},
        {"velqar-host", iplug::PluginFormat::VST3, true, false},
    };
    for (const Case& c : cases) {
        // Each case builds its own host in a temporary data home, so no state carries from one
        // case to the next.
        TempDataHome localHome;
        TestHost h(c.format);
        ASSERT_TRUE(h.Create());
        h.Setup(kRate, kBlock, 2, 2);
        h.SetHostName(c.host);
        iplug::IParam& os = *h.Plug().GetParam(kos_mode);
        h.ClearRecords();
        // Normalized value of mode 1, which is the 2x factor.
        h.Automate(kos_mode, os.ToNormalized(1));
        const int latency = Internals(h.Plug()).mOversampler.LatencyOf(2);
        EXPECT_EQ(h.LatencyReports(), c.fromHandler ? std::vector<int>{latency} : std::vector<int>{})
            << c.host;
        Buffers out;
        // One 64-sample block, which is where the AAX case reports.
        h.Process(Make(2, 64, [](int, int) { return 0.0; }), out, 64);
        const bool reported = c.fromHandler || c.fromBlock;
        EXPECT_EQ(h.LatencyReports(), reported ? std::vector<int>{latency} : std::vector<int>{}) << c.host;
        // Every identified host but Pro Tools hears of it from the handler, and only once.
        h.Plug().OnIdleTick();
        EXPECT_EQ(h.LatencyReports(), std::vector<int>{latency}) << c.host;
        EXPECT_EQ(h.Plug().GetLatency(), latency);
    }
}

TEST_F(BlockLatency, NothingIsReportedBeforeTheHostIsKnown) {
    host.ClearRecords();
    Automate(kos_mode, 2);
    Buffers out;
    host.Process(Make(2, 64, [](int, int) { return 0.0; }), out, 64);
    // The new rate resets the plug-in and changes the latency, but with no host name nothing may
    // be reported.
    host.Setup(44100.0, kBlock, 2, 2); // a reset that changes the latency
    Plug().OnIdleTick();
    EXPECT_TRUE(host.LatencyReports().empty());
    EXPECT_EQ(Plug().GetLatency(), 0);
    // The 4x latency is kept as pending until the host is known.
    EXPECT_EQ(Plug().PendingLatency(), Internals(Plug()).mOversampler.LatencyOf(4));

    // Once the host has announced itself the next path reports it.
    host.SetHostName("Reaper");
    // The idle tick sends the pending value once the host has a name.
    Plug().OnIdleTick();
    EXPECT_EQ(host.LatencyReports(), std::vector<int>{Internals(Plug()).mOversampler.LatencyOf(4)});
}

TEST_F(BlockLatency, ResetReportsAChangedLatency) {
    Automate(kos_mode, 1); // host not yet known: nothing reported
    host.SetHostName("Cubase");
    host.ClearRecords();
    // A reset at 96 kHz with 256-sample blocks reports the 2x latency once and resizes the dry
    // buffer to 256.
    host.Setup(96000.0, 256, 2, 2);
    const int latency = Internals(Plug()).mOversampler.LatencyOf(2);
    ASSERT_GT(latency, 0);
    EXPECT_EQ(host.LatencyReports(), std::vector<int>{latency});
    EXPECT_EQ(Plug().GetLatency(), latency);
    EXPECT_EQ(Internals(Plug()).mDryBuffer.Frames(), 256);
}

TEST_F(BlockLatency, ResetWithTheSameSettingsKeepsEveryState) {
    StaticPeak(0, 1000.0, 6.0);
    Automate(BandParam(0, kFilter_Active), 2);
    Run(Make(2, 4800, [](int, int i) { return Sine(1000.0, 48000.0, i); }), 4800);
    const double detector = Internals(Plug()).mAudioBands[0].DetectorLevel();
    const double meter = Internals(Plug()).mMeter1.Reading();
    ASSERT_GT(detector, 0.0);
    // A reset with the same settings keeps the detector and meter readings exactly.
    host.Reset();
    EXPECT_EQ(Internals(Plug()).mAudioBands[0].DetectorLevel(), detector);
    EXPECT_EQ(Internals(Plug()).mMeter1.Reading(), meter);

    // A new block size resizes the dry buffer and clears the meter.
    host.Setup(kRate, 1024, 2, 2);
    EXPECT_EQ(Internals(Plug()).mDryBuffer.Frames(), 1024);
    EXPECT_EQ(Internals(Plug()).mMeter1.Reading(), 0.0);
}

TEST_F(BlockLatency, ResetWithABadRateChangesNothing) {
    // Tries a rate of zero, a negative rate, NaN and infinity. For each, the reset keeps the
    // previous rate and block size; even the valid 2048 block size is not taken.
    for (double rate : {0.0, -48000.0, std::nan(""), HUGE_VAL}) {
        Plug().SetSampleRate(rate);
        Plug().SetBlockSize(2048);
        host.Reset();
        EXPECT_EQ(Internals(Plug()).mSampleRate, kRate);
        EXPECT_EQ(Internals(Plug()).mBlockSize, kBlock);
        EXPECT_EQ(Internals(Plug()).mDryBuffer.Frames(), kBlock);
    }
    const Buffers out = Run(Make(2, kBlock, [](int, int) { return 0.5; }), kBlock);
    // Audio still passes unchanged at mode 0 after the rejected resets.
    EXPECT_EQ(out[0][10], 0.5);
}
