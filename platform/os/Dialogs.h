// Desktop dialogs on Linux: file prompts and message boxes shown by zenity or kdialog, whichever is
// installed, started with posix_spawn and an argument vector (never a shell). Each call waits for
// the dialog to close, so the dialog is modal for the calling editor.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace iplug {

enum class DialogProgramKind { Zenity, KDialog };

struct DialogProgram {
    DialogProgramKind kind;
    std::string path; // the executable found on PATH
};

/// zenity when an executable of that name is on PATH, else kdialog, else nothing.
std::optional<DialogProgram> FindDialogProgram();

/// The arguments (after the program name) of a file prompt. folder is the start folder (may be
/// empty); extensions is a list separated by blanks, without dots ("zrs"), empty for any file;
/// fileName is the name the prompt starts with in the folder (empty: none).
std::vector<std::string> FileDialogArguments(DialogProgramKind kind, bool save, const std::string& folder,
                                             const std::string& extensions, unsigned long parentWindow,
                                             const std::string& fileName = {});

enum class DialogButtons { OK, OKCancel, YesNo, YesNoCancel };
enum class DialogAnswer { OK, Cancel, Yes, No };

/// The arguments (after the program name) of a message box.
std::vector<std::string> MessageBoxArguments(DialogProgramKind kind, const std::string& text,
                                             const std::string& caption, DialogButtons buttons,
                                             unsigned long parentWindow);

/// What a program printed on its standard output and how it ended.
struct ProgramResult {
    int exitCode = -1; // -1 when it did not end normally
    std::string output;
};

/// Runs the program with the arguments (argv[0] is the program's name) and waits for it to end;
/// nothing when it could not be started. Its standard error goes to /dev/null.
std::optional<ProgramResult> RunProgram(const std::string& path, const std::vector<std::string>& arguments);

/// Asks for a file with the installed dialog program. The chosen path, or empty when the prompt was
/// cancelled or no dialog program is installed. parentWindow: the X11 window the dialog belongs to
/// (0: none). fileName: the name the prompt starts with in the folder (a save prompt's name field).
std::string PromptForFileWithDialog(bool save, const std::string& folder, const std::string& extensions,
                                    unsigned long parentWindow = 0, const std::string& fileName = {});

/// Shows a message box with the installed dialog program. Nothing when none is installed or it
/// could not be started (the caller answers its default then).
std::optional<DialogAnswer> ShowMessageBoxWithDialog(const std::string& text, const std::string& caption,
                                                     DialogButtons buttons, unsigned long parentWindow = 0);

} // namespace iplug
