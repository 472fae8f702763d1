// Velqar in the VST3 wrapper under hostile use: blocks with more change points than anyone sends,
// follow-on parameter changes made inside process, the output silence flags and speaker
// arrangements the configuration does not name.

#include "Vst3TestObjects.h"
#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

using namespace vst3_test;
using iplug::IPlugVST3;

namespace {

/// A component handler that fails the test when it is called on a thread that is inside process or
/// another host call (CurrentHostCall), and notes the edits it is told of and their threads.
class StrictHandler final : public IComponentHandler {
public:
    VST3_TEST_UNKNOWN(IComponentHandler)
    tresult beginEdit(ParamID) override {
        Check("beginEdit");
        return kResultOk;
    }
    tresult performEdit(ParamID id, ParamValue v) override {
        Check("performEdit");
        std::lock_guard<std::mutex> guard(mLock);
        mPerformed.emplace_back(id, v);
        mThreads.push_back(std::this_thread::get_id());
        return kResultOk;
    }
    tresult endEdit(ParamID) override {
        Check("endEdit");
        return kResultOk;
    }
    tresult restartComponent(int32) override {
        Check("restartComponent");
        return kResultOk;
    }
    std::vector<std::pair<ParamID, double>> Performed() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mPerformed;
    }
    /// Whether every edit came from another thread than the caller's.
    bool AllFromAnotherThread() const {
        std::lock_guard<std::mutex> guard(mLock);
        return std::find(mThreads.begin(), mThreads.end(), std::this_thread::get_id()) == mThreads.end();
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(mLock);
        mPerformed.clear();
        mThreads.clear();
    }

private:
    static void Check(const char* what) {
        EXPECT_EQ(CurrentHostCall(), "") << what << " from inside " << CurrentHostCall();
    }
    mutable std::mutex mLock;
    std::vector<std::pair<ParamID, double>> mPerformed;
    std::vector<std::thread::id> mThreads;
};

struct Instance {
    velqar_test::TempDataHome dataHome;
    Velqar* plug = nullptr;
    std::unique_ptr<IPlugVST3, void (*)(IPlugVST3*)> w{nullptr, [](IPlugVST3* p) { p->release(); }};
    // A host that offers no run loop (Ardour while no editor is open): what the plug-in has to tell it
    // comes from the plug-in's message thread.
    HostApp app{"Test Host"};
    StrictHandler handler;

    explicit Instance(int block = 256) {
        auto instance = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
        plug = instance.get();
        w = velqar::vst3::WrapForVst3(std::move(instance));
        EXPECT_EQ(w->initialize(&app), kResultOk);
        w->setComponentHandler(&handler);
        ProcessSetup setup{kRealtime, kSample32, block, 48000.0};
        EXPECT_EQ(w->setupProcessing(setup), kResultOk);
        EXPECT_EQ(w->setActive(1), kResultOk);
    }
    ~Instance() {
        w->setActive(0);
        w->terminate();
    }
    tresult Process(ProcessData& d) {
        return HostCall("process", [&] { return w->process(d); });
    }
    tresult Set(int index, double normalized) {
        return HostCall("setParamNormalized",
                        [&] { return w->setParamNormalized(static_cast<ParamID>(index), normalized); });
    }
    double Normalized(int index, double plain) { return plug->GetParam(index)->ToNormalized(plain); }
};

// Exclusive solo automated inside process: the other bands' solos go off, and the host learns it
// from the output parameter changes of that call, never from the handler inside it.
TEST(Vst3Hostile, SoloAutomatedInsideProcessIsReportedAsOutputChanges) {
    Instance t;
    const int solo3 = BandParam(2, kFilter_Solo);
    const int solo5 = BandParam(4, kFilter_Solo);
    ASSERT_EQ(t.Set(solo3, 1.0), kResultOk);
    EXPECT_EQ(t.plug->GetParam(solo3)->Value(), 1.0);
    ASSERT_TRUE(NoticesDelivered());
    t.handler.Clear();

    Buffers<float> b({2, 2}, 2, 256);
    Changes in;
    in.Add(static_cast<ParamID>(solo5), 17, 1.0);
    OutputChanges out;
    ProcessData d = b.Data(256, &in);
    d.outputParameterChanges = &out;
    ASSERT_EQ(t.Process(d), kResultOk);
    EXPECT_EQ(t.plug->GetParam(solo5)->Value(), 1.0);
    EXPECT_EQ(t.plug->GetParam(solo3)->Value(), 0.0);
    const std::map<ParamID, double> reported = out.Last();
    ASSERT_EQ(reported.count(static_cast<ParamID>(solo3)), 1u);
    EXPECT_EQ(reported.at(static_cast<ParamID>(solo3)), 0.0);
    EXPECT_EQ(reported.count(static_cast<ParamID>(solo5)), 0u) << "the host's own change is not echoed";
    ASSERT_TRUE(NoticesDelivered());
    EXPECT_TRUE(t.handler.Performed().empty()) << "told once, in the output changes";

    // A host that gives no output changes hears of it after the call, from the plug-in's message
    // thread.
    in.queues.clear();
    in.Add(static_cast<ParamID>(solo3), 0, 1.0);
    ProcessData plain = b.Data(256, &in);
    ASSERT_EQ(t.Process(plain), kResultOk);
    EXPECT_EQ(t.plug->GetParam(solo5)->Value(), 0.0);
    ASSERT_TRUE(NoticesDelivered());
    using Edits = std::vector<std::pair<ParamID, double>>;
    EXPECT_EQ(t.handler.Performed(), (Edits{{static_cast<ParamID>(solo5), 0.0}}));
    EXPECT_TRUE(t.handler.AllFromAnotherThread());
}

