// The plug-in's message thread: deliveries on its own thread with the client pinned, stop and
// restart (the module's exit and a later use), a stop that gives up on a delivery stuck in the host
// (at once when a closing call gave up on it already or gives up on it while the stop waits), a
// thread left behind that delivers nothing more, closed slots, posts while it is stopped (from the
// audio thread too), posts during a delivery going out together one tick later, and the thread's
// name.

#include "platform/plug/MessageThread.h"

#include "platform/plug/AudioThread.h"
#include "support/CloseWaits.h"
#include "support/HeldCall.h"

#include "tests/support/Gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using iplug::MessageThread;
using velqar_test::StopWaits;
using Clock = std::chrono::steady_clock;

// How long a hand-shake may take before the test counts as failed. Only ever a guard against a hang:
// no test waits for it to run out when things go right.
constexpr std::chrono::seconds kGuard{10};
// A bound for the stop's wait that the test never reaches: its guard runs out first.
constexpr std::chrono::milliseconds kBeyondTheGuard = std::chrono::hours(1);

// A one-way signal between two threads.
using velqar_test::Gate;

// An instance as the message thread sees it, recording every call the thread makes into it.
class Client final : public iplug::NoticeClient {
public:
    /// Runs inside DeliverNotices, given the delivery's number (1 for the first).
    using Hook = std::function<void(int delivery)>;

    struct Counts {
        int pinCalls = 0; // PinForNotices calls, refused ones included
        int pins = 0;     // pins granted
        int unpins = 0;
        int deliveries = 0;
    };

    void RefusePins(bool refuse) {
        std::lock_guard<std::mutex> lock(mLock);
        mRefuse = refuse;
    }
    void OnDeliver(Hook hook) {
        std::lock_guard<std::mutex> lock(mLock);
        mHook = std::move(hook);
    }

    Counts Now() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mCounts;
    }
    /// Whether every delivery so far ran on the message thread, pinned.
    bool AllOnThreadAndPinned() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mAllOnThread && mAllPinned;
    }
    /// When delivery n (from 1) began and when its DeliverNotices returned.
    Clock::time_point Began(int n) const {
        std::lock_guard<std::mutex> lock(mLock);
        return mBegan.at(static_cast<std::size_t>(n - 1));
    }
    Clock::time_point Ended(int n) const {
        std::lock_guard<std::mutex> lock(mLock);
        return mEnded.at(static_cast<std::size_t>(n - 1));
    }

    bool PinForNotices() override {
        std::lock_guard<std::mutex> lock(mLock);
        ++mCounts.pinCalls;
        if (mRefuse) return false;
        ++mCounts.pins;
        return true;
    }
    void UnpinForNotices() override {
        std::lock_guard<std::mutex> lock(mLock);
        ++mCounts.unpins;
    }
    void DeliverNotices() override {
        Hook hook;
        int n = 0;
        {
            std::lock_guard<std::mutex> lock(mLock);
            n = ++mCounts.deliveries;
            mBegan.push_back(Clock::now());
            if (!MessageThread::Get().OnThread()) mAllOnThread = false;
            if (mCounts.pins != mCounts.unpins + 1) mAllPinned = false;
            hook = mHook;
        }
        if (hook) hook(n);
        std::lock_guard<std::mutex> lock(mLock);
        mEnded.push_back(Clock::now());
    }

private:
    mutable std::mutex mLock;
    Counts mCounts;
    bool mRefuse = false;
    bool mAllOnThread = true;
    bool mAllPinned = true;
    Hook mHook;
    std::vector<Clock::time_point> mBegan;
    std::vector<Clock::time_point> mEnded;
};

// Runs a function as the calling thread ends: on the message thread, once Run has returned and
// while Stop waits in its join.
struct AtThreadExit {
    std::function<void()> run;
    ~AtThreadExit() {
        if (run) run();
    }
};
thread_local AtThreadExit tAtThreadExit;

// The message thread is one per process: every test starts with it stopped and leaves it stopped,
// its clients closed, each client's pins matched by unpins.
class MessageThreadTest : public ::testing::Test {
protected:
    MessageThread& mThread = MessageThread::Get();

    void SetUp() override {
        mThread.Stop();
        ASSERT_FALSE(mThread.Running());
    }

