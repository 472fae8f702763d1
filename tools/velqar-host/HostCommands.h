#pragma once
// velqar-host's commands: info, process and demo.

#include <iosfwd>
#include <string>
#include <vector>

namespace vhost {

struct ProcessOptions {
    std::string plugin;
    std::string input;
    std::string output;
    std::string sidechain;
    std::string preset;
    std::vector<std::string> sets; ///< "NAME=VALUE", applied in order after the preset
    int block = 512;
    std::string stateIn;
    std::string stateOut;
    bool report = false;
};

int RunInfo(const std::string& plugin, std::ostream& out, std::ostream& err);
int RunProcess(const ProcessOptions& options, std::ostream& out, std::ostream& err);
/// Writes DIR/demo-in.wav, processes it with "De-ess" into DIR/demo-out.wav and prints the report.
int RunDemo(const std::string& dir, const std::string& plugin, std::ostream& out, std::ostream& err);

} // namespace vhost
