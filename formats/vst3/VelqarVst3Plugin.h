#pragma once
// Velqar as a VST3 object: the wrapper around a new plug-in instance with
// Velqar's buses, factory programs and gain-reduction answer.

#include "platform/vst3/IPlugVST3.h"

#include <memory>

class Velqar;

namespace velqar::vst3 {

/// The wrapper's product hooks for one instance.
iplug::Vst3ProductHooks MakeVst3Hooks(Velqar& plug);

/// The class's create function: a new instance wrapped for VST3 with one reference held by the
/// caller, or null when no instance could be made.
iplug::vst3::FUnknown* CreateVst3Instance(void* context);

/// The wrapper around a given instance (for tests and the create function).
std::unique_ptr<iplug::IPlugVST3, void (*)(iplug::IPlugVST3*)> WrapForVst3(std::unique_ptr<Velqar> plug);

} // namespace velqar::vst3