    void TearDown() override {
        // A test that failed half-way may have left a delivery waiting on a gate or held in the host.
        for (Gate& gate : mGates) gate.Open();
        for (velqar_test::HeldCall& held : mHeldCalls) held.Return();
        for (const auto& slot : mSlots) slot->Close();
        mThread.Stop();
        EXPECT_FALSE(mThread.Running());
        // A thread a stop left behind is done with the test's clients before they go.
        EXPECT_TRUE(mThread.WaitForThreadsLeftBehind(kGuard));
        for (const Client& client : mClients) {
            const Client::Counts counts = client.Now();
            EXPECT_EQ(counts.pins, counts.unpins);
            EXPECT_TRUE(client.AllOnThreadAndPinned());
        }
    }

    // Clients, slots and gates live as long as the fixture, past any delivery of the test.
    Client& NewClient() { return mClients.emplace_back(); }
    MessageThread::Slot& Register(Client& client) { return *mSlots.emplace_back(mThread.Register(client)); }
    Gate& NewGate() { return mGates.emplace_back(); }
    velqar_test::HeldCall& NewHeldCall() { return mHeldCalls.emplace_back(); }

    bool Idle() {
        return mThread.WaitUntilIdle(std::chrono::duration_cast<std::chrono::milliseconds>(kGuard));
    }

private:
    std::deque<Client> mClients;
    std::deque<std::shared_ptr<MessageThread::Slot>> mSlots;
    std::deque<Gate> mGates;
    std::deque<velqar_test::HeldCall> mHeldCalls;
};

TEST_F(MessageThreadTest, DeliversOnItsOwnThreadStopJoinsItAndItRestarts) {
    Client& client = NewClient();
    MessageThread::Slot& slot = Register(client);

    mThread.Start();
    EXPECT_TRUE(mThread.Running());
    EXPECT_FALSE(mThread.OnThread());
    slot.Post();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(client.Now().deliveries, 1);
    EXPECT_FALSE(slot.Posted());

    // Stop ends the thread: a delivery under way when it is called has returned, and dropped its
    // pin, once the thread has ended. (Stop waits for it within its bound, which only a machine too
    // loaded to return from the delivery meanwhile runs out of: the thread ends on its own then.)
    Gate& inside = NewGate();
    Gate& release = NewGate();
    client.OnDeliver([gates = std::pair{&inside, &release}](int) {
        gates.first->Open();
        gates.second->Wait();
    });
    slot.Post();
    ASSERT_TRUE(inside.Wait());
    bool ended = false;
    std::jthread stopper([&] { ended = mThread.Stop(); });
    release.Open();
    stopper.join();
    EXPECT_FALSE(mThread.Running());
    EXPECT_FALSE(mThread.OnThread());
    if (!ended) {
        ASSERT_TRUE(mThread.WaitForThreadsLeftBehind(kGuard));
    }
    EXPECT_EQ(client.Now().deliveries, 2);
    EXPECT_EQ(client.Now().unpins, 2);
    client.OnDeliver(nullptr);

    // Started again (a host that loads the module again after its exit): deliveries resume, on the
    // new thread.
    mThread.Start();
    EXPECT_TRUE(mThread.Running());
    EXPECT_FALSE(mThread.OnThread());
    slot.Post();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(client.Now().deliveries, 3);

    // Stopping a stopped thread, and starting a running one, change nothing.
    mThread.Stop();
    mThread.Stop();
    EXPECT_FALSE(mThread.Running());
    mThread.Start();
    mThread.Start();
    EXPECT_TRUE(mThread.Running());
    slot.Post();
    ASSERT_TRUE(Idle());

    const Client::Counts counts = client.Now();
    EXPECT_EQ(counts.deliveries, 4);
    EXPECT_EQ(counts.pinCalls, 4);
    EXPECT_EQ(counts.pins, 4);
    EXPECT_EQ(counts.unpins, 4);
    EXPECT_TRUE(client.AllOnThreadAndPinned());
}

