// The message thread's stop leaves no thread of ours on its way out: a thread it left behind in a
// delivery is joined once it has ended, so that a host (or the process's end, with whatever checks the
// threads there) finds it gone, not half-way through its exit.

#include "platform/plug/MessageThread.h"

#include "tests/support/Gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using iplug::MessageThread;

// Only ever a guard against a hang: never reached when things go right.
constexpr std::chrono::seconds kGuard{10};

using velqar_test::Gate;

// Runs a function as the calling thread ends, after its thread function has returned.
struct AtThreadExit {
    std::function<void()> run;
    ~AtThreadExit() {
        if (run) run();
    }
};
thread_local AtThreadExit tAtThreadExit;

// An instance whose one delivery stays inside the host until it is released, and which has the
// message thread mark its own end.
class HeldClient final : public iplug::NoticeClient {
public:
    Gate inside, release;
    std::atomic<bool> threadGone{false};

    bool PinForNotices() override { return true; }
    void UnpinForNotices() override {}
    void DeliverNotices() override {
        tAtThreadExit.run = [this] {
            // The last the thread does on its way out, and a slow one: whoever took the thread for gone
            // before this returned would see it still here.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            threadGone.store(true);
        };
        inside.Open();
        release.Wait();
    }
};

TEST(MessageThreadLeftBehind, IsJoinedOnceItHasEnded) {
    MessageThread& thread = MessageThread::Get();
    HeldClient client;
    const std::shared_ptr<MessageThread::Slot> slot = thread.Register(client);
    // However the test ends, the client is done with before it goes.
    struct Done {
        HeldClient& client;
        MessageThread::Slot& slot;
        ~Done() {
            client.release.Open();
            slot.Close();
            MessageThread::Get().Stop();
            MessageThread::Get().WaitForThreadsLeftBehind(kGuard);
        }
    } done{client, *slot};
    thread.Start();
    slot->Post();
    ASSERT_TRUE(client.inside.Wait());

    // Stop gives up on the delivery after its bound and leaves the thread behind.
    EXPECT_FALSE(thread.Stop());
    client.release.Open();
    ASSERT_TRUE(thread.WaitForThreadsLeftBehind(kGuard));
    EXPECT_TRUE(client.threadGone.load()) << "the thread left behind was still on its way out";
}

} // namespace
