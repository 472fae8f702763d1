#pragma once
// What the test hosts of both formats know of their own calls into the plug-in: the call in progress
// on each thread (a host may hold its locks across it), and a wait for the plug-in's message thread.

#include "platform/plug/MessageThread.h"

#include <chrono>
#include <string>
#include <utility>

namespace velqar_test {

/// The host's call into the plug-in in progress on the calling thread ("" for none).
inline std::string& CurrentHostCall() {
    static thread_local std::string during;
    return during;
}

/// Runs a call into the plug-in as a host that may hold its locks across it; label names it.
template <typename F> auto MarkHostCall(const char* label, F&& call) {
    struct Mark {
        std::string outer = CurrentHostCall();
        explicit Mark(const char* label) { CurrentHostCall() = label; }
        ~Mark() { CurrentHostCall() = outer; }
    } mark(label);
    return std::forward<F>(call)();
}

/// Waits until the plug-in's message thread has sent everything noted and no delivery runs; false
/// after 10 s.
inline bool NoticesDelivered() {
    return iplug::MessageThread::Get().WaitUntilIdle(std::chrono::seconds(10));
}

} // namespace velqar_test
