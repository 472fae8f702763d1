#pragma once
// A plug-in module loaded the way a DAW loads it: the shared library found in
// the bundle, its start function, its factory.

#include "tools/velqar-host/HostAbi.h"

#include <memory>
#include <string>
#include <vector>

namespace vhost {

struct ClassDescription {
    unsigned char cid[16];
    std::int32_t cardinality = 0;
    std::string category;
    std::string name;
    std::uint32_t classFlags = 0;
    std::string subCategories;
    std::string vendor;
    std::string version;
    std::string sdkVersion;
};

class PluginModule {
public:
    /// Loads a bundle (NAME.vst3, whose library is Contents/x86_64-linux/NAME.so) or a library file.
    /// Null with a message in error when that fails.
    static std::unique_ptr<PluginModule> Load(const std::string& path, std::string& error);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const std::string& LibraryPath() const { return mLibraryPath; }
    FactoryInfoRec FactoryInfo() const;
    const std::vector<ClassDescription>& Classes() const { return mClasses; }
    /// The first class of the category "Audio Module Class", or null.
    const ClassDescription* AudioEffectClass() const;
    /// Asks the factory for an object of the class with the interface iid; null when refused.
    void* CreateInstance(const unsigned char* cid, const Guid& iid) const;

    /// Only PluginModule's own factory function can make one.
    class Token {
        Token() = default;
        friend class PluginModule;
    };
    explicit PluginModule(Token) {}

private:
    void* mLibrary = nullptr;
    Iface<FactoryVt> mFactory;
    int mFactoryVersion = 1;
    bool mEntered = false;
    std::string mLibraryPath;
    std::vector<ClassDescription> mClasses;
};

} // namespace vhost
