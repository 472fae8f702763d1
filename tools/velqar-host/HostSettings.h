#pragma once
// Settings the commands give a plug-in from the command line (--preset, --set), and the error that
// ends a command.

#include <string>

namespace vhost {

class PluginInstance;
class Vst2Instance;

/// An error that ends the command: its text is the one line the user sees.
struct CommandFailure {
    std::string message;
};

[[noreturn]] void Fail(std::string message);

/// Recalls a factory preset by name.
void ApplyPreset(PluginInstance& inst, const std::string& name);
void ApplyPreset(Vst2Instance& inst, const std::string& name);
/// Applies one "NAME=VALUE": a decimal number is the plain value (in range, on a step for a stepped
/// parameter); any other text must be one the plug-in shows for a value.
void ApplySet(PluginInstance& inst, const std::string& assignment);
void ApplySet(Vst2Instance& inst, const std::string& assignment);

} // namespace vhost
