#pragma once
// One Velqar instance in the VST3 wrapper, initialised by a named host that offers its run loop with
// the context (or none), with the recording component handler attached.

#include "Vst3TestObjects.h"
#include "core/Velqar.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#include "support/TempDataHome.h"

#include <memory>
#include <string>
#include <vector>

namespace vst3_test {

struct VelqarVst3 {
    velqar_test::TempDataHome dataHome;
    Velqar* plug = nullptr;
    std::unique_ptr<iplug::IPlugVST3, void (*)(iplug::IPlugVST3*)> w{nullptr,
                                                                     [](iplug::IPlugVST3* p) { p->release(); }};
    RunLoop loop;
    HostApp app;
    Handler handler;

    explicit VelqarVst3(std::string hostName = "Test Host", bool offerRunLoop = true)
        : app(std::move(hostName), offerRunLoop ? &loop : nullptr) {
        auto instance = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
        plug = instance.get();
        w = velqar::vst3::WrapForVst3(std::move(instance));
        EXPECT_EQ(w->initialize(&app), kResultOk);
        w->setComponentHandler(&handler);
    }
    ~VelqarVst3() {
        w->terminate();
    }

    std::string BusName(BusDirection dir, int index) {
        BusInfo info{};
        return w->getBusInfo(kAudio, dir, index, info) == kResultOk ? Utf8(info.name) : "-";
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (BusDirection dir : {kBusInput, kBusOutput})
            for (int i = 0; i < w->getBusCount(kAudio, dir); ++i) names.push_back(BusName(dir, i));
        return names;
    }
};

} // namespace vst3_test
