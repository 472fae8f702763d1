// Velqar in the VST3 wrapper driven in Ardour's order: set up and activated first, then the state
// loaded, a program chosen or parameters set, and the latency learned only from the plug-in's
// restart request. The recording handler notes every call and the host call it came in; a restart
// request from inside a call across which the host holds its lock fails the test (Ardour 7 takes that
// lock again in restartComponent), one from its processing thread is taken.

#include "VelqarVst3Instance.h"
#include "core/VelqarParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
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
    if (bandsOff) EXPECT_GT(std::fabs(*peak), 0.9);
    return static_cast<int>(peak - out.begin());
}

bool AskedFor(const Handler& h, int32 flag, const std::string& during) {
    for (const auto& [flags, call] : h.Restarts())
        if ((flags & flag) != 0 && call == during) return true;
    return false;
}

} // namespace

// The latency the host reads after each way of changing "OS Mode" once processing is set up equals
// the delay an impulse in the first block then takes, and the host is told before its next block.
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
        Changes automation;
        if (c.change) {
            c.change(t);
            EXPECT_TRUE(t.handler.Restarts().empty());
        } else {
            automation.Add(kos_mode, 0, Normalized(t, kos_mode, c.mode));
        }
        const uint32 read = t.w->getLatencySamples();
        const int delay = ImpulsePeak(t, c.change ? nullptr : &automation);
        EXPECT_TRUE(AskedFor(t.handler, kLatencyChanged, "process")) << "at the end of the first block";
        EXPECT_EQ(static_cast<int>(t.w->getLatencySamples()), delay);
        if (c.change) EXPECT_EQ(static_cast<int>(read), delay) << "read before the first block";
        EXPECT_GT(delay, 200);
        // The next block asks for nothing more.
        const std::size_t asked = t.handler.Restarts().size();
        ImpulsePeak(t);
        EXPECT_EQ(t.handler.Restarts().size(), asked);
    }
}

// With the editor open the host hands over its run loop; then the request goes out from its timer,
// never from its processing thread.
TEST(VelqarHostOrder, WithARunLoopTheRequestComesFromItsTimer) {
    VelqarVst3 t("Ardour", true);
    SetUpAndActivate(t);
    t.loop.Tick();
    t.handler.events.clear();
    HostCall(t.handler, "setParamNormalized",
             [&] { return t.w->setParamNormalized(kos_mode, Normalized(t, kos_mode, 2)); });
    const int delay = ImpulsePeak(t);
    EXPECT_TRUE(t.handler.Restarts().empty());
    t.loop.Tick();
    ASSERT_EQ(t.handler.Restarts().size(), 1u);
    EXPECT_EQ(t.handler.Restarts()[0].first, kLatencyChanged);
    EXPECT_EQ(t.handler.Restarts()[0].second, "");
    EXPECT_EQ(static_cast<int>(t.w->getLatencySamples()), delay);
}

// A program chosen from the host's list (setParamNormalized of the program parameter, across which
// Ardour 7 holds its lock): every value the program changes reaches the host as an edit before the call
// returns, nothing else does, and the restart request (values and latency) waits for the processing
// thread.
TEST(VelqarHostOrder, AProgramTellsTheHostEveryValueItChangesInsideTheCall) {
    VelqarVst3 t("Ardour", false);
    SetUpAndActivate(t);
    HostCall(t.handler, "setParamNormalized",
             [&] { return t.w->setParamNormalized(kos_mode, Normalized(t, kos_mode, 2)); });
    ImpulsePeak(t);
    t.handler.events.clear();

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
    std::set<ParamID> told;
    for (std::size_t e = 0; e < t.handler.events.size(); ++e) {
        const Handler::Event& ev = t.handler.events[e];
        EXPECT_EQ(ev.during, "program");
        if (ev.what != "perform") continue;
        ASSERT_GE(e, 1u);
        ASSERT_LT(e + 1, t.handler.events.size());
        EXPECT_EQ(t.handler.events[e - 1].what, "begin");
        EXPECT_EQ(t.handler.events[e + 1].what, "end");
        EXPECT_EQ(ev.value, t.plug->GetParam(static_cast<int>(ev.id))->GetNormalized());
        told.insert(ev.id);
    }
    EXPECT_EQ(told, changed);
    EXPECT_TRUE(t.handler.Restarts().empty());
    EXPECT_EQ(t.w->getLatencySamples(), 0u) << "the program switches oversampling off";

    ImpulsePeak(t, nullptr, false);
    EXPECT_TRUE(AskedFor(t.handler, kParamValuesChanged, "process"));
    EXPECT_TRUE(AskedFor(t.handler, kLatencyChanged, "process"));
}

// A state restored by the host (a session, or a preset file the host keeps): nothing from inside
// setState; the host that re-reads the values on kParamValuesChanged is asked to at the end of its
// next block, or from its run loop where it offers one.
TEST(VelqarHostOrder, AStateRestoreAsksTheHostToReadTheValuesAfterTheCall) {
    const std::vector<char> state = StateWithOsMode(1);
    for (bool runLoop : {false, true}) {
        SCOPED_TRACE(runLoop ? "run loop" : "no run loop");
        VelqarVst3 t("Ardour", runLoop);
        SetUpAndActivate(t);
        t.loop.Tick();
        t.handler.events.clear();
        Stream s(state);
        ASSERT_EQ(HostCall(t.handler, "setState", [&] { return static_cast<IComponent&>(*t.w).setState(&s); }),
                  kResultOk);
        EXPECT_TRUE(t.handler.events.empty());
        ImpulsePeak(t);
        if (runLoop) {
            EXPECT_TRUE(t.handler.Restarts().empty());
            t.loop.Tick();
        }
        const std::string during = runLoop ? "" : "process";
        EXPECT_TRUE(AskedFor(t.handler, kParamValuesChanged, during));
        EXPECT_TRUE(AskedFor(t.handler, kLatencyChanged, during));
    }
}
