// The message thread's tick, seen by a VST3 host that offers no run loop: after a delivery, what the
// plug-in notes within the next tick goes out together, so a host that automates a parameter whose
// changes move the latency hears of it once a tick, not once a change. The thread that tells the host
// carries the plug-in's name.

#include "formats/vst3/Vst3TestObjects.h"
#include "platform/plug/MessageThread.h"
#include "platform/vst3/IPlugVST3.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

using namespace vst3_test;
using iplug::IPlugVST3;
using iplug::MessageThread;

namespace {

using Clock = std::chrono::steady_clock;

iplug::Config LatencyConfig() {
    iplug::Config c;
    c.nParams = 1;
    c.nPresets = 1;
    c.channelIOStr = "2-2";
    c.pluginName = c.productName = "Latency";
    c.mfrName = "Test";
    return c;
}

// "Latency" sets the latency: 0 to 100 samples.
class LatencyPlug final : public iplug::IPlugAPIBase {
public:
    LatencyPlug() : IPlugAPIBase(LatencyConfig()) { GetParam(0)->InitInt("Latency", 0, 0, 100); }
    void OnParamChange(int idx, iplug::ParamChangeSource, int) override {
        SetLatency(GetParam(0)->Int());
    }
    void ProcessBlock(double** in, double** out, int n) override {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) out[c][i] = in[c][i];
    }
};

// After a restart request has reached the host, the host's automation changes the latency inside its
// calls every 2 ms for half a tick (as measured from that request's return, which comes before the
// message thread's tick begins). All of those changes but the last are noted before the next delivery
// can begin, and the last one goes with them or on its own: at most two more requests, whatever the
// delays. A slower machine makes fewer changes in the half tick, and so fewer requests, never more;
// a thread that delivered at every post would make one request a change.
TEST(Vst3NoticeTick, LatencyChangesAMomentApartAfterADeliveryGoOutInAtMostTwoRequests) {
    HostApp app("Tick Host"); // no run loop: the message thread sends
    Handler handler;
    std::unique_ptr<IPlugVST3, void (*)(IPlugVST3*)> w(
        std::make_unique<IPlugVST3>(std::make_unique<LatencyPlug>(), iplug::Vst3ProductHooks{}).release(),
        [](IPlugVST3* p) {
            p->terminate();
            p->release();
        });
    ASSERT_EQ(w->initialize(static_cast<IHostApplication*>(&app)), kResultOk);
    ASSERT_EQ(w->setComponentHandler(&handler), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
    ASSERT_EQ(w->setupProcessing(setup), kResultOk);
    ASSERT_EQ(w->setActive(1), kResultOk);
    ASSERT_TRUE(NoticesDelivered());
    handler.Clear();

    std::mutex lock;
    Clock::time_point returned{};
    std::string threadName;
    handler.onRestart = [&] {
        char name[MessageThread::kMaxNameBytes + 1] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard<std::mutex> guard(lock);
        returned = Clock::now();
        threadName = name;
    };
    const auto setLatency = [&](int samples) {
        HostCall(handler, "setParamNormalized",
                 [&] { return w->setParamNormalized(0, static_cast<double>(samples) / 100.0); });
    };

    setLatency(10);
    ASSERT_TRUE(NoticesDelivered());
    ASSERT_EQ(handler.Restarts().size(), 1u);
    Clock::time_point first{};
    {
        std::lock_guard<std::mutex> guard(lock);
        first = returned;
        EXPECT_EQ(threadName, "Latency") << "the message thread does not carry the plug-in's name";
    }

    int changes = 0;
    while (Clock::now() - first < MessageThread::kTick / 2) {
        setLatency(20 + changes % 2);
        ++changes;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(NoticesDelivered());
    handler.onRestart = nullptr;
    const auto restarts = handler.Restarts();
    EXPECT_LE(restarts.size(), 3u) << changes << " changes";
    for (const auto& [flags, during] : restarts) EXPECT_EQ(flags, kLatencyChanged);
    if (changes > 0) {
        EXPECT_EQ(w->getLatencySamples(), static_cast<uint32>(20 + (changes - 1) % 2));
    }
}

} // namespace
