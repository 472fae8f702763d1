// The analyser frames of a fixed programme: every "Analyzer Mode", with and without a band on the
// side chain, "Hold" for a while, host blocks of varied length that end anywhere in a frame. Every
// frame taken from the queue and the fill count after each block are folded into a 64-bit hash of
// their bytes, which must equal the recorded one.

#include "support/VelqarTestAccess.h"
#include "BlockTestSupport.h"

#include <cstdint>
#include <cstring>

using namespace velqar_test;

namespace {

class AnalyserFramesHash : public PlugTest {};

} // namespace

TEST_F(AnalyserFramesHash, FramesAreTheRecordedOnes) {
    host.SetChannels(4, 2);
    OpenEditor();
    SpectrumDataQueue& q = Internals(Plug()).mSpectrumQueue;
    std::uint64_t hash = 0xcbf29ce484222325ull;
    auto add = [&hash](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash ^= bytes[i];
            hash *= 0x100000001b3ull;
        }
    };
    static constexpr int kLengths[] = {512, 1, 700, 37, 1024, 300, 2, 1023};
    long t = 0;
    int next = 0;
    for (int step = 0; step < 12; ++step) {
        Automate(kAnalyzerMode, step % 5);
        Automate(BandParam(3, kFilter_ExtSC), step % 3 == 1 ? 3 : 0);
        Automate(kHold, step == 7 ? 1 : 0);
        for (int block = 0; block < 6; ++block) {
            const int n = kLengths[next];
            next = (next + 1) % static_cast<int>(std::size(kLengths));
            const Buffers in = Make(4, n, [&](int c, int i) {
                return Sine(200.0 * (c + 1), kRate, t + i, 0.5) + 0.01 * c +
                       1e-6 * static_cast<double>(i % 7);
            });
            Run(in, n, n);
            t += n;
            while (q.TakeFrame()) add(&q.ScratchFrame(), sizeof(SpectrumDataFrame));
            const int fill = q.FillCount();
            add(&fill, sizeof fill);
        }
    }
    EXPECT_EQ(hash, 0xbfbd04382e1f2630ull) << std::hex << "0x" << hash;
}
