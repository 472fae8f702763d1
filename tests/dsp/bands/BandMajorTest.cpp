// The band-major block form against the per-sample step: eight bands run on a varied programme
// once sample by sample (every band on a sample before the next sample) and once band by band
// over blocks of varied lengths (each band over the whole block before the next band), with
// reconfigurations, meter resets and display-read changes between blocks, as the plug-in applies
// them, and a long silence at the end, in which the sections come to rest. Every output sample, and the
// read-outs, states and working sets at the end of every block, must be the same bit for bit.
#include "core/dsp/BandProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Compares exact bit patterns rather than values, so 0.0 and -0.0 count as different results, and
// a NaN counts as the same as itself only when its bits match.
std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// Plain arithmetic signals: noise from a linear congruential generator, sines from a recurrence.
class Source {
public:
    // The recurrence sin((n+1)w) = 2cos(w) sin(nw) - sin((n-1)w) starts from mB = sin(0) = 0 and
    // mA = sin(w), taken as sqrt(1 - cos²(w)). For twoCos 1.9468, cos(w) = 0.9734 and mA is about
    // 0.229.
    Source(std::uint32_t seed, double twoCos)
        : mSeed(seed), mK(twoCos), mA(std::sqrt(1.0 - 0.25 * twoCos * twoCos)) {}
    // The 32-bit state wraps modulo 2^32. Its top 24 bits divided by 2^23 give [0, 2), so the
    // result lies in [-1, 1 - 2^-23].
    double Noise() noexcept {
        mSeed = mSeed * 1664525u + 1013904223u;
        return static_cast<double>(mSeed >> 8) / 8388608.0 - 1.0;
    }
    // The sine advances only when called, so a programme kind that skips Sine leaves its phase
    // where it was.
    double Sine() noexcept {
        const double s = mK * mA - mB;
        mB = mA;
        mA = s;
        return s;
    }

private:
    std::uint32_t mSeed;
    double mK, mA, mB = 0.0;
};

// Besides the Configure arguments, this holds the per-call arguments of ProcessSample and
// ProcessBlock: channel mode, static, solo and the detector source. The band does not store these,
// so both chains must pass the same ones.
struct Setting {
    double thresholdDb, ratio, attackMs, releaseMs, rangeDb;
    int type;
    double freq, q, gainDb;
    int channelMode;
    bool isStatic, solo;
    int source; // 0 Internal, 1 Internal+, 2 Side-Chain, 3 Side-Chain+
};

// This is a pure function of band and step, so both chains get identical settings. pick wraps any
// index modulo its table's length. Types 3 to 10 occur only when (band + step) % 5 == 4; for
// example, band 1 at step 3 gives 3 + 4 % 8 = 7. Otherwise the type is 0, 1 or 2.
Setting SettingFor(int band, int step) {
    static const double thresholds[] = {-50.0, -24.0, -12.0, 0.0, -60.0, -30.0};
    static const double ratios[] = {4.0, 0.5, 1.0, 8.0, 1.5, 0.7};
    static const double attacks[] = {5.0, 0.0, 1.0, 30.0};
    static const double releases[] = {80.0, 0.0, 250.0};
    static const double ranges[] = {-24.0, -9.0, 0.0, -6.0};
    static const double freqs[] = {40.0, 150.0, 420.0, 1000.0, 2700.0, 6500.0, 12000.0, 19000.0};
    static const double qs[] = {0.7, 0.05, 2.5, 8.0};
    static const double gains[] = {-4.0, 6.0, 0.0, -15.0, 0.04};
    const auto pick = [](const auto& t, int i) { return t[static_cast<std::size_t>(i) % std::size(t)]; };
    const int k = band * 7 + step * 5;
    Setting s{};
    s.thresholdDb = pick(thresholds, k);
    s.ratio = pick(ratios, k + step);
    s.attackMs = pick(attacks, k + 1);
    s.releaseMs = pick(releases, k + 2);
    s.rangeDb = pick(ranges, band + step);
    // Mostly dynamic shelves and peaks on both channels (the block form), every other case now and then.
    s.type = (band + step) % 5 == 4 ? 3 + (band + step) % 8 : (band + 2 * step) % 3;
    s.freq = pick(freqs, band + step);
    s.q = pick(qs, k + 3);
    s.gainDb = pick(gains, band + 2 * step);
    s.channelMode = (band + step) % 4 == 3 ? 1 + (band + step) % 4 : 0;
    s.isStatic = (band * 3 + step) % 5 == 0;
    s.solo = (band * 5 + step) % 13 == 4;
    s.source = (band + step) % 4;
    return s;
}

// Each chain owns its own eight bands and its own copy of the settings. Every change is applied to
// both copies in the same order, so they stay equal.
struct Chain {
    std::array<BandProcessor, 8> bands;
    std::array<Setting, 8> settings;
};

