// The block form of the peak hold gives, bit for bit, what Process gives sample by sample: for
// every timing of the holds in use, inverted or not, over values with silence, steady stretches,
// new peaks, NaN, infinity, subnormals and values below the envelope's floor, in runs of varied
// length.

#include "core/dsp/PeakHoldRun.h"
#include "core/dsp/PeakHold.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

std::uint64_t Bits(double d) {
    return std::isnan(d) ? 0x7ff8000000000000ull : std::bit_cast<std::uint64_t>(d);
}

struct Timing {
    const char* name;
    double attack, release;
    int hold;
    bool inverted;
};

class PeakHoldRunTable : public ::testing::TestWithParam<Timing> {};

std::vector<double> Values() {
    std::vector<double> v;
    std::uint64_t s = 12345;
    auto next = [&] {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) * 0x1.0p-53;
    };
    for (int segment = 0; segment < 110; ++segment) {
        // An infinity leaves a NaN envelope for good, so those runs come last.
        static const int kKinds[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10};
        const int kind = segment >= 100 ? (segment % 2 ? 5 : 4) : kKinds[segment % 10];
        // The runs below the floor are long enough for a release to reach it first.
        const int length = (kind >= 7 ? 200 : 1) + static_cast<int>(next() * (kind >= 7 ? 700.0 : 300.0));
        for (int i = 0; i < length; ++i) {
            switch (kind) {
            case 0:
                v.push_back(0.0);
                break;
            case 1:
                v.push_back(0.3 + 0.01 * next());
                break;
            case 2:
                v.push_back(next() * next() * 1.5 - 0.2);
                break;
            case 3:
                v.push_back(i == length / 2 ? 0.95 : 0.1 * next());
                break;
            case 4:
                v.push_back(i % 50 == 7 ? std::numeric_limits<double>::quiet_NaN() : 0.05 * next());
                break;
            case 5:
                v.push_back(i % 90 == 3 ? std::numeric_limits<double>::infinity() : 1e-310);
                break;
            case 6:
                v.push_back(next() > 0.5 ? 1.0 : 0.0);
                break;
            case 7: // below the envelope's floor, with zeros
                v.push_back(next() > 0.8 ? 0.0 : 1e-9 * next());
                break;
            case 8: // near 1: below the floor once inverted
                v.push_back(next() > 0.8 ? 1.0 : 1.0 - 1e-12 * next());
                break;
            case 9: // silence after a peak, long enough for short holds to run out
                v.push_back(i == 0 ? 0.5 : 0.0);
                break;
            default:
                v.push_back(next() > 0.7 ? 0.0 : 1e-20);
                break;
            }
        }
    }
    return v;
}

TEST_P(PeakHoldRunTable, BlockStepsMatchProcess) {
    const Timing t = GetParam();
    const std::vector<double> v = Values();
    const std::vector<std::vector<int>> patterns = {
        {1, 128, 5, 64, 300, 2, 77}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {33}, {200}, {1}};
    for (const std::vector<int>& lengths : patterns) {
        PeakHold single, block;
        for (PeakHold* h : {&single, &block}) {
            h->SetTiming(t.attack, t.release, t.hold);
            h->SetInverted(t.inverted);
            h->Clear();
        }
        std::size_t at = 0;
        for (std::size_t k = 0; at < v.size(); ++k) {
            const int n = static_cast<int>(
                std::min<std::size_t>(static_cast<std::size_t>(lengths[k % lengths.size()]), v.size() - at));
            for (int i = 0; i < n; ++i) single.Process(v[at + static_cast<std::size_t>(i)]);
            PeakHoldRun run(block);
            const double* values = v.data() + at;
            run.StepBlock(n, [values](int i) { return values[i]; });
            run.Store();
            at += static_cast<std::size_t>(n);
            ASSERT_EQ(Bits(block.Envelope()), Bits(single.Envelope())) << t.name << " at " << at;
            ASSERT_EQ(Bits(block.Maximum()), Bits(single.Maximum())) << t.name << " at " << at;
            ASSERT_EQ(block.CurrentState(), single.CurrentState()) << t.name << " at " << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Timings, PeakHoldRunTable,
    ::testing::Values(Timing{"held reading", 0.0, 0.0, 144, false}, Timing{"short hold", 0.0, 0.0, 7, false},
                      Timing{"short clip hold", 0.0, 0.999, 20, false},
                      Timing{"clip hold", 0.0, 0.99995, 200, false}, Timing{"no hold", 0.0, 0.9, 0, false},
                      Timing{"smoothed attack", 0.5, 0.9, 40, false},
                      Timing{"negative hold", 0.0, 0.5, -3, false}, Timing{"inverted", 0.0, 0.0, 100, true},
                      Timing{"inverted short hold", 0.0, 0.0, 5, true},
                      Timing{"inverted smoothed", 0.5, 0.9, 0, true}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

} // namespace
