// The gain computer of a dynamic band takes its target gain, (x / T)^(1/R - 1), from a vector
// power (log2 and exp2 as short polynomials) in place of the library's log and exp. These tests
// hold it to the exact computation: the power itself against a long-double reference over
// levels and slopes, the vector form against the one-value form bit for bit, and every band's
// gain, sample by sample over a table of settings and signals, against the gain computer run
// with the library's log and exp on the same detector levels: within 0.001 dB, both the
// dynamic gain and the smoothed gain the filter runs with. The largest deviations are printed.
#include "core/dsp/BandProcessor.h"
#include "core/dsp/DynamicSection.h"
#include "core/dsp/GainTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace {

double DbRatio(double u, double v) {
    return std::fabs(20.0 * std::log10(u / v));
}

// Slopes 1/R - 1 of the ratios 1.01, 1.5, 2, 4, 50, 1000 (compressing) and 0.9, 0.7, 0.5, 0.1
// (expanding), and the extremes of a slope.
const double kSlopes[] = {1.0 / 1.01 - 1.0, 1.0 / 1.5 - 1.0, -0.5, -0.75, 1.0 / 50.0 - 1.0, 1.0 / 1000.0 - 1.0,
                          1.0 / 0.9 - 1.0,  1.0 / 0.7 - 1.0, 1.0,  9.0,   -1.0,              0.0};

TEST(GainPower, PowerMatchesALongDoubleReferenceOverLevelsAndSlopes) {
    double worst = 0.0;
    for (double p : kSlopes) {
        // Levels from 2^-70 (below any threshold) to 2^30 (far above full scale), 64 per octave.
        for (int k = -70 * 64; k <= 30 * 64; ++k) {
            const double x = std::exp2(static_cast<double>(k) / 64.0) * (1.0 + 1e-7 * (k % 7));
            const long double exact = std::exp(std::log(static_cast<long double>(x)) * p);
            const double got = gainpower::Power(x, p);
            const double rel = static_cast<double>(std::fabs(got / exact - 1.0L));
            worst = std::max(worst, rel);
            ASSERT_LT(rel, 1e-12) << "x " << x << " p " << p;
        }
    }
    std::printf("largest relative error of the power: %.3g (%.3g dB)\n", worst, 20.0 * std::log10(1.0 + worst));
}

TEST(GainPower, ExactAtOneAndFinitePositiveForAnyInput) {
    for (double p : kSlopes) EXPECT_EQ(gainpower::Power(1.0, p), 1.0) << p;
    const double odd[] = {0.0,
                          -0.0,
                          std::numeric_limits<double>::denorm_min(),
                          1e-310,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          -2.0};
    for (double p : kSlopes)
        for (double x : odd) {
            const double v = gainpower::Power(x, p);
            EXPECT_TRUE(std::isfinite(v) && v > 0.0) << "x " << x << " p " << p << " -> " << v;
        }
}

TEST(GainPower, VectorTargetsEqualTheOneValueTargetBitForBit) {
    // Levels on both sides of the threshold, in runs of every length up to a few vectors, so
    // that every lane and every filled-up tail is taken.
    std::vector<double> levels(97), targets(97);
    std::uint32_t seed = 7;
    for (double& x : levels) {
        seed = seed * 1664525u + 1013904223u;
        x = std::exp2(-40.0 + 45.0 * static_cast<double>(seed >> 8) / 16777216.0);
    }
    levels[5] = 0.0;
    levels[6] = std::numeric_limits<double>::infinity();
    const double threshold = std::pow(10.0, -30.0 / 20.0);
    for (double slope : kSlopes) {
        const double knee = std::pow(threshold, -slope);
        for (int n = 1; n <= static_cast<int>(levels.size()); n += (n < 20 ? 1 : 11)) {
            for (bool wide : {false, true}) {
                if (wide && !WideGainTargets()) continue;
                std::fill(targets.begin(), targets.end(), -1.0);
                GainTargets(levels.data(), targets.data(), n, threshold, slope, knee, wide);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(targets[static_cast<std::size_t>(i)]),
                              std::bit_cast<std::uint64_t>(
                                  GainTarget(levels[static_cast<std::size_t>(i)], threshold, slope, knee)))
                        << "n " << n << " at " << i << " slope " << slope << " wide " << wide;
                for (std::size_t i = static_cast<std::size_t>(n); i < targets.size(); ++i)
                    ASSERT_EQ(targets[i], -1.0) << "written past the run: n " << n << " wide " << wide;
            }
        }
    }
}

