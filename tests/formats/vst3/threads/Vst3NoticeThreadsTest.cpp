// Where the host hears from the plug-in while its processing thread runs: a host that offers its run loop
// with the context, one that offers it only through the frame of an open editor, and one that offers none.
// The processing thread automates a parameter that changes the latency and one whose change makes the
// plug-in edit another parameter by itself; the host's other thread sets the same parameters and restores
// a state. Every call the handler gets is recorded with its thread: none may come from the processing
// thread or from inside a host call (the handler fails the test then), and what the plug-in has to say
// arrives all the same: from the run loop's timer on the thread that runs it, or from the plug-in's
// message thread.

#include "../Vst3TestObjects.h"
#include "platform/plug/IEditorDelegate.h"
#include "platform/vst3/IPlugVST3.h"
#include "platform/vst3/Vst3View.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

using namespace vst3_test;
using iplug::IPlugVST3;

namespace {

enum Param { kGain = 0, kLatencyChoice, kFollow, kFollowed, kNumParams };

iplug::Config Config() {
    iplug::Config c;
    c.nParams = kNumParams;
    c.nPresets = 1;
    c.channelIOStr = "1.1-1 1.2-1 2.2-2";
    c.plugHasUI = true;
    c.plugWidth = 300;
    c.plugHeight = 200;
    c.plugDoesChunks = true;
    return c;
}

// An editor without a window of its own: enough for the view to attach and hold a timer.
class SilentView final : public iplug::IEditorView {
public:
    void SetParameterValueFromDelegate(int, double) override {}
    void SendControlValueFromDelegate(int, double) override {}
    void SendControlMsgFromDelegate(int, int, int, const void*) override {}
    void* OpenWindow(void* parent) override { return parent; }
};

// "Latency" sets the latency (0, 64 or 128 samples); switching "Follow" on makes the plug-in set
// "Followed" by itself and tell the host, as an exclusive solo does.
class Plug final : public iplug::IPlugAPIBase {
public:
    Plug() : IPlugAPIBase(Config()) {
        GetParam(kGain)->InitDouble("Gain", 1.0, 0.0, 1.0, 0.001);
        GetParam(kLatencyChoice)->InitEnum("Latency", 0, {"0", "64", "128"}, iplug::IParam::kFlagStepped);
        GetParam(kFollow)->InitBool("Follow", false);
        GetParam(kFollowed)->InitDouble("Followed", 0.0, 0.0, 1.0, 0.001);
        SetEditorFactory([] { return std::make_unique<SilentView>(); });
    }
    void OnParamChange(int idx, iplug::ParamChangeSource source, int) override {
        if (idx == kLatencyChoice) SetLatency(64 * GetParam(kLatencyChoice)->Int());
        if (idx == kFollow && source == iplug::kHost && GetParam(kFollow)->Bool()) {
            iplug::IParam& followed = *GetParam(kFollowed);
            followed.SetNormalized(followed.GetNormalized() > 0.5 ? 0.25 : 0.75);
            InformHostOfParamChange(kFollowed, followed.GetNormalized());
        }
    }
    void ProcessBlock(double** in, double** out, int n) override {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) out[c][i] = in[c][i];
    }
};