void Configure(BandProcessor& b, const Setting& s) {
    b.Configure(s.thresholdDb, s.ratio, s.attackMs, s.releaseMs, s.rangeDb, s.type, s.freq, s.q, s.gainDb);
}

// The lambda's ASSERT_EQ returns only from the lambda, so a mismatched double does not stop the
// later checks. The ASSERT_EQs at the end return from this function, and RunProgramme then goes on
// to the next block.
void ExpectSameState(const BandProcessor& p, const BandProcessor& q, int band, long at) {
    const auto expectSame = [&](double u, double v, const char* what) {
        ASSERT_EQ(Bits(u), Bits(v)) << what << " of band " << band << " at sample " << at;
    };
    expectSame(p.CurrentGain(), q.CurrentGain(), "gain");
    expectSame(p.LastDetectorLevel(), q.LastDetectorLevel(), "detector level");
    expectSame(p.DetectorLevel(), q.DetectorLevel(), "detector meter");
    expectSame(p.DetectorMaximum(), q.DetectorMaximum(), "detector maximum");
    expectSame(p.GainReductionMeter(), q.GainReductionMeter(), "reduction meter");
    expectSame(p.GainPeak(), q.GainPeak(), "gain peak");
    expectSame(p.Smoother().State(), q.Smoother().State(), "smoother");
    expectSame(p.Smoother().Maximum(), q.Smoother().Maximum(), "smoother maximum");
    expectSame(p.DetectorHold().Envelope(), q.DetectorHold().Envelope(), "detector hold");
    expectSame(p.GainReductionHold().Envelope(), q.GainReductionHold().Envelope(), "reduction hold");
    expectSame(p.OutputA(), q.OutputA(), "output A");
    expectSame(p.OutputB(), q.OutputB(), "output B");
    expectSame(p.AudioSection(0).LastOutput(), q.AudioSection(0).LastOutput(), "audio state A");
    expectSame(p.AudioSection(1).LastOutput(), q.AudioSection(1).LastOutput(), "audio state B");
    expectSame(p.DetectorFilter(0).LastOutput(), q.DetectorFilter(0).LastOutput(), "detector state A");
    expectSame(p.DetectorFilter(1).LastOutput(), q.DetectorFilter(1).LastOutput(), "detector state B");
    ASSERT_EQ(p.DetectorHold().CurrentState(), q.DetectorHold().CurrentState()) << band;
    ASSERT_EQ(p.GainReductionHold().CurrentState(), q.GainReductionHold().CurrentState()) << band;
    ASSERT_EQ(p.AudioSection(0).WorkingSet(), q.AudioSection(0).WorkingSet()) << band << " at " << at;
    ASSERT_EQ(p.LiveDisplaySection().WorkingSet(), q.LiveDisplaySection().WorkingSet())
        << band << " at " << at;
}

