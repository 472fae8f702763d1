/*
 * Tests the r8b resampler pieces: the Kaiser and equiripple lowpass designs, checked by evaluating
 * their frequency response directly, and CDSPResampler24_44k converting by factors of 2 and 4 at
 * 44.1 and 48 kHz. Convert feeds a converter block by block through process, which reports the
 * count of samples produced and points op at them. Sine, Amplitude and Db measure single tones in
 * the output. The tests check exact output counts after start-up, image and alias rejection,
 * round-trip accuracy, clear, rejection of bad input, pass-through at ratio one, and the up-down
 * latency of 8x and 16x cascades.
 */
#include "platform/dsp/CDSPResampler24_44k.h"
#include "platform/dsp/EquirippleLowpass.h"
#include "platform/dsp/FirstStepTaps.h"
#include "platform/dsp/KaiserLowpass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using r8b::CDSPResampler24_44k;

double TransBandFor(double fs) {
    // Above 44.1 kHz the transition band is 10 %; at 44.1 kHz and below it is 3 %.
    return fs > 44100.0 ? 10.0 : 3.0;
}

// Runs the whole signal through a converter in blocks of the given length and
// returns everything it produced.
std::vector<double> Convert(CDSPResampler24_44k& c, const std::vector<double>& in, int block) {
    std::vector<double> out;
    for (std::size_t i = 0; i < in.size(); i += static_cast<std::size_t>(block)) {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), in.size() - i));
        double* op = nullptr;
        // op is set by process to the produced samples, and they are copied out before the next
        // call.
        const int m = c.process(in.data() + i, n, op);
        EXPECT_GE(m, 0);
        out.insert(out.end(), op, op + m);
    }
    return out;
}

std::vector<double> Sine(double freq, double rate, std::size_t length, double amplitude = 1.0) {
    std::vector<double> v(length);
    for (std::size_t i = 0; i < length; ++i)
        v[i] = amplitude * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate);
    return v;
}

// Amplitude of the component at freq in x[start, start + length), where freq
// is a whole number of cycles over the length (no leakage with a plain window).
double Amplitude(const std::vector<double>& x, std::size_t start, std::size_t length, double freq,
                 double rate) {
    double re = 0.0;
    double im = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double w = 2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate;
        re += x[start + i] * std::cos(w);
        im += x[start + i] * std::sin(w);
    }
    // The correlation sums are half the amplitude times length for a tone with whole cycles in the
    // span. Doubling and dividing by length gives the amplitude: a unit sine reads 1.
    return 2.0 * std::hypot(re, im) / static_cast<double>(length);
}

double Db(double a) {
    // The floor of 1e-30 keeps log10 finite for a zero amplitude and puts it at -600 dB.
    return 20.0 * std::log10(std::max(a, 1e-30));
}

// Response of taps, evaluated on its own (no shared code with the design).
double Response(const std::vector<double>& h, double f) {
    double re = 0.0;
    double im = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n) {
        re += h[n] * std::cos(2.0 * std::numbers::pi * f * static_cast<double>(n));
        im += h[n] * std::sin(2.0 * std::numbers::pi * f * static_cast<double>(n));
    }
    return std::hypot(re, im);
}

TEST(KaiserLowpass, MeetsPassAndStopBands) {
    struct Case {
        double pass, stop;
    };
    // First steps at 44.1 kHz (3 %) and 48 kHz (10 %), and a second step, at their higher rates.
    for (const Case c :
         {Case{0.5 * 0.97 / 2.0, 0.25}, Case{0.5 * 0.90 / 2.0, 0.25}, Case{0.485 / 4.0, 1.5 / 4.0}}) {
        const std::vector<double> h = r8b::DesignKaiserLowpass(c.pass, c.stop, 136.32, 4);
        // With 4 as the last argument the design must have 4k + 1 taps.
        ASSERT_EQ(h.size() % 4, 1u);
        // Equal mirrored taps give a linear-phase filter, and the check is exact.
        for (std::size_t i = 0; i < h.size(); ++i) ASSERT_EQ(h[i], h[h.size() - 1 - i]);
        double worstPass = 0.0;
        for (int i = 0; i <= 200; ++i)
            worstPass = std::max(worstPass, std::fabs(Db(Response(h, c.pass * i / 200.0))));
        EXPECT_LT(worstPass, 0.05) << c.pass;
        double worstStop = -400.0;
        for (int i = 0; i <= 3000; ++i)
            worstStop = std::max(worstStop, Db(Response(h, c.stop + (0.5 - c.stop) * i / 3000.0)));
        EXPECT_LT(worstStop, -130.0) << c.pass;
    }
}