// The host's window frame: resizes are refused, the run loop is offered.
class Frame final : public IPlugFrame {
public:
    explicit Frame(RunLoop& loop) : mLoop(loop) {}
    tresult queryInterface(const TUID iid, void** obj) override {
        if (iid::FUnknown.Matches(iid) || iid::IPlugFrame.Matches(iid)) {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        if (iid::IRunLoop.Matches(iid)) {
            mLoop.addRef();
            *obj = static_cast<Linux::IRunLoop*>(&mLoop);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 2; }
    uint32 release() override { return 1; }
    tresult resizeView(IPlugView*, ViewRect*) override { return kResultFalse; }

private:
    RunLoop& mLoop;
};

enum class Offer { ContextRunLoop, EditorFrameOnly, None };

class NoticeThreads : public ::testing::TestWithParam<Offer> {};

TEST_P(NoticeThreads, NoNoticeFromTheProcessingThreadOrInsideAHostCall) {
    const Offer offer = GetParam();
    RunLoop loop;
    HostApp app("Threads", offer == Offer::ContextRunLoop ? &loop : nullptr);
    Handler handler;
    std::unique_ptr<IPlugVST3, void (*)(IPlugVST3*)> w(
        std::make_unique<IPlugVST3>(std::make_unique<Plug>(), iplug::Vst3ProductHooks{}).release(),
        [](IPlugVST3* p) { p->release(); });
    ASSERT_EQ(w->initialize(&app), kResultOk);
    w->setComponentHandler(&handler);
    ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
    ASSERT_EQ(HostCall("setupProcessing", [&] { return w->setupProcessing(setup); }), kResultOk);
    ASSERT_EQ(HostCall("setActive", [&] { return w->setActive(1); }), kResultOk);

    Frame frame(loop);
    IPlugView* view = nullptr;
    if (offer == Offer::EditorFrameOnly) {
        view = w->createView("editor");
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setFrame(&frame), kResultOk);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(0x1234), kPlatformTypeX11EmbedWindowID), kResultOk);
    }
    Stream saved;
    ASSERT_EQ(static_cast<IComponent&>(*w).getState(&saved), kResultOk);

    constexpr int kBlocks = 400;
    constexpr int kRounds = 60;
    std::atomic<bool> hostDone{false};
    // The plug-in's own edit of "Followed" may also leave through a block's output changes: the edits
    // it has noted go to the next block that takes them, whichever thread made them.
    std::atomic<bool> followedInBlock{false};
    std::thread::id processing;
    std::thread audio([&] {
        Buffers<float> b({2, 2}, 2, 64);
        Changes changes;
        OutputChanges out;
        for (int i = 0; i < kBlocks || !hostDone; ++i) {
            changes.queues.clear();
            changes.Add(kLatencyChoice, i % 64, (i / 10) % 3 / 2.0);
            changes.Add(kFollow, 3, (i / 7) % 2);
            ProcessData d = b.Data(64, &changes);
            // Some blocks take the plug-in's own edits as output changes, the others leave them to it.
            for (int32 k = 0; k < out.used; ++k) out.queues[static_cast<std::size_t>(k)].points.clear();
            out.used = 0;
            if (i % 2 == 0) d.outputParameterChanges = &out;
            ProcessCall(handler, [&] { return w->process(d); });
            if (d.outputParameterChanges != nullptr && out.Last().count(kFollowed) != 0) followedInBlock = true;
        }
    });
    processing = audio.get_id();
    for (int round = 0; round < kRounds || !hostDone; ++round) {
        HostCall("setParamNormalized", [&] { return w->setParamNormalized(kLatencyChoice, 0.3 * (round % 4)); });
        HostCall("setParamNormalized", [&] { return w->setParamNormalized(kFollow, round % 2); });
        if (round % 10 == 0) {
            Stream s(saved.bytes);
            HostCall("setState", [&] { return static_cast<IComponent&>(*w).setState(&s); });
        }
        if (offer != Offer::None) loop.Tick(); // the host's user-interface thread
        if (round + 1 >= kRounds) hostDone = true;
    }
    audio.join();
    // What is still noted goes out.
    if (offer != Offer::None) loop.Tick();
    ASSERT_TRUE(NoticesDelivered());

    const std::thread::id ui = std::this_thread::get_id();
    bool latency = false, values = false, followed = false;
    for (const Handler::Event& e : handler.Events()) {
        EXPECT_NE(e.thread, processing) << e.what;
        if (offer == Offer::None)
            EXPECT_NE(e.thread, ui) << e.what << ": from the plug-in's message thread";
        else
            EXPECT_EQ(e.thread, ui) << e.what << ": from the run loop's timer";
        latency = latency || (e.what == "restart" && (e.flags & kLatencyChanged) != 0);
        values = values || (e.what == "restart" && (e.flags & kParamValuesChanged) != 0);
        followed = followed || (e.what == "perform" && e.id == kFollowed);
    }
    EXPECT_TRUE(latency);
    EXPECT_TRUE(values);
    EXPECT_TRUE(followed || followedInBlock) << "the plug-in's own edit reached the host";

    if (view) {
        view->removed();
        view->setFrame(nullptr);
        view->release();
    }
    HostCall("setActive", [&] { return w->setActive(0); });
    w->terminate();
    EXPECT_TRUE(loop.timers.empty()) << "every timer left the run loop";
}

INSTANTIATE_TEST_SUITE_P(Hosts, NoticeThreads,
                         ::testing::Values(Offer::ContextRunLoop, Offer::EditorFrameOnly, Offer::None),
                         [](const ::testing::TestParamInfo<Offer>& info) {
                             switch (info.param) {
                             case Offer::ContextRunLoop: return std::string("RunLoopAtInitialize");
                             case Offer::EditorFrameOnly: return std::string("RunLoopOnlyThroughTheEditorFrame");
                             default: return std::string("NoRunLoop");
                             }
                         });

} // namespace
