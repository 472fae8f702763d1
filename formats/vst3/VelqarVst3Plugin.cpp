/*
 * Creates Velqar instances for VST3 and wraps each one in IPlugVST3 with product hooks. The hooks
 * bind the bus naming and the host check from VelqarVst3Info. They also forward factory-program
 * and gain-reduction calls to the instance through a raw pointer. CreateVst3Instance hands the
 * host the wrapper as an IAudioProcessor pointer.
 */
#include "formats/vst3/VelqarVst3Plugin.h"

#include "core/Velqar.h"
#include "formats/vst3/VelqarVst3Info.h"


namespace velqar::vst3 {

iplug::Vst3ProductHooks MakeVst3Hooks(Velqar& plug) {
    iplug::Vst3ProductHooks hooks;
    hooks.busNamer = BusName;
    hooks.keepsBusesOnArrangement = KeepsBusesOnArrangement;
    hooks.programNames = plug.FactoryPresetNames();
    // Moving the unique_ptr into the wrapper does not move the object, so p stays valid for as
    // long as the wrapper holds the instance.
    Velqar* p = &plug;
    hooks.recallProgram = [p](int index) { return p->RecallFactoryPreset(index); };
    hooks.recalledProgram = [p] { return p->RecalledFactoryPreset(); };
    hooks.holdsProgram = [p](int index) { return p->HoldsFactoryPreset(index); };
    hooks.gainReductionDb = [p] { return p->GainReductionDb(); };
    return hooks;
}

std::unique_ptr<iplug::IPlugVST3, void (*)(iplug::IPlugVST3*)> WrapForVst3(std::unique_ptr<Velqar> plug) {
    // The deleter calls release() instead of delete, because the reference count decides when the
    // object ends.
    auto releaser = [](iplug::IPlugVST3* w) { w->release(); };
    // A missing instance gives a null pointer with the same deleter type.
    if (!plug) return {nullptr, releaser};
    iplug::Vst3ProductHooks hooks = MakeVst3Hooks(*plug);
    // The object lives by its reference count from here on; release() ends it.
    auto wrapper = std::make_unique<iplug::IPlugVST3>(std::move(plug), std::move(hooks));
    return {wrapper.release(), releaser};
}

iplug::vst3::FUnknown* CreateVst3Instance(void*) {
    auto plug = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
    if (!plug) return nullptr;
    plug->InstallEditorCallbacks();
    auto wrapper = WrapForVst3(std::move(plug));
    // Releasing the pointer hands the caller the single reference; the cast selects the
    // IAudioProcessor base for the conversion to FUnknown.
    return static_cast<iplug::vst3::IAudioProcessor*>(wrapper.release());
}

} // namespace velqar::vst3