TEST(EquirippleLowpass, MeetsPassAndStopBandsWithFewerTaps) {
    // The first steps at 44.1 kHz (3 %) and 48 kHz (10 %), at their higher rate.
    // The converters take these designs from stored copies, which must be the same.
    for (const double transBand : {3.0, 10.0}) {
        const double pass = 0.5 * (1.0 - transBand / 100.0) / 2.0;
        const std::vector<double> h = r8b::DesignEquirippleLowpass(pass, 0.25, 2e-6, 136.32);
        const std::vector<double> stored = r8b::StoredFirstStepTaps(transBand, 136.32, 2e-6);
        ASSERT_EQ(stored.size(), h.size());
        for (std::size_t i = 0; i < h.size(); ++i) ASSERT_NEAR(stored[i], h[i], 1e-15) << i;
        ASSERT_EQ(h.size() % 2, 1u);
        // The equiripple design must use under 90 % of the taps of a Kaiser design with the same
        // bands and attenuation.
        EXPECT_LT(h.size(), r8b::DesignKaiserLowpass(pass, 0.25, 136.32).size() * 9 / 10);
        for (std::size_t i = 0; i < h.size(); ++i) ASSERT_EQ(h[i], h[h.size() - 1 - i]);
        double worstPass = 0.0;
        for (int i = 0; i <= 4000; ++i)
            worstPass = std::max(worstPass, std::fabs(Response(h, pass * i / 4000.0) - 1.0));
        EXPECT_LT(worstPass, 2e-6) << pass;
        double worstStop = -400.0;
        for (int i = 0; i <= 20000; ++i)
            worstStop = std::max(worstStop, Db(Response(h, 0.25 + 0.25 * i / 20000.0)));
        EXPECT_LT(worstStop, -136.0) << pass;
    }
}

TEST(EquirippleLowpass, BadBandsFallBackToAWindowedDesign) {
    double deviation = 1.0;
    // RemezLowpass returns no taps for an even length or for a pass edge above the stop edge.
    EXPECT_TRUE(r8b::RemezLowpass(100, 0.2, 0.25, 1.0, deviation).empty()); // even length
    EXPECT_TRUE(r8b::RemezLowpass(101, 0.3, 0.25, 1.0, deviation).empty()); // bands overlap
    // The equiripple design still returns taps when the bands overlap.
    const std::vector<double> h = r8b::DesignEquirippleLowpass(0.3, 0.25, 1e-3, 100.0);
    EXPECT_FALSE(h.empty());
}

struct RateCase {
    double fs;
    int factor;
};

class ResamplerRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(ResamplerRates, ExactCountsAfterStartUpForAnyBlock) {
    const RateCase rc = GetParam();
    for (const int block : {1, 7, 64, 441, 512}) {
        CDSPResampler24_44k up(rc.fs, rc.fs * rc.factor, 512, TransBandFor(rc.fs), 136.32);
        // The down-converter's largest block is 512 * factor so it can take a whole block of the
        // up-converter's output.
        CDSPResampler24_44k down(rc.fs * rc.factor, rc.fs, 512 * rc.factor, TransBandFor(rc.fs), 136.32);
        std::vector<double> in(static_cast<std::size_t>(block), 0.25);
        bool upStarted = false;
        bool downStarted = false;
        for (int call = 0; call < 4000 / block + 8; ++call) {
            double* op = nullptr;
            // Each converter yields nothing during start-up. After its first non-empty call every
            // call must give exactly block * factor samples up and block samples down.
            const int n = up.process(in.data(), block, op);
            if (upStarted) {
                ASSERT_EQ(n, block * rc.factor) << block;
            }
            upStarted = upStarted || n > 0;
            // The up-converter's output is copied because op is then overwritten by the
            // down-converter's call.
            const std::vector<double> mid(op, op + n);
            const int m = down.process(mid.data(), n, op);
            if (downStarted) {
                ASSERT_EQ(m, block) << block;
            }
            downStarted = downStarted || m > 0;
        }
        EXPECT_TRUE(downStarted);
    }
}

