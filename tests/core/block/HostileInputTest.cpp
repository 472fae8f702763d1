// The audio path under hostile input: samples that are not finite numbers, the first samples
// after a reset through the converters at any block size, and a plug-in bypassed before its
// first block.

#include "support/VelqarTestAccess.h"
#include "BlockTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace velqar_test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class HostileInput : public PlugTest {
protected:
    bool AllFinite(const Buffers& b) {
        for (const auto& ch : b)
            for (double v : ch)
                if (!std::isfinite(v)) return false;
        return true;
    }
    double MaxDifference(const Buffers& a, const Buffers& b, int from, int to) {
        double worst = 0.0;
        for (std::size_t c = 0; c < a.size(); ++c)
            for (int i = from; i < to; ++i)
                worst = std::max(worst, std::fabs(a[c][static_cast<std::size_t>(i)] -
                                                  b[c][static_cast<std::size_t>(i)]));
        return worst;
    }
    /// Band 1 at 1 kHz: a static +9 dB peak, or a dynamic peak that the side chain (or the main
    /// input) pulls down.
    void BandOne(bool dynamic, bool sideChain) {
        Automate(BandParam(0, kFilter_Type), 1);
        Automate(BandParam(0, kFilter_Freq), 1000.0);
        Automate(BandParam(0, kFilter_Gain), 9.0);
        if (dynamic) {
            Automate(BandParam(0, kFilter_Threshold), -30.0);
            Automate(BandParam(0, kFilter_Ratio), 4.0);
            Automate(BandParam(0, kFilter_MaxGR), -12.0);
            if (sideChain) Automate(BandParam(0, kFilter_ExtSC), 2); // "Side-Chain"
        }
        Automate(BandParam(0, kFilter_Active), dynamic ? 2 : 1);
    }
};

} // namespace

// A burst of NaN and infinite samples in the main input or in the side chain, at every factor
// and for static and dynamic bands: the output is finite throughout and, once the filters have
// settled, the same as that of the clean signal.
TEST_F(HostileInput, NonFiniteBurstsNeverPoisonTheBands) {
    struct Case {
        int osMode;
        bool dynamic;
        bool sideChain; // the burst is in the side chain (else in the main input)
    };
    const Case cases[] = {{0, false, false}, {0, true, false}, {0, true, true},
                          {1, false, false}, {1, true, false}, {1, true, true},
                          {2, false, false}, {2, true, false}, {2, true, true}};
    const int n = 3 * 48000;
    const int burst = 24000;
    for (const Case& k : cases) {
        const std::string name = "OS Mode " + std::to_string(k.osMode) + (k.dynamic ? " dynamic" : " static") +
                                 (k.sideChain ? " side chain" : " main");
        auto run = [&](bool withBurst) {
            SetUp();
            host.SetChannels(4, 2);
            Automate(kos_mode, k.osMode);
            BandOne(k.dynamic, k.sideChain);
            Buffers in = Make(4, n, [](int c, int i) {
                return c < 2 ? Sine(1000.0, 48000.0, i, 0.3) : Sine(1000.0, 48000.0, i, c == 2 ? 0.8 : 0.6);
            });
            if (withBurst) {
                const std::size_t first = k.sideChain ? 2 : 0;
                for (std::size_t c = first; c < first + 2; ++c)
                    for (int i = 0; i < 30; ++i)
                        in[c][static_cast<std::size_t>(burst + i)] = i % 3 == 0 ? kNaN : (i % 3 == 1 ? kInf : -kInf);
            }
            return Run(in, n);
        };
        const Buffers clean = run(false);
        const Buffers hit = run(true);
        EXPECT_TRUE(AllFinite(hit)) << name;
        EXPECT_TRUE(AllFinite(clean)) << name;
        // The same before the burst, and again once the filters and the detector have settled.
        EXPECT_EQ(MaxDifference(clean, hit, 0, burst), 0.0) << name;
        EXPECT_LT(MaxDifference(clean, hit, n - 24000, n), 1e-6) << name;
        // The band still works: the tone after the burst is at the clean level.
        const double level = Amplitude(hit[0], static_cast<std::size_t>(n - 24000), 24000, 1000.0, 48000.0);
        EXPECT_NEAR(level, Amplitude(clean[0], static_cast<std::size_t>(n - 24000), 24000, 1000.0, 48000.0), 1e-6)
            << name;
        EXPECT_GT(level, 0.05) << name;
    }
}

// Every band off: a bad sample comes out as silence, its neighbours unchanged.
TEST_F(HostileInput, NonFiniteSamplesPassAsSilenceWithEveryBandOff) {
    Buffers in = Make(2, 1024, [](int, int i) { return Sine(440.0, 48000.0, i, 0.5); });
    in[0][100] = kNaN;
    in[1][101] = -kInf;
    const Buffers out = Run(in, 1024);
    EXPECT_EQ(out[0][100], 0.0);
    EXPECT_EQ(out[1][101], 0.0);
    EXPECT_EQ(out[0][101], in[0][101]);
    EXPECT_EQ(out[1][100], in[1][100]);
    EXPECT_TRUE(AllFinite(out));
}

