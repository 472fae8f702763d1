// Scripted answers for popup menus, text entries, file prompts and message boxes: tests queue what the
// user would do, and the graphics answers each of them from the queue before the opening call returns.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace iplug::igraphics {

class IUIScript {
public:
    struct Answer {
        enum Kind { kChoose, kDismiss, kType, kCancel, kFile, kMessageBox } kind;
        std::vector<std::string> path; // kChoose: item texts from the top menu down
        std::string text;              // kType; kFile: the chosen path
        int result = 0;                // kMessageBox: the button (an EMsgBoxResult value)
    };

    void ChooseMenuItem(std::vector<std::string> path) {
        mAnswers.push_back({Answer::kChoose, std::move(path), {}});
    }
    void DismissMenu() { mAnswers.push_back({Answer::kDismiss, {}, {}}); }
    void TypeText(std::string text) { mAnswers.push_back({Answer::kType, {}, std::move(text)}); }
    void CancelTextEntry() { mAnswers.push_back({Answer::kCancel, {}, {}}); }
    // A file prompt answered with this path; any other answer cancels a prompt.
    void ChooseFile(std::string path) { mAnswers.push_back({Answer::kFile, {}, std::move(path)}); }
    void CancelFilePrompt() { mAnswers.push_back({Answer::kCancel, {}, {}}); }
    // A message box answered with this button; any other answer gives the box's default.
    void AnswerMessageBox(int result) { mAnswers.push_back({Answer::kMessageBox, {}, {}, result}); }

    // The next answer; with an empty queue, a dismissal or cancellation (counted as unanswered).
    Answer Next() {
        if (mAnswers.empty()) {
            ++mUnanswered;
            return {Answer::kDismiss, {}, {}};
        }
        Answer a = std::move(mAnswers.front());
        mAnswers.pop_front();
        return a;
    }
    bool Empty() const { return mAnswers.empty(); }
    int Unanswered() const { return mUnanswered; }

    // What was asked, for checks: the menus' titles and item texts, the text entries' initial texts,
    // the file prompts ("open" or "save", start folder, extensions) and the message boxes (caption, text).
    std::vector<std::string> menusShown;
    std::vector<std::string> textEntriesShown;
    std::vector<std::vector<std::string>> filePromptsShown;
    std::vector<std::pair<std::string, std::string>> messageBoxesShown;

private:
    std::deque<Answer> mAnswers;
    int mUnanswered = 0;
};

} // namespace iplug::igraphics
