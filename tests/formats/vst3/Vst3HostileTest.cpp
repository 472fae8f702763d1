// Velqar in the VST3 wrapper under hostile use: blocks with more change points than anyone sends,
// follow-on parameter changes made inside process, the output silence flags and speaker
// arrangements the configuration does not name.

#include "Vst3TestObjects.h"
#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace vst3_test;
using iplug::IPlugVST3;

namespace {

/// A component handler that fails the test when it is called while the host is inside process.
class StrictHandler final : public IComponentHandler {
public:
    VST3_TEST_UNKNOWN(IComponentHandler)
    bool inProcess = false;
    std::vector<std::pair<ParamID, double>> performed;
    tresult beginEdit(ParamID) override {
        EXPECT_FALSE(inProcess) << "beginEdit from inside process";
        return kResultOk;
    }
    tresult performEdit(ParamID id, ParamValue v) override {
        EXPECT_FALSE(inProcess) << "performEdit from inside process";
        performed.emplace_back(id, v);
        return kResultOk;
    }
    tresult endEdit(ParamID) override {
        EXPECT_FALSE(inProcess) << "endEdit from inside process";
        return kResultOk;
    }
    tresult restartComponent(int32) override {
        EXPECT_FALSE(inProcess) << "restartComponent from inside process";
        return kResultOk;
    }
};

struct Instance {
    velqar_test::TempDataHome dataHome;
    Velqar* plug = nullptr;
    std::unique_ptr<IPlugVST3, void (*)(IPlugVST3*)> w{nullptr, [](IPlugVST3* p) { p->release(); }};
    // A host with a run loop: restart requests never need its processing thread.
    RunLoop loop;
    HostApp app{"Test Host", &loop};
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
        handler.inProcess = true;
        const tresult r = w->process(d);
        handler.inProcess = false;
        return r;
    }
    double Normalized(int index, double plain) { return plug->GetParam(index)->ToNormalized(plain); }
};

// Exclusive solo automated inside process: the other bands' solos go off, and the host learns it
// from the output parameter changes of that call, never from the handler inside it.
TEST(Vst3Hostile, SoloAutomatedInsideProcessIsReportedAsOutputChanges) {
    Instance t;
    const int solo3 = BandParam(2, kFilter_Solo);
    const int solo5 = BandParam(4, kFilter_Solo);
    ASSERT_EQ(t.w->setParamNormalized(static_cast<ParamID>(solo3), 1.0), kResultOk);
    EXPECT_EQ(t.plug->GetParam(solo3)->Value(), 1.0);
    t.handler.performed.clear();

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
    EXPECT_TRUE(t.handler.performed.empty());

    // A host that gives no output changes hears of it from its next call outside process.
    in.queues.clear();
    in.Add(static_cast<ParamID>(solo3), 0, 1.0);
    ProcessData plain = b.Data(256, &in);
    ASSERT_EQ(t.Process(plain), kResultOk);
    EXPECT_EQ(t.plug->GetParam(solo5)->Value(), 0.0);
    EXPECT_TRUE(t.handler.performed.empty());
    // Not from inside another host call either (the host may hold its locks there) ...
    (void)t.w->setParamNormalized(kOutputGain, t.Normalized(kOutputGain, -1.0));
    EXPECT_TRUE(t.handler.performed.empty());
    // ... but from the next call that holds none, such as saving the state.
    Stream saved;
    ASSERT_EQ(static_cast<IComponent&>(*t.w).getState(&saved), kResultOk);
    bool told = false;
    for (const auto& [id, v] : t.handler.performed) told = told || (id == static_cast<ParamID>(solo5) && v == 0.0);
    EXPECT_TRUE(told);
}

// Exclusive solo set by the host through the edit controller: the other solo goes off, and the host
// hears of it after the call has returned (here: at its next call that holds no lock), never from
// inside the call.
TEST(Vst3Hostile, SoloSetByTheHostIsReportedAfterTheCall) {
    Instance t;
    const int solo2 = BandParam(1, kFilter_Solo);
    const int solo7 = BandParam(6, kFilter_Solo);
    ASSERT_EQ(t.w->setParamNormalized(static_cast<ParamID>(solo2), 1.0), kResultOk);
    t.handler.performed.clear();
    ASSERT_EQ(t.w->setParamNormalized(static_cast<ParamID>(solo7), 1.0), kResultOk);
    EXPECT_EQ(t.plug->GetParam(solo2)->Value(), 0.0);
    EXPECT_TRUE(t.handler.performed.empty()) << "no edit from inside setParamNormalized";
    Stream saved;
    ASSERT_EQ(static_cast<IComponent&>(*t.w).getState(&saved), kResultOk);
    ASSERT_EQ(t.handler.performed.size(), 1u);
    EXPECT_EQ(t.handler.performed[0].first, static_cast<ParamID>(solo2));
    EXPECT_EQ(t.handler.performed[0].second, 0.0);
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
    ASSERT_EQ(t.w->setParamNormalized(IPlugVST3::kBypassParamId, 1.0), kResultOk);
    EXPECT_EQ(run(0.5f), 0x0u) << "bypassed, the input passes";
    EXPECT_EQ(run(0.0f), 0x3u);
}

} // namespace
