#include "platform/plug/KeepModuleLoaded.h"

#include <atomic>
#include <dlfcn.h>
#include <link.h>

namespace iplug {

bool KeepModuleLoaded() {
    static std::atomic<bool> kept{false};
    if (kept.load()) return true;
    // The module is the object that holds this very function.
    Dl_info info{};
    link_map* module = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&KeepModuleLoaded), &info, reinterpret_cast<void**>(&module),
                RTLD_DL_LINKMAP) == 0 ||
        module == nullptr)
        return false;
    // The program's own map has no name: it stays until the process ends.
    if (module->l_name != nullptr && module->l_name[0] != '\0') {
        // Opened again under the name the host loaded it by, never to be unloaded. The handle stays
        // open: the module is ours for good.
        if (dlopen(module->l_name, RTLD_NOW | RTLD_NODELETE | RTLD_NOLOAD) == nullptr) return false;
    }
    kept.store(true);
    return true;
}

} // namespace iplug
