// velqar-host's run loop sleeps until what the plug-in registered is due (a timer's deadline, a readable
// descriptor) and then runs it: no wake-up returns with nothing done, as a DAW's loop does not spin.

#include "tools/velqar-host/HostRunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using vhost::AsIface;
using vhost::RunLoopVt;

// Stub query and reference functions shared by both handler tables: Query clears obj and refuses
// every interface, and Ref returns 1 for both add and release, so the loop never frees these stack
// objects.
struct Counting {
    static vhost::tresult Query(void*, const char*, void** obj) {
        *obj = nullptr;
        return vhost::kNoInterface;
    }
    static std::uint32_t Ref(void*) { return 1; }
};

// vt is the first member, so &timer can be handed to registerTimer as the handler interface; each
// call through OnTimer adds one tick.
struct Timer {
    static void OnTimer(void* self) { ++static_cast<Timer*>(self)->ticks; }
    static constexpr vhost::TimerHandlerVt kVt{&Counting::Query, &Counting::Ref, &Counting::Ref, &Timer::OnTimer};
    const vhost::TimerHandlerVt* vt = &kVt;
    int ticks = 0;
};

struct Reader {
    // Reads one byte so the pipe is drained and does not stay readable; only a successful one-byte
    // read counts.
    static void OnFd(void* self, int fd) {
        char byte = 0;
        if (::read(fd, &byte, 1) == 1) ++static_cast<Reader*>(self)->reads;
    }
    static constexpr vhost::EventHandlerVt kVt{&Counting::Query, &Counting::Ref, &Counting::Ref, &Reader::OnFd};
    const vhost::EventHandlerVt* vt = &kVt;
    int reads = 0;
};

// fds[0] is the read end and fds[1] the write end; both are closed when the pipe goes out of
// scope.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
};

class HostRunLoop : public ::testing::Test {
protected:
    vhost::RunLoop runLoop;
    // The frame's callback always returns false; this fixture uses the frame only for its run loop
    // face.
    vhost::HostFrame frame{runLoop, [](void*, int, int) { return false; }};
    vhost::Iface<RunLoopVt> loop;

    // The run loop is reached by querying the frame for guid::RunLoop, so registrations through
    // loop count under kFrameFace.
    void SetUp() override {
        void* p = nullptr;
        auto f = AsIface<vhost::PlugFrameVt>(frame.Interface());
        ASSERT_EQ(f.vt().queryInterface(f.self(), reinterpret_cast<const char*>(vhost::guid::RunLoop.b), &p),
                  vhost::kOk);
        loop = AsIface<RunLoopVt>(p);
    }
};

TEST_F(HostRunLoop, EveryWakeUpRunsTheTimerThatWasDue) {
    Timer timer;
    // The timer's cadence starts when it is registered: six ticks take at least six intervals from then.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(loop.vt().registerTimer(loop.self(), &timer, 17), vhost::kOk);
    for (int i = 1; i <= 6; ++i) {
        // The wait may last up to 10 s, but it must not return before the next tick has run.
        runLoop.RunOnce(10s);
        EXPECT_EQ(timer.ticks, i) << "wake-up " << i << " returned before the timer was due";
    }
    // With a 17 ms interval, six ticks need at least 6 × 17 = 102 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 6 * 17ms);
    EXPECT_EQ(loop.vt().unregisterTimer(loop.self(), &timer), vhost::kOk);
}

TEST_F(HostRunLoop, AReadableDescriptorWakesTheLoopBeforeTheTimer) {
    Timer timer;
    Reader reader;
    Pipe registered, extra;
    // A 10 s interval keeps the timer from firing during the test.
    ASSERT_EQ(loop.vt().registerTimer(loop.self(), &timer, 10000), vhost::kOk);
    ASSERT_EQ(loop.vt().registerEventHandler(loop.self(), &reader, registered.fds[0]), vhost::kOk);
    ASSERT_EQ(::write(registered.fds[1], "x", 1), 1);
    // Returns false because the extra descriptor is not readable; the registered handler has
    // already drained its byte.
    EXPECT_FALSE(runLoop.RunOnce(10s, extra.fds[0]));
    EXPECT_EQ(reader.reads, 1);
    ASSERT_EQ(::write(extra.fds[1], "x", 1), 1);
    // The loop reports the extra descriptor but neither reads it nor calls any handler, so reads
    // stays at 1.
    EXPECT_TRUE(runLoop.RunOnce(10s, extra.fds[0])) << "the extra descriptor is reported readable";
    EXPECT_EQ(reader.reads, 1);
    EXPECT_EQ(timer.ticks, 0);
    EXPECT_EQ(loop.vt().unregisterEventHandler(loop.self(), &reader), vhost::kOk);
    EXPECT_EQ(loop.vt().unregisterTimer(loop.self(), &timer), vhost::kOk);
}

TEST_F(HostRunLoop, WithNothingRegisteredTheLongestWaitEndsTheSleep) {
    Pipe extra;
    // With nothing registered, the 5 ms wait ends the sleep, and a 0 ms wait returns at once.
    EXPECT_FALSE(runLoop.RunOnce(5ms, extra.fds[0]));
    EXPECT_FALSE(runLoop.RunOnce(0ms));
}

// velqar-host's offline processing runs every timer before each block, due or not; what the plug-in
// registered through the host context and through an editor's frame is told apart.
TEST_F(HostRunLoop, RunTimersNowCallsEveryTimerAndEachFaceCountsItsOwn) {
    Timer editor, notices;
    auto context = AsIface<RunLoopVt>(runLoop.Interface(vhost::RunLoop::kContextFace));
    ASSERT_EQ(loop.vt().registerTimer(loop.self(), &editor, 10000), vhost::kOk);
    ASSERT_EQ(context.vt().registerTimer(context.self(), &notices, 10000), vhost::kOk);
    EXPECT_EQ(runLoop.Timers(vhost::RunLoop::kFrameFace), 1u);
    EXPECT_EQ(runLoop.Timers(vhost::RunLoop::kContextFace), 1u);
    for (int i = 1; i <= 3; ++i) {
        // Both timers run on every call despite their 10 s intervals.
        runLoop.RunTimersNow();
        EXPECT_EQ(editor.ticks, i);
        EXPECT_EQ(notices.ticks, i);
    }
    EXPECT_EQ(context.vt().unregisterTimer(context.self(), &notices), vhost::kOk);
    EXPECT_EQ(runLoop.Timers(vhost::RunLoop::kContextFace), 0u);
    EXPECT_EQ(loop.vt().unregisterTimer(loop.self(), &editor), vhost::kOk);
}

} // namespace
