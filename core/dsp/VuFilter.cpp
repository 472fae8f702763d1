#include "core/dsp/VuFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void VuFilter::Setup(double seconds, double offsetDb, double fs) noexcept {
    mK = (1.0 - std::exp(-2.0 * std::numbers::pi / (seconds * fs))) / 2.0;
    mGain = std::pow(10.0, offsetDb / 20.0);
    Clear();
}

void VuFilter::Clear() noexcept {
    mS = 0.0;
    mY = 0.0;
    mMaxY = 0.0;
    mMaxInput = 0.0;
}

void VuFilter::Process(double a, double b) noexcept {
    const double m = (std::fabs(a) + std::fabs(b)) / 2.0;
    const double x = m + 1e-15 - mY * (100.0 / 201.0);
    mS = std::max(0.0, mS + mK * (x - mS));
    mY = std::max(0.0, mY + mK * (mS - mY));
    mMaxY = std::max(mMaxY, mY);
    mMaxInput = std::max({mMaxInput, std::fabs(a), std::fabs(b)});
}
