// velqar-info, the main job until a host loads the modules: its configuration and parameter list.

#include "support/TestPaths.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

// Runs the built tool through the shell with the given arguments and returns everything it
// printed. The 2>&1 merges stderr into stdout, so error text is captured too. The path is
// single-quoted so that a build directory containing spaces still works. If popen fails, the
// output is empty and status keeps the caller's value, which every test sets to -1 first.
std::string RunInfo(const std::string& arguments, int& status) {
    const std::string tool = std::string(velqar_test::BinaryDir()) + "/tools/velqar-info";
    std::string output;
    std::FILE* pipe = popen(("'" + tool + "' " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // pclose gives the shell's wait status, so 0 means the tool exited with code 0 and any other
    // value counts as failure.
    status = pclose(pipe);
    return output;
}

// Lets each test skip rather than fail when the build did not produce the tool.
bool ToolBuilt() {
    return std::filesystem::exists(std::string(velqar_test::BinaryDir()) + "/tools/velqar-info");
}

} // namespace

TEST(VelqarInfo, PrintsConfigurationAndParameters) {
    if (!ToolBuilt()) GTEST_SKIP() << "velqar-info is not part of this build";
    velqar_test::TempDataHome home;
    int status = -1;
    const std::string out = RunInfo("", status);
    EXPECT_EQ(status, 0);
    for (const char* line :
         {"== Velqar (AAX)", "== Velqar (VST3)", "== Velqar (VST2)", "1.1-1 2.1-2", "1.1-1 1.2-1 2.2-2",
          "version           4.4.0 (0x40400)", "unique ID         QV64", "maker ID          QVKM",
          "parameters        164", "   3  Toggle Tooltips", " 116  ExtSC 8", " 163  Analyzer resolution",
          " 208  Fixed GUI Scale"})
        EXPECT_NE(out.find(line), std::string::npos) << line;

    // One line per parameter after the heading: 164 host parameters and the editor-only one.
    std::istringstream lines(out.substr(out.find("== Parameters")));
    std::string line;
    // Starts at -1 because the substring begins with the heading itself, which getline returns
    // first.
    int count = -1;
    while (std::getline(lines, line)) ++count;
    EXPECT_EQ(count, 165);
}

TEST(VelqarInfo, OneFormatAndBadArguments) {
    if (!ToolBuilt()) GTEST_SKIP() << "velqar-info is not part of this build";
    velqar_test::TempDataHome home;
    int status = -1;
    // --format vst2 limits the report to one format block and --config-only drops the parameter
    // section, so neither another format's name nor the parameter heading may appear anywhere in
    // the output.
    const std::string out = RunInfo("--format vst2 --config-only", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("== Velqar (VST2)"), std::string::npos);
    EXPECT_EQ(out.find("VST3"), std::string::npos);
    EXPECT_EQ(out.find("== Parameters"), std::string::npos);
    // An unknown format name must make the tool exit nonzero; only the status is checked, not the
    // message.
    RunInfo("--format vst9", status);
    EXPECT_NE(status, 0);
}
