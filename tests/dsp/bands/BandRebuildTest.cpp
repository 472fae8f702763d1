// A Configure that changes some of a band's settings designs again only what those settings reach.
// The band must end exactly as a design of everything leaves it: every coefficient, design value,
// gain-computer value and meter bit for bit the same as in a band prepared and configured afresh,
// and the same as in a twin with the same history whose every design was made again; the twins then
// run on bit for bit alike.
#include "core/dsp/BandProcessor.h"
#include "support/BandDesignBits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using velqar_test::BandDesignBits;

struct Settings {
    double thresholdDb, ratio, attackMs, releaseMs, rangeDb;
    int type;
    double freq, q, gainDb;
};

void Configure(BandProcessor& b, const Settings& s) {
    b.Configure(s.thresholdDb, s.ratio, s.attackMs, s.releaseMs, s.rangeDb, s.type, s.freq, s.q, s.gainDb);
}

// A programme at about -10 dBFS from plain arithmetic (a sawtooth and noise).
class Programme {
public:
    double Next() {
        mSeed = mSeed * 1664525u + 1013904223u;
        mPhase += 0.0137;
        if (mPhase > 1.0) mPhase -= 2.0;
        return 0.25 * mPhase + 0.1 * (static_cast<double>(mSeed >> 8) / 8388608.0 - 1.0);
    }

private:
    std::uint32_t mSeed = 12345u;
    double mPhase = 0.0;
};

void RunBand(BandProcessor& b, Programme& p, int samples, std::vector<double>* out) {
    for (int i = 0; i < samples; ++i) {
        const double x = p.Next();
        const double y = 0.5 * x;
        const auto r = b.ProcessSample(x, y, x, y, BandProcessor::kAll, false, false, true);
        if (out) {
            out->push_back(r.a);
            out->push_back(r.b);
        }
    }
}

constexpr double kRate = 96000.0;
constexpr Settings kPeak{-30.0, 3.0, 5.0, 80.0, -12.0, BandProcessor::kPeak, 1000.0, 0.7, 3.0};
constexpr Settings kLowCut{-30.0, 3.0, 5.0, 80.0, -12.0, BandProcessor::kLowCut24, 120.0, 0.9, 0.0};
constexpr Settings kHighShelf{-20.0, 0.6, 2.0, 40.0, -9.0, BandProcessor::kHighShelf, 6000.0, 0.5, -4.0};

Settings With(Settings s, double Settings::*field, double v) {
    s.*field = v;
    return s;
}
Settings WithType(Settings s, int type) {
    s.type = type;
    return s;
}

// Every argument different from any case's: configuring it in between makes every design again.
constexpr Settings kElsewhere{-55.5, 7.7, 33.3, 444.0, -33.0, BandProcessor::kHighCut12, 333.0, 3.3, 7.5};

struct Case {
    std::string name;
    Settings from, to;
};

std::vector<Case> Cases() {
    return {
        {"Nothing", kPeak, kPeak},
        {"Threshold", kPeak, With(kPeak, &Settings::thresholdDb, -20.0)},
        {"Ratio", kPeak, With(kPeak, &Settings::ratio, 6.0)},
        {"RatioBelowOne", kPeak, With(kPeak, &Settings::ratio, 0.7)},
        {"Attack", kPeak, With(kPeak, &Settings::attackMs, 20.0)},
        {"AttackZero", kPeak, With(kPeak, &Settings::attackMs, 0.0)},
        {"Release", kPeak, With(kPeak, &Settings::releaseMs, 200.0)},
        {"Range", kPeak, With(kPeak, &Settings::rangeDb, -24.0)},
        {"Freq", kPeak, With(kPeak, &Settings::freq, 2500.0)},
        {"Q", kPeak, With(kPeak, &Settings::q, 2.0)},
        {"QBelowTheDynamicFloor", kPeak, With(kPeak, &Settings::q, 0.05)},
        {"Gain", kPeak, With(kPeak, &Settings::gainDb, -6.0)},
        {"GainBelowATenth", kPeak, With(kPeak, &Settings::gainDb, 0.04)},
        {"PeakToLowShelf", kPeak, WithType(kPeak, BandProcessor::kLowShelf)},
        {"PeakToLowCut48", kPeak, WithType(kPeak, BandProcessor::kLowCut48)},
        {"LowCutFreq", kLowCut, With(kLowCut, &Settings::freq, 80.0)},
        {"LowCutToHighCut6", kLowCut, WithType(kLowCut, BandProcessor::kHighCut6)},
        {"LowCutToPeak", kLowCut, kPeak},
        {"ShelfRangeWithRatioBelowOne", kHighShelf, With(kHighShelf, &Settings::rangeDb, -3.0)},
        {"ShelfRatioAcrossOne", kHighShelf, With(kHighShelf, &Settings::ratio, 2.0)},
        {"FreqAboveHalfTheRate", kHighShelf, With(kHighShelf, &Settings::freq, 60000.0)},
        {"Everything", kPeak, kHighShelf},
    };
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class BandRebuild : public ::testing::TestWithParam<Case> {};

TEST_P(BandRebuild, EndsAsADesignOfEverything) {
    const Case& c = GetParam();
    auto partial = std::make_unique<BandProcessor>();
    auto twin = std::make_unique<BandProcessor>();
    auto fresh = std::make_unique<BandProcessor>();
    Programme p1, p2;
    for (auto* b : {partial.get(), twin.get()}) {
        b->Prepare(kRate);
        Configure(*b, c.from);
    }
    RunBand(*partial, p1, 2000, nullptr);
    RunBand(*twin, p2, 2000, nullptr);

    Configure(*partial, c.to);
    Configure(*twin, kElsewhere);
    Configure(*twin, c.to);
    fresh->Prepare(kRate);
    Configure(*fresh, c.to);

    EXPECT_EQ(BandDesignBits(*partial), BandDesignBits(*fresh)) << "a band prepared and configured afresh";
    EXPECT_EQ(BandDesignBits(*partial), BandDesignBits(*twin)) << "the twin with every design made again";

    std::vector<double> a, b;
    RunBand(*partial, p1, 3000, &a);
    RunBand(*twin, p2, 3000, &b);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(a[i]), std::bit_cast<std::uint64_t>(b[i])) << "sample " << i / 2;
    EXPECT_EQ(BandDesignBits(*partial), BandDesignBits(*twin)) << "after running on";
}

INSTANTIATE_TEST_SUITE_P(EverySetting, BandRebuild, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// After Prepare nothing of an earlier design is kept: the same settings are designed again.
TEST(BandRebuildAfterPrepare, DesignsEverythingForTheNewRate) {
    auto band = std::make_unique<BandProcessor>();
    auto fresh = std::make_unique<BandProcessor>();
    band->Prepare(48000.0);
    Configure(*band, kLowCut);
    band->Prepare(kRate);
    Configure(*band, kLowCut);
    fresh->Prepare(kRate);
    Configure(*fresh, kLowCut);
    EXPECT_EQ(BandDesignBits(*band), BandDesignBits(*fresh));
}

} // namespace
