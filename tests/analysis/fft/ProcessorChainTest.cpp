/*
 * Tests for CProcessorChain and the FFT helpers. Affine is a minimal CPluginProcessor that applies
 * a gain and an offset to each sample. It bumps a counter owned by the test when it is destroyed,
 * so the tests can check that the chain deletes what it was given. Block supplies two 3-frame
 * input channels and output channels prefilled with 9, so any sample a chain leaves untouched is
 * visible. The tests cover pass-through on an empty chain, enabled and disabled processors,
 * clamping of ProcessorAt, name copying, base-class defaults, sinc, polar/rectangular conversion
 * and MakeWindow.
 */
#include "analysis/CProcessorChain.h"
#include "analysis/FftFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// out = in * gain + offset on every channel; counts its destruction.
class Affine : public CPluginProcessor {
public:
    Affine(double gain, double offset, int* destroyed)
        : gain_(gain), offset_(offset), destroyed_(destroyed) {}
    ~Affine() override { ++*destroyed_; }
    // Only the first min(input, output) channels are written; after SetUp(2, 2, …) that is both
    // channels of a Block.
    void Process(const double* const* in, double* const* out, int frames) override {
        for (int c = 0; c < std::min(InputChannelCount(), OutputChannelCount()); ++c)
            for (int f = 0; f < frames; ++f) out[c][f] = in[c][f] * gain_ + offset_;
    }
    // These overrides store into fields inherited from CPluginProcessor, which InputChannelCount()
    // and Process read back.
    void SetInputChannelCount(int n) override { inputChannels_ = n; }
    void SetOutputChannelCount(int n) override { outputChannels_ = n; }
    void SetSampleRate(double r) override { sampleRate_ = r; }
    int ParameterCount() const override { return 0; }
    void SetParameter(int, double) override {}
    double GetParameter(int) const override { return 0; }
    const char* Name() const override { return "Affine"; }

private:
    double gain_, offset_;
    // Not owned: points at the test's counter, which must outlive every Affine built with it.
    int* destroyed_;
};

struct Block {
    // The outputs start at 9 so a path that writes nothing can be told apart from one that writes
    // the input.
    std::vector<double> in0{1, 2, 3}, in1{-1, 0, 4}, out0{9, 9, 9}, out1{9, 9, 9};
    // These pointer arrays are declared after the vectors, so they are initialised after them and
    // take valid data() pointers.
    const double* in[2] = {in0.data(), in1.data()};
    double* out[2] = {out0.data(), out1.data()};
};

} // namespace

// With no processors, Process copies each input channel to its output, and ProcessorAt on the
// empty chain yields nullptr rather than clamping to a node.
TEST(ProcessorChain, EmptyChainCopiesInputToOutput) {
    CProcessorChain chain;
    Block b;
    chain.Process(b.in, b.out, 3);
    EXPECT_EQ(b.out0, b.in0);
    EXPECT_EQ(b.out1, b.in1);
    EXPECT_EQ(chain.ProcessorAt(0), nullptr);
}

// Each case fixes which of the three processors run. Tracing in0[0] = 1: all on gives 1*2 = 2, +10
// = 12, *-1 = -12; first and third give 2 then -2; second alone gives 11. With all three disabled
// the 9s stay, so a disabled chain does not fall back to the empty-chain copy.
TEST(ProcessorChain, RunsEnabledProcessorsInOrderAndSkipsDisabledOnes) {
    int destroyed = 0;
    struct Case {
        bool first, second, third;
        std::vector<double> expected0; // for in0 = 1, 2, 3
    };
    // Processors: x*2, x+10, x*-1.
    for (const Case& c : {Case{true, true, true, {-12, -14, -16}}, Case{true, false, true, {-2, -4, -6}},
                          Case{false, true, false, {11, 12, 13}}, Case{false, false, false, {9, 9, 9}}}) {
        {
            // The chain lives in an inner scope so it and its three processors are destroyed once
            // per case.
            CProcessorChain chain;
            chain.Append(std::make_unique<Affine>(2, 0, &destroyed));
            chain.Append(std::make_unique<Affine>(1, 10, &destroyed));
            chain.Append(std::make_unique<Affine>(-1, 0, &destroyed));
            // SetUp runs before the enable flags are set; the sample rate it passes is expected to
            // reach the processors.
            chain.SetUp(2, 2, 48000);
            chain.ProcessorAt(0)->SetEnabled(c.first);
            chain.ProcessorAt(1)->SetEnabled(c.second);
            chain.ProcessorAt(2)->SetEnabled(c.third);
            Block b;
            chain.Process(b.in, b.out, 3);
            EXPECT_EQ(b.out0, c.expected0);
            EXPECT_EQ(chain.ProcessorAt(1)->SampleRate(), 48000);
        }
    }
    // 4 cases × 3 processors = 12 destructions.
    EXPECT_EQ(destroyed, 12); // the chain destroys what it owns
}

