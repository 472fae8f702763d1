// The audio block's band loop band-major (each band over a stretch of samples in turn) against
// the sample-major loop (every band on a sample before the next), through the whole plug-in: two
// instances get the same programme and the same automation, one of them with the sample-major
// loop, and their outputs must be the same bit for bit. Automation arrives inside blocks and
// splits them there, as the format wrappers apply sample-accurate changes; the programme has
// noise, sines, silence and bursts, a stereo side chain, static and dynamic bands detecting
// internally and on the side chain, solo, mix, the bypass fade and every oversampling factor.
#include "core/Velqar.h"
#include "support/TempDataHome.h"
#include "support/TestHost.h"
#include "support/VelqarTestAccess.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using velqar_test::TestHost;

struct Change {
    int offset; // sample in the block
    int param;
    double plain;
};

class Twin {
public:
    Twin() {
        for (TestHost* h : {&mBandMajor, &mSampleMajor}) {
            EXPECT_TRUE(h->Create());
            h->Setup(48000.0, 512, 4, 2);
        }
        Internals(mSampleMajor.Plug()).mBandLoopSampleMajor = true;
    }
    void Set(int param, double plain) {
        for (TestHost* h : {&mBandMajor, &mSampleMajor})
            h->Automate(param, h->Plug().GetParam(param)->ToNormalized(plain));
    }
    // One host block, split at the change points as a wrapper splits it.
    void Block(const std::vector<std::vector<double>>& in, int n, const std::vector<Change>& changes) {
        int done = 0;
        std::size_t next = 0;
        while (done < n) {
            while (next < changes.size() && changes[next].offset <= done) {
                Set(changes[next].param, changes[next].plain);
                ++next;
            }
            const int end = next < changes.size() ? std::min(n, changes[next].offset) : n;
            std::vector<std::vector<double>> piece(in.size());
            for (std::size_t c = 0; c < in.size(); ++c)
                piece[c].assign(in[c].begin() + done, in[c].begin() + end);
            mBandMajor.Process(piece, mOutA, end - done);
            mSampleMajor.Process(piece, mOutB, end - done);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < end - done; ++i)
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(
                                  mOutA[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)]),
                              std::bit_cast<std::uint64_t>(
                                  mOutB[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)]))
                        << "channel " << c << " sample " << mAt + done + i;
            done = end;
        }
        mAt += n;
    }

private:
    velqar_test::TempDataHome mHome;
    TestHost mBandMajor, mSampleMajor;
    std::vector<std::vector<double>> mOutA, mOutB;
    long mAt = 0;
};

} // namespace

TEST(BandMajorLoop, EqualsTheSampleMajorLoopBitForBit) {
    Twin twin;
    const double freqs[kNumBands] = {60, 150, 400, 900, 2000, 4000, 8000, 14000};
    for (int b = 0; b < kNumBands; ++b) {
        twin.Set(BandParam(b, kFilter_Type), b % 3);
        twin.Set(BandParam(b, kFilter_Freq), freqs[b]);
        twin.Set(BandParam(b, kFilter_Gain), b % 2 ? 4.0 : -6.0);
        twin.Set(BandParam(b, kFilter_Threshold), -50.0);
        twin.Set(BandParam(b, kFilter_Ratio), b == 5 ? 0.5 : 4.0);
        twin.Set(BandParam(b, kFilter_MaxGR), -24.0);
        twin.Set(BandParam(b, kFilter_ExtSC), b % 4);
        twin.Set(BandParam(b, kFilter_Active), b == 2 ? 1 : 2);
    }

    std::uint32_t seed = 7;
    const auto noise = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    };
    const int n = 512;
    std::vector<std::vector<double>> in(4, std::vector<double>(n));
    long t = 0;
    for (int block = 0; block < 90; ++block) {
        const int kind = block % 6;
        for (int i = 0; i < n; ++i, ++t) {
            const double s = std::sin(0.031 * static_cast<double>(t));
            double l = 0.0, r = 0.0;
            if (kind == 0 || kind == 4) {
                l = 0.5 * noise();
                r = 0.3 * noise();
            } else if (kind == 1) {
                l = 0.8 * s;
                r = 0.2 * std::sin(0.0017 * static_cast<double>(t));
            } else if (kind == 3) {
                l = i % 97 < 9 ? noise() : 0.0;
                r = 1e-6 * s;
            }
            in[0][static_cast<std::size_t>(i)] = l;
            in[1][static_cast<std::size_t>(i)] = r;
            in[2][static_cast<std::size_t>(i)] =
                kind == 2 ? 0.0 : 0.6 * std::sin(0.2 * static_cast<double>(t));
            in[3][static_cast<std::size_t>(i)] = kind == 2 ? 0.0 : 0.3 * noise();
        }
        // Changes inside the block: band settings, routing, solo, mix, bypass, oversampling.
        const int b = block % kNumBands;
        std::vector<Change> changes = {
            {37 + block % 50, BandParam(b, kFilter_Gain), static_cast<double>(block % 13) - 6.0},
            {101, BandParam((b + 3) % kNumBands, kFilter_Threshold), -60.0 + block % 40},
            {101, BandParam((b + 1) % kNumBands, kFilter_Source), static_cast<double>(block % 5)},
            {250 + block, BandParam((b + 5) % kNumBands, kFilter_Active), static_cast<double>(1 + block % 2)},
            {300, kMix, block % 4 == 1 ? 60.0 : 100.0},
            {311, BandParam((b + 2) % kNumBands, kFilter_ExtSC), static_cast<double>((block / 2) % 4)},
            {400, BandParam(b, kFilter_Solo), block % 9 == 4 ? 1.0 : 0.0},
            {401, BandParam((b + 6) % kNumBands, kFilter_Type), static_cast<double>(block % 11)},
            {480, kFilterBypass, block % 15 >= 10 ? 1.0 : 0.0},
        };
        if (block % 30 == 20)
            changes.insert(changes.begin(), {0, kos_mode, static_cast<double>((block / 30) % 3)});
        twin.Block(in, n, changes);
        if (::testing::Test::HasFatalFailure()) return;
    }
}
