/*
 * Describes one parameter: its type, range, step, display texts and the shape that maps plain
 * values to the 0 to 1 range and back. Init fixes the range and step before it constrains the
 * default, because Constrain reads them. Set, FromNormalized and StringToValue all pass through
 * Constrain, which snaps stepped values and clamps to the range. The value and its previous value
 * are atomics written with relaxed ordering. Display texts are matched by exact value in both
 * directions, ahead of numeric formatting and parsing.
 */
#include "platform/plug/IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace iplug {

namespace {

// Decimals needed to show values on the step grid (0.1 -> 1, 0.01 -> 2, 1 -> 0), at most 6.
int PrecisionOfStep(double step) {
    // NaN, zero or negative steps, and any step of 1 or more, give no decimals.
    if (!(step > 0.0) || step >= 1.0) return 0;
    for (int digits = 1; digits < 6; ++digits) {
        const double scaled = step * std::pow(10.0, digits);
        // For a step of 0.25, digits 1 gives 2.5, which is not whole, and digits 2 gives 25, so
        // the result is 2. The tolerance scales with the value to absorb floating-point error.
        if (std::fabs(scaled - std::round(scaled)) < 1e-9 * std::max(1.0, scaled)) return digits;
    }
    return 6;
}

} // namespace

void IParam::Init(EParamType type, std::string_view name, double defaultValue, double minValue,
                  double maxValue, double step, std::string_view label, int flags, std::string_view group,
                  const Shape& shape, int unit) {
    mType = type;
    mName.assign(name);
    mLabel.assign(label);
    mGroup.assign(group);
    mFlags = flags;
    mUnit = unit;
    mMin = minValue;
    // This keeps the range at least one step wide. For example, with min 0, max 0 and step 1, mMax
    // becomes 1.
    mMax = std::max(maxValue, minValue + step);
    mStep = step;
    mShape = shape;
    // Only doubles derive decimals from the step; the other types display as integers.
    mDisplayPrecision = (type == kTypeDouble) ? PrecisionOfStep(step) : 0;
    mDisplayTexts.clear();
    // This must come after mMin, mMax, mStep and mFlags are set, because Constrain reads them.
    mDefault = Constrain(defaultValue);
    mValue.store(mDefault, std::memory_order_relaxed);
    // The previous value starts equal to the default, so the first Set records the default as the
    // prior value.
    mPrevValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitBool(std::string_view name, bool defaultValue, std::string_view label, int flags,
                      std::string_view group, std::string_view offText, std::string_view onText) {
    // A bool is a stepped range from 0 to 1, with offText and onText bound to exactly 0 and 1.
    Init(kTypeBool, name, defaultValue ? 1.0 : 0.0, 0.0, 1.0, 1.0, label, flags | kFlagStepped, group,
         ShapeLinear{}, kUnitCustom);
    SetDisplayText(0.0, offText);
    SetDisplayText(1.0, onText);
}

void IParam::InitEnum(std::string_view name, int defaultValue, const std::vector<std::string_view>& texts,
                      int flags, std::string_view group) {
    // With an empty list n is 1, so the maximum passed is 0. Init then widens the range to 0 to 1,
    // as it does for a single text.
    const int n = std::max(1, static_cast<int>(texts.size()));
    Init(kTypeEnum, name, defaultValue, 0.0, n - 1, 1.0, "", flags | kFlagStepped, group, ShapeLinear{},
         kUnitCustom);
    for (size_t i = 0; i < texts.size(); ++i) SetDisplayText(static_cast<double>(i), texts[i]);
}

void IParam::InitInt(std::string_view name, int defaultValue, int minValue, int maxValue,
                     std::string_view label, int flags, std::string_view group, int unit) {
    Init(kTypeInt, name, defaultValue, minValue, maxValue, 1.0, label, flags | kFlagStepped, group,
         ShapeLinear{}, unit);
}

void IParam::InitDouble(std::string_view name, double defaultValue, double minValue, double maxValue,
                        double step, std::string_view label, int flags, std::string_view group,
                        const Shape& shape, int unit) {
    Init(kTypeDouble, name, defaultValue, minValue, maxValue, step, label, flags, group, shape, unit);
}

void IParam::SetDisplayText(double value, std::string_view text) {
    // Values are compared exactly, so a text set again for the same value replaces the old one
    // instead of adding a second entry.
    for (auto& entry : mDisplayTexts) {
        if (entry.first == value) {
            entry.second.assign(text);
            return;
        }
    }
    mDisplayTexts.emplace_back(value, std::string(text));
}

void IParam::Set(double plainValue) {
    const double old = mValue.exchange(Constrain(plainValue), std::memory_order_relaxed);
    // mPrevValue receives the value this call replaced, not a constrained copy of the new one.
    mPrevValue.store(old, std::memory_order_relaxed);
}

double IParam::Constrain(double plainValue) const {
    double v = plainValue;
    if (std::isnan(v)) v = mDefault;
    // Rounding counts multiples of mStep from zero. For example, with step 0.5, 1.3 becomes 1.5.
    // Clamping comes last, so the result is always within mMin to mMax.
    if (GetStepped() && mStep > 0.0) v = std::round(v / mStep) * mStep;
    return std::clamp(v, mMin, mMax);
}

double IParam::ToNormalized(double plainValue) const {
    const double v = std::clamp(std::isnan(plainValue) ? mMin : plainValue, mMin, mMax);
    const double range = mMax - mMin;
    // A zero-width range maps every value to 0.
    if (!(range > 0.0)) return 0.0;
    double n = 0.0;
    if (std::holds_alternative<ShapeExp>(mShape) && mMin > 0.0) {
        // The exponential mapping applies only when mMin is positive, where the logarithm exists;
        // otherwise the linear branch is used. For example, over 20 to 20000, 632.46 gives
        // log(31.62) / log(1000), which is 0.5.
        n = std::log(v / mMin) / std::log(mMax / mMin);
    } else if (const auto* pow = std::get_if<ShapePowCurve>(&mShape)) {
        // This is the inverse of FromNormalized's power. With exponent 2 over 0 to 1, a value of
        // 0.25 gives 0.5.
        n = std::pow((v - mMin) / range, 1.0 / pow->exponent);
    } else {
        n = (v - mMin) / range;
    }
    return std::clamp(n, 0.0, 1.0);
}

double IParam::FromNormalized(double normalizedValue) const {
    const double n = std::clamp(std::isnan(normalizedValue) ? 0.0 : normalizedValue, 0.0, 1.0);
    double v = 0.0;
    if (std::holds_alternative<ShapeExp>(mShape) && mMin > 0.0) {
        // The ends map exactly onto the range's ends.
        v = n >= 1.0 ? mMax : n <= 0.0 ? mMin : std::exp(std::log(mMin) + n * std::log(mMax / mMin));
    } else if (const auto* pow = std::get_if<ShapePowCurve>(&mShape)) {
        v = mMin + (mMax - mMin) * std::pow(n, pow->exponent);
    } else {
        v = mMin + n * (mMax - mMin);
    }
    // The result passes through Constrain, so stepped parameters snap to their grid.
    return Constrain(v);
}

const std::string* IParam::FindDisplayText(double plainValue) const {
    for (const auto& entry : mDisplayTexts)
        if (entry.first == plainValue) return &entry.second;
    return nullptr;
}

std::string IParam::GetDisplay(double plainValue) const {
    // A display text for the exact value takes precedence over numeric formatting.
    if (const std::string* text = FindDisplayText(plainValue)) return *text;
    char buffer[64];
    if (mType == kTypeDouble) {
        double v = plainValue;
        // No "-0.0" for values that round to zero.
        const double scale = std::pow(10.0, mDisplayPrecision);
        // With one decimal, -0.04 gives round(0.4), which is 0, so the value shows as "0.0" rather
        // than "-0.0".
        if (std::round(std::fabs(v) * scale) == 0.0) v = 0.0;
        std::snprintf(buffer, sizeof buffer, "%.*f", mDisplayPrecision, v);
    } else {
        // Non-double types show the value rounded to the nearest integer.
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(std::round(plainValue)));
    }
    return buffer;
}

