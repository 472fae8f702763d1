#pragma once

#include <algorithm>
#include <cmath>

// The ballistics of a VU meter: two coupled one-pole stages on the rectified
// mean of two channels, with a little feedback of the output. Scaled by 3π/4,
// the output of a steady sine settles at its peak amplitude.
class VuFilter {
public:
    static constexpr double kScale = 2.356194490192345; // 3π/4

    // Integration time T in seconds; the output gain follows the offset in dB (1 for 0 dB).
    void Setup(double seconds, double offsetDb, double fs) noexcept;
    void Clear() noexcept;

    void Process(double a, double b) noexcept {
        const double m = (std::fabs(a) + std::fabs(b)) / 2.0;
        const double x = m + 1e-15 - mY * (100.0 / 201.0);
        mS = std::max(0.0, mS + mK * (x - mS));
        mY = std::max(0.0, mY + mK * (mS - mY));
        mMaxY = std::max(mMaxY, mY);
        mMaxInput = std::max({mMaxInput, std::fabs(a), std::fabs(b)});
    }

    // y × 3π/4 × output gain.
    double Level() const noexcept { return mY * kScale * mGain; }
    double Output() const noexcept { return mY; }
    double MaximumOutput() const noexcept { return mMaxY; }
    double MaximumInput() const noexcept { return mMaxInput; }
    double Coefficient() const noexcept { return mK; }

private:
    double mS = 0.0;
    double mY = 0.0;
    double mMaxY = 0.0;
    double mMaxInput = 0.0;
    double mK = 0.0;
    double mGain = 1.0;
};
