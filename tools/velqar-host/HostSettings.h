#pragma once
// Settings the commands give a plug-in from the command line (--preset, --set), and the error that
// ends a command.

#include <cstdint>
#include <string>
#include <vector>

namespace vhost {

class PluginInstance;
class Vst2Instance;

/// An error that ends the command: its text is the one line the user sees.
struct CommandFailure {
    std::string message;
};

[[noreturn]] void Fail(std::string message);

/// Ends the command for a state file the plug-in refused, with "damaged state: " and what is wrong
/// with it: the product's own check of the state in the file (the chunk, behind a VST2 module's chunk
/// header when it has one, then the host's bypass flag) names it.
[[noreturn]] void FailDamagedState(const std::string& path, const std::vector<std::uint8_t>& bytes);

/// Recalls a factory preset by name.
void ApplyPreset(PluginInstance& inst, const std::string& name);
void ApplyPreset(Vst2Instance& inst, const std::string& name);
/// Applies one "NAME=VALUE": a decimal number is the plain value (in range, on a step for a stepped
/// parameter); any other text must be one the plug-in shows for a value.
void ApplySet(PluginInstance& inst, const std::string& assignment);
void ApplySet(Vst2Instance& inst, const std::string& assignment);

} // namespace vhost
