// Bit-exact fingerprint of the band step: a fixed, varied programme runs
// through eight bands the way the audio block runs them, and a 64-bit hash of
// the bit pattern of every output sample (and of the meter read-outs and
// working coefficients at the end of each segment) must match the recorded
// value. Any change to the arithmetic of the band step, however small, shows
// up here; speed work on the band step must keep both hashes.
//
// The programme covers all eleven types, static and dynamic bands, all five
// channel modes, the four detector sources, solo listening, the display-read
// flag, parameter changes in mid-stream (some of them only of the gain, so
// that the band glides), meter resets, silence, and the rates 48 and 96 kHz.
//
// The recorded values belong to x86-64 with glibc's libm (exp, log, pow, sin,
// cos, tan); the input signals themselves use no library functions.
#include "core/dsp/BandProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

class Fnv64 {
public:
    void Add(std::uint64_t v) noexcept {
        for (int i = 0; i < 8; ++i) {
            mHash ^= (v >> (8 * i)) & 0xffu;
            mHash *= 0x100000001b3ull;
        }
    }
    void Add(double v) noexcept { Add(std::bit_cast<std::uint64_t>(v)); }
    void Add(int v) noexcept { Add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))); }
    void Add(const CoefficientSet& c) noexcept {
        for (double v : {c.b0, c.b1, c.b2, c.a0, c.a1, c.a2}) Add(v);
    }
    std::uint64_t Value() const noexcept { return mHash; }

private:
    std::uint64_t mHash = 0xcbf29ce484222325ull;
};

// Deterministic test signals from plain arithmetic: two sines from the
// recurrence y[n] = 2c y[n-1] - y[n-2] (square root only), noise from a linear congruential
// generator, and an amplitude given per sample.
class Programme {
public:
    Programme(std::uint32_t seed, double twoCos1, double twoCos2)
        : mSeed(seed), mK1(twoCos1), mK2(twoCos2), mA1(std::sqrt(1.0 - 0.25 * twoCos1 * twoCos1)),
          mA2(std::sqrt(1.0 - 0.25 * twoCos2 * twoCos2)) {}

    double Next(double amplitude) noexcept {
        const double s1 = mK1 * mA1 - mB1;
        mB1 = mA1;
        mA1 = s1;
        const double s2 = mK2 * mA2 - mB2;
        mB2 = mA2;
        mA2 = s2;
        mSeed = mSeed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(mSeed >> 8) / 8388608.0 - 1.0;
        return amplitude * (0.6 * s1 + 0.3 * s2 + 0.1 * noise);
    }

private:
    std::uint32_t mSeed;
    double mK1, mK2;
    double mA1, mB1 = 0.0, mA2, mB2 = 0.0; // unit amplitude: sin(w) after 0
};

struct BandSetting {
    double thresholdDb, ratio, attackMs, releaseMs, rangeDb;
    int type;
    double freq, q, gainDb;
    int channelMode;
    bool isStatic, solo;
    int source; // 0 Internal, 1 Internal+, 2 Side-Chain, 3 Side-Chain+
};

constexpr double kThresholds[] = {-40.0, -24.0, -12.0, 0.0, -60.0, -30.0};
constexpr double kRatios[] = {3.0, 0.5, 1.0, 8.0, 1.5, 0.7, 50.0};
constexpr double kAttacks[] = {5.0, 0.0, 1.0, 30.0, 0.3, 1000.0};
constexpr double kReleases[] = {80.0, 0.0, 250.0, 20.0};
// A positive range lies outside the parameter range, but Configure takes it.
constexpr double kRanges[] = {-12.0, -30.0, 0.0, -6.0, -60.0, 6.0};
constexpr double kFreqs[] = {40.0, 150.0, 420.0, 1000.0, 2700.0, 6500.0, 12000.0, 19000.0, 23000.0};
constexpr double kQs[] = {0.7, 0.05, 2.5, 0.2, 8.0, 1.0};
constexpr double kGains[] = {-4.0, 6.0, 0.0, -15.0, 0.04, 12.0, -0.04};

BandSetting SettingFor(int band, int segment) {
    const auto pick = [](const auto& table, int i) {
        return table[static_cast<std::size_t>(i) % std::size(table)];
    };
    const int k = band * 5 + segment * 3;
    BandSetting s{};
    s.thresholdDb = pick(kThresholds, k + band);
    s.ratio = pick(kRatios, k + 2 * segment);
    s.attackMs = pick(kAttacks, k);
    s.releaseMs = pick(kReleases, k + segment);
    s.rangeDb = pick(kRanges, band + segment);
    // Shelves and peaks most of the time, every cut type now and then.
    s.type = (band + segment) % 3 == 2 ? 3 + (band + 2 * segment) % 8 : (band + segment) % 3;
    s.freq = pick(kFreqs, band * 2 + segment);
    s.q = pick(kQs, k + 1);
    s.gainDb = pick(kGains, band + 2 * segment);
    s.channelMode = (band + segment) % 5;
    s.isStatic = (band * 3 + segment) % 4 == 0;
    s.solo = (band * 7 + segment) % 11 == 3;
    s.source = (band + 2 * segment) % 4;
    return s;
}

void Configure(BandProcessor& b, const BandSetting& s) {
    b.Configure(s.thresholdDb, s.ratio, s.attackMs, s.releaseMs, s.rangeDb, s.type, s.freq, s.q, s.gainDb);
}

