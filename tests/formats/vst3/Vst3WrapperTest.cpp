// The VST3 wrapper around a small gain plug-in: interfaces, processing in 32
// and 64 bits with sample-accurate parameter changes, state with the bypass
// flag, deferred host notifications and the program list.

#include "Vst3TestObjects.h"
#include "platform/vst3/IPlugVST3.h"
#include "platform/vst3/Vst3Factory.h"
#include "support/HeldCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace vst3_test;
using iplug::IPlugVST3;

namespace {

iplug::Config GainConfig() {
    iplug::Config c;
    c.nParams = 2;
    c.nPresets = 1;
    c.channelIOStr = "1.1-1 1.2-1 2.2-2";
    c.pluginName = c.productName = "Gain";
    c.mfrName = "Test";
    return c;
}

// Multiplies the main input by "Gain" and adds half the first side-chain channel to output 0.
class GainPlug final : public iplug::IPlugAPIBase {
public:
    GainPlug() : IPlugAPIBase(GainConfig()) {
        GetParam(0)->InitDouble("Gain", 1.0, 0.0, 1.0, 0.001);
        GetParam(1)->InitEnum("Mode", 1, {"a", "b", "c"}, iplug::IParam::kFlagStepped);
    }
    void OnParamChange(int idx, iplug::ParamChangeSource source, int offset) override {
        if (idx == 0) mGain = GetParam(0)->Value();
        changes.push_back({idx, source, offset});
        if (latencyFromParam >= 0) SetLatency(std::exchange(latencyFromParam, -1));
    }
    int ParamChangeGrid(int idx) const override { return idx == 0 ? gainGrid : 0; }
    void OnReset() override {
        ++resets;
        if (latencyFromReset >= 0) SetLatency(std::exchange(latencyFromReset, -1));
    }
    void ProcessBlock(double** in, double** out, int n) override {
        blocks.push_back(n);
        connectedIn = NInChansConnected();
        connectedOut = NOutChansConnected();
        for (int c = 0; c < NOutChansConnected(); ++c)
            for (int i = 0; i < n; ++i)
                out[c][i] = in[c][i] * mGain + (NInChansConnected() > 2 ? 0.5 * in[2][i] : 0.0);
        if (latencyFromBlock >= 0) SetLatency(std::exchange(latencyFromBlock, -1));
        if (editFromBlock >= 0) InformHostOfParamChange(1, std::exchange(editFromBlock, -1));
    }
    struct Change {
        int idx;
        iplug::ParamChangeSource source;
        int offset;
    };
    double mGain = 1.0;
    int gainGrid = 0; // the grid the wrapper gathers "Gain" on (0: exact offsets)
    std::vector<Change> changes;
    std::vector<int> blocks;
    int resets = 0, connectedIn = 0, connectedOut = 0, latencyFromBlock = -1, latencyFromParam = -1,
        latencyFromReset = -1;
    double editFromBlock = -1; // "Mode" (normalised) the next block sets by itself and tells the host of
};

struct Wrapped {
    GainPlug* plug;
    std::unique_ptr<IPlugVST3, void (*)(IPlugVST3*)> w;
    RunLoop loop;
    HostApp app;
    Handler handler;

