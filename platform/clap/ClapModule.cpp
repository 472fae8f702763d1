#include "platform/clap/ClapModule.h"

#include "platform/plug/MessageThread.h"

#include <atomic>
#include <cstring>

namespace iplug::clap {

namespace {

std::atomic<int> gInitCount{0};

const ModuleDescription& Description() {
    // Made on first use; lives until the module is unloaded.
    static const ModuleDescription description = DescribeModule();
    return description;
}

uint32_t FactoryCount(const clap_plugin_factory*) {
    return Description().descriptor != nullptr ? 1 : 0;
}

const clap_plugin_descriptor* FactoryDescriptor(const clap_plugin_factory*, uint32_t index) {
    return index == 0 ? Description().descriptor : nullptr;
}

const clap_plugin* FactoryCreate(const clap_plugin_factory*, const clap_host* host, const char* pluginId) {
    const ModuleDescription& d = Description();
    if (host == nullptr || pluginId == nullptr || d.descriptor == nullptr || !d.create ||
        !ClapVersionIsCompatible(host->clap_version) || std::strcmp(pluginId, d.descriptor->id) != 0)
        return nullptr;
    try {
        return d.create(host);
    } catch (...) {
        return nullptr;
    }
}

const clap_plugin_factory kFactory{&FactoryCount, &FactoryDescriptor, &FactoryCreate};

bool EntryInit(const char*) {
    gInitCount.fetch_add(1);
    return true;
}

void EntryDeinit() {
    int count = gInitCount.load();
    while (count > 0 && !gInitCount.compare_exchange_weak(count, count - 1)) {
    }
    // The host may unload the module now: the message thread ends first (it starts again should the
    // host go on using the module), waiting no longer than a closing call does.
    if (count == 1) MessageThread::Get().Stop();
}

const void* EntryGetFactory(const char* factoryId) {
    if (factoryId == nullptr || gInitCount.load() <= 0) return nullptr;
    return std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
}

} // namespace

const clap_plugin_factory& ModuleFactory() {
    return kFactory;
}

} // namespace iplug::clap

// ---- the exported entry -----------------------------------------------------------------------------

extern "C" __attribute__((visibility("default"))) const iplug::clap::clap_plugin_entry clap_entry{
    iplug::clap::kClapVersion, &iplug::clap::EntryInit, &iplug::clap::EntryDeinit, &iplug::clap::EntryGetFactory};
