// --set reads a value the same way through both modules: a text the plug-in shows means the value it
// shows it for (also where the texts are numbers), any other number is the plain value.

#include "support/BuiltModules.h"
#include "support/TempDataHome.h"
#include "tools/velqar-host/HostObjects.h"
#include "tools/velqar-host/HostSettings.h"
#include "tools/velqar-host/PluginInstance.h"
#include "tools/velqar-host/PluginModule.h"
#include "tools/velqar-host/Vst2Plugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vhost;

namespace {

using velqar_test::kVst3;
using velqar_test::kVst2;

struct Case {
    const char* assignment;
    const char* name;
    const char* shown; // the value text afterwards
};

const Case kCases[] = {
    {"Current filter nr=1", "Current filter nr", "1"},
    {"Current filter nr=8", "Current filter nr", "8"},
    {"Active 1=Static", "Active 1", "Static"},
    {"OS Mode=2x", "OS Mode", "2x"},
};

template <class Inst> void Check(Inst& inst, const char* module) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(module) + ": " + c.assignment);
        ASSERT_NO_THROW(ApplySet(inst, c.assignment));
        const ParamDescription* p = inst.FindParam(c.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(inst.ValueText(p->id, inst.Normalized(p->id)), c.shown);
    }
    // Any other number is the plain value, checked against the range.
    EXPECT_NO_THROW(ApplySet(inst, "Output Gain=-6"));
    const ParamDescription* gain = inst.FindParam("Output Gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_NEAR(std::stod(inst.ValueText(gain->id, inst.Normalized(gain->id))), -6.0, 1e-9) << module;
    EXPECT_THROW(ApplySet(inst, "Output Gain=99"), CommandFailure) << module;
}

TEST(HostSettings, SetReadsTextsAndNumbersAlikeThroughBothModules) {
    velqar_test::TempDataHome home;
    std::string error;
    std::unique_ptr<PluginModule> module = PluginModule::Load(kVst3, error);
    ASSERT_NE(module, nullptr) << error;
    HostApplication host("velqar-host");
    std::unique_ptr<PluginInstance> vst3 = PluginInstance::Create(*module, host, error);
    ASSERT_NE(vst3, nullptr) << error;
    Check(*vst3, "VST3");
    vst3.reset();

    std::unique_ptr<Vst2Instance> vst2 = Vst2Instance::Load(kVst2, "velqar-host", error);
    ASSERT_NE(vst2, nullptr) << error;
    Check(*vst2, "VST2");
}

} // namespace
