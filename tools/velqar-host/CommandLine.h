#pragma once
// velqar-host's command line: the table of commands, their help texts and the
// dispatch. A new command is one more row in Commands().

#include <iosfwd>
#include <string>
#include <vector>

namespace vhost {

/// Exit statuses: 0 success, 1 the work failed, 2 the command line is wrong.
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Command {
    const char* name;
    const char* synopsis; ///< the arguments after the name, as the usage line shows them
    const char* summary;  ///< one line for the list of commands
    const char* details;  ///< what "velqar-host NAME --help" adds after the usage line (may be empty)
    /// Runs the command with the arguments after its name; returns the exit status.
    int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

/// Every command, in the order the help lists them.
const std::vector<Command>& Commands();

/// The whole command line (without the program name); returns the exit status.
/// Errors are one line on err.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// "usage: velqar-host NAME SYNOPSIS".
std::string UsageLine(const Command& command);

/// Writes "velqar-host: " + message + "\n" and the command's usage line, returns kExitUsage.
int UsageError(const Command& command, const std::string& message, std::ostream& err);

} // namespace vhost
