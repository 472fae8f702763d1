// Velqar in the VST3 wrapper driven in Ardour's order: set up and activated first, then the state
// loaded, a program chosen or parameters set, and the latency learned only from the plug-in's
// restart request. The recording handler notes every call, its thread and the host call in progress
// on that thread; a call from inside a host call (processing included) fails the test (Ardour 7 takes
// its lock again in restartComponent, and VST3 asks for restarts on the user-interface thread).

#include "VelqarVst3Instance.h"
#include "core/VelqarParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace vst3_test;
using iplug::IPlugVST3;

namespace {

constexpr int kBlock = 1024;
constexpr double kRate = 48000.0;

// Set up and activated as Ardour does before it restores anything.
void SetUpAndActivate(VelqarVst3& t) {
    ProcessSetup setup{kRealtime, kSample64, kBlock, kRate};
    ASSERT_EQ(HostCall(t.handler, "setupProcessing", [&] { return t.w->setupProcessing(setup); }), kResultOk);
    ASSERT_EQ(HostCall(t.handler, "setActive", [&] { return t.w->setActive(1); }), kResultOk);
}

double Normalized(VelqarVst3& t, int index, double plain) {
    return t.plug->GetParam(index)->ToNormalized(plain);
}

// A saved state with "OS Mode" at the given choice (1: 2x, 2: 4x).
std::vector<char> StateWithOsMode(int mode) {
    VelqarVst3 source;
    source.w->setParamNormalized(kos_mode, Normalized(source, kos_mode, mode));
    Stream saved;
    EXPECT_EQ(static_cast<IComponent&>(*source.w).getState(&saved), kResultOk);
    return saved.bytes;
}

// Processes one block with a unit impulse at its first sample (and the given changes); returns where
// the output's peak lies. With every band off the impulse comes out whole.
int ImpulsePeak(VelqarVst3& t, IParameterChanges* changes = nullptr, bool bandsOff = true) {
    Buffers<double> b({2, 2}, 2, kBlock);
    b.in[0][0] = b.in[1][0] = 1.0;
    ProcessData d = b.Data(kBlock, changes);
    d.processMode = kRealtime;
    EXPECT_EQ(ProcessCall(t.handler, [&] { return t.w->process(d); }), kResultOk);
    const auto& out = b.out[0];
    const auto peak =
        std::max_element(out.begin(), out.end(), [](double x, double y) { return std::fabs(x) < std::fabs(y); });
    if (bandsOff) {
        EXPECT_GT(std::fabs(*peak), 0.9);
    }
    return static_cast<int>(peak - out.begin());
}

bool AskedFor(const Handler& h, int32 flag) {
    for (const auto& [flags, call] : h.Restarts())
        if ((flags & flag) != 0) return true;
    return false;
}

// Whether every call the handler recorded came from another thread than the caller's (the plug-in's
// message thread, where the host offers no run loop).
bool AllFromAnotherThread(const Handler& h) {
    for (const Handler::Event& e : h.Events())
        if (e.thread == std::this_thread::get_id()) return false;
    return true;
}

} // namespace

