// velqar-host: loads a plug-in module through its binary interface, as a DAW
// does, and lists it or processes audio files with it.

#include "tools/velqar-host/CommandLine.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return vhost::RunCommandLine(args, std::cout, std::cerr);
}
