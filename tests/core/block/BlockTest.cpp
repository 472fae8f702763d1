/*
 * Exercises the plug-in's audio block end to end through the in-process test host. It covers
 * dry/wet mix, the bypass crossfade, the output gain floor, listen, delta monitoring, solo,
 * side-chain routing, mono output, refresh flags, the analyser queue, meters, long host blocks and
 * null channel pointers. Most tests inherit the 48 kHz, 512-sample stereo host from PlugTest. They
 * change parameters by host automation or by writing settings and private state directly through
 * Internals. Outputs are checked against the input, against a second independently built TestHost,
 * or against amplitudes measured with Amplitude.
 */
#include "support/VelqarTestAccess.h"
#include "BlockTestSupport.h"

#include "core/dsp/ListenFilter.h"

#include <algorithm>
#include <cmath>

using namespace velqar_test;

namespace {

class AudioBlock : public PlugTest {};

// Left and right carry different frequencies (440 Hz and 1250 Hz by default, amplitude 0.5), so a
// swapped or mixed channel would fail an exact comparison.
Buffers Stereo(int n, double fl = 440.0, double fr = 1250.0) {
    return PlugTest::Make(2, n, [&](int c, int i) { return Sine(c == 0 ? fl : fr, 48000.0, i, 0.5); });
}

} // namespace

// The first run proves the two peak bands really change the signal, so the bit-exact equality at
// mix 0 is not trivially true.
TEST_F(AudioBlock, MixZeroGivesTheInputWithBandsOn) {
    StaticPeak(0, 440.0, 12.0);
    StaticPeak(1, 1250.0, -9.0);
    const Buffers in = Stereo(4096);
    const Buffers processed = Run(in, 4096);
    EXPECT_NE(processed[0], in[0]);
    Automate(kMix, 0.0);
    const Buffers out = Run(in, 4096);
    EXPECT_EQ(out[0], in[0]);
    EXPECT_EQ(out[1], in[1]);
}

TEST_F(AudioBlock, BypassCrossfadesInFiftyMillisecondsBothWays) {
    // A steep low cut removes DC completely, so the output shows the crossfade state itself.
    Automate(BandParam(0, kFilter_Type), 6); // LC 48
    Automate(BandParam(0, kFilter_Freq), 1000.0);
    Automate(BandParam(0, kFilter_Active), 1);
    const Buffers dc = Make(2, 48000, [](int, int) { return 1.0; });
    // One second of DC lets the 48 dB low cut settle to below 1e-9 before the bypass switches.
    const Buffers settled = Run(dc, 48000);
    EXPECT_LT(std::fabs(settled[0].back()), 1e-9);

    Automate(kFilterBypass, 1);
    const Buffers on = Run(dc, 14400);
    // Index 2399 is the 2400th sample, 50 ms at 48 kHz.
    EXPECT_NEAR(on[0][2399], 0.9, 1e-3); // a tenth of the processed signal remains after 50 ms
    // At 100 ms two decades have passed: 1 - 0.01 = 0.99.
    EXPECT_NEAR(on[0][4799], 0.99, 1e-3);
    // After 200 ms the bands stop and the dry signal passes exactly.
    EXPECT_EQ(on[0][9700], 1.0);
    EXPECT_EQ(on[1].back(), 1.0);

    Automate(kFilterBypass, 0);
    const Buffers off = Run(dc, 14400);
    // Switching back mirrors the fade: the dry share falls to 0.1 at 50 ms and 0.01 at 100 ms.
    EXPECT_NEAR(off[0][2399], 0.1, 1e-3);
    EXPECT_NEAR(off[0][4799], 0.01, 1e-3);
    // 14400 samples are 300 ms, six 50 ms decades, so the dry residue has fallen to about 1e-6.
    EXPECT_LT(std::fabs(off[0].back()), 1e-6);
}