// The module's exit while a delivery is inside a call into the host that waits for a lock the host
// holds across the exit: Stop gives up after its bound and leaves the thread to finish on its own.
// A start makes a new thread meanwhile, which delivers what the stuck round had not reached; the old
// one, once its call returns, delivers nothing more and ends.
TEST_F(MessageThreadTest, StopGivesUpOnAStuckDeliveryAndANewThreadTakesOver) {
    Client& stuck = NewClient();
    Client& next = NewClient();
    MessageThread::Slot& stuckSlot = Register(stuck);
    MessageThread::Slot& nextSlot = Register(next);
    {
        iplug::AudioThreadScope audio; // both due in the first round: stuck first, as registered
        stuckSlot.Post();
        nextSlot.Post();
    }
    Gate& inside = NewGate();
    Gate& release = NewGate();
    const auto stuckThread = std::make_shared<std::atomic<std::thread::id>>();
    stuck.OnDeliver([gates = std::pair{&inside, &release}, stuckThread](int) {
        stuckThread->store(std::this_thread::get_id());
        gates.first->Open();
        gates.second->Wait();
    });
    Gate& nextDelivered = NewGate();
    const auto nextThread = std::make_shared<std::atomic<std::thread::id>>();
    next.OnDeliver([gate = &nextDelivered, nextThread](int) {
        nextThread->store(std::this_thread::get_id());
        gate->Open();
    });
    mThread.Start();
    ASSERT_TRUE(inside.Wait());

    // The stop returns, having waited its bound (a lower bound: a slow machine only makes it longer).
    Gate& stopped = NewGate();
    std::atomic<bool> ended{true};
    std::atomic<Clock::duration> took{};
    std::jthread stopper([&] {
        const Clock::time_point start = Clock::now();
        ended = mThread.Stop();
        took = Clock::now() - start;
        stopped.Open();
    });
    ASSERT_TRUE(stopped.Wait()) << "Stop waits for the stuck delivery without bound";
    stopper.join();
    EXPECT_FALSE(ended);
    EXPECT_GE(took.load(), MessageThread::kStopWait);
    EXPECT_FALSE(mThread.Running());
    EXPECT_TRUE(nextSlot.Posted()) << "the stuck round had not reached it";
    EXPECT_EQ(stuck.Now().unpins, 0);

    // A later start: a new thread, beside the stuck one.
    mThread.Start();
    EXPECT_TRUE(mThread.Running());
    ASSERT_TRUE(nextDelivered.Wait());
    EXPECT_NE(nextThread->load(), stuckThread->load());

    // The host lets the call return: the old thread ends (it would go on delivering otherwise).
    release.Open();
    ASSERT_TRUE(mThread.WaitForThreadsLeftBehind(kGuard));
    EXPECT_EQ(stuck.Now().deliveries, 1);
    EXPECT_EQ(stuck.Now().unpins, 1);
    EXPECT_EQ(next.Now().deliveries, 1);

    // The new thread delivers on, and stops as any does.
    stuckSlot.Post();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(stuck.Now().deliveries, 2);
    mThread.Stop();
    EXPECT_FALSE(mThread.Running());
}

