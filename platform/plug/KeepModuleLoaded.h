#pragma once
// A module that leaves code of its own running past a bound (a thread inside a call into the host
// that a closing call or the module's exit gave up waiting for) must not be unloaded under it: the
// call returns into that code whenever the host lets it. The module then keeps itself loaded for
// the rest of the process, whatever the host closes and unloads.
//
// Who keeps it: the closing call that gives up (HostNotifier, for every format: at a VST2 unload this
// is what keeps the module, since VST2 has no module exit before it), and the message thread's stop
// at VST3's module exit, which comes before the host may unload. A stop from the module's static
// destructors at its unload keeps nothing: the loader has decided to unmap the module by then.

namespace iplug {

/// Keeps the module that holds this code loaded until the process ends (it opens itself again, for
/// good). The program's own code is never unloaded anyway. Call it before the code left running can
/// be unloaded: from a static destructor at unload it is too late. True when the module stays.
bool KeepModuleLoaded();

} // namespace iplug