// The gain computer and smoother as they compute with the library's log and exp, from the
// band's designed constants.
class ExactGainComputer {
public:
    explicit ExactGainComputer(const BandProcessor& b)
        : mThreshold(b.Threshold()), mSlope(b.SlopeExponent()), mKnee(b.KneeFactor()),
          mAttack(b.AttackCoefficient()), mRelease(b.ReleaseCoefficient()), mRange(b.RangeLimit()),
          mStatic(b.StaticGain()), mSmooth(b.Smoother().RiseCoefficient()), mGain(b.CurrentGain()),
          mSmoothed(b.Smoother().State()) {}

    void Step(double x) {
        const double target = x > mThreshold ? std::exp(std::log(x) * mSlope) * mKnee : 1.0;
        const double coef = mGain > target ? mAttack : mRelease;
        const double moved = coef * (mGain - target) + target;
        mGain = mRange > moved ? mRange : std::min(1.0 / mRange, moved);
        const double h = std::fabs(mStatic * mGain);
        mSmoothed = (mSmoothed - h) * mSmooth + h;
    }
    double Gain() const { return mGain; }
    double Smoothed() const { return mSmoothed; }

private:
    double mThreshold, mSlope, mKnee, mAttack, mRelease, mRange, mStatic, mSmooth;
    double mGain, mSmoothed;
};

struct Case {
    double thresholdDb, ratio, attackMs, releaseMs, rangeDb;
    int type;
    double freq, q, gainDb;
    bool detectorFilter;
};

// Compressing and expanding bands, gentle to extreme ratios, immediate and slow ballistics,
// narrow, wide, no and (outside the parameter range) positive ranges, the three shelf and peak
// types, with and without the detector filter.
const Case kCases[] = {
    {-50.0, 4.0, 5.0, 80.0, -24.0, BandProcessor::kPeak, 1000.0, 0.7, 3.0, true},
    {-50.0, 4.0, 5.0, 80.0, -24.0, BandProcessor::kLowShelf, 150.0, 0.7, -3.0, true},
    {-50.0, 4.0, 5.0, 80.0, -24.0, BandProcessor::kHighShelf, 5000.0, 0.7, 0.0, true},
    {-30.0, 1.5, 1.0, 20.0, -12.0, BandProcessor::kPeak, 300.0, 2.5, -6.0, false},
    {-20.0, 50.0, 0.0, 0.0, -60.0, BandProcessor::kPeak, 3000.0, 1.0, 0.0, true},
    {-40.0, 1000.0, 0.3, 250.0, -30.0, BandProcessor::kLowShelf, 60.0, 0.5, 6.0, false},
    {-24.0, 0.5, 10.0, 100.0, -9.0, BandProcessor::kPeak, 800.0, 0.9, 0.0, true},
    {-60.0, 0.7, 0.0, 30.0, -24.0, BandProcessor::kHighShelf, 8000.0, 0.7, -4.0, false},
    {-12.0, 0.9, 30.0, 1000.0, -6.0, BandProcessor::kPeak, 2000.0, 8.0, 12.0, true},
    {-12.0, 0.1, 1.0, 5.0, -60.0, BandProcessor::kPeak, 2000.0, 0.3, 0.0, false},
    {-50.0, 4.0, 5.0, 80.0, 0.0, BandProcessor::kPeak, 1000.0, 0.7, 3.0, true},
    {-35.0, 3.0, 2.0, 40.0, 6.0, BandProcessor::kLowShelf, 200.0, 0.7, -2.0, true},
    {0.0, 2.0, 1.0, 50.0, -24.0, BandProcessor::kPeak, 1000.0, 0.7, 0.0, false},
    {-50.0, 1.0, 5.0, 80.0, -24.0, BandProcessor::kPeak, 1000.0, 0.7, 3.0, true},
};