// Exclusive solo set by the host through the edit controller: the other solo goes off, and the host
// hears of it from the plug-in's message thread, never from inside the call.
TEST(Vst3Hostile, SoloSetByTheHostIsReportedAfterTheCall) {
    Instance t;
    const int solo2 = BandParam(1, kFilter_Solo);
    const int solo7 = BandParam(6, kFilter_Solo);
    ASSERT_EQ(t.Set(solo2, 1.0), kResultOk);
    ASSERT_TRUE(NoticesDelivered());
    t.handler.Clear();
    ASSERT_EQ(t.Set(solo7, 1.0), kResultOk);
    EXPECT_EQ(t.plug->GetParam(solo2)->Value(), 0.0);
    ASSERT_TRUE(NoticesDelivered());
    using Edits = std::vector<std::pair<ParamID, double>>;
    EXPECT_EQ(t.handler.Performed(), (Edits{{static_cast<ParamID>(solo2), 0.0}}));
    EXPECT_TRUE(t.handler.AllFromAnotherThread());
}

// More change points than any fixed table holds (10,000 and more in one block): every parameter
// still ends at its last value.
TEST(Vst3Hostile, EveryParameterEndsAtItsLastValueWhateverTheNumberOfPoints) {
    Instance t(512);
    Buffers<float> b({2, 2}, 2, 512);
    Changes in;
    std::map<int, double> last;
    for (int index = 0; index < t.plug->NParams(); ++index) {
        const iplug::IParam& p = *t.plug->GetParam(index);
        // The solos switch each other off: their last values depend on one another.
        bool solo = false;
        for (int band = 0; band < kNumBands; ++band) solo = solo || index == BandParam(band, kFilter_Solo);
        if (!p.GetCanAutomate() || solo) continue;
        for (int i = 0; i < 70; ++i) in.Add(static_cast<ParamID>(index), i * 7, ((i + index) % 10) / 10.0);
        last[index] = p.FromNormalized(((69 + index) % 10) / 10.0);
    }
    int points = 0;
    for (auto& q : in.queues) points += q.getPointCount();
    ASSERT_GE(points, 10000);
    ProcessData d = b.Data(512, &in);
    ASSERT_EQ(t.Process(d), kResultOk);
    for (const auto& [index, value] : last)
        EXPECT_EQ(t.plug->GetParam(index)->Value(), value) << t.plug->GetParam(index)->GetName();
}

// The output silence flags follow the output: set for channels silent over the whole block
// (silent input with every band off, or bypassed with silent input), clear otherwise.
TEST(Vst3Hostile, SilenceFlagsFollowTheOutput) {
    Instance t;
    Buffers<float> b({2, 2}, 2, 256);
    auto run = [&](float amplitude) {
        for (int i = 0; i < 256; ++i)
            b.in[0][static_cast<size_t>(i)] = b.in[1][static_cast<size_t>(i)] =
                amplitude * static_cast<float>(std::sin(0.05 * i));
        b.outBuses[0].silenceFlags = 0x5a; // whatever the host left there
        ProcessData d = b.Data(256);
        EXPECT_EQ(t.Process(d), kResultOk);
        return b.outBuses[0].silenceFlags;
    };
    EXPECT_EQ(run(0.0f), 0x3u);
    EXPECT_EQ(run(0.5f), 0x0u);
    ASSERT_EQ(t.Set(static_cast<int>(IPlugVST3::kBypassParamId), 1.0), kResultOk);
    EXPECT_EQ(run(0.5f), 0x0u) << "bypassed, the input passes";
    EXPECT_EQ(run(0.0f), 0x3u);
}

} // namespace