    explicit Wrapped(iplug::Vst3ProductHooks hooks = {}, bool offerRunLoop = true)
        : plug(nullptr), w(nullptr, [](IPlugVST3* p) { p->release(); }),
          app("Test Host", offerRunLoop ? &loop : nullptr) {
        auto p = std::make_unique<GainPlug>();
        plug = p.get();
        w.reset(std::make_unique<IPlugVST3>(std::move(p), std::move(hooks)).release());
        EXPECT_EQ(w->initialize(static_cast<IHostApplication*>(&app)), kResultOk);
        EXPECT_EQ(w->setComponentHandler(&handler), kResultOk);
    }
    ~Wrapped() { w->terminate(); }
    void Setup(int32 sampleSize, int maxBlock = 64) {
        ProcessSetup s{kOffline, sampleSize, maxBlock, 48000.0};
        ASSERT_EQ(w->setupProcessing(s), kResultOk);
        ASSERT_EQ(w->setActive(1), kResultOk);
    }
};

TEST(Vst3Wrapper, AnswersItsInterfacesAndRefusesOthers) {
    Wrapped t;
    IPlugVST3& w = *t.w;
    const Uid known[] = {iid::FUnknown,        iid::IPluginBase,     iid::IComponent,
                         iid::IAudioProcessor, iid::IEditController, iid::IUnitInfo,
                         iid::IMidiMapping,    iid::IInfoListener,   iid::IGainReductionInfo};
    for (const Uid& id : known) {
        void* obj = nullptr;
        const uint32 before = w.RefCount();
        ASSERT_EQ(w.queryInterface(id.data(), &obj), kResultOk);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(w.RefCount(), before + 1);
        static_cast<FUnknown*>(obj)->release();
        EXPECT_EQ(w.RefCount(), before);
    }
    void* gr = nullptr;
    w.queryInterface(iid::IGainReductionInfo.data(), &gr);
    EXPECT_EQ(gr, static_cast<IGainReductionInfo*>(&w));
    static_cast<FUnknown*>(gr)->release();

    const Uid unknown[] = {iid::IPluginFactory, iid::IBStream, iid::IConnectionPoint,
                           Uid::FromWords(1, 2, 3, 4)};
    for (const Uid& id : unknown) {
        void* obj = reinterpret_cast<void*>(1);
        EXPECT_EQ(w.queryInterface(id.data(), &obj), kNoInterface);
        EXPECT_EQ(obj, nullptr);
    }
}

template <typename T> void CheckGainAndSideChain(int32 sampleSize) {
    Wrapped t;
    t.Setup(sampleSize);
    IPlugVST3& w = *t.w;
    w.setParamNormalized(0, 0.5);
    Buffers<T> b({2, 2}, 2, 48);
    for (int i = 0; i < 48; ++i) {
        b.in[0][i] = T(0.25) * T(i % 7);
        b.in[1][i] = -T(0.125) * T(i % 5);
        b.in[2][i] = T(0.5);
    }
    ProcessData d = b.Data(48);
    ASSERT_EQ(w.process(d), kResultOk);
    for (int i = 0; i < 48; ++i) {
        EXPECT_EQ(b.out[0][i], T(0.5 * b.in[0][i])) << i;
        EXPECT_EQ(b.out[1][i], T(0.5 * b.in[1][i])) << i;
    }
    EXPECT_EQ(t.plug->connectedIn, 2) << "the side chain bus is off until the host switches it on";

    // The host switches the side chain on: its first channel now reaches the plug-in.
    ASSERT_EQ(w.activateBus(kAudio, kBusInput, 1, 1), kResultOk);
    ASSERT_EQ(w.process(d), kResultOk);
    EXPECT_EQ(t.plug->connectedIn, 4);
    EXPECT_EQ(b.out[0][3], T(0.5 * b.in[0][3] + 0.25));
}

TEST(Vst3Wrapper, Processes32And64BitBlocks) {
    CheckGainAndSideChain<float>(kSample32);
    CheckGainAndSideChain<double>(kSample64);
}

TEST(Vst3Wrapper, AppliesParameterChangesAtTheirSampleOffsets) {
    Wrapped t;
    t.Setup(kSample64);
    Buffers<double> b({2, 2}, 2, 64);
    for (auto& ch : b.in) std::fill(ch.begin(), ch.end(), 1.0);
    Changes changes;
    changes.Add(0, 30, 0.25);
    changes.Add(0, 10, 0.5);
    changes.Add(1, 10, 1.0);
    ProcessData d = b.Data(64, &changes);
    ASSERT_EQ(t.w->process(d), kResultOk);
    for (int i = 0; i < 64; ++i) {
        const double expected = i < 10 ? 1.0 : i < 30 ? 0.5 : 0.25;
        ASSERT_EQ(b.out[0][i], expected) << i;
        ASSERT_EQ(b.out[1][i], expected) << i;
    }
    EXPECT_EQ(t.plug->blocks, (std::vector<int>{10, 20, 34}));
    ASSERT_EQ(t.plug->changes.size(), 3u);
    EXPECT_EQ(t.plug->changes[0].offset, 10);
    EXPECT_EQ(t.plug->changes[0].source, iplug::kHost);
    EXPECT_EQ(t.plug->changes[2].offset, 30);
    EXPECT_EQ(t.plug->GetParam(1)->Int(), 2);
}

// Points of a parameter the plug-in puts on a grid: one change per cell, the cell's last value at
// the cell's start; the other parameters keep their offsets.
TEST(Vst3Wrapper, GathersPointsOfAParameterOnItsGrid) {
    Wrapped t;
    t.Setup(kSample64);
    t.plug->gainGrid = 16;
    Buffers<double> b({2, 2}, 2, 64);
    for (auto& ch : b.in) std::fill(ch.begin(), ch.end(), 1.0);
    Changes changes;
    for (const auto& [offset, value] :
         std::vector<std::pair<int, double>>{{3, 0.9}, {9, 0.8}, {20, 0.7}, {31, 0.6}, {40, 0.5}, {70, 0.25}})
        changes.Add(0, offset, value);
    changes.Add(1, 10, 1.0);
    ProcessData d = b.Data(64, &changes);
    ASSERT_EQ(t.w->process(d), kResultOk);
    for (int i = 0; i < 64; ++i) {
        const double expected = i < 16 ? 0.8 : i < 32 ? 0.6 : 0.5;
        ASSERT_EQ(b.out[0][i], expected) << i;
    }
    EXPECT_EQ(t.plug->blocks, (std::vector<int>{10, 6, 16, 32}));
    std::vector<std::pair<int, int>> applied;
    for (const auto& c : t.plug->changes) applied.emplace_back(c.idx, c.offset);
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{0, 0}, {1, 10}, {0, 16}, {0, 32}, {0, 64}}));
    EXPECT_EQ(t.plug->GetParam(0)->Value(), 0.25) << "the last point, past the block's end, after it";
}

