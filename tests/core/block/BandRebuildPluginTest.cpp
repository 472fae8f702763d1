// A band parameter changed by the host designs again only that band, and leaves both band sets as a
// rebuild of all eight bands would: every band of the audio set and of the display set bit for bit
// as a band prepared and configured afresh with its settings (the audio bands' meters started again
// too), for every band parameter that redesigns.
#include "support/BandDesignBits.h"
#include "support/TempDataHome.h"
#include "support/TestHost.h"
#include "support/VelqarTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using velqar_test::BandDesignBits;

struct Case {
    std::string name;
    int band, offset;
    double value; // plain
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class BandRebuildPlugin : public ::testing::TestWithParam<Case> {};

TEST_P(BandRebuildPlugin, EveryBandOfBothSetsAsAFreshDesign) {
    const Case& c = GetParam();
    velqar_test::TempDataHome home;
    velqar_test::TestHost host;
    ASSERT_TRUE(host.Create());
    Velqar& plug = host.Plug();
    host.Setup(48000.0, 256, 2, 2);
    auto set = [&](int b, int offset, double plain) {
        const int idx = BandParam(b, offset);
        host.Automate(idx, plug.GetParam(idx)->ToNormalized(plain));
    };
    // Eight working bands of every kind.
    const int types[kNumBands] = {4, 0, 1, 1, 2, 9, 1, 6};
    const double freqs[kNumBands] = {40, 120, 400, 900, 2500, 6000, 9000, 15000};
    for (int b = 0; b < kNumBands; ++b) {
        set(b, kFilter_Type, types[b]);
        set(b, kFilter_Freq, freqs[b]);
        set(b, kFilter_Q, 0.5 + 0.3 * b);
        set(b, kFilter_Gain, b % 2 ? -5.0 : 4.0);
        set(b, kFilter_Threshold, -45.0);
        set(b, kFilter_Ratio, b == 3 ? 0.7 : 3.0);
        set(b, kFilter_MaxGR, -18.0);
        set(b, kFilter_Active, b == 2 ? 1 : 2);
    }
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 0.2);
    std::vector<std::vector<double>> in(2, std::vector<double>(256)), out;
    for (int block = 0; block < 20; ++block) {
        for (auto& ch : in)
            for (double& x : ch) x = noise(rng);
        host.Process(in, out, 256);
    }

    set(c.band, c.offset, c.value);

    auto internals = Internals(plug);
    for (int b = 0; b < kNumBands; ++b) {
        auto fresh = std::make_unique<BandProcessor>();
        fresh->Prepare(48000.0);
        auto value = [&](int offset) { return plug.GetParam(BandParam(b, offset))->Value(); };
        fresh->Configure(value(kFilter_Threshold), value(kFilter_Ratio), value(kFilter_Attack), value(kFilter_Release),
                         value(kFilter_MaxGR), static_cast<int>(value(kFilter_Type)), value(kFilter_Freq),
                         value(kFilter_Q), value(kFilter_Gain));
        const auto expected = BandDesignBits(*fresh);
        EXPECT_EQ(BandDesignBits(internals.mAudioBands[static_cast<std::size_t>(b)]), expected) << "audio band " << b;
        EXPECT_EQ(BandDesignBits(internals.mDisplayBands[static_cast<std::size_t>(b)]), expected)
            << "display band " << b;
    }
    // And the bands run on.
    host.Process(in, out, 256);
    for (double x : out[0]) ASSERT_TRUE(std::isfinite(x));
}

INSTANTIATE_TEST_SUITE_P(
    EveryRedesigningParameter, BandRebuildPlugin,
    ::testing::Values(Case{"Active", 2, kFilter_Active, 2}, Case{"Type", 4, kFilter_Type, 7},
                      Case{"ChMode", 1, kFilter_Source, 3}, Case{"Freq", 5, kFilter_Freq, 3300},
                      Case{"Q", 0, kFilter_Q, 2.2}, Case{"Gain", 3, kFilter_Gain, 7.5},
                      Case{"Threshold", 6, kFilter_Threshold, -30}, Case{"Ratio", 3, kFilter_Ratio, 2.0},
                      Case{"Attack", 7, kFilter_Attack, 12}, Case{"Release", 1, kFilter_Release, 300},
                      Case{"Range", 2, kFilter_MaxGR, -6}, Case{"ExtSC", 4, kFilter_ExtSC, 1}),
    [](const auto& info) { return info.param.name; });

} // namespace