// The calls below jump to the end, back to the start, below zero, to the middle and past the end.
// ProcessorAt therefore has to walk correctly in both directions from wherever the previous call
// left it, clamping at either end.
TEST(ProcessorChain, CursorWalkStopsAtTheEnds) {
    int destroyed = 0;
    CProcessorChain chain;
    std::vector<CPluginProcessor*> raw;
    for (int i = 0; i < 3; ++i) {
        auto p = std::make_unique<Affine>(1, i, &destroyed);
        // Non-owning pointers, taken before ownership moves into the chain; they stay valid while
        // the chain lives.
        raw.push_back(p.get());
        chain.Append(std::move(p));
    }
    EXPECT_EQ(chain.Count(), 3);
    EXPECT_EQ(chain.ProcessorAt(3), raw[2]); // cursor on the last node: the walk stops there
    EXPECT_EQ(chain.ProcessorAt(0), raw[0]);
    EXPECT_EQ(chain.ProcessorAt(-5), raw[0]);
    EXPECT_EQ(chain.ProcessorAt(1), raw[1]);
    EXPECT_EQ(chain.ProcessorAt(100), raw[2]);
}

TEST(ProcessorChain, NameAndFlags) {
    int destroyed = 0;
    Affine a(1, 0, &destroyed);
    // Four bytes hold three characters plus the terminator, so CopyName truncates "Affine" to
    // "Aff".
    char small[4];
    a.CopyName(small, sizeof small);
    EXPECT_STREQ(small, "Aff");
    char name[32];
    a.CopyName(name, sizeof name);
    EXPECT_STREQ(name, "Affine");
    // Defaults of a freshly built processor: enabled, second flag clear, 2 input channels, 44100
    // Hz, and zero or null for Information and Buffer at index 3.
    EXPECT_TRUE(a.Enabled());
    EXPECT_FALSE(a.SecondFlag());
    EXPECT_EQ(a.InputChannelCount(), 2);
    EXPECT_EQ(a.SampleRate(), 44100.0);
    EXPECT_EQ(a.Information(3), 0.0);
    EXPECT_EQ(a.Buffer(3), nullptr);
}

// The unnormalised sin(x)/x form: sinc(pi/2) = 1/(pi/2) = 2/pi. Zero and a tiny argument both give
// exactly 1.
TEST(ProcessorChain, Sinc) {
    EXPECT_EQ(sinc(0.0), 1.0);
    EXPECT_EQ(sinc(1e-15), 1.0);
    EXPECT_DOUBLE_EQ(sinc(std::numbers::pi / 2), 2 / std::numbers::pi);
}

// The last argument counts doubles, so 6 converts three (re, im) pairs: (3,4) → (5, atan2(4,3)),
// (0,-2) → (2, -pi/2) and (-1,0) → (1, pi). The trailing zeros of v are never read.
TEST(FftFunctions, PolarAndRectangularRoundTripAndShiftInPlace) {
    std::vector<double> v{3, 4, 0, -2, -1, 0, 0, 0};
    std::vector<double> polar(6);
    PolarFromRect(v.data(), 0, polar.data(), 0, 6);
    EXPECT_DOUBLE_EQ(polar[0], 5);
    EXPECT_DOUBLE_EQ(polar[1], std::atan2(4.0, 3.0));
    EXPECT_DOUBLE_EQ(polar[2], 2);
    EXPECT_DOUBLE_EQ(polar[3], -std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(polar[4], 1);
    EXPECT_DOUBLE_EQ(polar[5], std::numbers::pi);
    std::vector<double> back(6);
    RectFromPolar(polar.data(), 0, back.data(), 0, 6);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(back[i], v[i], 1e-15);

    // Shift by one pair to the right within the same array: every pair is read before it is overwritten.
    std::vector<double> shift{3, 4, 6, 8, 0, 0};
    // Source pairs start at 0 and results at index 2. A plain front-to-back pass would write 5
    // into [2..3] before the (6,8) pair there is read, so the expected 10 at [4] pins the required
    // order.
    PolarFromRect(shift.data(), 0, shift.data(), 2, 4);
    EXPECT_DOUBLE_EQ(shift[2], 5);
    EXPECT_DOUBLE_EQ(shift[4], 10);
}

TEST(FftFunctions, MakeWindowOwnsItsValues) {
    // With these arguments all 8 values are 1/8, summing to 1; a zero or negative length gives an
    // empty vector.
    const std::vector<double> w = MakeWindow(8, 6, true);
    ASSERT_EQ(w.size(), 8u);
    for (double v : w) EXPECT_DOUBLE_EQ(v, 0.125);
    EXPECT_TRUE(MakeWindow(0, 6, true).empty());
    EXPECT_TRUE(MakeWindow(-4, 6, true).empty());
}
