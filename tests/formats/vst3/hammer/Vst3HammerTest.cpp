// The VST3 process call never waits for another thread and never allocates, while another thread
// hammers the plug-in (editor edits, "OS Mode" switches, preset recalls, setState, resets) and the
// host automates it in every block.

#include "../Vst3TestObjects.h"
#include "core/Velqar.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#include "support/AudioThreadWaits.h"
#include "support/Hammer.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace {

using namespace vst3_test;

// A handler that accepts every notice the wrapper sends to the host and returns at once. Its
// reference counts are fixed because it lives on the test's stack.
class QuietHandler final : public IComponentHandler {
public:
    // It offers no other interface, and it clears the out pointer so the caller never reads an old
    // value.
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 2; }
    uint32 release() override { return 1; }
    tresult beginEdit(ParamID) override { return kResultOk; }
    tresult performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult endEdit(ParamID) override { return kResultOk; }
    tresult restartComponent(int32) override { return kResultOk; }
};

// Each case's normalised value is set on the OS Mode parameter before the state is saved, so every
// mode is hammered.
class Vst3Hammer : public ::testing::TestWithParam<velqar_test::FactorCase> {};

TEST_P(Vst3Hammer, ProcessNeverWaitsNorAllocates) {
    velqar_test::TempDataHome home;
    auto instance = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
    ASSERT_NE(instance, nullptr);
    Velqar& plug = *instance;
    // `plug` still refers to the instance after ownership moves into the wrapper, and the hammer
    // side drives it directly.
    auto w = velqar::vst3::WrapForVst3(std::move(instance));
    HostApp app("Hammer Host");
    QuietHandler handler;
    ASSERT_EQ(w->initialize(&app), kResultOk);
    w->setComponentHandler(&handler);
    constexpr int kBlock = 64;
    ProcessSetup setup{kRealtime, kSample32, 1024, 48000.0};
    ASSERT_EQ(w->setupProcessing(setup), kResultOk);
    ASSERT_EQ(w->setActive(1), kResultOk);
    ASSERT_EQ(w->setParamNormalized(kos_mode, GetParam().Normalised()), kResultOk);
    // The other thread restores this state again and again; it is taken after the mode is set.
    Stream saved;
    ASSERT_EQ(static_cast<IComponent&>(*w).getState(&saved), kResultOk);

    Buffers<float> b({2, 2}, 2, kBlock);
    Changes changes;
    // Capacity is reserved up front, and the queues are only cleared each block, never freed.
    changes.queues.reserve(4);
    // The counters are zeroed just before the run, so the final check sees only what happened
    // inside it.
    velqar_test::ResetAudioCounts();
    bool finite = true;
    const auto counts = velqar_test::RunHammered(
        [&](long i) {
            for (auto& ch : b.in) velqar_test::FillTone(ch, i);
            changes.queues.clear();
            changes.Add(static_cast<ParamID>(BandParam(static_cast<int>(i % kNumBands), kFilter_Gain)), 7, (i % 10) / 10.0);
            changes.Add(static_cast<ParamID>(kOutputGain), 40, 0.5);
            ProcessData d = b.Data(kBlock, &changes);
            {
                // Only the process call is inside the AudioCall scope; filling the tone and the
                // changes stays outside it.
                velqar_test::AudioCall call;
                w->process(d);
            }
            // One non-finite sample in any block or channel leaves `finite` false for good.
            for (const auto& ch : b.out) finite = finite && velqar_test::AllFinite(ch);
        },
        [&](long i) {
            // HammerStep gets the plug-in, the step index and a callback that restores the saved
            // state from a fresh stream over the same bytes.
            velqar_test::HammerStep(plug, i, [&] {
                Stream state(saved.bytes);
                EXPECT_EQ(static_cast<IComponent&>(*w).setState(&state), kResultOk);
            });
        },
        400, 48);
    // 48 is the same value passed as RunHammered's last argument.
    EXPECT_GE(counts.steps, 48);
    EXPECT_TRUE(velqar_test::AudioThreadNeitherWaitedNorAllocated());
    EXPECT_TRUE(finite);
    w->setActive(0);
    w->terminate();
}

// Each factor case becomes its own test, named after the case.
INSTANTIATE_TEST_SUITE_P(EveryFactor, Vst3Hammer, ::testing::ValuesIn(velqar_test::kEveryFactor),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