TEST_F(MessageThreadTest, AClosedSlotGetsNoDeliveryAndARefusedPinGetsNone) {
    // a and b are posted before the thread starts, so one round takes both; c is closed while posted.
    Client& a = NewClient();
    Client& b = NewClient();
    Client& c = NewClient();
    MessageThread::Slot& slotA = Register(a);
    MessageThread::Slot& slotB = Register(b);
    MessageThread::Slot& slotC = Register(c);
    {
        iplug::AudioThreadScope audio; // posts only mark the slots while the thread is stopped
        slotA.Post();
        slotB.Post();
        slotC.Post();
    }
    slotC.Close();
    EXPECT_FALSE(slotC.Posted());

    // Whichever of a and b the round delivers first holds its delivery; the other, due in the same
    // round, is closed meanwhile.
    Gate& inside = NewGate();
    Gate& release = NewGate();
    const auto first = std::make_shared<std::atomic<Client*>>(nullptr);
    const auto holdFirst = [first, gates = std::pair{&inside, &release}](Client& self) {
        return [first, gates, client = &self](int) {
            Client* none = nullptr;
            if (!first->compare_exchange_strong(none, client)) return;
            gates.first->Open();
            gates.second->Wait();
        };
    };
    a.OnDeliver(holdFirst(a));
    b.OnDeliver(holdFirst(b));
    mThread.Start();
    ASSERT_TRUE(inside.Wait());
    Client& held = *first->load();
    Client& other = &held == &a ? b : a;
    MessageThread::Slot& heldSlot = &held == &a ? slotA : slotB;
    MessageThread::Slot& otherSlot = &held == &a ? slotB : slotA;
    EXPECT_TRUE(otherSlot.Posted());
    otherSlot.Close();
    EXPECT_FALSE(otherSlot.Posted());

    // Closing the held client itself returns at once; its delivery keeps the pin until it returns.
    heldSlot.Close();
    EXPECT_EQ(held.Now().unpins, 0);
    release.Open();
    ASSERT_TRUE(Idle());

    EXPECT_EQ(held.Now().deliveries, 1);
    EXPECT_EQ(held.Now().unpins, 1);
    EXPECT_EQ(other.Now().pinCalls, 0);
    EXPECT_EQ(other.Now().deliveries, 0);
    EXPECT_EQ(c.Now().pinCalls, 0);
    EXPECT_EQ(c.Now().deliveries, 0);

    // A client going away refuses the pin: nothing is delivered and nothing unpinned.
    Client& leaving = NewClient();
    MessageThread::Slot& slotLeaving = Register(leaving);
    leaving.RefusePins(true);
    slotLeaving.Post();
    ASSERT_TRUE(Idle());
    Client::Counts counts = leaving.Now();
    EXPECT_EQ(counts.pinCalls, 1);
    EXPECT_EQ(counts.pins, 0);
    EXPECT_EQ(counts.deliveries, 0);
    EXPECT_EQ(counts.unpins, 0);
    EXPECT_FALSE(slotLeaving.Posted());

    // The refusal holds for that delivery only.
    leaving.RefusePins(false);
    slotLeaving.Post();
    ASSERT_TRUE(Idle());
    counts = leaving.Now();
    EXPECT_EQ(counts.pinCalls, 2);
    EXPECT_EQ(counts.pins, 1);
    EXPECT_EQ(counts.deliveries, 1);
    EXPECT_EQ(counts.unpins, 1);

    // A closed slot posted again stays out.
    otherSlot.Post();
    slotC.Post();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(other.Now().deliveries, 0);
    EXPECT_EQ(c.Now().deliveries, 0);
}

TEST_F(MessageThreadTest, APostFromAnOrdinaryThreadStartsAStoppedThread) {
    Client& client = NewClient();
    MessageThread::Slot& slot = Register(client);

    slot.Post();
    EXPECT_TRUE(mThread.Running());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(client.Now().deliveries, 1);

    // The same after a module exit.
    mThread.Stop();
    slot.Post();
    EXPECT_TRUE(mThread.Running());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(client.Now().deliveries, 2);
}

TEST_F(MessageThreadTest, AnAudioThreadPostWaitsAndALaterPostOfTheSameSlotStartsTheThread) {
    Client& client = NewClient();
    MessageThread::Slot& slot = Register(client);

    {
        iplug::AudioThreadScope audio;
        slot.Post();
        EXPECT_FALSE(mThread.Running()); // the audio thread starts no thread
    }
    EXPECT_TRUE(slot.Posted());
    // Nothing can deliver it: the wait runs out (its limit is the whole of what this checks).
    EXPECT_FALSE(mThread.WaitUntilIdle(std::chrono::milliseconds(30)));
    EXPECT_EQ(client.Now().pinCalls, 0);

    // Posted already, the slot is posted again off the audio thread: that starts the thread.
    slot.Post();
    EXPECT_TRUE(mThread.Running());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(client.Now().deliveries, 1); // two posts, one delivery

    // With the thread running, an audio-thread post wakes it.
    {
        iplug::AudioThreadScope audio;
        slot.Post();
    }
    ASSERT_TRUE(Idle());
    EXPECT_EQ(client.Now().deliveries, 2);
}

// A slot is posted while Stop joins the thread, so Stop leaves it posted; a later post starts the
// thread again and the slot goes out with it.
struct LaterPost {
    const char* what;
    bool sameSlot; // the left slot itself is posted again, else another slot
};