void AddReadOuts(Fnv64& h, const BandProcessor& b) {
    for (double v :
         {b.CurrentGain(), b.LastDetectorLevel(), b.DetectorLevel(), b.DetectorMaximum(),
          b.GainReductionMeter(), b.GainPeak(), b.Smoother().State(), b.Smoother().Maximum(),
          b.DetectorHold().Envelope(), b.DetectorHold().Maximum(), b.GainReductionHold().Envelope(),
          b.GainReductionHold().Maximum(), b.OutputA(), b.OutputB()})
        h.Add(v);
    h.Add(b.DetectorHold().CurrentState());
    h.Add(b.GainReductionHold().CurrentState());
    h.Add(b.AudioSection(0).WorkingSet());
    h.Add(b.LiveDisplaySection().WorkingSet());
    h.Add(b.StaticDisplaySection().WorkingSet());
}

struct Fingerprint {
    std::uint64_t samples;
    std::uint64_t readOuts;
};

Fingerprint RunProgramme(double fs) {
    constexpr int kBands = 8;
    constexpr int kSegments = 14;
    auto bands = std::make_unique<std::array<BandProcessor, kBands>>();
    std::array<BandSetting, kBands> settings{};
    for (int i = 0; i < kBands; ++i) {
        (*bands)[static_cast<std::size_t>(i)].Prepare(fs);
        settings[static_cast<std::size_t>(i)] = SettingFor(i, 0);
        Configure((*bands)[static_cast<std::size_t>(i)], settings[static_cast<std::size_t>(i)]);
    }

    // Sines near 100 Hz and 3 kHz (left), 60 Hz and 1.3 kHz (right) and
    // 400 Hz and 5 kHz (side chain) at 48 kHz; an octave lower at 96 kHz.
    const bool high = fs > 50000.0;
    Programme left(1u, high ? 1.99998 : 1.99983, high ? 1.9805 : 1.9229);
    Programme right(2u, high ? 1.999994 : 1.999938, high ? 1.9963 : 1.9855);
    Programme side(3u, high ? 1.99914 : 1.99657, high ? 1.9468 : 1.7932);

    Fnv64 samples, readOuts;
    const int segmentLength = static_cast<int>(fs / 8.0);
    for (int seg = 0; seg < kSegments; ++seg) {
        if (seg > 0) {
            // Reconfigure the bands of this segment; others keep their design,
            // and some only change their gain (a glide on a running band).
            for (int i = 0; i < kBands; ++i) {
                BandSetting& s = settings[static_cast<std::size_t>(i)];
                if ((i + seg) % 3 == 0) {
                    s = SettingFor(i, seg);
                } else if ((i + seg) % 3 == 1) {
                    s.gainDb = kGains[static_cast<std::size_t>(i + seg) % std::size(kGains)];
                    s.channelMode = (s.channelMode + seg) % 5;
                    s.isStatic = !s.isStatic;
                } else {
                    continue;
                }
                Configure((*bands)[static_cast<std::size_t>(i)], s);
            }
        }
        if (seg == 6)
            for (auto& b : *bands) b.ResetState();
        for (int i = 0; i < kBands; ++i)
            (*bands)[static_cast<std::size_t>(i)].SetDisplayRead((i + seg) % 4 == 1);

        // Long segments let static smoothing settle; segment 9 is silence.
        const int length = seg % 5 == 4 ? 6 * segmentLength : segmentLength;
        for (int n = 0; n < length; ++n) {
            // Level envelope from -66 dB up to +6 dB and down again.
            const int phase = (n + seg * 977) % 24000;
            const double ramp = static_cast<double>(phase < 12000 ? phase : 24000 - phase) / 12000.0;
            const double amp = seg == 9 ? 0.0 : 0.0005 + 2.0 * ramp * ramp * ramp;
            double x = left.Next(amp);
            double y = right.Next(0.8 * amp);
            const double sc = side.Next(seg == 9 ? 0.0 : 0.7 - 0.5 * ramp);
            for (int i = 0; i < kBands; ++i) {
                BandProcessor& b = (*bands)[static_cast<std::size_t>(i)];
                const BandSetting& s = settings[static_cast<std::size_t>(i)];
                const bool external = s.source >= 2;
                const BandProcessor::Output o =
                    b.ProcessSample(x, y, external ? sc : x, external ? -0.5 * sc : y, s.channelMode,
                                    s.isStatic, s.solo, s.source == 0 || s.source == 2);
                x = o.a;
                y = o.b;
                samples.Add(x);
                samples.Add(y);
            }
        }
        for (const auto& b : *bands) AddReadOuts(readOuts, b);
    }
    return {samples.Value(), readOuts.Value()};
}

} // namespace

TEST(BandFingerprint, OutputsAndReadOutsStayBitIdentical) {
    struct Case {
        double fs;
        std::uint64_t samples, readOuts;
    };
    const Case cases[] = {
        {48000.0, 0xf6ba307b294fe515ull, 0x6d743e8de7e518c8ull},
        {96000.0, 0x9589006c56bd663cull, 0xa3c5c6565f50ea4dull},
    };
    for (const Case& c : cases) {
        const Fingerprint f = RunProgramme(c.fs);
        EXPECT_EQ(f.samples, c.samples) << std::hex << "fs " << c.fs << ": samples 0x" << f.samples;
        EXPECT_EQ(f.readOuts, c.readOuts) << std::hex << "fs " << c.fs << ": read-outs 0x" << f.readOuts;
    }
}
