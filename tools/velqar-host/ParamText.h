#pragma once
// The texts of parameters and presets shared by the VST3 and VST2 instances:
// the strict reading of --set values, the refusal of an unknown preset and the
// lines "info" prints under each parameter.

#include "tools/velqar-host/PluginInstance.h"

#include <string>
#include <vector>

namespace vhost {

/// Whether text is a plain decimal number ("-12", "0.5", "2e3"), read in the C locale: no
/// hexadecimal, no "inf" or "nan", no spaces.
bool ParseDecimal(const std::string& text, double& value);

/// A --set assignment "NAME=VALUE" split at its first '='; false with error set for one without a name.
bool SplitSetting(const std::string& assignment, std::string& name, std::string& value, std::string& error);

/// The host's own bypass as --set takes it: "on" or "off"; false with error set for anything else.
bool ReadHostBypass(const std::string& name, const std::string& value, bool& on, std::string& error);

/// Whether plain is one of the steps lo + k (hi - lo) / steps.
bool OnStep(double plain, double lo, double hi, int steps);

/// Whether a number --set gives for a parameter is within its range lo..hi (either way round, with a
/// rounding allowance) and on one of its steps (steps 0: any value); false with the refusal in error.
bool CheckPlainSetting(const std::string& value, const std::string& name, double plain, double lo, double hi,
                       int steps, std::string& error);

/// "value V is not a whole step of 'NAME' (LO to HI)" and the like, for --set.
std::string RangeMessage(const std::string& value, const std::string& name, double lo, double hi);
std::string StepMessage(const std::string& value, const std::string& name, double lo, double hi, int steps);

/// The refusal of a preset that is not among names, with the names there are.
std::string UnknownPresetMessage(const std::string& name, const std::vector<std::string>& names);

/// The index of the preset name among names; -1 with error set when there are none or it is not there.
long FindPreset(const std::vector<std::string>& names, const std::string& name, std::string& error);

/// The line "info" prints under a parameter: its range and unit, whether it takes whole steps,
/// and for an enumerated parameter the texts --set accepts. texts holds the display text of each
/// step of a stepped parameter (empty for a continuous one).
std::string ParamDetails(const ParamDescription& p, double lo, double hi,
                         const std::vector<std::string>& texts);

/// The display texts of every step of a stepped parameter with a modest number of steps.
template <class Instance>
std::vector<std::string> StepTexts(const Instance& inst, const ParamDescription& p) {
    std::vector<std::string> texts;
    if (p.stepCount <= 0 || p.stepCount > 64) return texts;
    for (int k = 0; k <= p.stepCount; ++k)
        texts.push_back(inst.ValueText(p.id, static_cast<double>(k) / p.stepCount));
    return texts;
}

} // namespace vhost