TEST_F(MessageThreadTest, ASlotLeftPostedByStopGoesOutWithTheNextPost) {
    const LaterPost cases[] = {
        {"the same slot posted again", true},
        {"another slot posted", false},
    };
    for (const LaterPost& later : cases) {
        SCOPED_TRACE(later.what);
        Client& carrier = NewClient(); // gets code onto the message thread
        Client& left = NewClient();
        Client& another = NewClient();
        MessageThread::Slot& slotCarrier = Register(carrier);
        MessageThread::Slot& slotLeft = Register(left);
        MessageThread::Slot& slotAnother = Register(another);

        // As the thread ends (Run has returned; Stop is in its join, the thread still counts as
        // running), left is posted from the test thread.
        Gate& ending = NewGate();
        Gate& posted = NewGate();
        carrier.OnDeliver([gates = std::pair{&ending, &posted}](int) {
            tAtThreadExit.run = [gates] {
                gates.first->Open();
                gates.second->Wait();
            };
        });
        slotCarrier.Post();
        ASSERT_TRUE(Idle());

        std::jthread stopper([&] { mThread.Stop(); });
        ASSERT_TRUE(ending.Wait());
        EXPECT_TRUE(mThread.Running());
        slotLeft.Post();
        posted.Open();
        stopper.join();

        EXPECT_FALSE(mThread.Running());
        EXPECT_TRUE(slotLeft.Posted());
        EXPECT_EQ(left.Now().pinCalls, 0);

        (later.sameSlot ? slotLeft : slotAnother).Post();
        EXPECT_TRUE(mThread.Running());
        ASSERT_TRUE(Idle());
        EXPECT_EQ(left.Now().deliveries, 1);
        EXPECT_EQ(another.Now().deliveries, later.sameSlot ? 0 : 1);
        EXPECT_EQ(carrier.Now().deliveries, 1);
        mThread.Stop();
    }
}

TEST_F(MessageThreadTest, PostsDuringADeliveryGoOutTogetherInOneLaterDelivery) {
    Client& a = NewClient();
    Client& b = NewClient();
    MessageThread::Slot& slotA = Register(a);
    MessageThread::Slot& slotB = Register(b);

    Gate& inside = NewGate();
    Gate& release = NewGate();
    a.OnDeliver([gates = std::pair{&inside, &release}](int n) {
        if (n != 1) return;
        gates.first->Open();
        gates.second->Wait();
    });
    slotA.Post();
    ASSERT_TRUE(inside.Wait());
    for (int i = 0; i < 10; ++i) {
        slotA.Post();
        slotB.Post();
    }
    EXPECT_TRUE(slotA.Posted());
    EXPECT_TRUE(slotB.Posted());
    release.Open();
    ASSERT_TRUE(Idle());
    mThread.Stop(); // nothing more can be under way

    EXPECT_EQ(a.Now().deliveries, 2);
    EXPECT_EQ(b.Now().deliveries, 1);
    // The later delivery waited a tick after the held one returned (a lower bound: a slow machine
    // only makes the gap longer).
    EXPECT_GE(a.Began(2) - a.Ended(1), MessageThread::kTick);
    EXPECT_GE(b.Began(1) - a.Ended(1), MessageThread::kTick);
}

TEST_F(MessageThreadTest, ADeliveryThatPostsAgainIsDeliveredAgain) {
    Client& client = NewClient();
    MessageThread::Slot& slot = Register(client);

    // The first two deliveries each post the slot again from inside DeliverNotices.
    client.OnDeliver([slot = &slot](int n) {
        if (n < 3) slot->Post();
    });
    slot.Post();
    // The slot is posted again before each delivery ends, so the thread is not idle until the third.
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(slot.Posted());
    mThread.Stop();

    EXPECT_EQ(client.Now().deliveries, 3);
    EXPECT_EQ(client.Now().unpins, 3);
}

// What a closing call gave up on before the module's exit, while the slot's delivery is held inside the
// host.
enum class GivenUp { Nothing, TheDeliveryInProgress, AnotherSlot, AnEarlierDeliveryOfTheSlot };

struct GiveUpCase {
    const char* what;
    GivenUp givenUp;
    bool stopWaits;
};