TEST_F(AudioBlock, OutputGainScalesAndSilencesAtTheFloor) {
    const Buffers in = Stereo(1024);
    struct Case {
        double db;
        double gain;
    };
    // Worked gains: +6 dB gives about 1.995 and -20 dB gives 0.1. -144 dB is treated as silence
    // (0). -143.9 dB must still scale, by about 6.4e-8.
    for (const Case& c : {Case{6.0, std::pow(10.0, 6.0 / 20.0)}, Case{-20.0, 0.1}, Case{-144.0, 0.0},
                          Case{-143.9, std::pow(10.0, -143.9 / 20.0)}}) {
        // The setting is written directly rather than automated, and each case runs on the same
        // plug-in in turn.
        S().outputGain = c.db;
        const Buffers out = Run(in, 1024);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1024; i += 37)
                EXPECT_NEAR(out[ch][i], in[ch][i] * c.gain, 1e-12 * std::fabs(in[ch][i]) + 1e-300) << c.db;
        // At the floor every sample must be exactly 0. Just above it, some sample must stay
        // non-zero, so the gain does not collapse to silence early.
        if (c.gain == 0.0) {
            EXPECT_TRUE(std::all_of(out[0].begin(), out[0].end(), [](double v) { return v == 0.0; }));
        } else {
            EXPECT_TRUE(std::any_of(out[0].begin(), out[0].end(), [](double v) { return v != 0.0; }));
        }
    }
}

TEST_F(AudioBlock, ListenPlaysTheBandPassAtUnityGain) {
    // Output gain and a +12 dB peak at the listen frequency are both set, yet the band-pass must
    // come out at the input's 0.5 amplitude.
    Automate(kOutputGain, 12.0);
    StaticPeak(0, 1000.0, 12.0);
    // Listen state is written straight into the plug-in and the filters are designed from it
    // before listening is switched on.
    Internals(Plug()).mListenQ = 0.2;
    Internals(Plug()).mListenFrequency = 1000.0;
    Internals(Plug()).mListenLevelDb = 0.0;
    Plug().DesignListenFilters();
    Internals(Plug()).mListening = true;
    const int n = 48000;
    const Buffers centre = Make(2, n, [](int, int i) { return Sine(1000.0, 48000.0, i, 0.5); });
    const Buffers out = Run(centre, n);
    // The second half, 24000 samples, holds exactly 500 periods of 1000 Hz (and 50 of 100 Hz), so
    // Amplitude measures whole periods.
    EXPECT_NEAR(Amplitude(out[0], 24000, 24000, 1000.0, 48000.0), 0.5, 0.005);
    const Buffers far = Make(2, n, [](int, int i) { return Sine(100.0, 48000.0, i, 0.5); });
    const Buffers farOut = Run(far, n);
    // A tone a decade below the centre must come out more than 20 dB down (below 0.05 from 0.5).
    EXPECT_LT(Amplitude(farOut[1], 24000, 24000, 100.0, 48000.0), 0.05);
}

// With no band active the processed and dry signals are identical, so the delta output must be
// exactly zero.
TEST_F(AudioBlock, DeltaIsSilentWithNothingProcessingEvenInPlace) {
    Automate(kMonitorDelta, 1);
    Buffers in = Stereo(kBlock);
    const Buffers out = Run(in, kBlock);
    for (const auto& ch : out)
        EXPECT_TRUE(std::all_of(ch.begin(), ch.end(), [](double v) { return v == 0.0; }));

    // The host hands the same buffers in and out.
    Buffers io = Stereo(kBlock);
    std::vector<double> spare(kBlock, 0.0);
    // The main input pointers alias the output buffers, and both side-chain slots read one
    // zero-filled spare buffer.
    double* inPtrs[4] = {io[0].data(), io[1].data(), spare.data(), spare.data()};
    double* outPtrs[2] = {io[0].data(), io[1].data()};
    // The block is called directly, because TestHost would hand over separate buffers.
    Plug().ProcessBuffers(inPtrs, outPtrs, kBlock);
    for (const auto& ch : io)
        EXPECT_TRUE(std::all_of(ch.begin(), ch.end(), [](double v) { return v == 0.0; }));
}

