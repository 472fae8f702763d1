/*
 * Turns a path into a loaded plug-in module and reads what its factory offers. Load finds the
 * shared library, either the given file or a bundle's Contents/x86_64-linux/STEM.so, maps it with
 * dlopen, runs ModuleEntry when the module has one, takes the factory from GetPluginFactory, asks
 * for the newest factory interface, and copies every class record the factory describes into
 * mClasses. AudioEffectClass and CreateInstance only read that list and the factory afterwards.
 * The destructor gives back the factory first and calls ModuleExit only when ModuleEntry ran.
 */
#include "tools/velqar-host/PluginModule.h"

#include <cstring>
#include <dlfcn.h>
#include <filesystem>

namespace vhost {

namespace {
// The factory's text fields need not end in a zero byte; strnlen stops at the array's size, so a
// 64-byte name filled to the end gives 64 characters and no read past the array.
std::string Field(const char* text, std::size_t size) {
    return std::string(text, strnlen(text, size));
}
} // namespace

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path given(path);
    // The error_code overloads report a file-system error as false instead of throwing, so an
    // unreadable path ends here as "no plug-in".
    if (!fs::exists(given, ec)) {
        error = "no plug-in at '" + path + "'";
        return nullptr;
    }
    fs::path library = given;
    if (fs::is_directory(given, ec)) {
        fs::path bundle = given;
        // "Foo.vst3/" has an empty filename, so its parent "Foo.vst3" is used and the library
        // becomes Foo.vst3/Contents/x86_64-linux/Foo.so instead of one named from an empty stem.
        if (!bundle.has_filename()) bundle = bundle.parent_path();
        library = bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
        if (!fs::exists(library, ec)) {
            error = "'" + path + "' is not a VST3 bundle (no " + library.string() + ")";
            return nullptr;
        }
    }

    // Each early return below destroys this module: the destructor then releases no factory while
    // mFactory is empty, and calls ModuleExit only once mEntered is set.
    auto module = std::make_unique<PluginModule>(Token{});
    module->mLibraryPath = library.string();
    module->mLibrary = dlopen(module->mLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module->mLibrary == nullptr) {
        const char* why = dlerror();
        error = "cannot load '" + module->mLibraryPath + "': " + (why ? why : "unknown error");
        return nullptr;
    }
    using EntryFn = bool (*)(void*);
    using FactoryFn = void* (*)();
    auto entry = reinterpret_cast<EntryFn>(dlsym(module->mLibrary, "ModuleEntry"));
    auto getFactory = reinterpret_cast<FactoryFn>(dlsym(module->mLibrary, "GetPluginFactory"));
    if (getFactory == nullptr) {
        error = "'" + module->mLibraryPath + "' is not a VST3 module (no GetPluginFactory)";
        return nullptr;
    }
    // ModuleEntry is optional; only when it exists and succeeds is mEntered set, which pairs it
    // with the ModuleExit call in the destructor.
    if (entry != nullptr) {
        if (!entry(module->mLibrary)) {
            error = "'" + module->mLibraryPath + "' refused to start (ModuleEntry failed)";
            return nullptr;
        }
        module->mEntered = true;
    }
    module->mFactory = AsIface<FactoryVt>(getFactory());
    if (!module->mFactory) {
        error = "'" + module->mLibraryPath + "' returned no plug-in factory";
        return nullptr;
    }

    // The newest factory interface the module offers.
    for (const auto& [iid, version] :
         {std::pair{&guid::PluginFactory3, 3}, std::pair{&guid::PluginFactory2, 2}}) {
        void* newer = nullptr;
        // Tried in the order 3 then 2, stopping at the first that answers; when neither does,
        // mFactoryVersion stays 1. The reference the query added is given back at once, because
        // calls keep going through mFactory.
        if (module->mFactory.vt().queryInterface(module->mFactory.self(), iid->c(), &newer) == kOk && newer) {
            auto f = AsIface<FactoryVt>(newer);
            f.vt().release(f.self());
            module->mFactoryVersion = version;
            break;
        }
    }

    // A class the factory cannot describe is skipped, so a position in mClasses need not equal the
    // factory's class index.
    const std::int32_t count = module->mFactory.vt().countClasses(module->mFactory.self());
    for (std::int32_t i = 0; i < count; ++i) {
        ClassDescription d{};
        if (module->mFactoryVersion >= 2) {
            ClassInfo2Rec rec{};
            if (module->mFactory.vt().getClassInfo2(module->mFactory.self(), i, &rec) != kOk) continue;
            std::memcpy(d.cid, rec.cid, 16);
            d.cardinality = rec.cardinality;
            d.category = Field(rec.category, sizeof rec.category);
            d.name = Field(rec.name, sizeof rec.name);
            d.classFlags = rec.classFlags;
            d.subCategories = Field(rec.subCategories, sizeof rec.subCategories);
            d.vendor = Field(rec.vendor, sizeof rec.vendor);
            d.version = Field(rec.version, sizeof rec.version);
            d.sdkVersion = Field(rec.sdkVersion, sizeof rec.sdkVersion);
        } else {
            ClassInfo1Rec rec{};
            if (module->mFactory.vt().getClassInfo(module->mFactory.self(), i, &rec) != kOk) continue;
            std::memcpy(d.cid, rec.cid, 16);
            d.cardinality = rec.cardinality;
            d.category = Field(rec.category, sizeof rec.category);
            d.name = Field(rec.name, sizeof rec.name);
        }
        module->mClasses.push_back(d);
    }
    return module;
}

PluginModule::~PluginModule() {
    // The factory is released while the module is still entered, before ModuleExit runs.
    if (mFactory) mFactory.vt().release(mFactory.self());
    if (mLibrary != nullptr && mEntered) {
        using ExitFn = bool (*)();
        if (auto exitFn = reinterpret_cast<ExitFn>(dlsym(mLibrary, "ModuleExit"))) exitFn();
    }
    // The library itself stays mapped until the program ends, as in most hosts: the libraries it
    // brought in (the drawing stack among them) keep process-wide data that must stay reachable.
}

FactoryInfoRec PluginModule::FactoryInfo() const {
    FactoryInfoRec info{};
    // The result of getFactoryInfo is not checked: on failure the zero-filled record comes back,
    // giving empty texts.
    mFactory.vt().getFactoryInfo(mFactory.self(), &info);
    return info;
}

const ClassDescription* PluginModule::AudioEffectClass() const {
    for (const ClassDescription& c : mClasses) {
        // An exact, case-sensitive comparison; with several such classes the first listed one
        // wins.
        if (c.category == "Audio Module Class") return &c;
    }
    return nullptr;
}

void* PluginModule::CreateInstance(const unsigned char* cid, const Guid& iid) const {
    void* obj = nullptr;
    // Any answer other than kOk gives null, whatever the factory wrote into obj.
    if (mFactory.vt().createInstance(mFactory.self(), reinterpret_cast<const char*>(cid), iid.c(), &obj) !=
        kOk)
        return nullptr;
    return obj;
}

} // namespace vhost