TEST_F(MessageThreadTest, StopDoesNotWaitAgainForTheDeliveryAClosingCallGaveUpOn) {
    const GiveUpCase cases[] = {
        {"nothing given up on", GivenUp::Nothing, true},
        {"the delivery in progress given up on", GivenUp::TheDeliveryInProgress, false},
        {"another slot given up on, not being delivered", GivenUp::AnotherSlot, true},
        {"an earlier delivery of the slot given up on, returned since", GivenUp::AnEarlierDeliveryOfTheSlot,
         true},
    };
    for (const GiveUpCase& c : cases) {
        SCOPED_TRACE(c.what);
        Client& client = NewClient();
        Client& other = NewClient();
        MessageThread::Slot& slot = Register(client);
        MessageThread::Slot& otherSlot = Register(other);
        // The held delivery is the slot's first, or its second after an earlier one given up on.
        const bool earlier = c.givenUp == GivenUp::AnEarlierDeliveryOfTheSlot;
        const int held = earlier ? 2 : 1;
        Gate& earlierInside = NewGate();
        Gate& earlierRelease = NewGate();
        Gate& inside = NewGate();
        Gate& release = NewGate();
        client.OnDeliver([held, earlierGates = std::pair{&earlierInside, &earlierRelease},
                          gates = std::pair{&inside, &release}](int n) {
            if (n > held) return;
            const auto& [in, out] = n == held ? gates : earlierGates;
            in->Open();
            out->Wait();
        });
        if (earlier) {
            slot.Post();
            ASSERT_TRUE(earlierInside.Wait());
            mThread.GiveUpOnDelivery(slot);
            earlierRelease.Open();
            ASSERT_TRUE(Idle());
        }
        slot.Post();
        ASSERT_TRUE(inside.Wait());
        if (c.givenUp == GivenUp::TheDeliveryInProgress) mThread.GiveUpOnDelivery(slot);
        if (c.givenUp == GivenUp::AnotherSlot) mThread.GiveUpOnDelivery(otherSlot);

        // A stop that waits lets the host return the call as its wait begins (it ends within the bound
        // or is left behind: either way the wait is what this counts).
        StopWaits waits;
        waits.onBegin = [gate = &release] { gate->Open(); };
        const bool ended = mThread.Stop();
        EXPECT_FALSE(mThread.Running());
        EXPECT_EQ(waits.begun, c.stopWaits ? 1 : 0);
        if (!c.stopWaits) {
            EXPECT_FALSE(ended);
            EXPECT_EQ(client.Now().unpins, held - 1) << "the delivery given up on was not left inside";
        }
        release.Open();
        ASSERT_TRUE(mThread.WaitForThreadsLeftBehind(kGuard));
        EXPECT_EQ(client.Now().deliveries, held);
        EXPECT_EQ(client.Now().unpins, held);
        EXPECT_EQ(other.Now().pinCalls, 0);
        slot.Close();
        otherSlot.Close();
    }
}

// The module's exit already waits for the delivery in progress when a closing call, which waited for
// the same call into the host, gives up on it: the give-up ends the stop's wait there and then, and
// the thread is left behind inside the delivery. The stop is given a bound the test never reaches,
// so nothing else can end its wait while the delivery is held.
TEST_F(MessageThreadTest, AGiveUpWhileTheStopWaitsEndsThatWait) {
    Client& client = NewClient();
    MessageThread::Slot& slot = Register(client);
    // Held inside the host without bound: while it is, only the give-up can end the stop's wait.
    velqar_test::HeldCall& held = NewHeldCall();
    client.OnDeliver([held = &held](int) { held->Enter(); });
    slot.Post();
    ASSERT_TRUE(held.WaitUntilInside());

    StopWaits waits;
    Gate& waiting = NewGate();
    waits.onBegin = [gate = &waiting] { gate->Open(); };
    Gate& stopped = NewGate();
    std::atomic<bool> ended{true};
    std::jthread stopper([&] {
        ended = mThread.Stop(kBeyondTheGuard);
        stopped.Open();
    });
    // The give-up comes once the stop has begun to wait, before it blocks or after: the same either way.
    EXPECT_TRUE(waiting.Wait()) << "the stop did not wait for the delivery";
    mThread.GiveUpOnDelivery(slot);
    EXPECT_TRUE(stopped.Wait()) << "the give-up did not end the stop's wait";
    EXPECT_EQ(client.Now().unpins, 0) << "the delivery given up on was not left inside";
    // The host lets the call return (which also ends a stop that went on waiting).
    held.Return();
    stopper.join();
    EXPECT_FALSE(ended);
    EXPECT_EQ(waits.begun, 1);
    EXPECT_EQ(waits.gaveUps, 1);
    EXPECT_FALSE(mThread.Running());

    ASSERT_TRUE(mThread.WaitForThreadsLeftBehind(kGuard));
    EXPECT_EQ(client.Now().deliveries, 1);
    EXPECT_EQ(client.Now().unpins, 1);
}

