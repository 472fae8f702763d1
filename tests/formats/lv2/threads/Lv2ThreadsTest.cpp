// The LV2 wrapper with run() on one thread and the UI on another (with gestures held and let go
// while the blocks run): the sink hears only on the UI's thread, and once both are done it has heard
// the last edit the plug-in made by itself, whatever the interleaving.

#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "formats/lv2/VelqarLv2.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace {

struct Sink : iplug::Lv2HostSink {
    std::thread::id uiThread;
    std::atomic<int> offThread{0};
    std::map<int, float> last;
    void WriteParam(int paramIdx, float plainValue) override {
        if (std::this_thread::get_id() != uiThread) ++offThread;
        last[paramIdx] = plainValue;
    }
    void TouchParam(int paramIdx, bool grabbed) override {
        if (std::this_thread::get_id() != uiThread) ++offThread;
    }
};

TEST(Lv2Threads, EditsFromRunReachTheSinkOnTheUiThreadOnly) {
    velqar_test::TempDataHome home;
    const LV2_Descriptor& descriptor = velqar::lv2::PluginDescriptor();
    LV2_Handle handle = descriptor.instantiate(&descriptor, 48000.0, "", nullptr);
    ASSERT_NE(handle, nullptr);
    auto* wrapper = static_cast<velqar::lv2::VelqarLV2*>(static_cast<iplug::IPlugLV2*>(handle));
    const iplug::Lv2PortLayout layout = wrapper->Layout();
    Velqar& plug = wrapper->Product();

    constexpr int kBlock = 128;
    std::vector<float> controls(static_cast<std::size_t>(layout.NPorts()), 0.0f);
    for (int i = 0; i < layout.nParams; ++i)
        controls[static_cast<std::size_t>(i)] = static_cast<float>(plug.ParamAt(i)->GetDefault());
    controls[static_cast<std::size_t>(layout.Enable())] = 1.0f;
    std::vector<std::vector<float>> audio(6, std::vector<float>(kBlock, 0.0f));
    for (int p = 0; p < layout.NPorts(); ++p) {
        const int a = p - layout.InputLeft();
        descriptor.connect_port(handle, static_cast<uint32_t>(p),
                                a >= 0 && a < 6 ? static_cast<void*>(audio[static_cast<std::size_t>(a)].data())
                                                : static_cast<void*>(&controls[static_cast<std::size_t>(p)]));
    }
    descriptor.activate(handle);
    // The first block plays the host's ports: the editor's edits count from then on.
    descriptor.run(handle, kBlock);

    Sink sink;
    std::atomic<bool> sinkSet{false};
    std::atomic<bool> audioDone{false};
    std::thread ui([&] {
        sink.uiThread = std::this_thread::get_id();
        wrapper->SetHostSink(&sink);
        sinkSet = true;
        const int gain = BandParam(2, kFilter_Gain);
        // A control the user holds and lets go while the blocks run (its port then decides again).
        const int held = BandParam(3, kFilter_Gain);
        for (int n = 0; !audioDone.load(); ++n) {
            plug.SendParameterValueFromUI(gain, (n % 10) / 10.0);
            plug.BeginInformHostOfParamChangeFromUI(held);
            plug.SendParameterValueFromUI(held, (n % 7) / 7.0);
            plug.EndInformHostOfParamChangeFromUI(held);
            wrapper->DeliverPendingEdits();
            std::this_thread::yield();
        }
        wrapper->DeliverPendingEdits();
    });
    std::thread audioThread([&] {
        while (!sinkSet.load()) std::this_thread::yield();
        // The host switches the solo between bands 1 and 2: each turns the other off in run(), and
        // the host follows that on its port, as it does once the UI tells it (but for the last one).
        for (int block = 0; block < 200; ++block) {
            const int on = block % 2;
            controls[static_cast<std::size_t>(BandParam(on, kFilter_Solo))] = 1.0f;
            descriptor.run(handle, kBlock);
            if (block < 199) controls[static_cast<std::size_t>(BandParam(1 - on, kFilter_Solo))] = 0.0f;
        }
        audioDone = true;
    });
    audioThread.join();
    ui.join();

    EXPECT_EQ(sink.offThread.load(), 0);
    // The last block turned band 2's solo on, and the plug-in turned band 1's off: the UI hands that
    // edit on last. The editor's last gain too.
    const int solo1 = BandParam(0, kFilter_Solo);
    const int gain3 = BandParam(2, kFilter_Gain);
    ASSERT_TRUE(sink.last.count(solo1));
    EXPECT_EQ(sink.last[solo1], 0.0f);
    EXPECT_EQ(plug.ParamAt(solo1)->Value(), 0.0);
    ASSERT_TRUE(sink.last.count(gain3));
    EXPECT_EQ(sink.last[gain3], static_cast<float>(plug.ParamAt(gain3)->Value()));
    wrapper->SetHostSink(nullptr);
    descriptor.deactivate(handle);
    descriptor.cleanup(handle);
}

} // namespace
