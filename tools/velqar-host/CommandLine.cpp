/*
 * Turns velqar-host's arguments into one command run and an exit status. RunCommandLine handles an
 * empty list, a leading --help or --version, and unknown names itself. Otherwise it looks up the
 * first word in the Commands() table and passes the remaining words to that row's run function,
 * unless any of them asks for help. Each run function checks its own arguments, reports mistakes
 * through UsageError (status kExitUsage), and then calls the command's worker. The general usage
 * list and each command's help are both printed from the same table rows.
 */
#include "tools/velqar-host/CommandLine.h"

#include "tools/velqar-host/DemoBundle.h"
#include "tools/velqar-host/EditCommand.h"
#include "tools/velqar-host/HostCommands.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>

namespace vhost {

namespace {

constexpr const char* kProgram = "velqar-host";

int RunHelpCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Help is found anywhere in the list, even where an option's value would stand, so "process
// --preset -h" prints the command's help instead of running.
bool AsksForHelp(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& a) { return a == "--help" || a == "-h"; });
}

// Linear search over the table; returns null for an unknown name. Callers that pass a literal name
// dereference the result at once, so those names must stay rows of Commands().
const Command* FindCommand(const std::string& name) {
    for (const Command& c : Commands())
        if (name == c.name) return &c;
    return nullptr;
}

void PrintUsage(std::ostream& out) {
    out << "usage: " << kProgram << " COMMAND [ARGUMENTS]\n"
        << "       " << kProgram << " COMMAND --help | --help | --version\n\n"
        << "Loads a plug-in module as a DAW does (a VST3 bundle such as Velqar.vst3, the VST2\n"
        << "module Velqar.so, an LV2 bundle such as Velqar.lv2, or the CLAP module Velqar.clap) and\n"
        << "lists it or processes audio files with it.\n\n"
        << "commands:\n";
    // The column width is the longest "NAME SYNOPSIS". "snapshot PLUGIN OUT.png [options]" is 33
    // characters, so "info PLUGIN" (11) is padded with 22 spaces and every summary starts in the
    // same column.
    std::size_t width = 0;
    for (const Command& c : Commands())
        width = std::max(width, std::string(c.name).size() + 1 + std::string(c.synopsis).size());
    for (const Command& c : Commands()) {
        std::string head = std::string(c.name) + " " + c.synopsis;
        head.resize(width, ' ');
        out << "  " << head << "  " << c.summary << "\n";
    }
    out << "\noptions:\n"
        << "  -h, --help   show this help (after a command: that command's help)\n"
        << "  --version    show the version\n";
}

void PrintCommandHelp(const Command& c, std::ostream& out) {
    std::string summary = c.summary;
    // Only an ASCII lowercase first letter is raised, so "list the module, ..." prints as "List
    // the module, ...", followed by the added period.
    if (!summary.empty() && summary[0] >= 'a' && summary[0] <= 'z')
        summary[0] = static_cast<char>(summary[0] - 'a' + 'A');
    out << UsageLine(c) << "\n\n" << summary << ".\n";
    // An empty details text, as for "help", adds nothing after the summary; details must not be
    // null, since it is dereferenced here.
    if (*c.details != '\0') out << "\n" << c.details;
}

// ---- the commands' own argument lists ------------------------------------------------------------

int RunInfoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Needs exactly one PLUGIN; a missing path and extra words both get the same usage error.
    if (args.size() != 1) return UsageError(*FindCommand("info"), "info takes one PLUGIN", err);
    return RunInfo(args[0], out, err);
}

int RunDemoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() > 1) return UsageError(*FindCommand("demo"), "demo takes at most one DIR", err);
    // The bundle is found before anything is written, so a failed search leaves the folder as it was.
    const std::vector<DemoBundlePlace> places = DemoBundlePlacesForThisProcess(VELQAR_HOST_BUILD_ROOT_FROM_EXE);
    const std::optional<DemoBundlePlace> found = FindDemoBundle(places);
    if (!found) {
        err << "velqar-host: " << DemoBundleNotFound(places) << "\n";
        return 1;
    }
    out << "plug-in: " << found->bundle.string() << " (" << found->kind << ")\n";
    // Without DIR, the demo writes into the current folder.
    return RunDemo(args.empty() ? "." : args[0], found->bundle.string(), out, err);
}

int RunProcessCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const Command& self = *FindCommand("process");
    ProcessOptions o;
    std::vector<std::string> positional;
    // Only the options that take a single value are recorded here; --set repeats and --report is a
    // flag, so neither is checked for duplicates.
    std::vector<std::string> given; // single-valued options seen so far
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Any word not starting with "--" is positional, so options may appear before, between or
        // after PLUGIN, IN and OUT.
        if (a.rfind("--", 0) != 0) {
            positional.push_back(a);
            continue;
        }
        if (a == "--report") {
            o.report = true;
            continue;
        }
        // single points at the field that receives the option's value; --block first goes into a
        // local text and is parsed further down.
        std::string* single = a == "--sidechain"   ? &o.sidechain
                              : a == "--preset"    ? &o.preset
                              : a == "--state-in"  ? &o.stateIn
                              : a == "--state-out" ? &o.stateOut
                                                   : nullptr;
        std::string blockText;
        if (a == "--block") single = &blockText;
        // --set has no single target but is accepted; anything else without a target is unknown.
        if (single == nullptr && a != "--set") return UsageError(self, "unknown option '" + a + "'", err);
        if (i + 1 >= args.size()) return UsageError(self, a + " needs a value", err);
        const std::string& v = args[++i];
        // An empty value is refused for every option, so later code can treat an empty field as
        // "not given".
        if (v.empty()) return UsageError(self, a + " needs a value, got an empty one", err);
        if (a == "--set") {
            o.sets.push_back(v);
            continue;
        }
        // A duplicate is caught before its value overwrites the first one.
        if (std::find(given.begin(), given.end(), a) != given.end())
            return UsageError(self, a + " is given more than once", err);
        given.push_back(a);
        *single = v;
        if (a == "--block") {
            // Only digits, and at most six of them, reach strtol, so signs, spaces and "1e3" are
            // refused and overflow cannot happen. For example, "000512" gives 512, while "070000"
            // gives 70000 and fails the range check.
            const bool digits = std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
            const long n = digits && v.size() <= 6 ? std::strtol(v.c_str(), nullptr, 10) : 0;
            if (n < 1 || n > 65536)
                return UsageError(self, "--block must be a whole number from 1 to 65536, got '" + v + "'",
                                  err);
            o.block = static_cast<int>(n);
        }
    }
    // Exactly three positional words are needed; the options were consumed in the loop above.
    if (positional.size() != 3) return UsageError(self, "process takes PLUGIN, IN and OUT", err);
    o.plugin = positional[0];
    o.input = positional[1];
    o.output = positional[2];
    return RunProcess(o, out, err);
}

constexpr const char* kProcessDetails =
    "IN is read and OUT written a block at a time. OUT keeps IN's length, rate, channel count\n"
    "and file format (the plug-in's latency is compensated). Mono and stereo files only.\n"
    "As a DAW does, the plug-in is started before the state, preset and settings are applied,\n"
    "and a change of its latency is taken from the plug-in's notice.\n"
    "Nothing is written unless the run succeeds. An OUT that is a device or a FIFO is written\n"
    "in place; a symbolic link's target is written and the link kept. Samples clipped by an\n"
    "integer output format are counted on stderr.\n"
    "\n"
    "options:\n"
    "  --sidechain FILE   feed FILE to the side-chain input (IN's rate; a mono FILE feeds both\n"
    "                     side-chain channels; silence after its end)\n"
    "  --preset NAME      start from a factory preset ('velqar-host info PLUGIN' lists them)\n"
    "  --set NAME=VALUE   set a parameter to a decimal number in its range (a whole number for\n"
    "                     stepped ones) or to one of its texts; repeatable, applied in order\n"
    "                     after the preset\n"
    "  --block N          frames per block, 1 to 65536 (default 512)\n"
    "  --state-in FILE    restore a state saved with --state-out, before the preset and settings\n"
    "  --state-out FILE   save the plug-in's state after the run\n"
    "  --report           print the latency, the gain reduction and the input and output meters\n"
    "  -h, --help         show this help\n";

