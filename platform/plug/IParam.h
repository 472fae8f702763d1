#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace iplug {

/// One parameter: its declaration (kind, range, step, shape, flags, texts) and its value.
///
/// The value and the value it held before its latest set are atomics: the audio, host and
/// user-interface threads all read them. The declaration is written once, before the parameter
/// is shared, and read-only afterwards.
class IParam {
public:
    enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };

    /// Unit codes handed to hosts (only the ones in use are named).
    enum EParamUnit : int { kUnitPercentage = 0, kUnitDB = 4, kUnitFrequency = 12, kUnitCustom = 21 };

    enum EFlags : int {
        kFlagsNone = 0,
        kFlagCannotAutomate = 1, ///< the host is told it may not automate the parameter
        kFlagStepped = 2,        ///< values are rounded to the step
        kFlagMeta = 16,          ///< changing it changes other parameters; passed to hosts as is
    };

    /// Shapes map the normalised range 0..1 onto the plain range.
    struct ShapeLinear {};
    struct ShapePowCurve {
        double exponent = 1.0;
    };
    /// Exponential: equal normalised steps give equal ratios (minimum must be above 0).
    struct ShapeExp {};
    using Shape = std::variant<ShapeLinear, ShapePowCurve, ShapeExp>;

    IParam() = default;
    IParam(const IParam&) = delete;
    IParam& operator=(const IParam&) = delete;

    // --- declaration ---------------------------------------------------------------------------
    void InitBool(std::string_view name, bool defaultValue, std::string_view label = "", int flags = 0,
                  std::string_view group = "", std::string_view offText = "off",
                  std::string_view onText = "on");
    /// Enumerated: values 0..texts.size()-1, one display text each.
    void InitEnum(std::string_view name, int defaultValue, const std::vector<std::string_view>& texts,
                  int flags = 0, std::string_view group = "");
    void InitInt(std::string_view name, int defaultValue, int minValue, int maxValue,
                 std::string_view label = "", int flags = 0, std::string_view group = "",
                 int unit = kUnitCustom);
    /// The maximum becomes the larger of maxValue and minValue + step.
    void InitDouble(std::string_view name, double defaultValue, double minValue, double maxValue, double step,
                    std::string_view label = "", int flags = 0, std::string_view group = "",
                    const Shape& shape = ShapeLinear{}, int unit = kUnitCustom);

    /// A text shown in place of the number for exactly this value ("off", "AVG").
    void SetDisplayText(double value, std::string_view text);

    // --- value ---------------------------------------------------------------------------------
    double Value() const { return mValue.load(std::memory_order_relaxed); }
    bool Bool() const { return Value() >= 0.5; }
    int Int() const { return static_cast<int>(Value()); }
    /// The value held before the latest set other than one from the host.
    double PreviousValue() const { return mPrevValue.load(std::memory_order_relaxed); }

    /// Sets a plain value (clamped, rounded to the step when stepped); the replaced value becomes
    /// the previous value.
    void Set(double plainValue);
    /// Sets a value the host sends (clamped, rounded to the step when stepped), leaving the previous
    /// value alone: hosts send an edit made in the editor straight back (Ardour from inside
    /// performEdit, others at their next call), and the value being edited must not become the
    /// value the edit replaced.
    void SetFromHost(double plainValue) { mValue.store(Constrain(plainValue), std::memory_order_relaxed); }
    /// The previous value becomes the current value.
    void ForgetPrevious() { mPrevValue.store(Value(), std::memory_order_relaxed); }
    void SetNormalized(double normalizedValue) { Set(FromNormalized(normalizedValue)); }
    void SetToDefault() { Set(mDefault); }

    double GetNormalized() const { return ToNormalized(Value()); }
    double ToNormalized(double plainValue) const;
    double FromNormalized(double normalizedValue) const;
    /// Clamps to the range and rounds to the step when the parameter is stepped.
    double Constrain(double plainValue) const;

    // --- display -------------------------------------------------------------------------------
    /// The display text of a plain value, without the label.
    std::string GetDisplay(double plainValue) const;
    std::string GetDisplay() const { return GetDisplay(Value()); }
    /// The display text followed by a blank and the label when there is one.
    std::string GetDisplayWithLabel(double plainValue) const;
    /// The plain value whose display text is exactly the given text.
    bool MapDisplayText(std::string_view text, double& plainValue) const;
    /// A typed text to a plain value: a display text, else the leading number (clamped), else the minimum.
    double StringToValue(std::string_view text) const;
    /// A value a host gives as text: one of the display texts, or a number within the range,
    /// optionally followed by the unit label ("800", "800 Hz"). False for anything else.
    bool HostTextToValue(std::string_view text, double& plainValue) const;
    int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
    /// The i-th display text (value, text), in declaration order.
    const std::pair<double, std::string>& GetDisplayTextAt(int i) const { return mDisplayTexts.at(i); }
    int GetDisplayPrecision() const { return mDisplayPrecision; }

    // --- declaration read-back -----------------------------------------------------------------
    const std::string& GetName() const { return mName; }
    const std::string& GetLabel() const { return mLabel; }
    const std::string& GetGroup() const { return mGroup; }
    EParamType Type() const { return mType; }
    int Unit() const { return mUnit; }
    int GetFlags() const { return mFlags; }
    bool GetCanAutomate() const { return (mFlags & kFlagCannotAutomate) == 0; }
    bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
    bool GetMeta() const { return (mFlags & kFlagMeta) != 0; }
    double GetMin() const { return mMin; }
    double GetMax() const { return mMax; }
    double GetRange() const { return mMax - mMin; }
    double GetStep() const { return mStep; }
    double GetDefault() const { return mDefault; }
    double GetDefaultNormalized() const { return ToNormalized(mDefault); }
    const Shape& GetShape() const { return mShape; }
    /// Number of discrete values of a stepped parameter, 0 for a continuous one.
    int NSteps() const;

private:
    void Init(EParamType type, std::string_view name, double defaultValue, double minValue, double maxValue,
              double step, std::string_view label, int flags, std::string_view group, const Shape& shape,
              int unit);
    const std::string* FindDisplayText(double plainValue) const;

    EParamType mType = kTypeNone;
    std::string mName;
    std::string mLabel;
    std::string mGroup;
    int mUnit = kUnitCustom;
    int mFlags = 0;
    double mMin = 0.0;
    double mMax = 1.0;
    double mStep = 1.0;
    double mDefault = 0.0;
    int mDisplayPrecision = 0;
    Shape mShape = ShapeLinear{};
    std::vector<std::pair<double, std::string>> mDisplayTexts;

    std::atomic<double> mValue{0.0};
    std::atomic<double> mPrevValue{0.0};
};

} // namespace iplug
