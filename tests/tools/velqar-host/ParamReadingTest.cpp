// velqar-host reads every parameter of the VST2 module as it reads the VST3 bundle's: "info" shows
// the same default, range, whole numbers and texts, and --set takes and refuses the same values with
// the same messages. VST2 tells no plain values; velqar-host learns them from the plug-in's reading
// of numbers and texts.

#include "support/BuiltModules.h"
#include "support/TempDataHome.h"
#include "tools/velqar-host/HostCommands.h"
#include "tools/velqar-host/HostObjects.h"
#include "tools/velqar-host/HostSettings.h"
#include "tools/velqar-host/ParamText.h"
#include "tools/velqar-host/PluginInstance.h"
#include "tools/velqar-host/PluginModule.h"
#include "tools/velqar-host/Vst2Plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace vhost;

namespace {

using velqar_test::kVst2;
using velqar_test::kVst3;

// What "info" prints for each parameter, by name: the default, then the line of values --set accepts.
std::map<std::string, std::pair<std::string, std::string>> InfoByName(const std::string& plugin) {
    std::ostringstream out, err;
    EXPECT_EQ(RunInfo(plugin, out, err), 0) << err.str();
    std::map<std::string, std::pair<std::string, std::string>> params;
    std::istringstream in(out.str());
    std::string line;
    bool listed = false;
    std::string name;
    while (std::getline(in, line)) {
        if (line.rfind("parameters: ", 0) == 0) listed = true;
        if (!listed || line.rfind("  ", 0) != 0 || line.rfind("  index,", 0) == 0) continue;
        if (line.rfind("      ", 0) == 0) {
            params[name].second = line.substr(6);
            continue;
        }
        const auto tab = line.find('\t');
        const auto tab2 = line.find('\t', tab + 1);
        name = line.substr(tab + 1, tab2 - tab - 1);
        params[name].first = line.substr(tab2 + 1);
    }
    return params;
}

std::string Number(double v) {
    std::ostringstream s;
    s.precision(12);
    s << v;
    return s.str();
}

struct Case {
    std::string name;
    std::string value;
    bool stepped = false;
};

// What --set made of an assignment: the message of a refusal, or the value afterwards (its text
// where the values lie on steps, its 0 to 1 value otherwise).
struct Outcome {
    std::string error;
    std::string shown;
    double normalized = -1.0;
};

template <class Inst> std::vector<Outcome> Apply(Inst& inst, const std::vector<Case>& cases) {
    std::vector<Outcome> outcomes;
    for (const Case& c : cases) {
        Outcome o;
        try {
            ApplySet(inst, c.name + "=" + c.value);
            if (const ParamDescription* p = inst.FindParam(c.name)) {
                o.normalized = inst.Normalized(p->id);
                if (c.stepped) o.shown = inst.ValueText(p->id, o.normalized);
            }
        } catch (const CommandFailure& f) {
            o.error = f.message;
        }
        outcomes.push_back(o);
    }
    return outcomes;
}

TEST(VelqarHostFormats, InfoAndSetReadEveryParameterAlikeThroughBothModules) {
    velqar_test::TempDataHome home;
    const auto info3 = InfoByName(kVst3);
    const auto info2 = InfoByName(kVst2);

    std::string error;
    std::unique_ptr<PluginModule> module = PluginModule::Load(kVst3, error);
    ASSERT_NE(module, nullptr) << error;
    HostApplication host("velqar-host");
    std::unique_ptr<PluginInstance> vst3 = PluginInstance::Create(*module, host, error);
    ASSERT_NE(vst3, nullptr) << error;

    // Every parameter, with the values a user tries: the ends and the middle of the range, numbers
    // beyond it and between two steps, every value and text of a stepped parameter, the texts shown
    // at the ends and the middle, and no value at all.
    std::vector<Case> cases;
    std::size_t compared = 0;
    for (const ParamDescription& p : vst3->Params()) {
        SCOPED_TRACE(p.title);
        if (p.flags & kParamIsProgramChange) {
            // VST3 chooses a factory preset through a parameter, VST2 through its program calls: the
            // module has no such parameter, and both take the preset's name with --preset.
            EXPECT_EQ(info2.count(p.title), 0u);
            continue;
        }
        ASSERT_EQ(info2.count(p.title), 1u) << "the VST2 module lists the parameter";
        ++compared;
        if (p.title == Vst2Instance::kHostBypass) {
            // VST3 bypasses through a parameter, VST2 through the host's own call (effSetBypass):
            // "info" lists that under the parameters too. Both take on and off; only the VST3
            // parameter also takes its numbers 0 and 1.
            EXPECT_EQ(
                info2.at(p.title),
                std::make_pair(std::string("off"), std::string("the host's bypass (effSetBypass): on, off")));
            for (const char* v : {"on", "off"}) cases.push_back({p.title, v, false});
            continue;
        }
        EXPECT_EQ(info2.at(p.title), info3.at(p.title));

        const double lo = vst3->ToPlain(p.id, 0.0);
        const double hi = vst3->ToPlain(p.id, 1.0);
        const bool stepped = p.stepCount > 0;
        std::vector<std::string> values = {
            Number(lo),       Number(hi), Number(lo + (hi - lo) * 0.37), Number(lo - std::max(1.0, hi - lo)),
            Number(hi + 1.0), ""};
        if (stepped) {
            for (int k = 0; k <= std::min(p.stepCount, 12); ++k)
                values.push_back(Number(lo + (hi - lo) * k / p.stepCount));
            values.push_back(Number(lo + (hi - lo) * 0.5 / p.stepCount));
            for (const std::string& text : StepTexts(*vst3, p)) values.push_back(text);
        }
        for (double at : {0.0, 0.5, 1.0}) values.push_back(vst3->ValueText(p.id, at));
        values.push_back(vst3->ValueText(p.id, 0.0) + " junk");
        for (const std::string& v : values) cases.push_back({p.title, v, stepped});
    }
    EXPECT_EQ(compared, info2.size()) << "the module lists no parameter the bundle does not";

    const std::vector<Outcome> through3 = Apply(*vst3, cases);
    vst3.reset();
    std::unique_ptr<Vst2Instance> vst2 = Vst2Instance::Load(kVst2, "velqar-host", error);
    ASSERT_NE(vst2, nullptr) << error;
    const std::vector<Outcome> through2 = Apply(*vst2, cases);

    int taken = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name + "=" + c.value);
        EXPECT_EQ(through2[i].error, through3[i].error);
        EXPECT_EQ(through2[i].shown, through3[i].shown);
        // VST2 hands the 0 to 1 value back as a 32-bit float.
        if (c.name != Vst2Instance::kHostBypass) {
            EXPECT_NEAR(through2[i].normalized, through3[i].normalized, 1e-6);
        }
        taken += through3[i].error.empty();
    }
    // Both takes and refusals are among the cases.
    const int parameters = static_cast<int>(compared);
    EXPECT_GT(taken, parameters * 3);
    EXPECT_LT(taken, static_cast<int>(cases.size()) - parameters * 2);
}

} // namespace