// A thread left behind inside a delivery, once the host lets its call return, delivers nothing more:
// neither the rest of its round nor what is posted after the stop. It ends, and the next start
// delivers those, once each.
TEST_F(MessageThreadTest, AThreadLeftBehindDeliversNothingMoreOnceItsCallReturns) {
    Client& stuck = NewClient();
    Client& sameRound = NewClient();
    Client& postedLater = NewClient();
    MessageThread::Slot& stuckSlot = Register(stuck);
    MessageThread::Slot& sameRoundSlot = Register(sameRound);
    MessageThread::Slot& postedLaterSlot = Register(postedLater);
    {
        iplug::AudioThreadScope audio; // both due in the first round: stuck first, as registered
        stuckSlot.Post();
        sameRoundSlot.Post();
    }
    Gate& inside = NewGate();
    Gate& release = NewGate();
    stuck.OnDeliver([gates = std::pair{&inside, &release}](int n) {
        if (n != 1) return;
        gates.first->Open();
        gates.second->Wait();
    });
    mThread.Start();
    ASSERT_TRUE(inside.Wait());
    mThread.GiveUpOnDelivery(stuckSlot); // the stop need not wait its bound (it would leave it all the same)
    EXPECT_FALSE(mThread.Stop());
    {
        iplug::AudioThreadScope audio; // marks the slot, starts nothing
        postedLaterSlot.Post();
    }
    EXPECT_FALSE(mThread.Running());

    release.Open();
    ASSERT_TRUE(mThread.WaitForThreadsLeftBehind(kGuard)) << "the thread left behind went on";
    EXPECT_EQ(stuck.Now().unpins, 1);
    EXPECT_EQ(sameRound.Now().pinCalls, 0);
    EXPECT_EQ(postedLater.Now().pinCalls, 0);
    EXPECT_TRUE(sameRoundSlot.Posted());
    EXPECT_TRUE(postedLaterSlot.Posted());

    mThread.Start();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(stuck.Now().deliveries, 1);
    EXPECT_EQ(sameRound.Now().deliveries, 1);
    EXPECT_EQ(postedLater.Now().deliveries, 1);
}

// The name of the thread a delivery runs on, as the system shows it.
std::string ThisThreadsName() {
    char name[MessageThread::kMaxNameBytes + 1] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return "?";
    return name;
}

struct NameCase {
    const char* what;
    std::string name;
    std::string shown;
};

TEST_F(MessageThreadTest, TheThreadCarriesThePlugInsNameCutWhereACharacterStarts) {
    const NameCase cases[] = {
        {"a short name", "Notices", "Notices"},
        {"fifteen bytes, the most kept", "Fifteen bytes!!", "Fifteen bytes!!"},
        {"a longer name", "A plug-in with a long name", "A plug-in with "},
        {"a two-byte character across the cut", "Fourteen bytes\xc3\xa9", "Fourteen bytes"},
        {"a two-byte character that ends at the cut", "Thirteen byte\xc3\xa9s", "Thirteen byte\xc3\xa9"},
        {"a four-byte character across the cut", "Twelve bytes\xf0\x9f\x8e\x9b", "Twelve bytes"},
        {"a zero byte in the name", std::string("Short\0tail", 10), "Short"},
    };
    Client& client = NewClient();
    MessageThread::Slot& slot = Register(client);
    const auto seen = std::make_shared<std::string>();
    const auto seenLock = std::make_shared<std::mutex>();
    client.OnDeliver([seen, seenLock](int) {
        std::string name = ThisThreadsName();
        std::lock_guard<std::mutex> lock(*seenLock);
        *seen = std::move(name);
    });
    const auto nameSeen = [&] {
        std::lock_guard<std::mutex> lock(*seenLock);
        return *seen;
    };
    mThread.Start();

    // The running thread takes each name before it delivers what is posted after it.
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        mThread.SetThreadName(c.name);
        slot.Post();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(nameSeen(), c.shown);
    }

    // A thread started later takes it from its start.
    mThread.SetThreadName("Notices");
    mThread.Stop();
    slot.Post();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(nameSeen(), "Notices");

    // Without a name, a new thread has the name of the thread that started it.
    mThread.SetThreadName("");
    mThread.Stop();
    slot.Post();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(nameSeen(), ThisThreadsName());
}

} // namespace