TEST_P(ResamplerRates, ImagesOfAnUpConversionAre130DbDown) {
    const RateCase rc = GetParam();
    const double high = rc.fs * rc.factor;
    // m = fs / 10 samples is 0.1 s at the low rate and m * factor samples is 0.1 s at the high
    // rate. Any whole number of hertz, such as the 20 kHz tone, then fits whole cycles.
    const std::size_t m = static_cast<std::size_t>(rc.fs / 10.0); // 10 Hz bins at both rates
    CDSPResampler24_44k up(rc.fs, high, 512, TransBandFor(rc.fs), 136.32);
    const double tone = 20000.0;
    const std::vector<double> out = Convert(up, Sine(tone, rc.fs, 3 * m), 512);
    // Only the last 0.1 s is measured, after the converter's start-up transient.
    const std::size_t start = out.size() - m * rc.factor;
    EXPECT_NEAR(Db(Amplitude(out, start, m * rc.factor, tone, high)), 0.0, 0.05);
    std::vector<double> images = {rc.fs - tone};
    // At 4x the high-rate Nyquist frequency is 2 fs, so the images at 2 fs - tone and fs + tone
    // also lie in the output. At 44.1 kHz these are 68.2 and 64.1 kHz, besides 24.1 kHz.
    if (rc.factor == 4) images.insert(images.end(), {2.0 * rc.fs - tone, rc.fs + tone});
    for (const double f : images) EXPECT_LT(Db(Amplitude(out, start, m * rc.factor, f, high)), -130.0) << f;
}

TEST_P(ResamplerRates, OutOfBandInputOfADownConversionIs130DbDown) {
    const RateCase rc = GetParam();
    const double high = rc.fs * rc.factor;
    const std::size_t m = static_cast<std::size_t>(rc.fs / 10.0);
    // Every tone lies above the low rate's Nyquist frequency. The two extra tones fit only under
    // the 2 fs Nyquist frequency of a 4x rate.
    std::vector<double> tones = {rc.fs / 2.0 + 100.0, 0.7 * rc.fs, rc.fs - 10.0};
    if (rc.factor == 4) tones.insert(tones.end(), {1.3 * rc.fs, 1.9 * rc.fs});
    for (const double tone : tones) {
        // A new converter for each tone, so every measurement starts from rest.
        CDSPResampler24_44k down(high, rc.fs, 512 * rc.factor, TransBandFor(rc.fs), 136.32);
        const std::vector<double> out = Convert(down, Sine(tone, high, 3 * m * rc.factor), 512 * rc.factor);
        double alias = std::fmod(tone, rc.fs);
        // Folding gives where the tone would alias at fs. For fs = 44100 and tone 0.7 fs = 30870:
        // fmod gives 30870, which is above 22050, so the alias is 13230 Hz. For 1.3 fs, fmod gives
        // 0.3 fs, the same 13230 Hz.
        if (alias > rc.fs / 2.0) alias = rc.fs - alias;
        EXPECT_LT(Db(Amplitude(out, out.size() - m, m, alias, rc.fs)), -130.0) << tone;
    }
}