TEST(Vst3Wrapper, SplitsBlocksLongerThanAnnouncedAndProcessesInPlace) {
    Wrapped t;
    t.Setup(kSample32, 32);
    t.w->setParamNormalized(0, 0.5);
    Buffers<float> b({2, 2}, 2, 100);
    for (int i = 0; i < 100; ++i) b.in[0][i] = b.in[1][i] = float(i);
    // In place: the output bus uses the input bus's buffers.
    b.outBuses[0] = b.inBuses[0];
    ProcessData d = b.Data(100);
    ASSERT_EQ(t.w->process(d), kResultOk);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(b.in[0][i], 0.5f * float(i)) << i;
    for (int n : t.plug->blocks) EXPECT_LE(n, 32);
}

TEST(Vst3Wrapper, StateCarriesTheBypassFlagAndRefusesDamagedData) {
    Wrapped t;
    t.Setup(kSample64);
    IPlugVST3& w = *t.w;
    w.setParamNormalized(0, 0.3);
    Changes changes;
    changes.Add(IPlugVST3::kBypassParamId, 0, 1.0);
    Buffers<double> b({2, 2}, 2, 8);
    ProcessData d = b.Data(8, &changes);
    w.process(d);
    EXPECT_TRUE(t.plug->GetBypassed());
    EXPECT_EQ(w.getParamNormalized(IPlugVST3::kBypassParamId), 1.0);

    Stream saved;
    ASSERT_EQ(static_cast<IComponent&>(w).getState(&saved), kResultOk);
    int32_t flag = 0;
    ASSERT_GE(saved.bytes.size(), 4u);
    std::memcpy(&flag, saved.bytes.data() + saved.bytes.size() - 4, 4);
    EXPECT_EQ(flag, 1);

    Wrapped other;
    Stream restore(saved.bytes);
    ASSERT_EQ(HostCall(other.handler, [&] { return static_cast<IComponent&>(*other.w).setState(&restore); }),
              kResultOk);
    EXPECT_NEAR(other.plug->GetParam(0)->Value(), 0.3, 1e-12);
    EXPECT_TRUE(other.plug->GetBypassed());
    EXPECT_EQ(other.handler.restarts, 0) << "not from inside setState";
    other.loop.Tick();
    EXPECT_NE(other.handler.restartFlags & kParamValuesChanged, 0);

    // Too short for the parameters: refused, nothing changed.
    Stream cut(std::vector<char>(saved.bytes.begin(), saved.bytes.begin() + 5));
    Wrapped third;
    EXPECT_EQ(static_cast<IComponent&>(*third.w).setState(&cut), kResultFalse);
    EXPECT_EQ(third.plug->GetParam(0)->Value(), 1.0);
    Stream empty;
    EXPECT_EQ(static_cast<IComponent&>(*third.w).setState(&empty), kResultFalse);
}

