// With every band off the block passes the input through, whichever way the host lays out its
// buffers: separate, in place, crossed (each output on the other input) or half shared.

#include "BlockTestSupport.h"

using namespace velqar_test;

namespace {

// Adds nothing to PlugTest; every test below uses its host and helpers as they are.
class PassThroughBuffers : public PlugTest {};

} // namespace

TEST_F(PassThroughBuffers, OutputIsTheInputForEveryBufferLayout) {
    // kLeftOutOnRightIn and kRightOutOnLeftIn share one buffer each, and the other output stays on
    // its own spare buffer.
    enum Layout { kSeparate, kInPlace, kCrossed, kLeftOutOnRightIn, kRightOutOnLeftIn };
    for (const Layout layout : {kSeparate, kInPlace, kCrossed, kLeftOutOnRightIn, kRightOutOnLeftIn}) {
        const Buffers source =
            Make(2, kBlock, [](int c, int i) { return Sine(400.0 + 300.0 * c, kRate, i, 0.5); });
        // The block may write into in for some layouts, so the expected values come from the
        // untouched source.
        Buffers in = source;
        // The spare outputs start at 7.0, so any output sample the block leaves unwritten fails
        // the comparison instead of matching by chance.
        Buffers spare = Make(2, kBlock, [](int, int) { return 7.0; });
        std::vector<double> silence(kBlock, 0.0);
        // The block is always given four inputs; the last two both read the same silent buffer.
        double* ins[4] = {in[0].data(), in[1].data(), silence.data(), silence.data()};
        double* outs[2] = {spare[0].data(), spare[1].data()};
        if (layout == kInPlace) {
            outs[0] = in[0].data();
            outs[1] = in[1].data();
        } else if (layout == kCrossed) {
            // When crossed, the test passes only if writing one output never spoils the other
            // channel's input before it is read.
            outs[0] = in[1].data();
            outs[1] = in[0].data();
        } else if (layout == kLeftOutOnRightIn) {
            outs[0] = in[1].data();
        } else if (layout == kRightOutOnLeftIn) {
            outs[1] = in[0].data();
        }
        Plug().ProcessBuffers(ins, outs, kBlock);
        // outs[c] points at whichever buffer this layout used for channel c.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                ASSERT_EQ(outs[c][i], source[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)])
                    << "layout " << layout << " channel " << c << " sample " << i;
    }
}

TEST_F(PassThroughBuffers, OneOutputTakesTheMainInput) {
    // One input and one output.
    host.Setup(kRate, kBlock, 1, 1);
    const Buffers in = Make(1, kBlock, [](int, int i) { return Sine(440.0, kRate, i, 0.25); });
    const Buffers out = Run(in, kBlock);
    EXPECT_EQ(out[0], in[0]);
}
