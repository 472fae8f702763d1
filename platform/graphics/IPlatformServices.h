// The operating-system services the editor calls: message boxes, file prompts, opening a web
// address or folder in the user's programs, and the pointer (capture and cursor).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace iplug::igraphics {

enum class EMsgBoxType { kOK, kOKCancel, kYesNo, kYesNoCancel };
enum class EMsgBoxResult { kCancel = 2, kOK = 1, kYes = 6, kNo = 7 };
enum class EFileAction { Open, Save };

class IPlatformServices {
public:
    virtual ~IPlatformServices() = default;
    virtual EMsgBoxResult ShowMessageBox(const std::string& text, const std::string& caption,
                                         EMsgBoxType type) = 0;
    // fileName brings the name the prompt starts with (empty: none) and receives the chosen file (empty
    // when cancelled); path is the start folder.
    virtual void PromptForFile(std::string& fileName, std::string& path, EFileAction action,
                               const std::string& ext) = 0;
    // Opens an address (https://..., file:///...) with the desktop's handler; false when it could not start.
    virtual bool OpenURL(const std::string& url) = 0;
    virtual void ReleaseMouseCapture() {}
    virtual void HideMouseCursor(bool hide, bool lock) {}
    // Called from the idle tick.
    virtual void OnIdle() {}
};

// The desktop implementation: xdg-open, zenity or kdialog started with posix_spawn and an argument vector
// (never a shell). Prompts and message boxes wait for the dialog to close (modal for the editor); without
// zenity or kdialog, prompts are cancelled and message boxes answer their default (OK, or Yes).
class DesktopPlatformServices : public IPlatformServices {
public:
    ~DesktopPlatformServices() override;
    EMsgBoxResult ShowMessageBox(const std::string& text, const std::string& caption,
                                 EMsgBoxType type) override;
    void PromptForFile(std::string& fileName, std::string& path, EFileAction action,
                       const std::string& ext) override;
    bool OpenURL(const std::string& url) override;
    void OnIdle() override;

    // The program started for an address (tests point it at a harmless executable).
    void SetOpener(std::string program) { mOpener = std::move(program); }
    // The editor's X11 window, so that dialogs stay above it (0: none).
    void SetParentWindow(unsigned long window) { mParentWindow = window; }
    // Waits for the started programs to end.
    void WaitForChildren();

private:
    std::string mOpener = "xdg-open";
    std::vector<pid_t> mChildren;
    unsigned long mParentWindow = 0;
};

// Records every call and answers from fields the test sets.
class RecordingPlatformServices : public IPlatformServices {
public:
    struct Call {
        std::string
            what; // "MessageBox", "PromptForFile", "OpenURL", "ReleaseMouseCapture", "HideMouseCursor"
        std::string a, b; // text / caption, file / folder, url
    };
    EMsgBoxResult ShowMessageBox(const std::string& text, const std::string& caption,
                                 EMsgBoxType type) override {
        calls.push_back({"MessageBox", text, caption});
        return messageBoxAnswer;
    }
    void PromptForFile(std::string& fileName, std::string& path, EFileAction action,
                       const std::string& ext) override {
        calls.push_back(
            {action == EFileAction::Open ? "PromptForFile:Open" : "PromptForFile:Save", path, ext});
        fileName = fileAnswer;
    }
    bool OpenURL(const std::string& url) override {
        calls.push_back({"OpenURL", url, {}});
        return openURLAnswer;
    }
    void ReleaseMouseCapture() override { calls.push_back({"ReleaseMouseCapture", {}, {}}); }
    void HideMouseCursor(bool hide, bool lock) override {
        calls.push_back({"HideMouseCursor", hide ? "hide" : "show", {}});
    }

    std::vector<Call> calls;
    EMsgBoxResult messageBoxAnswer = EMsgBoxResult::kOK;
    std::string fileAnswer;
    bool openURLAnswer = true;
};

} // namespace iplug::igraphics
