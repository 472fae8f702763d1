// A bypass that changes after a reset but before any audio has played takes effect at once: there
// is nothing to fade from. Once audio has run, the same change fades over 50 ms.

#include "BlockTestSupport.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

using namespace velqar_test;

namespace {

enum class Switch { Host, FilterBypass };

class BypassAtStart : public PlugTest {
protected:
    void SetBypass(Switch which, bool on) {
        if (which == Switch::Host)
            host.SetBypass(on);
        else
            Automate(kFilterBypass, on ? 1 : 0);
    }
    static std::string Name(Switch which) { return which == Switch::Host ? "host bypass" : "Filter Bypass"; }

    /// The largest difference between out and the input behind latency samples (silence before it).
    static double WorstAgainstDelayedInput(const Buffers& out, const Buffers& in, int latency) {
        double worst = 0.0;
        for (std::size_t c = 0; c < out.size(); ++c)
            for (std::size_t i = 0; i < out[c].size(); ++i) {
                const double dry = i >= static_cast<std::size_t>(latency) ? in[c][i - latency] : 0.0;
                worst = std::max(worst, std::fabs(out[c][i] - dry));
            }
        return worst;
    }
};

constexpr int kBlockSize = 256;

// Two tones that rise over their first 2 ms, so that the converters pass them within their
// ripple from the first sample (a step in the slope would ring through them).
Buffers Tone(int n) {
    constexpr int kRise = 96;
    return PlugTest::Make(2, n, [](int c, int i) {
        const double rise = i < kRise ? 0.5 - 0.5 * std::cos(std::numbers::pi * i / kRise) : 1.0;
        return rise * Sine(c == 0 ? 1000.0 : 700.0, 48000.0, i, 0.5);
    });
}

} // namespace

// Reset (the processing set up), then bypassed: the first block is the dry input from sample 0,
// exactly without oversampling and behind the latency within the converters' ripple with it.
// A +10 dB band at the tone would show as a fade from the processed signal over the first 50 ms.
TEST_F(BypassAtStart, BypassedAfterTheResetGivesTheInputFromTheFirstSample) {
    struct Case {
        Switch which;
        int osMode;
    };
    const Case cases[] = {{Switch::Host, 0},         {Switch::FilterBypass, 0}, {Switch::Host, 1},
                          {Switch::FilterBypass, 1}, {Switch::Host, 2},         {Switch::FilterBypass, 2}};
    for (const Case& c : cases) {
        const std::string name = Name(c.which) + ", OS Mode " + std::to_string(c.osMode);
        SetUp();
        Automate(kos_mode, c.osMode);
        StaticPeak(0, 1000.0, 10.0);
        StaticPeak(1, 700.0, 10.0);
        host.Setup(kRate, kBlockSize, 2, 2);
        SetBypass(c.which, true);
        const int latency = Plug().ComputeLatency();
        const int n = 4800; // 100 ms, twice the fade's time constant
        const Buffers in = Tone(n);
        const Buffers out = Run(in, n, kBlockSize);
        if (c.osMode == 0) {
            EXPECT_EQ(out[0], in[0]) << name;
            EXPECT_EQ(out[1], in[1]) << name;
        } else {
            ASSERT_GT(latency, 0) << name;
            EXPECT_LT(WorstAgainstDelayedInput(out, in, latency), 1e-5) << name;
        }
    }
}

// A reset after audio has run starts afresh too: bypassed before the next block, that block is
// the input.
TEST_F(BypassAtStart, BypassedAfterAResetThatFollowsAudioGivesTheInputAtOnce) {
    for (Switch which : {Switch::Host, Switch::FilterBypass}) {
        SetUp();
        StaticPeak(0, 1000.0, 10.0);
        host.Setup(kRate, kBlockSize, 2, 2);
        const Buffers in = Tone(4800);
        const Buffers processed = Run(in, 4800, kBlockSize);
        ASSERT_GT(std::fabs(processed[0][1000] - in[0][1000]), 0.1);
        host.Reset();
        SetBypass(which, true);
        const Buffers out = Run(in, 4800, kBlockSize);
        EXPECT_EQ(out[0], in[0]) << Name(which);
        EXPECT_EQ(out[1], in[1]) << Name(which);
    }
}

// Bypassed at the reset and switched off before the first block: processed from sample 0, the
// same samples as a plug-in that was never bypassed.
TEST_F(BypassAtStart, BypassSwitchedOffBeforeTheFirstBlockProcessesFromTheFirstSample) {
    const Buffers in = Tone(4800);
    StaticPeak(0, 1000.0, 10.0);
    host.Setup(kRate, kBlockSize, 2, 2);
    const Buffers reference = Run(in, 4800, kBlockSize);
    ASSERT_GT(std::fabs(reference[0][1000] - in[0][1000]), 0.1);
    for (Switch which : {Switch::Host, Switch::FilterBypass}) {
        SetUp();
        StaticPeak(0, 1000.0, 10.0);
        SetBypass(which, true);
        host.Setup(kRate, kBlockSize, 2, 2);
        SetBypass(which, false);
        const Buffers out = Run(in, 4800, kBlockSize);
        EXPECT_EQ(out[0], reference[0]) << Name(which);
        EXPECT_EQ(out[1], reference[1]) << Name(which);
    }
}

// Once audio has run after the reset, the bypass fades: 11 ms after the switch the output is the
// crossfade 1 - c^k between the processed signal (0: a steep low cut removes DC) and the dry DC.
TEST_F(BypassAtStart, BypassSwitchedAfterAudioHasRunStillFades) {
    for (Switch which : {Switch::Host, Switch::FilterBypass}) {
        SetUp();
        Automate(BandParam(0, kFilter_Type), 6); // LC 48
        Automate(BandParam(0, kFilter_Freq), 1000.0);
        Automate(BandParam(0, kFilter_Active), 1);
        host.Setup(kRate, kBlockSize, 2, 2);
        const Buffers dc = Make(2, 48000, [](int, int) { return 1.0; });
        const Buffers settled = Run(dc, 48000, kBlockSize);
        ASSERT_LT(std::fabs(settled[0].back()), 1e-9) << Name(which);
        SetBypass(which, true);
        const Buffers on = Run(dc, 4800, kBlockSize);
        // The state moves by the factor c = 10^(-1 / (0.05 fs)) per sample, from the first sample on.
        const int k = 528; // 11 ms
        const double expected = 1.0 - std::pow(10.0, -static_cast<double>(k) / (0.05 * kRate));
        EXPECT_NEAR(on[0][k - 1], expected, 1e-6) << Name(which);
        EXPECT_NEAR(on[1][k - 1], expected, 1e-6) << Name(which);
        EXPECT_LT(on[0][k - 1], 0.5) << Name(which);
        EXPECT_NEAR(on[0][2399], 0.9, 1e-3) << Name(which);
    }
}
