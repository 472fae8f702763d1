/*
 * Tests the Linux file and message dialogs, which run zenity or kdialog found through PATH. Each
 * test puts a FakePath in place, adds shell scripts that record their arguments, print a chosen
 * answer and exit with a chosen code, then calls a dialog function. It compares the recorded
 * argument vector and the returned path or answer. With both programs present zenity is the one
 * run; kdialog is used when zenity is absent, and with neither, prompts return an empty path.
 */
#include "platform/os/Dialogs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace iplug;

namespace {

// Puts a folder holding only the given fake programs first on PATH (and nothing else), restoring
// PATH afterwards.
class FakePath {
public:
    // The old PATH is kept, empty if it was unset, for the destructor to restore; the new PATH
    // holds only the fake folder, so no real dialog program on the machine can be found.
    FakePath() {
        const char* old = std::getenv("PATH");
        mOld = old ? old : "";
        std::filesystem::create_directories(Folder());
        setenv("PATH", Folder().c_str(), 1);
    }
    ~FakePath() { setenv("PATH", mOld.c_str(), 1); }

    std::string Folder() const { return mDir.File("bin"); }
    std::string ArgsFile() const { return mDir.File("args.txt"); }

    // A program that writes its arguments, one a line, next to itself, prints `out` and ends with `code`.
    void AddProgram(const std::string& name, const std::string& out, int code) {
        // Writing a name again truncates and replaces its script, so a test can change a program's
        // answer between calls; all scripts share one args file, which keeps only the last run's
        // arguments.
        const std::string path = Folder() + "/" + name;
        std::ofstream f(path);
        // Each argument is written on its own line, so one with spaces stays one line, but one
        // holding newlines spans several.
        f << "#!/bin/sh\n"
          << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << ArgsFile() << "'\n"
          << "printf '%s' '" << out << "'\n"
          << "exit " << code << "\n";
        f.close();
        // Without execute permission the script could not be run from PATH.
        chmod(path.c_str(), 0755);
    }

    std::vector<std::string> Args() const {
        std::ifstream f(ArgsFile());
        std::vector<std::string> lines;
        for (std::string line; std::getline(f, line);) lines.push_back(line);
        return lines;
    }

private:
    velqar_test::TempDir mDir;
    std::string mOld;
};

} // namespace

TEST(Dialogs, ZenityFilePromptGetsItsArgumentVectorAndTheChosenPathComesBack) {
    FakePath path;
    // The spaces, semicolon and $(x) come back unchanged; only the trailing newline is dropped.
    path.AddProgram("zenity", "/home/u/My presets/a b;$(x).zrs\n", 0);
    path.AddProgram("kdialog", "/never\n", 0);

    EXPECT_EQ(PromptForFileWithDialog(false, "/data/Velqar", "zrs"), "/home/u/My presets/a b;$(x).zrs");
    EXPECT_EQ(path.Args(), (std::vector<std::string>{"--file-selection", "--title=Open file",
                                                     "--filename=/data/Velqar/", "--file-filter=*.zrs"}));

    // Saving: the save flag; a name typed without an extension gets the filter's.
    path.AddProgram("zenity", "/data/Velqar/mine\n", 0);
    // A nonzero window, here 77, adds --modal and --attach=77; with 0, as in the next call,
    // neither appears.
    EXPECT_EQ(PromptForFileWithDialog(true, "/data/Velqar", "zrs", 77), "/data/Velqar/mine.zrs");
    EXPECT_EQ(path.Args(), (std::vector<std::string>{"--file-selection", "--title=Save file", "--save",
                                                     "--filename=/data/Velqar/", "--file-filter=*.zrs",
                                                     "--modal", "--attach=77"}));

    // A name to start with fills zenity's name field in the folder (a slash in it names no folder).
    path.AddProgram("zenity", "/data/Velqar/Warm Bass.zrs\n", 0);
    EXPECT_EQ(PromptForFileWithDialog(true, "/data/Velqar", "zrs", 0, "Warm Bass.zrs"), "/data/Velqar/Warm Bass.zrs");
    EXPECT_EQ(path.Args(), (std::vector<std::string>{"--file-selection", "--title=Save file", "--save",
                                                     "--filename=/data/Velqar/Warm Bass.zrs", "--file-filter=*.zrs"}));
    path.AddProgram("zenity", "/data/Velqar/A-B.zrs\n", 0);
    // Only the arguments are checked: the slash in the suggested name becomes a dash.
    PromptForFileWithDialog(true, "/data/Velqar", "zrs", 0, "A/B.zrs");
    EXPECT_EQ(path.Args()[3], "--filename=/data/Velqar/A-B.zrs");

    // Cancelled: zenity ends with 1 and prints nothing.
    path.AddProgram("zenity", "", 1);
    // Exit code 1 with no output gives an empty path.
    EXPECT_EQ(PromptForFileWithDialog(false, "/data", "zrs"), "");
}