TEST_F(AudioBlock, OnlySoloedActiveBandsRun) {
    StaticPeak(0, 300.0, 12.0);
    StaticPeak(1, 1000.0, 12.0);
    StaticPeak(2, 3000.0, 12.0);
    // Two bands soloed (a restore may leave them so); the mirrors drive the block.
    S().bandSolo[0] = 1;
    S().bandSolo[2] = 1;
    const int n = 24000;
    const Buffers in = Make(2, n, [](int, int i) { return Sine(1000.0, 48000.0, i, 0.1); });
    // The test signal is 1000 Hz at amplitude 0.1; the second band's peak sits at 1000 Hz, so its
    // boost would show here.
    const Buffers solo = Run(in, n);
    // The same with band 2 switched off: band 2 did not run.
    TestHost other;
    ASSERT_TRUE(other.Create());
    other.Setup(kRate, kBlock, 2, 2);
    auto& o = other.Plug();
    // The reference copies bands 0 to 2 but switches off index 1, the unsoloed 1000 Hz band. Bands
    // 0 and 2 keep their solo.
    for (std::size_t b : {0u, 1u, 2u}) {
        o.Settings().bandType[b] = S().bandType[b].Get();
        o.Settings().bandFreq[b] = S().bandFreq[b].Get();
        o.Settings().bandGain[b] = S().bandGain[b].Get();
        o.Settings().bandActive[b] = b == 1 ? 0 : 1;
    }
    o.Settings().bandSolo[0] = 1;
    o.Settings().bandSolo[2] = 1;
    // Settings were written directly, so the reference is reset and its processing re-initialised
    // before it runs.
    other.Reset();
    o.InitProcessing();
    Buffers ref, chunk;
    // Same chunking as Run: 24000 samples are 46 blocks of 512 and one of 448.
    for (int done = 0; done < n; done += kBlock) {
        Buffers part = Make(2, std::min(kBlock, n - done), [&](int c, int i) { return in[c][done + i]; });
        other.Process(part, chunk, static_cast<int>(part[0].size()));
        if (ref.empty()) ref.resize(2);
        for (int c = 0; c < 2; ++c) ref[c].insert(ref[c].end(), chunk[c].begin(), chunk[c].end());
    }
    EXPECT_EQ(solo[0], ref[0]);

    // A soloed band that is Off does not run; nothing else is soloed, so nothing runs.
    S().bandSolo[0] = 0;
    S().bandSolo[2] = 0;
    // Only band 5 is soloed, and it was never switched on, so the output must be the input bit for
    // bit.
    S().bandSolo[5] = 1;
    const Buffers none = Run(in, 2048);
    EXPECT_EQ(none[0], std::vector<double>(in[0].begin(), in[0].begin() + 2048));
}

TEST_F(AudioBlock, SideChainSignalReducesGainInSideChainMode) {
    host.SetChannels(4, 2);
    Automate(BandParam(0, kFilter_Type), 1);
    Automate(BandParam(0, kFilter_Freq), 1000.0);
    Automate(BandParam(0, kFilter_Threshold), -30.0);
    Automate(BandParam(0, kFilter_Ratio), 10.0);
    Automate(BandParam(0, kFilter_MaxGR), -20.0);
    Automate(BandParam(0, kFilter_Active), 2);
    Automate(BandParam(0, kFilter_ExtSC), 2); // "Side-Chain"
    const int n = 48000;
    auto level = [&](double sideAmplitude) {
        // Channels 0–1 are the main pair at 0.01 (-40 dB, under the -30 dB threshold); channels
        // 2–3 are the side chain.
        const Buffers in = Make(4, n, [&](int c, int i) {
            return c < 2 ? Sine(1000.0, 48000.0, i, 0.01) : Sine(1000.0, 48000.0, i, sideAmplitude);
        });
        const Buffers out = Run(in, n);
        return Amplitude(out[0], 24000, 24000, 1000.0, 48000.0);
    };
    const double quiet = level(0.0);
    const double loud = level(0.9);
    EXPECT_NEAR(quiet, 0.01, 0.0005);                 // the quiet main input alone stays below the threshold
    // A 0.9 side chain must pull the main 1000 Hz tone down by more than 6 dB.
    EXPECT_LT(20.0 * std::log10(loud / quiet), -6.0); // the side chain pulls the band down
}

