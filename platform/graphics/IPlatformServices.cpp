/*
 * Implements the desktop services by handing message boxes and file prompts to dialog helpers
 * along with the parent window, and by spawning the opener program for addresses. Each spawned
 * process id is kept in mChildren. OnIdle reaps the children that have ended without blocking,
 * WaitForChildren blocks until all of them end, and the destructor reaps once more.
 */
#include "platform/graphics/IPlatformServices.h"

#include "platform/os/Dialogs.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

extern char** environ;

namespace iplug::igraphics {

DesktopPlatformServices::~DesktopPlatformServices() {
    // Reaps only the children that have already ended; it does not wait for ones still running.
    OnIdle();
}

EMsgBoxResult DesktopPlatformServices::ShowMessageBox(const std::string& text, const std::string& caption,
                                                      EMsgBoxType type) {
    DialogButtons buttons = DialogButtons::OK;
    switch (type) {
    case EMsgBoxType::kOK:
        buttons = DialogButtons::OK;
        break;
    case EMsgBoxType::kOKCancel:
        buttons = DialogButtons::OKCancel;
        break;
    case EMsgBoxType::kYesNo:
        buttons = DialogButtons::YesNo;
        break;
    case EMsgBoxType::kYesNoCancel:
        buttons = DialogButtons::YesNoCancel;
        break;
    }
    const auto answer = ShowMessageBoxWithDialog(text, caption, buttons, mParentWindow);
    if (!answer) // no dialog program: the default answer
        return type == EMsgBoxType::kYesNo || type == EMsgBoxType::kYesNoCancel ? EMsgBoxResult::kYes
                                                                                : EMsgBoxResult::kOK;
    // Cancel breaks out to the shared kCancel return below.
    switch (*answer) {
    case DialogAnswer::OK:
        return EMsgBoxResult::kOK;
    case DialogAnswer::Yes:
        return EMsgBoxResult::kYes;
    case DialogAnswer::No:
        return EMsgBoxResult::kNo;
    case DialogAnswer::Cancel:
        break;
    }
    return EMsgBoxResult::kCancel;
}

void DesktopPlatformServices::PromptForFile(std::string& fileName, std::string& path, EFileAction action,
                                            const std::string& ext) {
    // The name given in is the one the prompt starts with.
    fileName = PromptForFileWithDialog(action == EFileAction::Save, path, ext, mParentWindow, fileName);
}

bool DesktopPlatformServices::OpenURL(const std::string& url) {
    if (url.empty()) return false;
    // The address is one argument of the program: nothing in it is interpreted by a shell.
    std::string program = mOpener, arg = url;
    // posix_spawnp wants non-const char pointers, hence the copies; the program name is both the
    // PATH lookup and argv[0].
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // Kept so that OnIdle or WaitForChildren can reap it later.
    mChildren.push_back(pid);
    return true;
}

void DesktopPlatformServices::OnIdle() {
    // Reap programs that have ended, so that none stays behind as a zombie.
    mChildren.erase(std::remove_if(mChildren.begin(), mChildren.end(),
                                   [](pid_t pid) {
                                       int status = 0;
                                       // WNOHANG gives 0 while the child runs, so it stays; an
                                       // ended child (its pid) or an error (-1) drops it from the
                                       // list.
                                       return waitpid(pid, &status, WNOHANG) != 0;
                                   }),
                    mChildren.end());
}

void DesktopPlatformServices::WaitForChildren() {
    for (pid_t pid : mChildren) {
        int status = 0;
        // Blocks until this child ends; the result is ignored.
        waitpid(pid, &status, 0);
    }
    mChildren.clear();
}

} // namespace iplug::igraphics
