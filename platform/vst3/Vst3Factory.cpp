/*
 * Implements the plug-in factory the host loads: it reports vendor information and the list of
 * classes, and creates instances by class ID. MakeFactoryInfo builds the vendor record once, and
 * PluginFactory keeps it together with the FactoryClass list it is given. Each getClassInfo
 * variant copies one class's PClassInfo2 into the older or the wide-character structure.
 * createInstance looks up the class by its ID, runs its create callback, and hands the host the
 * interface it asked for.
 */
#include "platform/vst3/Vst3Factory.h"

#include <algorithm>
#include <cstring>

namespace iplug::vst3 {

PFactoryInfo MakeFactoryInfo(std::string_view vendor, std::string_view url, std::string_view email,
                             int32 flags) {
    // Zero-initialising first leaves any space CopyField does not fill as zero bytes.
    PFactoryInfo info{};
    CopyField(info.vendor, vendor);
    CopyField(info.url, url);
    CopyField(info.email, email);
    info.flags = flags;
    return info;
}

PluginFactory::PluginFactory(const PFactoryInfo& info, std::vector<FactoryClass> classes)
    : mInfo(info), mClasses(std::move(classes)) {}

tresult PluginFactory::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    if (iid::FUnknown.Matches(iid) || iid::IPluginFactory.Matches(iid) || iid::IPluginFactory2.Matches(iid) ||
        iid::IPluginFactory3.Matches(iid)) {
        // A single pointer serves all four interface IDs, since in the SDK each factory interface
        // derives from the one before it.
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PluginFactory::addRef() {
    return ++mRefCount;
}

uint32 PluginFactory::release() {
    uint32 count = mRefCount.load();
    // The compare-exchange loop lowers the count without ever going below zero; a release at zero
    // returns 0. Nothing is deleted here.
    while (count > 0 && !mRefCount.compare_exchange_weak(count, count - 1)) {
    }
    return count > 0 ? count - 1 : 0;
}

tresult PluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (info == nullptr) return kInvalidArgument;
    *info = mInfo;
    return kResultOk;
}

int32 PluginFactory::countClasses() {
    return static_cast<int32>(mClasses.size());
}

const FactoryClass* PluginFactory::ClassAt(int32 index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= mClasses.size()) return nullptr;
    return &mClasses[static_cast<std::size_t>(index)];
}

tresult PluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    const FactoryClass* c = ClassAt(index);
    // The info pointer is checked before the index, so a null pointer is reported as invalid even
    // when the index is also out of range.
    if (info == nullptr) return kInvalidArgument;
    if (c == nullptr) return kInvalidArgument;
    *info = PClassInfo{};
    std::copy(std::begin(c->info.cid), std::end(c->info.cid), info->cid);
    info->cardinality = c->info.cardinality;
    std::copy(std::begin(c->info.category), std::end(c->info.category), info->category);
    std::copy(std::begin(c->info.name), std::end(c->info.name), info->name);
    return kResultOk;
}

tresult PluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    const FactoryClass* c = ClassAt(index);
    if (info == nullptr || c == nullptr) return kInvalidArgument;
    *info = c->info;
    return kResultOk;
}

tresult PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    const FactoryClass* c = ClassAt(index);
    if (info == nullptr || c == nullptr) return kInvalidArgument;
    *info = PClassInfoW{};
    const PClassInfo2& src = c->info;
    std::copy(std::begin(src.cid), std::end(src.cid), info->cid);
    info->cardinality = src.cardinality;
    std::copy(std::begin(src.category), std::end(src.category), info->category);
    // strnlen bounded by the field size keeps the copy inside a field that fills its array with no
    // terminator.
    CopyField(info->name, std::string_view(src.name, strnlen(src.name, sizeof src.name)));
    info->classFlags = src.classFlags;
    std::copy(std::begin(src.subCategories), std::end(src.subCategories), info->subCategories);
    CopyField(info->vendor, std::string_view(src.vendor, strnlen(src.vendor, sizeof src.vendor)));
    CopyField(info->version, std::string_view(src.version, strnlen(src.version, sizeof src.version)));
    CopyField(info->sdkVersion,
              std::string_view(src.sdkVersion, strnlen(src.sdkVersion, sizeof src.sdkVersion)));
    return kResultOk;
}

tresult PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr) return kInvalidArgument;
    for (const FactoryClass& c : mClasses) {
        // Class IDs are compared over the full 16-byte TUID, not as strings.
        if (std::memcmp(c.info.cid, cid, sizeof(TUID)) != 0) continue;
        FUnknown* instance = c.create ? c.create(c.context) : nullptr;
        // A class with no create callback, or whose callback returns null, is reported as out of
        // memory.
        if (instance == nullptr) return kOutOfMemory;
        // The new object holds one reference for us; the host's interface
        // carries a reference of its own.
        const tresult result = instance->queryInterface(iid, obj);
        // If the query failed, this release drops the only reference, so the new object is not
        // kept.
        instance->release();
        if (result != kResultOk) {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    return kNoInterface;
}

tresult PluginFactory::setHostContext(FUnknown* context) {
    // Only the pointer is stored; the factory calls no addRef on the context.
    mHostContext.store(context);
    return kResultOk;
}

} // namespace iplug::vst3