TEST(Dialogs, KDialogIsUsedWhenZenityIsMissing) {
    FakePath path;
    path.AddProgram("kdialog", "/x/y.zrs\n", 0);
    // Only kdialog is on PATH, so it is the program found.
    const auto program = FindDialogProgram();
    ASSERT_TRUE(program);
    EXPECT_EQ(program->kind, DialogProgramKind::KDialog);
    EXPECT_EQ(PromptForFileWithDialog(false, "/data", "zrs"), "/x/y.zrs");
    EXPECT_EQ(path.Args(),
              (std::vector<std::string>{"--title", "Open file", "--getopenfilename", "/data", "*.zrs"}));

    // kdialog starts a save prompt at the folder and the name.
    path.AddProgram("kdialog", "/data/Init.zrs\n", 0);
    EXPECT_EQ(PromptForFileWithDialog(true, "/data", "zrs", 0, "Init.zrs"), "/data/Init.zrs");
    EXPECT_EQ(path.Args(),
              (std::vector<std::string>{"--title", "Save file", "--getsavefilename", "/data/Init.zrs", "*.zrs"}));

    // kdialog's yes/no/cancel answers by its exit code.
    path.AddProgram("kdialog", "", 2);
    // kdialog's exit code 2 maps to Cancel and 1 to No.
    EXPECT_EQ(ShowMessageBoxWithDialog("Sure?", "Q", DialogButtons::YesNoCancel), DialogAnswer::Cancel);
    EXPECT_EQ(path.Args(), (std::vector<std::string>{"--title", "Q", "--yesnocancel", "Sure?"}));
    path.AddProgram("kdialog", "", 1);
    EXPECT_EQ(ShowMessageBoxWithDialog("Sure?", "Q", DialogButtons::YesNoCancel), DialogAnswer::No);
}

TEST(Dialogs, MessageBoxTextIsOneArgumentAndNotMarkup) {
    FakePath path;
    path.AddProgram("zenity", "", 0);
    const std::string text = "Line 1\nLine <b>2</b> & $(x)\n";
    EXPECT_EQ(ShowMessageBoxWithDialog(text, "About", DialogButtons::OK), DialogAnswer::OK);
    // The text is one --text argument, but its two newlines split it over three lines of the args
    // file; --no-markup keeps the tags literal.
    EXPECT_EQ(path.Args(), (std::vector<std::string>{"--info", "--title=About", "--text=Line 1",
                                                     "Line <b>2</b> & $(x)", "", "--no-markup"}));
    path.AddProgram("zenity", "", 1);
    EXPECT_EQ(ShowMessageBoxWithDialog("x", "c", DialogButtons::YesNo), DialogAnswer::No);
    path.AddProgram("zenity", "", 0);
    EXPECT_EQ(ShowMessageBoxWithDialog("x", "c", DialogButtons::OKCancel), DialogAnswer::OK);
}

TEST(Dialogs, WithoutADialogProgramPromptsAreCancelledAndBoxesGiveNoAnswer) {
    FakePath path; // an empty folder on PATH
    // With the folder empty no program is found, the prompt returns an empty path and the message
    // box an empty result.
    EXPECT_FALSE(FindDialogProgram());
    EXPECT_EQ(PromptForFileWithDialog(false, "/data", "zrs"), "");
    EXPECT_FALSE(ShowMessageBoxWithDialog("x", "c", DialogButtons::OK));
}