std::string IParam::GetDisplayWithLabel(double plainValue) const {
    std::string text = GetDisplay(plainValue);
    // The label is appended only to numeric displays, never after a display text.
    if (!mLabel.empty() && !FindDisplayText(plainValue)) {
        text += ' ';
        text += mLabel;
    }
    return text;
}

bool IParam::MapDisplayText(std::string_view text, double& plainValue) const {
    for (const auto& entry : mDisplayTexts) {
        if (entry.second == text) {
            plainValue = entry.first;
            return true;
        }
    }
    return false;
}

double IParam::StringToValue(std::string_view text) const {
    double v = 0.0;
    if (MapDisplayText(text, v)) return v;
    // The copy gives strtod a terminated string. Any trailing characters after the number are
    // ignored here.
    const std::string copy(text);
    char* end = nullptr;
    v = std::strtod(copy.c_str(), &end);
    // Text with no leading number yields mMin, not the default.
    if (end == copy.c_str()) return mMin;
    return Constrain(v);
}

bool IParam::HostTextToValue(std::string_view text, double& plainValue) const {
    if (MapDisplayText(text, plainValue)) return true;
    const std::string copy(text);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    // Unlike StringToValue, values outside the range, infinities and unparsable text are rejected
    // rather than clamped.
    if (end == copy.c_str() || !std::isfinite(v) || v < mMin || v > mMax) return false;
    std::string_view rest(end);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // After the number, only spaces and then exactly the label may follow. With the label "Hz",
    // "440 Hz" and "440" are accepted, but "440 kHz" is rejected.
    if (!rest.empty() && rest != mLabel) return false;
    plainValue = Constrain(v);
    return true;
}

int IParam::NSteps() const {
    if (!GetStepped() || !(mStep > 0.0)) return 0;
    // The count is of steps between the ends. For example, a range of 0 to 1 with step 0.25 gives
    // 4.
    return static_cast<int>(std::round((mMax - mMin) / mStep));
}

} // namespace iplug