TEST(BandRouting, EveryRowOfTheTable) {
    // Each row gives side-chain flag, input and output channel counts, then the expected main and
    // side channel indices.
    struct Row {
        bool sc;
        int in, out;
        int mL, mR, sL, sR;
    };
    // Example: with a side chain, 3 inputs and 2 outputs, main reads 0/1 and both side inputs read
    // channel 2. Without a side chain the side indices repeat the main ones.
    const Row rows[] = {
        {false, 2, 2, 0, 1, 0, 1}, {false, 3, 2, 0, 1, 0, 1}, {false, 4, 2, 0, 1, 0, 1},
        {false, 1, 1, 0, 0, 0, 0}, {false, 2, 1, 0, 0, 0, 0}, {false, 1, 2, 0, 0, 0, 0},
        {false, 0, 2, 0, 0, 0, 0}, {true, 1, 1, 0, 0, 0, 0},  {true, 2, 1, 0, 0, 1, 1},
        {true, 2, 2, 0, 1, 0, 1},  {true, 3, 1, 0, 0, 1, 2},  {true, 3, 2, 0, 1, 2, 2},
        {true, 4, 2, 0, 1, 2, 3},  {true, 1, 2, 0, 1, 0, 1},  {true, 4, 1, 0, 1, 0, 1},
    };
    for (const Row& r : rows) {
        const Velqar::BandRouting route = Velqar::RouteBandChannels(r.sc, r.in, r.out);
        EXPECT_EQ(route.mainL, r.mL) << r.sc << " " << r.in << " " << r.out;
        EXPECT_EQ(route.mainR, r.mR) << r.sc << " " << r.in << " " << r.out;
        EXPECT_EQ(route.sideL, r.sL) << r.sc << " " << r.in << " " << r.out;
        EXPECT_EQ(route.sideR, r.sR) << r.sc << " " << r.in << " " << r.out;
        // monoOutput must be set exactly when the host connects one output.
        EXPECT_EQ(route.monoOutput, r.out == 1);
    }
}

TEST_F(AudioBlock, MonoOutputCarriesTheMainInput) {
    host.SetChannels(2, 1); // mono main with mono side chain
    // The side chain is a constant 7.0, so any leak of it into the output breaks the exact
    // comparison.
    const Buffers in = Make(2, 256, [](int c, int i) { return c == 0 ? Sine(500.0, 48000.0, i) : 7.0; });
    const Buffers out = Run(in, 256);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], in[0]);
}

TEST_F(AudioBlock, RefreshFlagsFollowTheRateWhileTheEditorIsOpen) {
    const Buffers in = Stereo(100);
    auto clear = [&] {
        Internals(Plug()).mMeterRefreshFlag = false;
        Internals(Plug()).mIndicatorRefreshFlag = false;
    };
    clear();
    // With no editor open, 10000 samples raise neither flag.
    for (int k = 0; k < 100; ++k) Run(in, 100);
    EXPECT_FALSE(Internals(Plug()).mMeterRefreshFlag);
    EXPECT_FALSE(Internals(Plug()).mIndicatorRefreshFlag);

    OpenEditor();
    // At 48 kHz the period is 800 samples, matching the 60 Hz floor named further down.
    EXPECT_EQ(Internals(Plug()).mRefreshPeriod[0], 800);
    Plug().InitProcessing(); // counters at 0
    clear();
    // With 100-sample blocks the flags must rise on every eighth block (800 samples). Clearing
    // them after each rise tests the next rise independently.
    for (int block = 1; block <= 24; ++block) {
        Run(in, 100);
        const bool due = block % 8 == 0;
        EXPECT_EQ(Internals(Plug()).mMeterRefreshFlag.load(), due) << block;
        EXPECT_EQ(Internals(Plug()).mIndicatorRefreshFlag.load(), due) << block;
        if (due) clear();
    }
    Plug().CloseEditor();
    clear();
    for (int k = 0; k < 100; ++k) Run(in, 100);
    EXPECT_FALSE(Internals(Plug()).mMeterRefreshFlag);
}