constexpr const char* kInfoDetails =
    "Prints the module's classes, buses, latency, the presets --preset accepts and every\n"
    "parameter: its default, range, unit and, for enumerated ones, the texts --set accepts.\n";

constexpr const char* kDemoDetails =
    "Writes DIR/demo-in.wav (6 s of drums, sibilance, a sung tone and bass), processes it with\n"
    "Velqar.vst3 and the factory preset \"De-ess\" into DIR/demo-out.wav and prints the report.\n"
    "DIR defaults to the current folder and is created when missing. The bundle is the build's\n"
    "own when velqar-host runs from its build tree, else the first installed one of\n"
    "~/.vst3/Velqar.vst3, /usr/local/lib/vst3/Velqar.vst3 and /usr/lib/vst3/Velqar.vst3; the\n"
    "first line names the one loaded. With none, nothing is written and the exit status is 1.\n";

constexpr const char* kHelpDetails = "";

// "help" alone prints the general usage on out with status 0; "help NAME" prints that command's
// help.
int RunHelpCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        PrintUsage(out);
        return 0;
    }
    // With two or more words, c stays null, and the error names the first word as the unknown
    // command.
    const Command* c = args.size() == 1 ? FindCommand(args[0]) : nullptr;
    if (c == nullptr) return UsageError(*FindCommand("help"), "no such command '" + args[0] + "'", err);
    PrintCommandHelp(*c, out);
    return 0;
}

} // namespace

// The table is built once, on the first call, and its order is the order the usage list shows.
// Adding a command means adding a row with its run function.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"info", "PLUGIN", "list the module, its presets and its parameters", kInfoDetails, RunInfoCommand},
        {"process", "PLUGIN IN OUT [options]", "process the audio file IN into OUT", kProcessDetails,
         RunProcessCommand},
        {"demo", "[DIR]", "make a demo mix and process it with the factory preset \"De-ess\"", kDemoDetails,
         RunDemoCommand},
        {"edit", "PLUGIN [options]", "open the plug-in's editor in a window while audio plays", kEditDetails,
         RunEditCommand},
        {"snapshot", "PLUGIN OUT.png [options]", "write a picture of the plug-in's editor", kSnapshotDetails,
         RunSnapshotCommand},
        {"help", "[COMMAND]", "show this help, or a command's", kHelpDetails, RunHelpCommand},
    };
    return commands;
}

std::string UsageLine(const Command& command) {
    return std::string("usage: ") + kProgram + " " + command.name + " " + command.synopsis;
}

// Writes a single line to err pointing at the command's --help and returns kExitUsage (2).
int UsageError(const Command& command, const std::string& message, std::ostream& err) {
    err << kProgram << ": " << message << " (see '" << kProgram << " " << command.name << " --help')\n";
    return kExitUsage;
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // An empty command line prints the usage on err with status 2, whereas an explicit --help
    // prints it on out with status 0.
    if (args.empty()) {
        PrintUsage(err);
        return kExitUsage;
    }
    const std::string& first = args[0];
    // --help and --version are recognised here only as the first word; after a command name,
    // AsksForHelp takes over.
    if (first == "--help" || first == "-h") {
        PrintUsage(out);
        return 0;
    }
    if (first == "--version") {
        out << kProgram << " " << VELQAR_HOST_VERSION << "\n";
        return 0;
    }
    const Command* command = FindCommand(first);
    if (command == nullptr) {
        err << kProgram << ": unknown command '" << first << "' (see '" << kProgram << " --help')\n";
        return kExitUsage;
    }
    // The command's run function never sees its own name.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (AsksForHelp(rest)) {
        PrintCommandHelp(*command, out);
        return 0;
    }
    return command->run(rest, out, err);
}

} // namespace vhost
