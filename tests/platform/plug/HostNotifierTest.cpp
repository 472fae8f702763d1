// The closing wait of the host notifier: a closing call waits for the calls into the host in progress
// on other threads, at most its bound. Once a wait has given up on a call (the host keeps it waiting
// for a lock it holds across its closing calls), the instance's later closing calls do not wait for
// that call again, though they do wait for calls that began after; nor does the module's exit, when
// the call is the message thread's (an exit already waiting stops waiting as the closing call gives
// up); and the call given up on, when it ends at last, leaves the count of calls in progress as it
// found it.

#include "platform/plug/HostNotifier.h"
#include "support/CloseWaits.h"
#include "support/HeldCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <utility>

namespace {

using iplug::HostNotifier;
using iplug::MessageThread;
using velqar_test::CloseWaits;
using velqar_test::StopWaits;

// How long a hand-shake may take before the test counts as failed; never reached when things go right.
constexpr std::chrono::seconds kGuard{10};
// A bound for the module exit's wait that the test never reaches: its guard runs out first.
constexpr std::chrono::milliseconds kBeyondTheGuard = std::chrono::hours(1);

// A format with nothing to send: the calls into the host are the test's own.
class QuietFormat final : public HostNotifier::Format {
public:
    void SendNotices() override {}
    void EndOfLife() override { ended = true; }
    bool ended = false;
};

// A format whose notice is a call into the host that the host keeps inside.
class HeldFormat final : public HostNotifier::Format {
public:
    void SendNotices() override {
        notifier->TakeFlags();
        notifier->CallHost([this] { hold.Enter(); });
    }
    void EndOfLife() override { ended = true; }
    HostNotifier* notifier = nullptr;
    velqar_test::HeldCall hold;
    std::atomic<bool> ended{false};
};

// A call into the host on a thread of its own, which the host keeps inside until Return.
class HostCall {
public:
    explicit HostCall(HostNotifier& notifier)
        : mThread([this, &notifier] { notifier.CallHost([this] { mHeld.Enter(); }); }) {}
    ~HostCall() { Join(); }
    bool WaitUntilInside() { return mHeld.WaitUntilInside(); }
    void Return() { mHeld.Return(); }
    void Join() {
        Return();
        if (mThread.joinable()) mThread.join();
    }

private:
    velqar_test::HeldCall mHeld;
    std::thread mThread; // last: it starts once the rest is there
};

TEST(HostNotifierClosingWait, AWaitThatGaveUpOnACallDoesNotWaitForItAgain) {
    QuietFormat format;
    CloseWaits waits;
    {
        HostNotifier notifier(format);
        notifier.Open();

        // A call the host keeps inside: the handler's replacement waits for it, and gives up.
        HostCall stuck(notifier);
        ASSERT_TRUE(stuck.WaitUntilInside());
        notifier.WaitForCalls();
        EXPECT_EQ(waits.begun, 1);
        EXPECT_EQ(waits.gaveUps, 1);

        // The next closing calls find it still inside, and return without waiting.
        notifier.WaitForCalls();
        EXPECT_EQ(waits.begun, 1) << "waited again for the call given up on";

        // A call that began after the wait gave up is waited for (the host lets it return once the
        // wait has begun), while the stuck one is still inside.
        {
            HostCall later(notifier);
            ASSERT_TRUE(later.WaitUntilInside());
            waits.onBegin = [&later] { later.Return(); };
            notifier.WaitForCalls();
            EXPECT_EQ(waits.begun, 2) << "did not wait for a call that began later";
            waits.onBegin = nullptr;
        }

        // The call given up on ends at last; the calls in progress are counted as before it: a closing
        // call with none in progress does not wait, one with a call in progress does.
        stuck.Join();
        const int begun = waits.begun;
        notifier.WaitForCalls();
        EXPECT_EQ(waits.begun, begun) << "the end of the call given up on upset the count";
        {
            HostCall another(notifier);
            ASSERT_TRUE(another.WaitUntilInside());
            waits.onBegin = [&another] { another.Return(); };
            notifier.Close();
            EXPECT_EQ(waits.begun, begun + 1);
            waits.onBegin = nullptr;
        }
        notifier.Close();
        EXPECT_EQ(waits.begun, begun + 1);
        notifier.DropOwnerHold();
    }
    EXPECT_TRUE(format.ended);
}

// A closing call closes the link first: a call that begins after it (the host's other thread calling
// in meanwhile) reaches nothing, and the closing call waits only for the call already inside.
TEST(HostNotifierClosingWait, NoCallBeginsThroughAClosedLink) {
    QuietFormat format;
    CloseWaits waits;
    HostNotifier notifier(format);
    notifier.Open();
    HostCall inside(notifier);
    ASSERT_TRUE(inside.WaitUntilInside());
    bool lateCallRan = true;
    waits.onBegin = [&] {
        lateCallRan = notifier.CallHost([] {});
        inside.Return();
    };
    notifier.Close();
    waits.onBegin = nullptr;
    EXPECT_EQ(waits.begun, 1);
    EXPECT_FALSE(lateCallRan);
    EXPECT_FALSE(notifier.IsOpen());
    inside.Join();
    notifier.DropOwnerHold();
    EXPECT_TRUE(format.ended);
}

// The message thread's delivery is the call the host keeps waiting: the closing call waits its bound
// and gives up, and the module's exit that follows leaves the thread behind without waiting again.
TEST(HostNotifierClosingWait, TheModuleExitDoesNotWaitAgainForADeliveryAClosingWaitGaveUpOn) {
    MessageThread& thread = MessageThread::Get();
    thread.Stop();
    HeldFormat format;
    CloseWaits waits;
    {
        HostNotifier notifier(format);
        format.notifier = &notifier;
        notifier.Open();
        {
            iplug::HostCallScope insideAHostCall; // noted there: the message thread sends it
            notifier.Note(1);
        }
        ASSERT_TRUE(format.hold.WaitUntilInside());
        EXPECT_TRUE(thread.Running());
        notifier.Close();
        EXPECT_EQ(waits.begun, 1);
        EXPECT_EQ(waits.gaveUps, 1);

        StopWaits stopWaits;
        EXPECT_FALSE(thread.Stop()) << "the delivery was not left inside the host";
        EXPECT_EQ(stopWaits.begun, 0) << "the module exit waited again for the call given up on";
        EXPECT_FALSE(thread.Running());

        format.hold.Return();
        ASSERT_TRUE(thread.WaitForThreadsLeftBehind(kGuard));
        notifier.DropOwnerHold();
    }
    EXPECT_TRUE(format.ended);
}

// The module's exit begins while a closing call waits for the message thread's delivery, and waits
// for it too: the closing call gives up at its bound, and that ends the exit's wait as well, which
// leaves the thread behind rather than wait for the call a second time.
TEST(HostNotifierClosingWait, AClosingWaitThatGivesUpEndsTheModuleExitsWaitForTheSameDelivery) {
    MessageThread& thread = MessageThread::Get();
    thread.Stop();
    HeldFormat format;
    {
        HostNotifier notifier(format);
        format.notifier = &notifier;
        notifier.Open();
        {
            iplug::HostCallScope insideAHostCall; // noted there: the message thread sends it
            notifier.Note(1);
        }
        ASSERT_TRUE(format.hold.WaitUntilInside());

        // As the closing call's wait begins, the exit begins on its own thread, with a bound that only
        // the thread's end or the give-up can beat; the closing call waits on once the exit waits.
        CloseWaits waits;
        StopWaits stopWaits;
        std::promise<void> exitWaits;
        std::future<void> exitWaiting = exitWaits.get_future();
        stopWaits.onBegin = [&exitWaits] { exitWaits.set_value(); };
        std::promise<bool> exitEnds;
        std::future<bool> exitEnded = exitEnds.get_future();
        std::optional<std::jthread> exit;
        waits.onBegin = [&] {
            exit.emplace([&thread, &exitEnds] { exitEnds.set_value(thread.Stop(kBeyondTheGuard)); });
            EXPECT_EQ(exitWaiting.wait_for(kGuard), std::future_status::ready)
                << "the module exit did not wait for the delivery";
        };
        notifier.Close();
        EXPECT_EQ(waits.begun, 1);
        EXPECT_EQ(waits.gaveUps, 1);
        const bool exitReturned = exit && exitEnded.wait_for(kGuard) == std::future_status::ready;
        EXPECT_TRUE(exitReturned) << "the module exit waited on for the call the closing call gave up on";

        // The host lets the call return (which also ends an exit that went on waiting).
        format.hold.Return();
        if (exit) {
            exit->join();
            EXPECT_FALSE(exitEnded.get()) << "the module exit did not leave the thread behind";
        }
        EXPECT_EQ(stopWaits.begun, 1);
        EXPECT_EQ(stopWaits.gaveUps, 1);
        EXPECT_FALSE(thread.Running());
        ASSERT_TRUE(thread.WaitForThreadsLeftBehind(kGuard));
        notifier.DropOwnerHold();
    }
    EXPECT_TRUE(format.ended);
}

} // namespace
