// The sections skip their 1e-24 offsets where adding them cannot change the
// value. These tests run inputs on both sides of that boundary (powers of two
// included, where the spacing of doubles halves) through a section and through
// the difference equation written out with both offsets, and compare bits.
#include "core/dsp/BiquadSection.h"
#include "core/dsp/DynamicSection.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

std::vector<double> BoundaryInputs() {
    std::vector<double> v;
    for (double m : {0x1p-24, 0x1p-25, 0x1p-26, 0x1p-27, 0x1p-23, 1e-30, 3e-8, 7e-8, 1.0, 0x1p-78, 1e-24}) {
        for (double s : {1.0, -1.0}) {
            v.push_back(s * m);
            v.push_back(std::nextafter(s * m, 0.0));
            v.push_back(std::nextafter(s * m, s * 1.0));
        }
    }
    v.push_back(0.0);
    v.push_back(-0.0);
    return v;
}

std::uint64_t Bits(double x) {
    return std::bit_cast<std::uint64_t>(x);
}

} // namespace

TEST(OffsetBoundary, BiquadStepMatchesTheEquationWithBothOffsets) {
    // Gains that put the outputs, too, on both sides of the boundary.
    for (double scale : {1.0, 0.5, 2.0, 3e-7}) {
        BiquadSection s;
        s.Reset();
        s.Design(BiquadSection::kHighPass, 1000.0, 0.0, 0.7, 48000.0);
        const CoefficientSet n = s.Normalised();
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        int i = 0;
        for (int round = 0; round < 3; ++round) {
            for (double in : BoundaryInputs()) {
                const double x = in * scale;
                const double xin = x + 1e-24;
                const double expect = n.b0 * xin + n.b1 * x1 + n.b2 * x2 - n.a1 * y1 - n.a2 * y2 + 1e-24;
                x2 = x1;
                x1 = xin;
                y2 = y1;
                y1 = expect;
                const double got = s.Step(x);
                ASSERT_EQ(Bits(got), Bits(expect)) << "step " << i << " input " << x;
                ASSERT_EQ(Bits(s.LastInput()), Bits(xin)) << "step " << i << " input " << x;
                ++i;
            }
        }
    }
}

TEST(OffsetBoundary, DynamicSectionMatchesTheEquationWithTheInputOffset) {
    for (double gain : {1.0, 4.0, 0.25}) {
        DynamicSection s;
        s.Prepare(48000.0);
        s.Design(1.0, 1000.0, 0.7, 6.0, -12.0);
        s.ApplyGain(0.0, gain, true);
        // The coefficients divided by a0, as the section runs them.
        const RunCoefficients c = s.RunSet();
        s.Prepare(48000.0);
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        int i = 0;
        for (double x : BoundaryInputs()) {
            const double xin = x + 1e-24;
            const double expect = c.b0 * xin + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
            x2 = x1;
            x1 = xin;
            y2 = y1;
            y1 = expect;
            const double got = s.ApplyGain(x, gain, true);
            ASSERT_EQ(Bits(got), Bits(expect)) << "gain " << gain << " step " << i << " input " << x;
            ++i;
        }
    }
}