TEST_F(AudioBlock, OneAnalyserFramePer1024SamplesWhileAnEditorExists) {
    SpectrumDataQueue& q = Internals(Plug()).mSpectrumQueue;
    const Buffers in = Stereo(1024);
    Run(in, 1024);
    EXPECT_EQ(q.Size(), 0); // no editor: nothing queued
    auto link = OpenEditor();
    Internals(Plug()).mIndicatorRefreshFlag = false;
    Automate(kAnalyzerMode, 0);
    // The editor opening may leave a partly filled frame; running 1024 - start samples completes
    // it.
    const int start = q.FillCount();
    Run(in, 1024 - start);
    EXPECT_EQ(q.Size(), 0); // complete, but queued only when the next sample follows
    Run(in, 1);
    EXPECT_EQ(q.Size(), 1);
    // 1 + 4096 = 4097 samples make four more frames complete. The size stays at 4, and the final
    // sample starts a new frame, hence a fill count of 1.
    Run(Stereo(4096), 4096);
    EXPECT_EQ(q.Size(), 4); // full: one slot stays free, later frames are dropped
    EXPECT_EQ(q.FillCount(), 1);

    ASSERT_TRUE(q.TakeFrame());
    const SpectrumDataFrame& f = q.ScratchFrame();
    EXPECT_EQ(f.controlTag, 6);
    EXPECT_EQ(f.channelCount, 3);
    EXPECT_EQ(f.channelOffset, 0);
    EXPECT_EQ(f.sampleCount, 1024);
    EXPECT_EQ(f.sampleCountCopy, 1024);
    EXPECT_EQ(f.sampleRate, 48000.0f);
    EXPECT_EQ(f.tail, -1);
    // Channel 0 the dry mid signal, channel 1 the same (no side chain), channel 2 the output.
    for (int i = 0; i < 1024; i += 101) {
        // No band is active, so output equals the dry mid; the average is taken in double, then
        // rounded to float as the frame stores it.
        const float mid = static_cast<float>((in[0][i] + in[1][i]) * 0.5);
        EXPECT_EQ(f.samples[0][i], mid);
        EXPECT_EQ(f.samples[1][i], mid);
        EXPECT_EQ(f.samples[2][i], mid);
    }

    // "Hold" drains the queue and leaves the partly filled frame alone.
    const int fill = q.FillCount();
    Automate(kHold, 1);
    // 300 samples under Hold: the queue empties while the partial frame's fill count stays where
    // it was.
    Run(in, 300);
    EXPECT_EQ(q.Size(), 0);
    EXPECT_EQ(q.FillCount(), fill);
}