TEST(Vst3Wrapper, LatencyChangesReachTheHostOutsideTheAudioCall) {
    Wrapped t;
    t.Setup(kSample64);
    t.handler.restartFlags = 0;
    t.plug->SetLatency(12); // outside the host's calls: at once
    EXPECT_NE(t.handler.restartFlags & kLatencyChanged, 0);
    EXPECT_EQ(t.w->getLatencySamples(), 12u);

    t.handler.restartFlags = 0;
    t.handler.restarts = 0;
    t.plug->latencyFromBlock = 40;
    Buffers<double> b({2, 2}, 2, 8);
    ProcessData d = b.Data(8);
    HostCall(t.handler, [&] { return t.w->process(d); });
    EXPECT_EQ(t.handler.restartFlags, 0) << "never from inside process";
    EXPECT_EQ(t.w->getLatencySamples(), 40u);
    HostCall(t.handler, [&] { return t.w->setParamNormalized(1, 0.0); });
    EXPECT_EQ(t.handler.restartFlags, 0) << "nor from inside the next host call";
    t.loop.Tick(); // the host's run loop delivers it
    EXPECT_EQ(t.handler.restartFlags, kLatencyChanged);
    t.loop.Tick();
    EXPECT_EQ(t.handler.restarts, 1) << "once";
}

