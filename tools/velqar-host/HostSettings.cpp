#include "tools/velqar-host/HostSettings.h"

#include "core/StateDiagnosis.h"

#include "tools/velqar-host/ParamText.h"
#include "tools/velqar-host/PluginInstance.h"
#include "tools/velqar-host/Vst2Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

namespace vhost {

namespace {

/// What is wrong with a state file: its chunk first, then what follows it.
std::string StateFileProblem(const std::vector<std::uint8_t>& bytes) {
    // A VST2 host keeps a module's chunk behind the module's header ("tffp" and a version), without
    // the bypass flag; a state file written by velqar-host holds the chunk and then the flag.
    constexpr std::size_t kVst2HeaderSize = 8, kBypassFlagSize = 4;
    const bool vst2 = bytes.size() >= kVst2HeaderSize && std::memcmp(bytes.data(), "tffp", 4) == 0;
    const std::size_t start = vst2 ? kVst2HeaderSize : 0;
    int end = 0;
    const std::string problem = DescribeStateProblem(std::span(bytes).subspan(start), end);
    if (!problem.empty()) return problem;
    const std::size_t after = bytes.size() - start - static_cast<std::size_t>(end);
    if (vst2) {
        if (after != 0) return "it holds " + std::to_string(after) + " bytes after its state";
    } else if (after != kBypassFlagSize) {
        if (after == 0) return "it ends without the host's bypass flag after its state";
        return "it holds " + std::to_string(after) +
               " bytes after its state where the bypass flag's 4 belong";
    }
    return "the plug-in refused it";
}

} // namespace

void FailDamagedState(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    Fail("damaged state: " + StateFileProblem(bytes) + " ('" + path + "')");
}

void Fail(std::string message) {
    throw CommandFailure{std::move(message)};
}

void ApplyPreset(PluginInstance& inst, const std::string& name) {
    const std::vector<std::string> programs = inst.ProgramNames();
    const ParamDescription* param = inst.ProgramParam();
    if (programs.empty() || param == nullptr) Fail("the plug-in offers no factory presets");
    const auto it = std::find(programs.begin(), programs.end(), name);
    if (it == programs.end()) Fail(UnknownPresetMessage(name, programs));
    const auto index = static_cast<double>(it - programs.begin());
    const double normalized = programs.size() > 1 ? index / static_cast<double>(programs.size() - 1) : 0.0;
    if (!inst.SetNormalized(param->id, normalized)) Fail("the plug-in refused the preset '" + name + "'");
}

void ApplySet(PluginInstance& inst, const std::string& assignment) {
    std::string name, value, error;
    if (!SplitSetting(assignment, name, value, error)) Fail(error);
    const ParamDescription* param = inst.FindParam(name);
    if (param == nullptr || (param->flags & kParamIsProgramChange)) Fail("unknown parameter '" + name + "'");

    const double lo = inst.ToPlain(param->id, 0.0);
    const double hi = inst.ToPlain(param->id, 1.0);
    double normalized = 0.0;
    double plain = 0.0;
    // A text the plug-in shows for a value means that value, also where the texts are numbers
    // ("Current filter nr" shows "1" to "8" for 0 to 7), as the VST2 side reads them.
    if (inst.TextToNormalized(param->id, value, normalized) && inst.ValueText(param->id, normalized) == value) {
        // taken as shown
    } else if (ParseDecimal(value, plain)) {
        if (!CheckPlainSetting(value, name, plain, lo, hi, param->stepCount, error)) Fail(error);
        normalized = inst.ToNormalized(param->id, plain);
    } else if (!inst.TextToNormalized(param->id, value, normalized) ||
               inst.ValueText(param->id, normalized) != value) {
        Fail("invalid value '" + value + "' for '" + name + "'");
    }
    if (!inst.SetNormalized(param->id, normalized)) Fail("the plug-in refused the value for '" + name + "'");
}

void ApplyPreset(Vst2Instance& inst, const std::string& name) {
    std::string error;
    if (!inst.ApplyProgram(name, error)) Fail(error);
}

void ApplySet(Vst2Instance& inst, const std::string& assignment) {
    std::string error;
    if (!inst.ApplySetting(assignment, error)) Fail(error);
}

} // namespace vhost