TEST_F(AudioBlock, AnalyserSideChannelCarriesTheDrySideChain) {
    host.SetChannels(4, 2);
    OpenEditor();
    Automate(BandParam(3, kFilter_ExtSC), 3); // "Side-Chain+"
    Automate(kAnalyzerMode, 1);               // "Left"
    SpectrumDataQueue& q = Internals(Plug()).mSpectrumQueue;
    while (q.TakeFrame()) {
    }
    const int fill = q.FillCount();
    // Every sample encodes its channel (0.1 steps) and index (1e-5 ramp), so a wrong channel or
    // offset fails the comparison.
    const Buffers in = Make(4, 4096, [](int c, int i) { return 0.1 * (c + 1) + 1e-5 * i; });
    Run(in, 4096);
    ASSERT_TRUE(q.TakeFrame());
    const SpectrumDataFrame& f = q.ScratchFrame();
    const int first = 1024 - fill; // the first sample of this run in the frame taken
    // Negative starts are clamped to index 0.
    for (int i = std::max(first, 0); i < 1024; i += 97) {
        const int k = i - first;
        EXPECT_EQ(f.samples[0][i], static_cast<float>(in[0][k]));
        // In "Left" mode channel 1 shows the side chain's left input (channel 2), not the main
        // pair.
        EXPECT_EQ(f.samples[1][i], static_cast<float>(in[2][k]));
    }
}

TEST_F(AudioBlock, InputMeterRightChannelIsNeverTheSideChain) {
    host.SetChannels(2, 1);             // mono main, mono side chain
    Automate(kMainMeterChannelMode, 1); // "In L/R": meter 2 shows the right input
    const Buffers in =
        Make(2, 4800, [](int c, int i) { return c == 0 ? Sine(1000.0, 48000.0, i, 0.5) : 0.9; });
    Run(in, 4800);
    EXPECT_GT(Internals(Plug()).mMeter1.Reading(), 0.4);
    // The 0.9 on the side-chain input must not reach the second meter; with a mono main it reads
    // exactly zero.
    EXPECT_EQ(Internals(Plug()).mMeter2.Reading(), 0.0);
}

TEST_F(AudioBlock, LongHostBlocksAndMissingChannelsAreSafe) {
    // Twice the block size, in one call: processed in pieces like two blocks.
    const Buffers in = Stereo(2 * kBlock);
    StaticPeak(0, 440.0, 6.0);
    Buffers whole;
    // One call of twice the block size must equal two separate kBlock calls on a freshly built
    // instance.
    host.Process(in, whole, 2 * kBlock);
    TestHost other;
    ASSERT_TRUE(other.Create());
    other.Setup(kRate, kBlock, 2, 2);
    for (int p : {BandParam(0, kFilter_Type), BandParam(0, kFilter_Freq), BandParam(0, kFilter_Gain),
                  BandParam(0, kFilter_Active)})
        other.Automate(p, P(p).GetNormalized());
    Buffers a, b;
    other.Process(Make(2, kBlock, [&](int c, int i) { return in[c][i]; }), a, kBlock);
    other.Process(Make(2, kBlock, [&](int c, int i) { return in[c][kBlock + i]; }), b, kBlock);
    a[0].insert(a[0].end(), b[0].begin(), b[0].end());
    EXPECT_EQ(whole[0], a[0]);

    // Channels the host left out (null pointers) read as silence; the side chain is one of them.
    host.SetChannels(4, 2);
    Automate(BandParam(0, kFilter_ExtSC), 2);
    std::vector<double> l(kBlock, 0.25), r(kBlock, -0.25), oL(kBlock), oR(kBlock);
    // The side-chain inputs and the right output are null, yet the left output must stay finite.
    double* ins[4] = {l.data(), r.data(), nullptr, nullptr};
    double* outs[2] = {oL.data(), nullptr};
    Plug().ProcessBuffers(ins, outs, kBlock);
    EXPECT_TRUE(std::all_of(oL.begin(), oL.end(), [](double v) { return std::isfinite(v); }));
}

TEST_F(AudioBlock, RefreshPeriodIsAtLeastOneSample) {
    host.Setup(30.0, 64, 2, 2); // a rate below 60 Hz would give a period of 0
    // The period is clamped up to one sample.
    EXPECT_EQ(Internals(Plug()).mRefreshPeriod[0], 1);
    OpenEditor();
    Internals(Plug()).mMeterRefreshFlag = false;
    Run(Stereo(64), 64);
    // With a one-sample period, a single 64-sample block must raise the meter flag.
    EXPECT_TRUE(Internals(Plug()).mMeterRefreshFlag);
}