// Each host call that may hold the host's locks raises a latency change inside; the host hears of
// it only from its run loop's timer, after the call.
TEST(Vst3Wrapper, RestartRequestsWaitUntilTheHostsCallHasReturned) {
    struct Case {
        const char* call;
        std::function<void(Wrapped&)> run;
    };
    const std::vector<Case> cases = {
        {"setParamNormalized",
         [](Wrapped& t) {
             t.plug->latencyFromParam = 7;
             t.w->setParamNormalized(0, 0.5);
         }},
        {"setupProcessing",
         [](Wrapped& t) {
             t.plug->latencyFromReset = 7;
             ProcessSetup s{kRealtime, kSample32, 128, 44100.0};
             t.w->setupProcessing(s);
         }},
        {"setActive",
         [](Wrapped& t) {
             t.plug->latencyFromReset = 7;
             t.w->setActive(1);
         }},
        {"process",
         [](Wrapped& t) {
             t.plug->latencyFromParam = 7;
             Changes changes;
             changes.Add(0, 3, 0.25);
             Buffers<float> b({2, 2}, 2, 8);
             ProcessData d = b.Data(8, &changes);
             t.w->process(d);
         }},
        {"setState",
         [](Wrapped& t) {
             Stream saved;
             static_cast<IComponent&>(*t.w).getState(&saved);
             Stream restore(saved.bytes);
             static_cast<IComponent&>(*t.w).setState(&restore);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Wrapped t;
        t.Setup(kSample32);
        t.loop.Tick();
        t.handler.restartFlags = 0;
        t.handler.restarts = 0;
        HostCall(t.handler, [&] {
            c.run(t);
            return 0;
        });
        EXPECT_EQ(t.handler.restarts, 0);
        ASSERT_EQ(t.loop.timers.size(), 1u);
        t.loop.Tick();
        EXPECT_EQ(t.handler.restarts, 1);
        EXPECT_NE(t.handler.restartFlags, 0);
    }
}

// A host that offers no run loop (Ardour while no editor is open) hears of what changed inside its
// calls, process included, from the plug-in's message thread: after the change, never from the thread
// that made the call; a latency it reads before the notice is already the new one.
TEST(Vst3Wrapper, WithoutARunLoopTheMessageThreadSendsWhatChangedInsideTheHostsCalls) {
    Wrapped t({}, false);
    t.Setup(kSample64);
    ASSERT_TRUE(NoticesDelivered());
    t.handler.Clear();
    const std::thread::id self = std::this_thread::get_id();
    using Restarts = std::vector<std::pair<int32, std::string>>;

    t.plug->latencyFromParam = 9;
    HostCall(t.handler, "setParamNormalized", [&] { return t.w->setParamNormalized(0, 0.5); });
    EXPECT_EQ(t.w->getLatencySamples(), 9u) << "read before the notice: the latency applied";
    ASSERT_TRUE(NoticesDelivered());
    EXPECT_EQ(t.handler.Restarts(), (Restarts{{kLatencyChanged, ""}}));
    for (const Handler::Event& e : t.handler.Events()) EXPECT_NE(e.thread, self);

    // Raised inside process itself.
    t.handler.Clear();
    t.plug->latencyFromBlock = 40;
    Buffers<double> b({2, 2}, 2, 8);
    ProcessData d = b.Data(8);
    ProcessCall(t.handler, [&] { return t.w->process(d); });
    EXPECT_EQ(t.w->getLatencySamples(), 40u);
    ASSERT_TRUE(NoticesDelivered());
    EXPECT_EQ(t.handler.Restarts(), (Restarts{{kLatencyChanged, ""}}));
    for (const Handler::Event& e : t.handler.Events()) EXPECT_NE(e.thread, self);

    // Nothing is sent twice.
    ProcessCall(t.handler, [&] { return t.w->process(d); });
    ASSERT_TRUE(NoticesDelivered());
    EXPECT_EQ(t.handler.Restarts().size(), 1u);
}

// Holds the first notice of the message thread inside the host's handler until Release: what the
// plug-in does meanwhile meets a send under way.
class FirstNoticeHold {
public:
    /// Called from the handler with every notice: the first one stays inside until Release.
    void Hold() {
        if (!mFirst.exchange(true)) mHeld.Enter();
    }
    bool WaitUntilHeld() { return mHeld.WaitUntilInside(); }
    void Release() { mHeld.Return(); }

private:
    std::atomic<bool> mFirst{false};
    velqar_test::HeldCall mHeld;
};

// Requests noted while a send is under way go out as one at the next tick, their flags or-ed: a host
// that automates a parameter whose changes move the latency many times a second hears of it once a
// tick, not once a set.
TEST(Vst3Wrapper, WithoutARunLoopRequestsNotedMeanwhileGoOutAsOne) {
    Wrapped t({}, false);
    t.Setup(kSample64);
    ASSERT_TRUE(NoticesDelivered());
    t.handler.Clear();
    FirstNoticeHold hold;
    t.handler.onRestart = [&hold] { hold.Hold(); };
    // A latency change inside the host's call: the first request, held inside the handler.
    t.plug->latencyFromParam = 3;
    HostCall(t.handler, "setParamNormalized", [&] { return t.w->setParamNormalized(0, 0.2); });
    ASSERT_TRUE(hold.WaitUntilHeld());
    // Meanwhile ten more latency changes and a restored state, which asks for the values.
    for (int i = 0; i < 10; ++i) {
        t.plug->latencyFromParam = 4 + i;
        HostCall(t.handler, "setParamNormalized", [&] { return t.w->setParamNormalized(0, 0.3 + 0.05 * i); });
    }
    Stream saved;
    ASSERT_EQ(static_cast<IComponent&>(*t.w).getState(&saved), kResultOk);
    saved.pos = 0;
    ASSERT_EQ(
        HostCall(t.handler, "setState", [&] { return static_cast<IComponent&>(*t.w).setState(&saved); }),
        kResultOk);
    hold.Release();
    ASSERT_TRUE(NoticesDelivered());
    using Restarts = std::vector<std::pair<int32, std::string>>;
    EXPECT_EQ(t.handler.Restarts(),
              (Restarts{{kLatencyChanged, ""}, {kParamValuesChanged | kLatencyChanged, ""}}));
    t.handler.onRestart = nullptr;
}

// An edit the plug-in makes in process while the message thread is still telling the host of an
// earlier one of the same parameter: the host hears of both in the order they were made, so its last
// value is the plug-in's. The process call does not pass the newer one on with its output then.
TEST(Vst3Wrapper, EditsReachTheHostInTheOrderTheyWereMadeWhicheverThreadTakesThem) {
    Wrapped t({}, false);
    t.Setup(kSample64);
    ASSERT_TRUE(NoticesDelivered());
    t.handler.Clear();
    FirstNoticeHold hold;
    t.handler.onPerform = [&hold](ParamID, double) { hold.Hold(); };
    {
        // The plug-in changes "Mode" inside a host call: the message thread tells the host.
        iplug::HostCallScope inside;
        t.plug->GetParam(1)->Set(0.0);
        t.plug->InformHostOfParamChange(1, 0.0);
    }
    ASSERT_TRUE(hold.WaitUntilHeld());
    t.plug->editFromBlock = 1.0;
    Buffers<double> b({2, 2}, 2, 8);
    OutputChanges out;
    ProcessData d = b.Data(8);
    d.outputParameterChanges = &out;
    ASSERT_EQ(ProcessCall(t.handler, [&] { return t.w->process(d); }), kResultOk);
    hold.Release();
    ASSERT_TRUE(NoticesDelivered());
    EXPECT_EQ(out.Last().count(1), 0u) << "passed on with the block, ahead of the older value";
    using Edits = std::vector<std::pair<ParamID, double>>;
    t.handler.onPerform = nullptr;
    std::lock_guard<std::mutex> record(t.handler.lock);
    EXPECT_EQ(t.handler.performed, (Edits{{1, 0.0}, {1, 1.0}}));
}

TEST(Vst3Wrapper, TheRunLoopTimerIsRegisteredOnceAndRemovedAtTerminate) {
    Wrapped t;
    ASSERT_EQ(t.loop.timers.size(), 1u);
    EXPECT_GT(t.loop.intervals[0], 0u);
    EXPECT_EQ(t.w->terminate(), kResultOk);
    EXPECT_TRUE(t.loop.timers.empty());
    EXPECT_EQ(t.loop.refs, 1u) << "the run loop is released";
}

TEST(Vst3Wrapper, DescribesParametersWithTextsStepsAndFlags) {
    Wrapped t;
    IPlugVST3& w = *t.w;
    ASSERT_EQ(w.getParameterCount(), 3); // Gain, Mode, Bypass; no programs
    ParameterInfo info{};
    ASSERT_EQ(w.getParameterInfo(1, info), kResultOk);
    EXPECT_EQ(info.id, 1u);
    EXPECT_EQ(Utf8(info.title), "Mode");
    EXPECT_EQ(info.stepCount, 2);
    EXPECT_EQ(info.flags, kCanAutomate | kIsList);
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, 0.5);
    ASSERT_EQ(w.getParameterInfo(2, info), kResultOk);
    EXPECT_EQ(info.id, IPlugVST3::kBypassParamId);
    EXPECT_EQ(info.flags, kCanAutomate | kIsBypass);
    EXPECT_EQ(w.getParameterInfo(3, info), kInvalidArgument);

    String128 text{};
    ASSERT_EQ(w.getParamStringByValue(1, 1.0, text), kResultOk);
    EXPECT_EQ(Utf8(text), "c");
    String128 input{};
    CopyFieldUtf16(input, 128, "b");
    double v = -1;
    ASSERT_EQ(w.getParamValueByString(1, input, v), kResultOk);
    EXPECT_DOUBLE_EQ(v, 0.5);
    CopyFieldUtf16(input, 128, "zz");
    EXPECT_EQ(w.getParamValueByString(1, input, v), kResultFalse);
    EXPECT_DOUBLE_EQ(w.normalizedParamToPlain(1, 1.0), 2.0);
    EXPECT_EQ(w.setParamNormalized(999, 0.5), kInvalidArgument);
}

TEST(Vst3Wrapper, OffersProgramsAndRecallsThemOnlyFromTheController) {
    std::vector<int> recalled;
    iplug::Vst3ProductHooks hooks;
    hooks.programNames = {"One", "Two", "Three"};
    hooks.recallProgram = [&recalled](int i) {
        recalled.push_back(i);
        return true;
    };
    Wrapped t(std::move(hooks));
    t.Setup(kSample64);
    IPlugVST3& w = *t.w;
    ASSERT_EQ(w.getParameterCount(), 4);
    ParameterInfo info{};
    ASSERT_EQ(w.getParameterInfo(3, info), kResultOk);
    EXPECT_EQ(info.flags & kIsProgramChange, kIsProgramChange);
    EXPECT_EQ(info.stepCount, 2);

    UnitInfo unit{};
    ASSERT_EQ(w.getUnitInfo(0, unit), kResultOk);
    ProgramListInfo list{};
    ASSERT_EQ(w.getProgramListCount(), 1);
    ASSERT_EQ(w.getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(unit.programListId, list.id);
    EXPECT_EQ(list.programCount, 3);
    String128 name{};
    ASSERT_EQ(w.getProgramName(list.id, 2, name), kResultOk);
    EXPECT_EQ(Utf8(name), "Three");
    EXPECT_EQ(w.getProgramName(list.id, 3, name), kInvalidArgument);

    ASSERT_EQ(w.setParamNormalized(info.id, 0.5), kResultOk);
    EXPECT_EQ(recalled, std::vector<int>{1});
    EXPECT_DOUBLE_EQ(w.getParamNormalized(info.id), 0.5);

    Changes changes;
    changes.Add(info.id, 0, 1.0);
    Buffers<double> b({2, 2}, 2, 8);
    ProcessData d = b.Data(8, &changes);
    w.process(d);
    EXPECT_EQ(recalled, std::vector<int>{1}) << "no preset is rebuilt on the audio thread";

    // The program recalled last, set again, changes nothing; any other is recalled, the first one
    // included once another was chosen. A value between two programs (a host sweeping the
    // parameter) chooses none; a program's value as a float chooses it.
    for (const auto& [value, expected] :
         std::vector<std::pair<double, std::vector<int>>>{{0.5, {1}},
                                                          {1.0, {1, 2}},
                                                          {1.0, {1, 2}},
                                                          {0.0, {1, 2, 0}},
                                                          {0.5, {1, 2, 0, 1}},
                                                          {0.3, {1, 2, 0, 1}},
                                                          {0.74, {1, 2, 0, 1}},
                                                          {1.0 - 3e-7, {1, 2, 0, 1, 2}}}) {
        ASSERT_EQ(w.setParamNormalized(info.id, value), kResultOk);
        EXPECT_EQ(recalled, expected) << "after " << value;
        EXPECT_DOUBLE_EQ(w.getParamNormalized(info.id), expected.back() / 2.0);
    }
}

} // namespace

namespace {

// Texts that do not fit a fixed field are cut where a character starts: the 8-bit fields of the
// factory and class descriptions (UTF-8), and the String128 fields (UTF-16, a surrogate pair whole).
TEST(Vst3Wrapper, FixedFieldsCutTextsWhereACharacterStarts) {
    const std::string euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E";
    const PFactoryInfo factory =
        iplug::vst3::MakeFactoryInfo(std::string(62, 'v') + euro, std::string(254, 'u') + euro, "", 0);
    EXPECT_EQ(std::string(factory.vendor), std::string(62, 'v'));
    EXPECT_EQ(std::string(factory.url), std::string(254, 'u'));

    iplug::Vst3ProductHooks hooks;
    hooks.programNames = {std::string(126, 'p') + clef, std::string(125, 'p') + clef};
    Wrapped t(std::move(hooks));
    const auto programName = [&](int32 index) {
        String128 name;
        std::fill(std::begin(name), std::end(name), u'\x7f');
        EXPECT_EQ(t.w->getProgramName(IPlugVST3::kFactoryProgramListId, index, name), kResultOk);
        return std::u16string(name, std::find(std::begin(name), std::end(name), u'\0'));
    };
    EXPECT_EQ(programName(0), std::u16string(126, u'p'));
    EXPECT_EQ(programName(1), std::u16string(125, u'p') + u"\U0001D11E");
}

TEST(Vst3Buses, MidiEffectsGetADummyOutputAndMidiPlugInsEventBuses) {
    using iplug::vst3::Vst3BusSet;
    const std::vector<iplug::IOConfig> noOutputs = {{{2}, {}}};
    auto namer = [](iplug::ERoute dir, int bus, int first, int last) {
        return std::string(dir == iplug::kInput ? "in " : "out ") + std::to_string(bus) + " " +
               std::to_string(first) + "-" + std::to_string(last);
    };
    Vst3BusSet midiEffect;
    midiEffect.CreateNamedBuses(noOutputs, namer, iplug::vst3::kPlugTypeMidiEffect, true, true);
    ASSERT_EQ(midiEffect.Buses(iplug::kOutput).size(), 1u);
    EXPECT_EQ(midiEffect.Buses(iplug::kOutput)[0].name, "Dummy Output");
    EXPECT_EQ(midiEffect.Buses(iplug::kOutput)[0].arrangement, speaker::kEmpty);
    EXPECT_EQ(midiEffect.Buses(iplug::kOutput)[0].flags, 0u);
    EXPECT_EQ(midiEffect.Buses(iplug::kInput)[0].name, "in 0 1-2");
    ASSERT_EQ(midiEffect.EventBuses(iplug::kInput).size(), 1u);
    EXPECT_EQ(midiEffect.EventBuses(iplug::kInput)[0].name, "MIDI Input");
    ASSERT_EQ(midiEffect.EventBuses(iplug::kOutput).size(), 1u);
    EXPECT_EQ(midiEffect.EventBuses(iplug::kOutput)[0].name, "MIDI Output");

    Vst3BusSet effect;
    effect.CreateNamedBuses(noOutputs, namer, iplug::vst3::kPlugTypeEffect, false, false);
    EXPECT_TRUE(effect.Buses(iplug::kOutput).empty());
    EXPECT_TRUE(effect.EventBuses(iplug::kInput).empty());
}

TEST(Vst3Buses, TheWidestConfigurationDeclaresTheBusesTheLastAmongEquals) {
    using iplug::vst3::Vst3BusSet;
    auto configs = iplug::ParseChannelIOSpec("1.1-1 2.2-2 1.2-1");
    ASSERT_TRUE(configs);
    Vst3BusSet set;
    set.CreateNamedBuses(*configs, nullptr);
    ASSERT_EQ(set.Buses(iplug::kInput).size(), 2u);
    EXPECT_EQ(set.Buses(iplug::kInput)[0].channels, 1);
    EXPECT_EQ(set.Buses(iplug::kInput)[1].channels, 2);
    EXPECT_EQ(set.Buses(iplug::kOutput)[0].channels, 1);
}

} // namespace

namespace {

TEST(Vst3Wrapper, TheHostAnnouncesItselfAtInitialisation) {
    auto make = [] {
        auto p = std::make_unique<GainPlug>();
        GainPlug* raw = p.get();
        std::unique_ptr<IPlugVST3, void (*)(IPlugVST3*)> w(
            std::make_unique<IPlugVST3>(std::move(p), iplug::Vst3ProductHooks{}).release(),
            [](IPlugVST3* x) { x->release(); });
        return std::pair{raw, std::move(w)};
    };
    {
        auto [plug, w] = make();
        EXPECT_EQ(plug->GetHostCode(), iplug::kHostUninit);
        HostApp app("Some DAW 1.0");
        ASSERT_EQ(w->initialize(&app), kResultOk);
        EXPECT_EQ(plug->GetHostName(), "Some DAW 1.0");
        EXPECT_EQ(plug->GetHostCode(), iplug::kHostUnknown);
        w->terminate();
    }
    {
        // No host application at all: an unknown host, no longer "not yet announced".
        auto [plug, w] = make();
        ASSERT_EQ(w->initialize(nullptr), kResultOk);
        EXPECT_EQ(plug->GetHostCode(), iplug::kHostUnknown);
        w->terminate();
    }
}

} // namespace
