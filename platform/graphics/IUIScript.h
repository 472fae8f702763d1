// Scripted answers for popup menus and text entries: tests queue what the user would do, and the
// graphics answers each menu or text entry from the queue before the opening call returns.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace iplug::igraphics {

class IUIScript {
public:
    struct Answer {
        enum Kind { kChoose, kDismiss, kType, kCancel } kind;
        std::vector<std::string> path; // kChoose: item texts from the top menu down
        std::string text;              // kType
    };

    void ChooseMenuItem(std::vector<std::string> path) {
        mAnswers.push_back({Answer::kChoose, std::move(path), {}});
    }
    void DismissMenu() { mAnswers.push_back({Answer::kDismiss, {}, {}}); }
    void TypeText(std::string text) { mAnswers.push_back({Answer::kType, {}, std::move(text)}); }
    void CancelTextEntry() { mAnswers.push_back({Answer::kCancel, {}, {}}); }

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

    // What was asked, for checks: the menus' titles and item texts, the text entries' initial texts.
    std::vector<std::string> menusShown;
    std::vector<std::string> textEntriesShown;

private:
    std::deque<Answer> mAnswers;
    int mUnanswered = 0;
};

} // namespace iplug::igraphics
