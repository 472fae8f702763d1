/*
 * Tests `IParam`'s mapping between the normalised range 0 to 1 and a parameter's own range for
 * exponential, power-curve and linear shapes. It also checks how stepped types round and clamp,
 * how the maximum is raised for empty ranges, and how the replaced value is kept. It covers
 * display texts and the parsing of typed strings, the flags and declaration read back after
 * `Init*`, and whether readers on another thread see whole values while one thread writes.
 */
#include "platform/plug/IParam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using iplug::IParam;

TEST(IParam, ExponentialShapeIsGeometric) {
    IParam p;
    p.InitDouble("Freq 1", 50.0, 10.0, 20000.0, 0.01, "Hz", 0, "Band 1", IParam::ShapeExp{},
                 IParam::kUnitFrequency);
    // Equal normalised steps give equal ratios: the middle is the geometric mean.
    EXPECT_NEAR(p.FromNormalized(0.5), std::sqrt(10.0 * 20000.0), 0.01);
    // The range ratio is 20000 / 10 = 2000, so a quarter of the way gives 10 × 2000^0.25 ≈ 66.87.
    EXPECT_NEAR(p.FromNormalized(0.25), 10.0 * std::pow(2000.0, 0.25), 0.01);
    EXPECT_DOUBLE_EQ(p.FromNormalized(0.0), 10.0);
    EXPECT_DOUBLE_EQ(p.FromNormalized(1.0), 20000.0);
    // 1000 is 100 times the minimum, so its position is ln 100 / ln 2000 ≈ 0.606.
    EXPECT_NEAR(p.ToNormalized(1000.0), std::log(100.0) / std::log(2000.0), 1e-12);
}

TEST(IParam, PowerCurveAndLinearShapes) {
    IParam pow;
    pow.InitDouble("Attack 1", 35.0, 0.0, 1000.0, 0.1, "ms", 0, "", IParam::ShapePowCurve{2.0});
    // The power curve squares the normalised value: 0.5² × 1000 = 250.
    EXPECT_NEAR(pow.FromNormalized(0.5), 250.0, 1e-9);
    // The inverse takes the square root: √(640 / 1000) = 0.8.
    EXPECT_NEAR(pow.ToNormalized(640.0), 0.8, 1e-12);

    IParam lin;
    lin.InitDouble("Gain", 0.0, -48.0, 48.0, 0.01, "dB", 0, "", IParam::ShapeLinear{}, IParam::kUnitDB);
    // -48 + 0.75 × 96 = 24.
    EXPECT_NEAR(lin.FromNormalized(0.75), 24.0, 1e-9);
    // (-12 + 48) / 96 = 0.375.
    EXPECT_NEAR(lin.ToNormalized(-12.0), 0.375, 1e-12);
}

TEST(IParam, RoundTripThroughNormalisedValue) {
    IParam p;
    p.InitDouble("Q", 0.7, 0.01, 100.0, 0.01, "", 0, "", IParam::ShapeExp{});
    // The tolerance scales with `v`, so each value, the endpoints included, is checked to a
    // relative error.
    for (double v : {0.01, 0.7, 3.3, 47.0, 100.0})
        EXPECT_NEAR(p.FromNormalized(p.ToNormalized(v)), v, 1e-9 * v);
}

TEST(IParam, SteppedValuesRoundAndClamp) {
    IParam e;
    // Six labels give the values 0 to 5; the default is 4.
    e.InitEnum("Type", 4, {"a", "b", "c", "d", "e", "f"}, IParam::kFlagStepped, "g");
    e.Set(2.6);
    EXPECT_EQ(e.Value(), 3.0);
    e.Set(99.0);
    // Out-of-range values clamp to the last index, 5.
    EXPECT_EQ(e.Value(), 5.0);
    e.Set(-3.0);
    EXPECT_EQ(e.Value(), 0.0);
    e.SetNormalized(0.5); // 2.5 rounds away from zero
    EXPECT_EQ(e.Value(), 3.0);

    IParam i;
    // Minimum and default are both 1364, and the maximum is 4092.
    i.InitInt("Width", 1364, 1364, 4092, "", IParam::kFlagStepped | IParam::kFlagCannotAutomate, "GUI");
    i.Set(2000.4);
    EXPECT_EQ(i.Value(), 2000.0);
    i.Set(10.0);
    EXPECT_EQ(i.Value(), 1364.0);
    // The step count is 4092 − 1364 = 2728.
    EXPECT_EQ(i.NSteps(), 4092 - 1364);

    // Real parameters are continuous: no rounding to the step.
    IParam r;
    r.InitDouble("Mix", 100.0, 0.0, 100.0, 1.0);
    r.Set(33.3);
    EXPECT_DOUBLE_EQ(r.Value(), 33.3);
    // A NaN does not keep 33.3: the value becomes 100.0, which here is both the default and the
    // maximum.
    r.Set(std::nan(""));
    EXPECT_DOUBLE_EQ(r.Value(), 100.0);
}

