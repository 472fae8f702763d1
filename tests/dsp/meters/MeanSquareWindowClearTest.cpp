// A window started afresh measures as a new window does, whatever its storage held before: the
// samples of the earlier measurement never reach the sum.
#include "core/dsp/MeanSquareWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct ClearCase {
    const char* name;
    double overlap;
    double before; // the value the window measured before it was started afresh
};

class MeanSquareWindowClear : public ::testing::TestWithParam<ClearCase> {};

TEST_P(MeanSquareWindowClear, AfterClearTheMeansAreThoseOfAFreshWindow) {
    constexpr double kFs = 48000.0;
    constexpr double kSeconds = 0.01; // 480 samples
    MeanSquareWindow reused, fresh;
    reused.Setup(kSeconds, GetParam().overlap, kFs, false);
    for (int i = 0; i < 1000; ++i) reused.ProcessValue(GetParam().before);
    reused.Clear();
    fresh.Setup(kSeconds, GetParam().overlap, kFs, false);
    std::vector<double> values(2000), a(2000), b(2000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = i < 700 ? 0.25 : 1.0;
    reused.ProcessValues(values.data(), a.data(), static_cast<int>(values.size()));
    fresh.ProcessValues(values.data(), b.data(), static_cast<int>(values.size()));
    EXPECT_EQ(a, b);
    // The last 480 values are all 1: the mean is exactly 1, with nothing of the earlier values in it.
    EXPECT_EQ(a.back(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeanSquareWindowClear,
                         ::testing::Values(ClearCase{"EveryValueLoudBefore", 1.0, 9.0},
                                           ClearCase{"OverlappedLoudBefore", 0.75, 9.0},
                                           ClearCase{"EveryValueQuietBefore", 1.0, 1e-6}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
