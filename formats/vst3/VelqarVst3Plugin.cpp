#include "formats/vst3/VelqarVst3Plugin.h"

#include "core/Velqar.h"
#include "formats/vst3/VelqarVst3Info.h"

#include <algorithm>
#include <cmath>

namespace velqar::vst3 {

bool RecallFactoryPreset(Velqar& plug, int index) {
    PresetLibrary& library = plug.mPresetLibrary;
    if (index < 0 || static_cast<std::size_t>(index) >= library.factoryPresets.size() || plug.NPresets() < 1)
        return false;
    plug.CopyPresetToSlot(*library.factoryPresets[static_cast<std::size_t>(index)], 0);
    library.restrictToTable = true;
    const bool restored = plug.RestorePreset(0);
    library.restrictToTable = false;
    // As after a recall from the editor's preset menu, the undo history starts afresh.
    plug.ClearHistory();
    return restored;
}

double DeepestBandGain(const Velqar& plug) {
    const VelqarSettings& s = plug.Settings();
    // With the filters bypassed no band acts on the signal.
    if (s.filterBypass.Get() > 0) return 1.0;
    double deepest = 1.0;
    for (int b = 0; b < kNumBands; ++b) {
        if (s.bandActive[static_cast<std::size_t>(b)].Get() != 2) continue; // dynamic bands only
        deepest = std::min(deepest, std::fabs(plug.mAudioBands[static_cast<std::size_t>(b)].CurrentGain()));
    }
    return deepest;
}

iplug::Vst3ProductHooks MakeVst3Hooks(Velqar& plug) {
    iplug::Vst3ProductHooks hooks;
    hooks.busNamer = BusName;
    hooks.keepsBusesOnArrangement = KeepsBusesOnArrangement;
    for (const auto& record : plug.mPresetLibrary.factoryPresets) hooks.programNames.push_back(record->name);
    Velqar* p = &plug;
    hooks.recallProgram = [p](int index) { return RecallFactoryPreset(*p, index); };
    hooks.gainReductionDb = [p] { return GainReductionAnswerDb(p->GetBypassed(), DeepestBandGain(*p)); };
    return hooks;
}

std::unique_ptr<iplug::IPlugVST3, void (*)(iplug::IPlugVST3*)> WrapForVst3(std::unique_ptr<Velqar> plug) {
    auto releaser = [](iplug::IPlugVST3* w) { w->release(); };
    if (!plug) return {nullptr, releaser};
    iplug::Vst3ProductHooks hooks = MakeVst3Hooks(*plug);
    // The object lives by its reference count from here on; release() ends it.
    auto wrapper = std::make_unique<iplug::IPlugVST3>(std::move(plug), std::move(hooks));
    return {wrapper.release(), releaser};
}

iplug::vst3::FUnknown* CreateVst3Instance(void*) {
    auto plug = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
    if (!plug) return nullptr;
    auto wrapper = WrapForVst3(std::move(plug));
    return static_cast<iplug::vst3::IAudioProcessor*>(wrapper.release());
}

} // namespace velqar::vst3
