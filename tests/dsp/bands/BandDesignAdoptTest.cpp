// A band that adopts designs made elsewhere (another BandDesign, with a history of its own) ends
// exactly as a band that configures itself with the same settings: the same outputs, sample for
// sample, the same meters and the same sections, after every change of a sequence.
#include "core/dsp/BandDesign.h"
#include "core/dsp/BandProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Settings = BandDesign::Settings;

// One named run: a sample rate and the settings applied in order.
struct Sequence {
    std::string name;
    double fs;
    std::vector<Settings> steps;
};

// Lets gtest print a sequence by its name instead of its bytes.
void PrintTo(const Sequence& s, std::ostream* os) {
    *os << s.name;
}

// An odd block size, so blocks do not line up with power-of-two lengths.
constexpr int kBlock = 97;

// Fills two channels from the block number alone, so both bands get identical input. t runs on
// across blocks, so the signal is continuous.
void Signal(int block, std::vector<double>& a, std::vector<double>& b) {
    for (int i = 0; i < kBlock; ++i) {
        const double t = block * kBlock + i;
        a[static_cast<std::size_t>(i)] = 0.6 * std::sin(0.031 * t) + 0.2 * std::sin(0.57 * t);
        b[static_cast<std::size_t>(i)] = 0.5 * std::sin(0.017 * t + 1.0) - 0.25 * std::sin(0.29 * t);
    }
}

void ExpectSameSections(const BandProcessor& x, const BandProcessor& y) {
    // Exact equality on all six coefficients: the adopted sections must match bit for bit, not
    // just be close.
    const auto same = [](const CoefficientSet& p, const CoefficientSet& q) {
        return p.b0 == q.b0 && p.b1 == q.b1 && p.b2 == q.b2 && p.a0 == q.a0 && p.a1 == q.a1 && p.a2 == q.a2;
    };
    // Checks both channels.
    for (int c : {0, 1}) {
        EXPECT_TRUE(same(x.DetectorFilter(c).Raw(), y.DetectorFilter(c).Raw()));
        EXPECT_TRUE(same(x.SoloFilter(c).Raw(), y.SoloFilter(c).Raw()));
        EXPECT_TRUE(same(x.AudioSection(c).StaticSet(), y.AudioSection(c).StaticSet()));
        EXPECT_TRUE(same(x.AudioSection(c).RangeSet(), y.AudioSection(c).RangeSet()));
        for (int s = 0; s < SectionCascade::kSections; ++s)
            EXPECT_TRUE(same(x.Cascade(c).Section(s).Raw(), y.Cascade(c).Section(s).Raw()));
        EXPECT_EQ(x.Cascade(c).Slope(), y.Cascade(c).Slope());
    }
    EXPECT_TRUE(same(x.LiveDisplaySection().WorkingSet(), y.LiveDisplaySection().WorkingSet()));
    EXPECT_TRUE(same(x.StaticDisplaySection().WorkingSet(), y.StaticDisplaySection().WorkingSet()));
    EXPECT_EQ(x.Smoother().RiseCoefficient(), y.Smoother().RiseCoefficient());
    EXPECT_EQ(x.AttackCoefficient(), y.AttackCoefficient());
    EXPECT_EQ(x.ReleaseCoefficient(), y.ReleaseCoefficient());
    EXPECT_EQ(x.RangeLimit(), y.RangeLimit());
    EXPECT_EQ(x.KneeFactor(), y.KneeFactor());
    EXPECT_EQ(x.StaticGain(), y.StaticGain());
}

class BandDesignAdopt : public ::testing::TestWithParam<Sequence> {};

TEST_P(BandDesignAdopt, AdoptingADesignMadeElsewhereEqualsConfiguring) {
    const Sequence& seq = GetParam();
    BandProcessor configured, adopting;
    configured.Prepare(seq.fs);
    adopting.Prepare(seq.fs);
    BandDesign elsewhere;
    // The design's history differs from the band's: it saw settings the band never took.
    elsewhere.Design({-10.0, 0.5, 1.0, 500.0, 3.0, BandProcessor::kLowCut48, 9000.0, 3.0, 9.0}, seq.fs);
    std::vector<double> a1(kBlock), b1(kBlock), a2(kBlock), b2(kBlock);
    int block = 0;
    for (std::size_t k = 0; k < seq.steps.size(); ++k) {
        const Settings& s = seq.steps[k];
        configured.Configure(s.thresholdDb, s.ratio, s.attackMs, s.releaseMs, s.rangeDb, s.type, s.freq, s.q,
                             s.gainDb);
        // The same design object is redesigned at each step, carrying its history with it.
        elsewhere.Design(s, seq.fs);
        // Adopt reports whether it took the design. A refusal here would stop the whole sequence.
        ASSERT_TRUE(adopting.Adopt(elsewhere)) << "step " << k;
        ExpectSameSections(configured, adopting);
        // Six blocks per step; the block counter carries on between steps, so the signal stays
        // continuous.
        for (int n = 0; n < 6; ++n, ++block) {
            Signal(block, a1, b1);
            Signal(block, a2, b2);
            // Steps 1, 4, 7 and so on run with the static flag on, so both modes are covered.
            const bool isStatic = k % 3 == 1;
            configured.ProcessBlock(a1.data(), b1.data(), nullptr, nullptr, kBlock, BandProcessor::kAll, isStatic,
                                    false, true);
            adopting.ProcessBlock(a2.data(), b2.data(), nullptr, nullptr, kBlock, BandProcessor::kAll, isStatic,
                                  false, true);
            // Output vectors are compared exactly, sample for sample.
            ASSERT_EQ(a1, a2) << "step " << k << " block " << n;
            ASSERT_EQ(b1, b2) << "step " << k << " block " << n;
        }
        // After each step, the meters and the smoother state must also agree.
        EXPECT_EQ(configured.CurrentGain(), adopting.CurrentGain());
        EXPECT_EQ(configured.GainReductionMeter(), adopting.GainReductionMeter());
        EXPECT_EQ(configured.DetectorLevel(), adopting.DetectorLevel());
        EXPECT_EQ(configured.Smoother().State(), adopting.Smoother().State());
    }
}