// The latency the host reads after each way of changing "OS Mode" once processing is set up equals
// the delay an impulse in the first block then takes, and the host is told from the plug-in's message
// thread (the host offers no run loop).
TEST(VelqarHostOrder, TheLatencyReadEqualsTheDelayFromTheFirstBlock) {
    struct Case {
        const char* how;
        int mode;
        std::function<void(VelqarVst3&)> change; // null: the change arrives with the block itself
    };
    const std::vector<char> state4x = StateWithOsMode(2), state2x = StateWithOsMode(1);
    const std::vector<Case> cases = {
        {"setState, 4x", 2,
         [&](VelqarVst3& t) {
             Stream s(state4x);
             HostCall(t.handler, "setState", [&] { return static_cast<IComponent&>(*t.w).setState(&s); });
         }},
        {"setState, 2x", 1,
         [&](VelqarVst3& t) {
             Stream s(state2x);
             HostCall(t.handler, "setState", [&] { return static_cast<IComponent&>(*t.w).setState(&s); });
         }},
        {"setParamNormalized, 4x", 2,
         [](VelqarVst3& t) {
             HostCall(t.handler, "setParamNormalized",
                      [&] { return t.w->setParamNormalized(kos_mode, Normalized(t, kos_mode, 2)); });
         }},
        {"automation in the block, 4x", 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        VelqarVst3 t("Ardour", false);
        SetUpAndActivate(t);
        EXPECT_EQ(t.w->getLatencySamples(), 0u);
        ASSERT_TRUE(NoticesDelivered());
        t.handler.Clear();
        Changes automation;
        if (c.change)
            c.change(t);
        else
            automation.Add(kos_mode, 0, Normalized(t, kos_mode, c.mode));
        const uint32 read = t.w->getLatencySamples();
        const int delay = ImpulsePeak(t, c.change ? nullptr : &automation);
        ASSERT_TRUE(NoticesDelivered());
        EXPECT_TRUE(AskedFor(t.handler, kLatencyChanged));
        EXPECT_TRUE(AllFromAnotherThread(t.handler));
        EXPECT_EQ(static_cast<int>(t.w->getLatencySamples()), delay);
        if (c.change) {
            EXPECT_EQ(static_cast<int>(read), delay) << "read before the first block";
        }
        EXPECT_GT(delay, 200);
        // The next block asks for nothing more.
        const std::size_t asked = t.handler.Restarts().size();
        ImpulsePeak(t);
        ASSERT_TRUE(NoticesDelivered());
        EXPECT_EQ(t.handler.Restarts().size(), asked);
    }
}

// With a run loop the request goes out from its timer, on the host's user-interface thread, never from
// its processing thread nor from the message thread.
TEST(VelqarHostOrder, WithARunLoopTheRequestComesFromItsTimer) {
    VelqarVst3 t("Ardour", true);
    SetUpAndActivate(t);
    t.loop.Tick();
    t.handler.Clear();
    HostCall(t.handler, "setParamNormalized",
             [&] { return t.w->setParamNormalized(kos_mode, Normalized(t, kos_mode, 2)); });
    const int delay = ImpulsePeak(t);
    ASSERT_TRUE(NoticesDelivered());
    EXPECT_TRUE(t.handler.Restarts().empty());
    t.loop.Tick();
    ASSERT_EQ(t.handler.Restarts().size(), 1u);
    EXPECT_EQ(t.handler.Restarts()[0].first, kLatencyChanged);
    EXPECT_EQ(t.handler.Restarts()[0].second, "");
    EXPECT_EQ(static_cast<int>(t.w->getLatencySamples()), delay);
}

// A program chosen from the host's list (setParamNormalized of the program parameter, across which
// Ardour 7 holds its lock): the host is asked to read the values again after the call, with the
// latency the program brings; no value reaches it as an edit (hosts write automation from edits and
// count the program as changed by the user).
TEST(VelqarHostOrder, AProgramAsksTheHostToReadItsValuesAfterTheCall) {
    VelqarVst3 t("Ardour", false);
    SetUpAndActivate(t);
    HostCall(t.handler, "setParamNormalized",
             [&] { return t.w->setParamNormalized(kos_mode, Normalized(t, kos_mode, 2)); });
    ImpulsePeak(t);
    ASSERT_TRUE(NoticesDelivered());
    t.handler.Clear();

    std::vector<double> before;
    for (int i = 0; i < t.plug->NParams(); ++i) before.push_back(t.plug->GetParam(i)->GetNormalized());
    ParameterInfo program{};
    ASSERT_EQ(t.w->getParameterInfo(t.w->getParameterCount() - 1, program), kResultOk);
    ASSERT_NE(program.flags & kIsProgramChange, 0);
    // "5 Band Dyn", the sixth of eleven.
    ASSERT_EQ(HostCall(t.handler, "program", [&] { return t.w->setParamNormalized(program.id, 0.5); }),
              kResultOk);

    std::set<ParamID> changed;
    for (int i = 0; i < t.plug->NParams(); ++i)
        if (t.plug->GetParam(i)->GetNormalized() != before[static_cast<std::size_t>(i)])
            changed.insert(static_cast<ParamID>(i));
    ASSERT_GT(changed.size(), 10u);
    EXPECT_EQ(changed.count(kos_mode), 1u);
    EXPECT_EQ(t.w->getLatencySamples(), 0u) << "the program switches oversampling off";

    ImpulsePeak(t, nullptr, false);
    ASSERT_TRUE(NoticesDelivered());
    EXPECT_TRUE(AskedFor(t.handler, kParamValuesChanged));
    EXPECT_TRUE(AskedFor(t.handler, kLatencyChanged));
    EXPECT_TRUE(AllFromAnotherThread(t.handler));
    for (const Handler::Event& e : t.handler.Events())
        EXPECT_EQ(e.what, "restart") << "no " << e.what << " of parameter " << e.id;
}

// A state restored by the host (a session, or a preset file the host keeps): nothing from inside
// setState; the host that re-reads the values on kParamValuesChanged is asked to from its run loop
// where it offers one, else from the plug-in's message thread.
TEST(VelqarHostOrder, AStateRestoreAsksTheHostToReadTheValuesAfterTheCall) {
    const std::vector<char> state = StateWithOsMode(1);
    for (bool runLoop : {false, true}) {
        SCOPED_TRACE(runLoop ? "run loop" : "no run loop");
        VelqarVst3 t("Ardour", runLoop);
        SetUpAndActivate(t);
        t.loop.Tick();
        ASSERT_TRUE(NoticesDelivered());
        t.handler.Clear();
        Stream s(state);
        ASSERT_EQ(HostCall(t.handler, "setState", [&] { return static_cast<IComponent&>(*t.w).setState(&s); }),
                  kResultOk);
        ImpulsePeak(t);
        ASSERT_TRUE(NoticesDelivered());
        if (runLoop) {
            EXPECT_TRUE(t.handler.Restarts().empty()) << "only from the run loop";
            t.loop.Tick();
        } else {
            EXPECT_TRUE(AllFromAnotherThread(t.handler));
        }
        EXPECT_TRUE(AskedFor(t.handler, kParamValuesChanged));
        EXPECT_TRUE(AskedFor(t.handler, kLatencyChanged));
    }
}