TEST_P(ResamplerRates, PairReproducesTheTopOfThePassBandTo100Db) {
    // A tone just below the transition band through up- and down-conversion.
    const RateCase rc = GetParam();
    const std::size_t m = static_cast<std::size_t>(rc.fs / 10.0);
    // Just below the pass edge, half the rate times one minus the transition band: 24000 * 0.90 =
    // 21600 Hz and 22050 * 0.97 = 21388.5 Hz.
    const double tone = rc.fs > 44100.0 ? 21590.0 : 21380.0;
    CDSPResampler24_44k up(rc.fs, rc.fs * rc.factor, 512, TransBandFor(rc.fs), 136.32);
    CDSPResampler24_44k down(rc.fs * rc.factor, rc.fs, 512 * rc.factor, TransBandFor(rc.fs), 136.32);
    const std::vector<double> high = Convert(up, Sine(tone, rc.fs, 3 * m), 512);
    const std::vector<double> back = Convert(down, high, 512 * rc.factor);
    // An amplitude within 1e-5 of 1 is the 100 dB of the test's name.
    EXPECT_NEAR(Amplitude(back, back.size() - m, m, tone, rc.fs), 1.0, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerRates,
                         ::testing::Values(RateCase{44100.0, 2}, RateCase{44100.0, 4}, RateCase{48000.0, 2},
                                           RateCase{48000.0, 4}));

TEST(Resampler, ClearReturnsToTheStart) {
    CDSPResampler24_44k up(48000.0, 96000.0, 64, 10.0, 136.32);
    const std::vector<double> in = Sine(1000.0, 48000.0, 2000);
    const std::vector<double> first = Convert(up, in, 64);
    up.clear();
    const std::vector<double> second = Convert(up, in, 64);
    // After clear the same input must give bit-identical output, so clear resets every part of the
    // state.
    EXPECT_EQ(first, second);
}

TEST(Resampler, BadInputFailsAndConsumesNothing) {
    CDSPResampler24_44k up(44100.0, 88200.0, 64, 3.0, 136.32);
    std::vector<double> in(65, 0.5);
    double* op = nullptr;
    // A block longer than the 64 the converter was built for, or a negative length, returns -1.
    EXPECT_EQ(up.process(in.data(), 65, op), -1);
    EXPECT_EQ(up.process(in.data(), -1, op), -1);
    CDSPResampler24_44k odd(44100.0, 3 * 44100.0, 64, 3.0, 136.32);
    // A ratio of 3 gives a converter that reports itself invalid and rejects every call.
    EXPECT_FALSE(odd.isValid());
    EXPECT_EQ(odd.process(in.data(), 8, op), -1);
    // The rejected calls left the converter as new.
    CDSPResampler24_44k fresh(44100.0, 88200.0, 64, 3.0, 136.32);
    // The rejected calls must not have changed any state, so up behaves exactly like a new
    // converter.
    EXPECT_EQ(Convert(up, in, 13), Convert(fresh, in, 13));
}

TEST(Resampler, RatioOnePassesThrough) {
    CDSPResampler24_44k same(44100.0, 44100.0, 16, 3.0, 136.32);
    const std::vector<double> in = Sine(1000.0, 44100.0, 40);
    // At ratio one the output equals the input exactly, with no delay and no start-up loss.
    EXPECT_EQ(Convert(same, in, 16), in);
}

} // namespace

namespace {

TEST(Resampler, DeeperCascadesKeepTheLatencyRule) {
    // 8x and 16x: a down-converter's silent calls (one sample each) times 2 / ratio
    // is the delay of the up-and-down pair, in whole samples.
    for (const int factor : {8, 16}) {
        const double fs = 48000.0;
        CDSPResampler24_44k up(fs, fs * factor, 64, 10.0, 136.32);
        CDSPResampler24_44k down(fs * factor, fs, 64 * factor, 10.0, 136.32);
        CDSPResampler24_44k probe(fs * factor, fs, 64 * factor, 10.0, 136.32);
        int silent = 0;
        double* op = nullptr;
        const double zero = 0.0;
        while (probe.process(&zero, 1, op) == 0) ++silent;
        ASSERT_EQ(silent * 2 % factor, 0);
        const int latency = silent * 2 / factor;
        const std::vector<double> in = Sine(1000.0, fs, 4096 + 2 * static_cast<std::size_t>(latency), 0.5);
        std::vector<double> out;
        for (std::size_t pos = 0; pos + 64 <= in.size(); pos += 64) {
            const int n = up.process(in.data() + pos, 64, op);
            const std::vector<double> high(op, op + n);
            const int m = down.process(high.data(), n, op);
            // During start-up the missing 64 - m samples are filled with zeros, so out[i] stays at
            // the time of in[i].
            out.insert(out.end(), static_cast<std::size_t>(64 - m), 0.0); // start-up: silence
            out.insert(out.end(), op, op + m);
        }
        double error = 0.0;
        // Samples before 2 * latency are skipped. Comparing out[i] with in[i - latency] checks the
        // pair is a pure delay of latency samples.
        for (std::size_t i = 2 * static_cast<std::size_t>(latency); i < out.size(); ++i)
            error = std::max(error, std::fabs(out[i] - in[i - static_cast<std::size_t>(latency)]));
        EXPECT_LT(Db(error / 0.5), -100.0) << factor;
    }
}

} // namespace