TEST(BandDesignAdopt, ADesignForAnotherRateIsRefusedAndChangesNothing) {
    BandProcessor band;
    band.Prepare(96000.0);
    band.Configure(-20.0, 2.0, 5.0, 80.0, -12.0, BandProcessor::kPeak, 1000.0, 1.0, 3.0);
    BandDesign other;
    // This design was made for 48000 Hz, while the band is prepared for 96000 Hz.
    other.Design({-20.0, 2.0, 5.0, 80.0, -12.0, BandProcessor::kHighShelf, 4000.0, 0.7, -6.0}, 48000.0);
    const double before = band.AudioSection(0).StaticSet().b0;
    EXPECT_FALSE(band.Adopt(other));
    // A design that was never made is refused as well.
    EXPECT_FALSE(band.Adopt(BandDesign{}));
    EXPECT_EQ(band.GetType(), BandProcessor::kPeak);
    // The band keeps its type and its coefficients, so a refused adopt changes nothing.
    EXPECT_EQ(band.AudioSection(0).StaticSet().b0, before);
}

// Each sequence moves some settings at a time, so that the band takes only some parts of each design.
const Sequence kSequences[] = {
    {"PeakDragThenDynamics",
     96000.0,
     {{-20.0, 2.0, 5.0, 80.0, -12.0, BandProcessor::kPeak, 1000.0, 1.0, 3.0},
      {-20.0, 2.0, 5.0, 80.0, -12.0, BandProcessor::kPeak, 1250.0, 1.0, 3.0},
      {-20.0, 2.0, 5.0, 80.0, -12.0, BandProcessor::kPeak, 1250.0, 1.0, 5.5},
      {-32.0, 4.0, 5.0, 80.0, -12.0, BandProcessor::kPeak, 1250.0, 1.0, 5.5},
      {-32.0, 4.0, 0.0, 300.0, -18.0, BandProcessor::kPeak, 1250.0, 2.5, 5.5},
      {-32.0, 4.0, 0.0, 300.0, -18.0, BandProcessor::kPeak, 1250.0, 2.5, 5.5}}},
    {"ExpanderRangeSignFlips",
     48000.0,
     {{-30.0, 0.5, 2.0, 50.0, 10.0, BandProcessor::kLowShelf, 200.0, 0.7, -4.0},
      {-30.0, 2.0, 2.0, 50.0, 10.0, BandProcessor::kLowShelf, 200.0, 0.7, -4.0},
      {-30.0, 0.5, 2.0, 50.0, 10.0, BandProcessor::kLowShelf, 200.0, 0.7, -4.0}}},
    {"EveryTypeInTurn",
     192000.0,
     {{-24.0, 3.0, 5.0, 80.0, -12.0, 0, 700.0, 0.9, 4.0},
      {-24.0, 3.0, 5.0, 80.0, -12.0, 3, 700.0, 0.9, 4.0},
      {-24.0, 3.0, 5.0, 80.0, -12.0, 6, 700.0, 0.9, 4.0},
      {-24.0, 3.0, 5.0, 80.0, -12.0, 2, 700.0, 0.9, 4.0},
      {-24.0, 3.0, 5.0, 80.0, -12.0, 10, 700.0, 0.9, 4.0},
      {-24.0, 3.0, 5.0, 80.0, -12.0, 10, 2700.0, 0.9, 4.0},
      {-24.0, 3.0, 5.0, 80.0, -12.0, 8, 2700.0, 0.9, 4.0},
      {-24.0, 3.0, 5.0, 80.0, -12.0, 1, 2700.0, 0.9, 4.0}}},
    {"AboveHalfTheRate",
     44100.0,
     {{-12.0, 2.0, 5.0, 80.0, -6.0, BandProcessor::kHighCut24, 30000.0, 0.7, 0.0},
      {-12.0, 2.0, 5.0, 80.0, -6.0, BandProcessor::kHighShelf, 30000.0, 0.7, 6.0}}},
};

// Each instance is named after its sequence, so a failing test shows which sequence failed.
INSTANTIATE_TEST_SUITE_P(Sequences, BandDesignAdopt, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return info.param.name; });

} // namespace