// Programme signals from plain arithmetic: noise, sines, bursts and level sweeps from -90 dBFS
// to +12 dBFS.
class Signal {
public:
    Signal(int kind, double fs, std::uint32_t seed) : mKind(kind), mFs(fs), mSeed(seed) {}
    double Next() {
        const double t = static_cast<double>(mN++) / mFs;
        mSeed = mSeed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(mSeed >> 8) / 8388608.0 - 1.0;
        switch (mKind) {
        case 0: // pink-ish noise at about -12 dBFS
            mPink = 0.97 * mPink + 0.03 * noise;
            return 0.25 * (noise * 0.3 + mPink * 3.0);
        case 1: // two sines sweeping in level from -90 to +12 dBFS and back in half a second
        {
            const double phase = std::fmod(2.0 * t, 1.0);
            const double db = -90.0 + 102.0 * (phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase);
            return std::pow(10.0, db / 20.0) *
                   (0.7 * std::sin(2.0 * std::numbers::pi * 110.0 * t) +
                    0.3 * std::sin(2.0 * std::numbers::pi * 2300.0 * t));
        }
        case 2: // bursts of full-scale noise in silence
            return std::fmod(t, 0.1) < 0.01 ? noise : 0.0;
        default: // quiet noise around -60 dBFS
            return 1e-3 * noise;
        }
    }

private:
    int mKind;
    double mFs;
    std::uint32_t mSeed;
    long mN = 0;
    double mPink = 0.0;
};

TEST(GainAccuracy, EveryBandGainWithinAThousandthOfADecibelOfTheExactComputation) {
    double worstGain = 0.0, worstSmoothed = 0.0;
    for (double fs : {48000.0, 192000.0}) {
        for (const Case& c : kCases) {
            for (int kind = 0; kind < 4; ++kind) {
                auto band = std::make_unique<BandProcessor>();
                band->Prepare(fs);
                band->Configure(c.thresholdDb, c.ratio, c.attackMs, c.releaseMs, c.rangeDb, c.type, c.freq, c.q,
                                c.gainDb);
                ExactGainComputer exact(*band);
                Signal left(kind, fs, 1u), right(kind, fs, 2u);
                const long samples = static_cast<long>(fs * 0.5);
                for (long n = 0; n < samples; ++n) {
                    const double x = left.Next(), y = 0.8 * right.Next();
                    band->ProcessSample(x, y, x, y, BandProcessor::kAll, false, false, c.detectorFilter);
                    exact.Step(band->LastDetectorLevel());
                    const double dg = DbRatio(band->CurrentGain(), exact.Gain());
                    const double dh = DbRatio(band->Smoother().State(), exact.Smoothed());
                    worstGain = std::max(worstGain, dg);
                    worstSmoothed = std::max(worstSmoothed, dh);
                    ASSERT_LE(dg, 0.001) << "gain, fs " << fs << ", case " << (&c - kCases) << ", signal " << kind
                                         << ", sample " << n;
                    ASSERT_LE(dh, 0.001) << "smoothed gain, fs " << fs << ", case " << (&c - kCases)
                                         << ", signal " << kind << ", sample " << n;
                }
            }
        }
    }
    std::printf("largest deviation from the exact computation: gain %.3g dB, smoothed gain %.3g dB\n",
                worstGain, worstSmoothed);
}

} // namespace