// Through the converters, from the first sample after a reset: the output is the processed input
// behind exactly the latency at every block size. An impulse at sample 0 and a sine from sample 0
// come out exactly as the same signals do when they start later, after the converters have run
// for a while, and the impulse's peak is at the latency.
TEST_F(HostileInput, ConvertersDelayByExactlyTheLatencyFromTheFirstSample) {
    const int n = 2 * 8192;
    const int later = 8192;
    for (int mode : {1, 2}) {
        Buffers reference;
        for (int block : {1, 64, 512, 8192}) {
            const std::string name = "OS Mode " + std::to_string(mode) + " block " + std::to_string(block);
            auto run = [&](int start) {
                SetUp();
                host.Setup(kRate, block, 2, 2);
                Automate(kos_mode, mode);
                host.Reset();
                // Left: an impulse at sample start; right: a sine from sample start.
                const Buffers in = Make(2, start + n, [&](int c, int i) {
                    if (i < start) return 0.0;
                    return c == 0 ? (i == start ? 1.0 : 0.0) : Sine(1000.0, 48000.0, i - start, 0.5);
                });
                return Run(in, start + n, block);
            };
            const Buffers now = run(0);
            const Buffers delayed = run(later);
            const int latency = Plug().ComputeLatency();
            ASSERT_GT(latency, 0) << name;
            double worst = 0.0;
            for (std::size_t c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    worst = std::max(worst, std::fabs(now[c][static_cast<std::size_t>(i)] -
                                                      delayed[c][static_cast<std::size_t>(later + i)]));
            EXPECT_LT(worst, 1e-12) << name;
            for (int i = 0; i < later; ++i) ASSERT_EQ(delayed[0][static_cast<std::size_t>(i)], 0.0) << name;
            const auto peak = std::max_element(now[0].begin(), now[0].end(),
                                               [](double a, double b) { return std::fabs(a) < std::fabs(b); });
            EXPECT_EQ(peak - now[0].begin(), latency) << name;
            EXPECT_GT(*peak, 0.9) << name;
            // The sine, once its onset has passed the filters, is the input delayed by the latency.
            double sineError = 0.0;
            for (int i = 2 * latency; i < n; ++i)
                sineError = std::max(sineError, std::fabs(now[1][static_cast<std::size_t>(i)] -
                                                          Sine(1000.0, 48000.0, i - latency, 0.5)));
            EXPECT_LT(sineError, 1e-4) << name;
            // Every block size gives the same samples.
            if (reference.empty())
                reference = now;
            else
                EXPECT_LT(MaxDifference(reference, now, 0, n), 1e-12) << name;
        }
    }
}

// A factor switched while processing starts again behind exactly the new latency.
TEST_F(HostileInput, AFactorChangeStartsBehindExactlyTheNewLatency) {
    const Buffers in = Make(2, 4096, [](int, int i) { return Sine(1000.0, 48000.0, i, 0.5); });
    Run(in, 4096);
    Automate(kos_mode, 2);
    const int latency = Plug().ComputeLatency();
    const Buffers impulse = Make(2, 4096, [](int, int i) { return i == 0 ? 1.0 : 0.0; });
    const Buffers out = Run(impulse, 4096, 100);
    const auto peak = std::max_element(out[0].begin(), out[0].end());
    EXPECT_EQ(peak - out[0].begin(), latency);
    EXPECT_GT(*peak, 0.9);
}

// Bypassed (by the host or by "Filter Bypass") before the first block: the output is the input
// from sample 0, behind the latency when oversampling; a +10 dB band never shows.
TEST_F(HostileInput, BypassedBeforeTheFirstBlockGivesTheInputFromSampleZero) {
    for (int mode : {0, 1, 2}) {
        for (bool hostBypass : {true, false}) {
            const std::string name = "OS Mode " + std::to_string(mode) + (hostBypass ? " host" : " Filter Bypass");
            SetUp();
            Automate(kos_mode, mode);
            StaticPeak(0, 1000.0, 10.0);
            if (hostBypass)
                host.SetBypass(true);
            else
                Automate(kFilterBypass, 1);
            host.Setup(kRate, 256, 2, 2);
            const int latency = Plug().ComputeLatency();
            ASSERT_EQ(latency, mode == 0 ? 0 : Internals(Plug()).mOversampler.LatencyOf(mode == 1 ? 2 : 4)) << name;
            const int n = 9600;
            const Buffers in = Make(2, n, [](int, int i) { return Sine(1000.0, 48000.0, i, 0.5); });
            const Buffers out = Run(in, n, 256);
            if (mode == 0) {
                EXPECT_EQ(out[0], in[0]) << name;
                EXPECT_EQ(out[1], in[1]) << name;
            } else {
                // Past the sine's onset the output is the input behind the latency (the converters
                // pass the tone within their ripple); nothing of the +10 dB band.
                double worst = 0.0;
                for (int i = 2 * latency; i < n; ++i)
                    worst = std::max(worst, std::fabs(out[0][static_cast<std::size_t>(i)] -
                                                      in[0][static_cast<std::size_t>(i - latency)]));
                EXPECT_LT(worst, 1e-4) << name;
                const double first = *std::max_element(out[0].begin(), out[0].begin() + 2 * latency,
                                                       [](double a, double b) { return std::fabs(a) < std::fabs(b); });
                EXPECT_LT(std::fabs(first), 0.51) << name;
            }
        }
    }
}

// Bypass switched on while processing still fades over 50 ms, also after a reset.
TEST_F(HostileInput, BypassSwitchedWhileProcessingStillFades) {
    Automate(BandParam(0, kFilter_Type), 6); // LC 48: removes DC, the output shows the fade
    Automate(BandParam(0, kFilter_Freq), 1000.0);
    Automate(BandParam(0, kFilter_Active), 1);
    host.Reset();
    const Buffers dc = Make(2, 48000, [](int, int) { return 1.0; });
    const Buffers settled = Run(dc, 48000);
    EXPECT_LT(std::fabs(settled[0].back()), 1e-9);
    host.SetBypass(true);
    const Buffers on = Run(dc, 4800);
    EXPECT_NEAR(on[0][2399], 0.9, 1e-3);
}
