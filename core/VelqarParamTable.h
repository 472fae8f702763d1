#pragma once

#include "core/VelqarSettings.h"
#include "platform/plug/IParam.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

/// One declarative table drives the parameters' declarations, their defaults and the mirror fields.

enum class ParamKind { Enum, Int, Double };

/// Where a parameter's plain value is mirrored in VelqarSettings.
struct NoMirror {};
using IntMirror = SharedValue<int> VelqarSettings::*;
using DoubleMirror = SharedValue<double> VelqarSettings::*;
struct IntBandMirror {
    VelqarSettings::PerBand<int> VelqarSettings::*field;
    int band;
};
struct DoubleBandMirror {
    VelqarSettings::PerBand<double> VelqarSettings::*field;
    int band;
};
using ParamMirror = std::variant<NoMirror, IntMirror, DoubleMirror, IntBandMirror, DoubleBandMirror>;

struct ParamSpec {
    int index = -1;
    std::string name;
    ParamKind kind = ParamKind::Double;
    double minValue = 0.0;
    double maxValue = 1.0;
    double step = 1.0;
    double defaultValue = 0.0;
    std::string label;
    int unit = iplug::IParam::kUnitCustom;
    std::string group;
    iplug::IParam::Shape shape = iplug::IParam::ShapeLinear{};
    int flags = 0;                                                ///< stored flags, stepped bit included
    std::vector<std::string_view> texts;                          ///< enumerated: one per value
    std::optional<std::pair<double, std::string_view>> exactText; ///< real: one value shown as a text
    ParamMirror mirror;
};

/// The 164 host parameters, indexed by parameter index (band rows expanded per band).
const std::vector<ParamSpec>& VelqarParamSpecs();

/// The order in which the host parameters are declared.
const std::vector<int>& VelqarParamDeclarationOrder();

/// The editor-only parameter "Fixed GUI Scale".
const ParamSpec& FixedGuiScaleSpec();

/// Declares a parameter from its row, with the given default.
void DeclareParam(iplug::IParam& param, const ParamSpec& spec, double defaultValue);

bool HasMirror(const ParamSpec& spec);
/// The mirror field's value as a double (0 without a field).
double ReadMirror(const VelqarSettings& settings, const ParamSpec& spec);
/// Stores a plain value into the mirror field (truncated toward zero for int fields).
void WriteMirror(VelqarSettings& settings, const ParamSpec& spec, double value);