// Inputs for each block are generated once. The per-sample chain works on the copies refA and
// refB. The band-major chain overwrites a and b in place, band after band, so each band reads the
// previous band's output.
void RunProgramme(double fs) {
    auto perSample = std::make_unique<Chain>();
    auto bandMajor = std::make_unique<Chain>();
    for (Chain* c : {perSample.get(), bandMajor.get()}) {
        for (int i = 0; i < 8; ++i) {
            c->bands[static_cast<std::size_t>(i)].Prepare(fs);
            c->settings[static_cast<std::size_t>(i)] = SettingFor(i, 0);
            Configure(c->bands[static_cast<std::size_t>(i)], c->settings[static_cast<std::size_t>(i)]);
        }
    }

    Source left(1u, 1.9923), right(2u, 1.99983), side(3u, 1.9468);
    // These ten lengths total 2237 samples and include 1, 2 and odd sizes. Blocks 0 to 159 cycle
    // through them 16 times, giving 35792 samples, before 60 silent blocks of 1024 follow.
    const int blockLengths[] = {1, 7, 64, 200, 513, 3, 1024, 90, 2, 333};
    std::vector<double> a, b, sa, sb, refA, refB;
    // Counts the samples already run. It feeds the failure messages and the envelope phase, which
    // continues across blocks.
    long at = 0;
    for (int block = 0; block < 220; ++block) {
        // The last blocks are a long silence: the sections come to rest.
        const bool longSilence = block >= 160;
        const int n = longSilence ? 1024 : blockLengths[block % std::size(blockLengths)];
        // Between blocks, as the plug-in applies changes: some bands reconfigured (some only in
        // gain, a glide), switched between static and dynamic, meters reset, the display reading.
        if (block > 0 && block % 3 == 0 && !longSilence) {
            const int step = block / 3;
            for (Chain* c : {perSample.get(), bandMajor.get()}) {
                for (int i = 0; i < 8; ++i) {
                    Setting& s = c->settings[static_cast<std::size_t>(i)];
                    BandProcessor& band = c->bands[static_cast<std::size_t>(i)];
                    if ((i + step) % 4 == 0) {
                        s = SettingFor(i, step);
                        Configure(band, s);
                    } else if ((i + step) % 4 == 1) {
                        s.gainDb += 1.5;
                        Configure(band, s);
                    } else if ((i + step) % 4 == 2) {
                        s.isStatic = !s.isStatic;
                    }
                    band.SetDisplayRead((i + step) % 5 == 1);
                    if (step % 7 == 3) band.ResetState();
                }
            }
        }
        // The programme: noise, sines, silence and bursts, from full scale down to -100 dB.
        const int kind = longSilence ? 2 : (block / 4) % 5;
        a.resize(static_cast<std::size_t>(n));
        b.resize(a.size());
        sa.resize(a.size());
        sb.resize(a.size());
        for (int i = 0; i < n; ++i) {
            // Falls from 1 at phase 0 to 1/90.99 at phase 8999 (about -39 dB) and repeats every
            // 9000 samples of the running count.
            const double envelope = 1.0 / (1.0 + static_cast<double>((at + i) % 9000) * 0.01);
            double l = 0.0, r = 0.0;
            switch (kind) {
            case 0:
                l = 0.5 * left.Noise();
                r = 0.4 * right.Noise();
                break;
            case 1:
                l = 0.9 * left.Sine();
                r = 0.3 * right.Sine();
                break;
            case 2:
                break; // silence
            case 3:
                // The burst gate follows the position inside the block, not the running count.
                // Noise is drawn on every sample, and a zero factor times negative noise gives
                // -0.0.
                l = (i % 50 < 5 ? 1.0 : 0.0) * left.Noise();
                r = envelope * right.Sine();
                break;
            default:
                l = 1e-5 * envelope * left.Sine();
                r = 1e-5 * right.Noise();
                break;
            }
            a[static_cast<std::size_t>(i)] = l;
            b[static_cast<std::size_t>(i)] = r;
            // The side-chain pair is built even for bands that do not use it. Its second channel
            // is always -0.5 times the first, which matches the per-sample detector input.
            const double scv = kind == 2 ? 0.0 : 0.7 * envelope * side.Sine();
            sa[static_cast<std::size_t>(i)] = scv;
            sb[static_cast<std::size_t>(i)] = -0.5 * scv;
        }

        // Sample by sample.
        refA = a;
        refB = b;
        for (int i = 0; i < n; ++i) {
            double x = refA[static_cast<std::size_t>(i)], y = refB[static_cast<std::size_t>(i)];
            for (int k = 0; k < 8; ++k) {
                const Setting& s = perSample->settings[static_cast<std::size_t>(k)];
                const bool external = s.source >= 2;
                // Each band takes the output of the previous band on this sample. For internal
                // sources the detector pair is that same signal, and the block form passes nullptr
                // in its place.
                const BandProcessor::Output o = perSample->bands[static_cast<std::size_t>(k)].ProcessSample(
                    x, y, external ? sa[static_cast<std::size_t>(i)] : x,
                    external ? sb[static_cast<std::size_t>(i)] : y, s.channelMode, s.isStatic, s.solo,
                    s.source == 0 || s.source == 2);
                x = o.a;
                y = o.b;
            }
            refA[static_cast<std::size_t>(i)] = x;
            refB[static_cast<std::size_t>(i)] = y;
        }
        // Band by band.
        for (int k = 0; k < 8; ++k) {
            const Setting& s = bandMajor->settings[static_cast<std::size_t>(k)];
            const bool external = s.source >= 2;
            bandMajor->bands[static_cast<std::size_t>(k)].ProcessBlock(
                a.data(), b.data(), external ? sa.data() : nullptr, external ? sb.data() : nullptr, n,
                s.channelMode, s.isStatic, s.solo, s.source == 0 || s.source == 2);
        }

        // The first differing sample ends RunProgramme and reports its absolute position.
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(Bits(a[static_cast<std::size_t>(i)]), Bits(refA[static_cast<std::size_t>(i)]))
                << "left at sample " << at + i << " (block " << block << ", fs " << fs << ")";
            ASSERT_EQ(Bits(b[static_cast<std::size_t>(i)]), Bits(refB[static_cast<std::size_t>(i)]))
                << "right at sample " << at + i << " (block " << block << ", fs " << fs << ")";
        }
        // The count is advanced first, so state mismatches report the sample count at the end of
        // the block.
        at += n;
        for (int k = 0; k < 8; ++k)
            ExpectSameState(perSample->bands[static_cast<std::size_t>(k)],
                            bandMajor->bands[static_cast<std::size_t>(k)], k, at);
    }
}

} // namespace

// ASSERTs inside RunProgramme only return from it, so HasFatalFailure stops the test before the
// 192 kHz run when 48 kHz already failed.
TEST(BandMajor, BlockFormEqualsThePerSampleStepBitForBit) {
    for (double fs : {48000.0, 192000.0}) {
        RunProgramme(fs);
        if (HasFatalFailure()) return;
    }
}
