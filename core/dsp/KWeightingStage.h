#pragma once

#include <bit>
#include <cstdint>

// One second-order stage of the K-weighting of ITU-R BS.1770, designed for
// any sample rate from the analogue prototype constants: a high shelf (stage 1)
// or the high-pass (stage 2).
class KWeightingStage {
public:
    struct Constants {
        double f0, vb, c, vh, q;
    };
    static constexpr Constants kShelf{1681.974450955532, 1.25872093023256, 1.0, 1.58486470113086,
                                      0.70717523695542};
    static constexpr Constants kHighPass{38.13547087611304, 0.0, 0.0, 1.00499489871469, 0.50032703732504};

    // Designs the stage and clears its state.
    void Design(double f0, double vb, double c, double vh, double q, double fs) noexcept;
    void Design(const Constants& k, double fs) noexcept { Design(k.f0, k.vb, k.c, k.vh, k.q, fs); }
    void Clear() noexcept;

    double Process(double x) noexcept {
        // The tiny offsets keep the recursion out of subnormal numbers.
        x += 1e-25;
        const double y = mB0 * x + mB1 * mX1 + mB2 * mX2 - mA1 * mY1 - mA2 * mY2 + 1e-25;
        mX2 = mX1;
        mX1 = x;
        mY2 = mY1;
        mY1 = y;
        return y;
    }

    // The recursion state (last two inputs and outputs), for loops that keep it in registers.
    struct State {
        double x1, x2, y1, y2;
    };
    State GetState() const noexcept { return {mX1, mX2, mY1, mY2}; }
    void SetState(const State& s) noexcept {
        mX1 = s.x1;
        mX2 = s.x2;
        mY1 = s.y1;
        mY2 = s.y2;
    }
    // Whether the other stage has the very same coefficients (bit for bit).
    bool SameCoefficients(const KWeightingStage& o) const noexcept {
        return std::bit_cast<std::uint64_t>(mB0) == std::bit_cast<std::uint64_t>(o.mB0) &&
               std::bit_cast<std::uint64_t>(mB1) == std::bit_cast<std::uint64_t>(o.mB1) &&
               std::bit_cast<std::uint64_t>(mB2) == std::bit_cast<std::uint64_t>(o.mB2) &&
               std::bit_cast<std::uint64_t>(mA1) == std::bit_cast<std::uint64_t>(o.mA1) &&
               std::bit_cast<std::uint64_t>(mA2) == std::bit_cast<std::uint64_t>(o.mA2);
    }

    double B0() const noexcept { return mB0; }
    double B1() const noexcept { return mB1; }
    double B2() const noexcept { return mB2; }
    double A1() const noexcept { return mA1; }
    double A2() const noexcept { return mA2; }

private:
    double mX1 = 0.0, mX2 = 0.0, mY1 = 0.0, mY2 = 0.0;
    double mB0 = 1.0, mB1 = 0.0, mB2 = 0.0, mA1 = 0.0, mA2 = 0.0;
};
