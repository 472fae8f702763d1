#include "platform/vst3/Vst3Module.h"

#include "platform/plug/MessageThread.h"

#include <atomic>
#include <mutex>

namespace iplug::vst3 {

namespace {
std::atomic<void*> gModuleHandle{nullptr};
std::atomic<int> gEntryCount{0};
} // namespace

PluginFactory& ModuleFactory() {
    // Thread-safe first construction; the object lives until unload whatever
    // the host does with its reference count.
    static PluginFactory factory = [] {
        ModuleDescription d = DescribeModule();
        return PluginFactory(d.factoryInfo, std::move(d.classes));
    }();
    return factory;
}

void* ModuleHandle() {
    return gModuleHandle.load();
}

} // namespace iplug::vst3

// ---- Exported entry points --------------------------------------------------
// The Linux forms of the module's start and end, and the factory.

#define VELQAR_VST3_EXPORT extern "C" __attribute__((visibility("default")))

VELQAR_VST3_EXPORT bool ModuleEntry(void* sharedLibraryHandle) {
    using namespace iplug::vst3;
    if (gEntryCount.fetch_add(1) == 0) gModuleHandle.store(sharedLibraryHandle);
    return true;
}

VELQAR_VST3_EXPORT bool ModuleExit() {
    using namespace iplug::vst3;
    int count = gEntryCount.load();
    while (count > 0 && !gEntryCount.compare_exchange_weak(count, count - 1)) {
    }
    if (count == 1) {
        gModuleHandle.store(nullptr);
        // The host may unload the module now: its message thread ends first (it starts again should
        // the host go on using the module). The host may hold a lock here that a delivery in progress
        // waits for inside its call: Stop waits no longer than a closing call does, and a thread still
        // inside then is left to finish on its own, with the module kept loaded for it.
        iplug::MessageThread::Get().Stop();
    }
    return count > 0;
}

VELQAR_VST3_EXPORT iplug::vst3::IPluginFactory* GetPluginFactory() {
    iplug::vst3::PluginFactory& factory = iplug::vst3::ModuleFactory();
    factory.addRef();
    return &factory;
}