TEST(IParam, MaximumIsAtLeastMinimumPlusStep) {
    IParam p;
    // With the minimum equal to the maximum, the maximum is raised by one step: 5 + 0.5.
    p.InitDouble("odd", 5.0, 5.0, 5.0, 0.5);
    EXPECT_DOUBLE_EQ(p.GetMax(), 5.5);
    IParam q;
    // A single label still gives a range of 0 to 1.
    q.InitEnum("one", 0, {"only"});
    EXPECT_DOUBLE_EQ(q.GetMax(), 1.0);
}

TEST(IParam, PreviousValueHoldsTheReplacedValue) {
    IParam p;
    p.InitDouble("Gain", 0.0, -48.0, 48.0, 0.01);
    // Before any `Set`, the previous value equals the default.
    EXPECT_DOUBLE_EQ(p.PreviousValue(), 0.0);
    p.Set(3.0);
    p.Set(-7.5);
    EXPECT_DOUBLE_EQ(p.Value(), -7.5);
    EXPECT_DOUBLE_EQ(p.PreviousValue(), 3.0);
    // `SetToDefault` records what it replaces, just as `Set` does.
    p.SetToDefault();
    EXPECT_DOUBLE_EQ(p.PreviousValue(), -7.5);
}

TEST(IParam, DisplayTexts) {
    IParam range;
    range.InitDouble("Range 3", -9.0, -60.0, 0.0, 0.1, "dB");
    range.SetDisplayText(-60.0, "off");
    // A value with its own display text shows that text with no unit label appended.
    EXPECT_EQ(range.GetDisplay(-60.0), "off");
    EXPECT_EQ(range.GetDisplayWithLabel(-60.0), "off");
    // The step of 0.1 gives one decimal.
    EXPECT_EQ(range.GetDisplay(-59.9), "-59.9");
    EXPECT_EQ(range.GetDisplayWithLabel(-59.9), "-59.9 dB");
    // -0.01 rounds to zero and is shown without a minus sign.
    EXPECT_EQ(range.GetDisplay(-0.01), "0.0");

    IParam freq;
    freq.InitDouble("Freq", 800.0, 10.0, 20000.0, 0.01, "Hz", 0, "", IParam::ShapeExp{});
    // The step of 0.01 gives two decimals.
    EXPECT_EQ(freq.GetDisplay(), "800.00");

    IParam mode;
    mode.InitEnum("OS Mode", 0, {"Off", "2x", "4x"});
    EXPECT_EQ(mode.GetDisplay(2.0), "4x");
    EXPECT_EQ(mode.NDisplayTexts(), 3);
    double v = -1;
    EXPECT_TRUE(mode.MapDisplayText("2x", v));
    EXPECT_EQ(v, 1.0);
    // Text that matches no label returns false.
    EXPECT_FALSE(mode.MapDisplayText("8x", v));

    IParam width;
    width.InitInt("GUI Width", 1364, 1364, 4092);
    EXPECT_EQ(width.GetDisplay(), "1364");
}

TEST(IParam, StringToValue) {
    IParam range;
    range.InitDouble("Range", -9.0, -60.0, 0.0, 0.1, "dB");
    range.SetDisplayText(-60.0, "off");
    EXPECT_DOUBLE_EQ(range.StringToValue("off"), -60.0);
    // The unit label after the number is ignored.
    EXPECT_DOUBLE_EQ(range.StringToValue("-12.5 dB"), -12.5);
    // A value above the range clamps to its maximum, 0.
    EXPECT_DOUBLE_EQ(range.StringToValue("+40"), 0.0);
    // Text that is neither a label nor a number gives -60.
    EXPECT_DOUBLE_EQ(range.StringToValue("abc"), -60.0);
}

TEST(IParam, FlagsAndDeclarationReadBack) {
    IParam solo;
    solo.InitEnum("Solo 1", 0, {"off", "on"}, IParam::kFlagMeta | IParam::kFlagStepped, "Band 1");
    EXPECT_EQ(solo.GetFlags(), 18);
    EXPECT_TRUE(solo.GetMeta());
    // `kFlagCannotAutomate` was not passed, so automation stays allowed.
    EXPECT_TRUE(solo.GetCanAutomate());
    EXPECT_EQ(solo.Type(), IParam::kTypeEnum);
    EXPECT_EQ(solo.GetGroup(), "Band 1");

    IParam b;
    b.InitBool("Flag", true, "", IParam::kFlagCannotAutomate);
    EXPECT_EQ(b.Type(), IParam::kTypeBool);
    EXPECT_FALSE(b.GetCanAutomate());
    // A bool counts as stepped though `kFlagStepped` was not passed.
    EXPECT_TRUE(b.GetStepped());
    EXPECT_TRUE(b.Bool());
    EXPECT_EQ(b.GetDisplay(0.0), "off");
}

// Readers on other threads always see one of the written values, never a torn one.
TEST(IParam, ConcurrentReadersSeeWholeValues) {
    IParam p;
    p.InitDouble("Gain", 0.0, -48.0, 48.0, 0.01);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const double v = p.Value();
            // The only values any write leaves are the default 0 and the two written here, so
            // anything else is a torn read.
            if (v != 0.0 && v != 12.25 && v != -30.5) ++bad;
            (void)p.PreviousValue();
        }
    });
    // 20000 writes that alternate between the two values give the reader many chances to catch a
    // torn read.
    for (int i = 0; i < 20000; ++i) p.Set(i % 2 ? 12.25 : -30.5);
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}
