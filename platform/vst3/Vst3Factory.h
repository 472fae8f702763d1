#pragma once
// The module's plug-in factory: factory information and the classes it
// makes. One factory lives for the whole time the module is loaded.

#include "platform/vst3/Vst3Interfaces.h"
#include "platform/vst3/Vst3Strings.h"

#include <atomic>
#include <string_view>
#include <vector>

namespace iplug::vst3 {

/// Makes one object of a class and returns it with one reference held by the
/// caller, or null when it could not be made.
using CreateFunction = FUnknown* (*)(void* context);

/// One class the factory offers: its extended class information and its maker.
struct FactoryClass {
    PClassInfo2 info{};
    CreateFunction create = nullptr;
    void* context = nullptr;
};

/// Fills a factory information record.
PFactoryInfo MakeFactoryInfo(std::string_view vendor, std::string_view url, std::string_view email,
                             int32 flags);

class PluginFactory final : public IPluginFactory3 {
public:
    PluginFactory(const PFactoryInfo& info, std::vector<FactoryClass> classes);
    PluginFactory(const PluginFactory&) = delete;
    PluginFactory& operator=(const PluginFactory&) = delete;

    // FUnknown. Releasing the last reference leaves the factory in place: the
    // module owns it, so a later GetPluginFactory still finds it whole.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // IPluginFactory
    tresult getFactoryInfo(PFactoryInfo* info) override;
    int32 countClasses() override;
    tresult getClassInfo(int32 index, PClassInfo* info) override;
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override;
    // IPluginFactory2
    tresult getClassInfo2(int32 index, PClassInfo2* info) override;
    // IPluginFactory3
    tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override;
    tresult setHostContext(FUnknown* context) override;

    uint32 RefCount() const { return mRefCount.load(); }
    FUnknown* HostContext() const { return mHostContext.load(); }

private:
    const FactoryClass* ClassAt(int32 index) const;

    PFactoryInfo mInfo;
    std::vector<FactoryClass> mClasses;
    std::atomic<uint32> mRefCount{0};
    std::atomic<FUnknown*> mHostContext{nullptr};
};

} // namespace iplug::vst3
