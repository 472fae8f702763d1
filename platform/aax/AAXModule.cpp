// The exported ACF entry points of an AAX module on the stand-in. Registering
// the plug-in describes it into a collection that the module keeps until it is
// shut down; the host reads the description from it.

#include "platform/aax/AAXModule.h"
#include "platform/aax/IPlugAAX.h"

#include <memory>
#include <mutex>

namespace {

std::mutex& DescriptionLock() {
    static std::mutex lock;
    return lock;
}
std::unique_ptr<iplug::aax::AAXCollection>& Description() {
    static std::unique_ptr<iplug::aax::AAXCollection> description;
    return description;
}

} // namespace

#define VELQAR_AAX_EXPORT extern "C" __attribute__((visibility("default")))

using iplug::aax::AAX_Result;

/// Describes the module's effects; the definition is the collection they were described into.
VELQAR_AAX_EXPORT AAX_Result ACFRegisterPlugin(void* host, void** definition) {
    if (definition == nullptr) return iplug::aax::AAX_ERROR_NULL_OBJECT;
    *definition = nullptr;
    try {
        auto collection = std::make_unique<iplug::aax::AAXCollection>();
        const AAX_Result result = iplug::aax::GetEffectDescriptions(collection.get());
        std::lock_guard<std::mutex> guard(DescriptionLock());
        Description() = std::move(collection);
        *definition = Description().get();
        return result;
    } catch (...) {
        return iplug::aax::AAX_ERROR_NULL_OBJECT;
    }
}

/// The index-th described effect.
VELQAR_AAX_EXPORT AAX_Result ACFRegisterComponent(void* host, std::uint32_t index, void** definition) {
    if (definition == nullptr) return iplug::aax::AAX_ERROR_NULL_OBJECT;
    *definition = nullptr;
    std::lock_guard<std::mutex> guard(DescriptionLock());
    if (!Description() || index >= Description()->Effects().size())
        return iplug::aax::AAX_ERROR_INVALID_ARGUMENT;
    *definition = const_cast<iplug::aax::AAXEffectDescriptor*>(Description()->Effects()[index].descriptor);
    return iplug::aax::AAX_SUCCESS;
}

/// The stand-in has no class factory: objects are made through the registered procedures.
VELQAR_AAX_EXPORT AAX_Result ACFGetClassFactory(void* host, const void* classId, const void* interfaceId,
                                                void** factory) {
    if (factory != nullptr) *factory = nullptr;
    return iplug::aax::AAX_ERROR_UNIMPLEMENTED;
}

/// 0 when no object made through the module is alive, 1 otherwise.
VELQAR_AAX_EXPORT AAX_Result ACFCanUnloadNow(void* host) {
    return iplug::aax::LiveObjects() == 0 ? 0 : 1;
}

VELQAR_AAX_EXPORT AAX_Result ACFStartup(void* host) {
    return iplug::aax::AAX_SUCCESS;
}

VELQAR_AAX_EXPORT AAX_Result ACFShutdown(void* host) {
    std::lock_guard<std::mutex> guard(DescriptionLock());
    Description().reset();
    return iplug::aax::AAX_SUCCESS;
}

VELQAR_AAX_EXPORT AAX_Result ACFGetSDKVersion(std::uint64_t* version) {
    if (version == nullptr) return iplug::aax::AAX_ERROR_NULL_OBJECT;
    *version = iplug::aax::kStandInSDKVersion;
    return iplug::aax::AAX_SUCCESS;
}
